/*
 * Maintains the libpq password file. store rewrites the whole file, keeping each line except those
 * for the same host, port, database and user, then appends the new line with owner-only
 * permissions.
 */
#include "core/PgPass.h"

#include "core/DbError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace pgpass {

namespace {
QString esc(const QString& s)
{
    QString o;
    for (const QChar c : s) {
        // Colons and backslashes are escaped with a backslash, as the file's colon-separated
        // fields need.
        if (c == QLatin1Char(':') || c == QLatin1Char('\\'))
            o += QLatin1Char('\\');
        o += c;
    }
    return o;
}
}

QString filePath()
{
    const QString env = qEnvironmentVariable("PGPASSFILE");
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + QStringLiteral("/.pgpass");
}

void store(const QString& host, int port, const QString& database, const QString& user, const QString& password)
{
    const QString path = filePath();
    // A port of 0 or less becomes "*", which matches any port. The prefix ends with ':', so a line
    // for database "db" does not match a line for "db2".
    const QString head = esc(host) + QLatin1Char(':') + (port > 0 ? QString::number(port) : QStringLiteral("*"))
                         + QLatin1Char(':') + esc(database) + QLatin1Char(':') + esc(user) + QLatin1Char(':');
    QStringList lines;
    QFile in(path);
    // A missing file reads as no lines, and blank lines are dropped.
    if (in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString all = QString::fromUtf8(in.readAll());
        for (const QString& l : all.split(QLatin1Char('\n')))
            if (!l.isEmpty() && !l.startsWith(head))
                lines << l;
    }
    lines << head + esc(password);
    // QSaveFile writes to a temporary file and replaces the file only on commit, so a failed write
    // leaves the old file in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("无法保存数据库密码"), out.errorString());
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!out.commit())
        throw DbError(QStringLiteral("无法保存数据库密码"), out.errorString());
    // Owner read/write is applied again to the path once the committed file is in place.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace pgpass
