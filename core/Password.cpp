/*
 * Wraps libsodium password hashing: hash produces an Argon2id encoded string at the interactive
 * limits, and verify checks typed text against such a string. Both call ensureInit first.
 */
#include "core/Password.h"

#include "core/DbError.h"

#include <sodium.h>

namespace {
void ensureInit()
{
    // The static local runs sodium_init once; a failure is kept and thrown again on every later
    // call.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw DbError(QStringLiteral("密码模块初始化失败"));
}
}

namespace password {

QString hash(const QString& plain)
{
    ensureInit();
    const QByteArray p = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, p.constData(), static_cast<unsigned long long>(p.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw DbError(QStringLiteral("密码处理失败"));
    // The encoded string is ASCII and carries its own salt and parameters, which verify reads
    // back.
    return QString::fromLatin1(out);
}

bool verify(const QString& stored, const QString& typed)
{
    ensureInit();
    // An empty stored value matches only an empty typed password.
    if (stored.isEmpty())
        return typed.isEmpty();
    const QByteArray s = stored.toLatin1();
    const QByteArray t = typed.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), t.constData(), static_cast<unsigned long long>(t.size())) == 0;
}

} // namespace password
