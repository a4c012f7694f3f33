/*
 * Turns text into bytes, scrambles them, raises each byte to a key power modulo the share key, and
 * writes the numbers as base64 text; decoding runs the same stages in reverse. The static stages
 * use no keys. Only EncodeText and DecodeText read the instance's key set, and each returns empty
 * text for an unusable set. scramble and unscramble agree because both cut the byte stream into
 * pieces through pieceLength, and textToBytes emits every non-ASCII byte in pairs of bytes 160 or
 * more.
 */
#include "core/ZtEncrypt.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Key sets. Moduli are products of two primes with (n-1)^2 < 2^31, and each DecodeKey is the
// inverse of its EncodeKey modulo lcm(p-1, q-1), so every value below n, hence every byte,
// comes back. Changing a value makes every stored encoded text unreadable.
constexpr int kBuiltInShare = 38911;  // 167 * 233, lcm(p-1, q-1) = 19256
constexpr int kBuiltInEncode = 7193;
constexpr int kBuiltInDecode = 2321;
constexpr int kSettingsShare = 43259; // 181 * 239, lcm(p-1, q-1) = 21420
constexpr int kSettingsEncode = 9341;
constexpr int kSettingsDecode = 9161;

constexpr uchar kEscape = 0xFF;  // never produced by GB18030
constexpr uchar kHigh = 160;     // bytes from here up pair with the next byte

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Shift a byte within its range of 96 values; bytes outside both ranges stay.
uchar shifted(uchar b, int by)
{
    // The range start is subtracted and added back, and ((x % 96) + 96) % 96 keeps negative shifts
    // inside 0..95. Example: 126 shifted by 3 gives (94 + 3) % 96 = 1, so 33. Both 32..127 and
    // 160..255 hold exactly 96 values, so a byte never leaves its range.
    if (b >= 32 && b <= 127)
        return uchar(((b - 32 + by) % 96 + 96) % 96 + 32);
    if (b >= kHigh)
        return uchar(((b - kHigh + by) % 96 + 96) % 96 + kHigh);
    return b;
}

// Length of the piece starting at bytes[i]: 0 for a byte that is copied as it is.
int pieceLength(const QByteArray& bytes, qsizetype i)
{
    const uchar b = uchar(bytes[i]);
    if (b >= 32 && b <= 127)
        return 1;
    // A high byte at the very end forms a piece of one and is shifted alone.
    if (b >= kHigh)
        return i + 1 < bytes.size() ? 2 : 1;
    return 0;
}

void appendEscaped(QByteArray& out, char16_t unit)
{
    // Three six-bit groups, taken from the top, cover the 16-bit unit, each stored as 160 plus its
    // value. Example: 0x00AD gives digits 0, 2 and 45, written as FF A0, FF A2, FF CD.
    for (int shift = 12; shift >= 0; shift -= 6) {
        out.append(char(kEscape));
        out.append(char(kHigh + ((unit >> shift) & 0x3F)));
    }
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

QByteArray toBase64(const QByteArray& data)
{
    QByteArray out;
    out.reserve((data.size() + 2) / 3 * 4);
    quint32 acc = 0;
    int bits = 0;
    for (const char c : data) {
        acc = (acc << 8) | uchar(c);
        bits += 8;
        // Six bits are emitted as soon as they are available. Leftover bits are zero-filled on the
        // right into one last character, so two bytes give three characters.
        while (bits >= 6) {
            bits -= 6;
            out.append(kBase64[(acc >> bits) & 0x3F]);
        }
    }
    if (bits > 0)
        out.append(kBase64[(acc << (6 - bits)) & 0x3F]);
    return out;
}

QByteArray fromBase64(const QString& text)
{
    QByteArray out;
    quint32 acc = 0;
    int bits = 0;
    for (const QChar ch : text) {
        const int v = ch.unicode() < 128 ? base64Value(char(ch.unicode())) : -1;
        // Any character outside the alphabet, including = and line breaks, is skipped.
        if (v < 0)
            continue;
        acc = (acc << 6) | quint32(v);
        bits += 6;
        // Bits left over at the end that do not make a whole byte are dropped.
        if (bits >= 8) {
            bits -= 8;
            out.append(char((acc >> bits) & 0xFF));
        }
    }
    return out;
}

} // namespace

TZtEncrypt TZtEncrypt::builtIn()
{
    return TZtEncrypt(0, kBuiltInDecode, kBuiltInShare);
}

TZtEncrypt TZtEncrypt::builtInEncoder()
{
    return TZtEncrypt(kBuiltInEncode, kBuiltInDecode, kBuiltInShare);
}

TZtEncrypt TZtEncrypt::settings()
{
    return TZtEncrypt(kSettingsEncode, kSettingsDecode, kSettingsShare);
}

qint64 TZtEncrypt::powMod(qint64 base, qint64 exponent, qint64 modulus)
{
    // Any value modulo 1 is 0.
    if (modulus == 1)
        return 0;
    qint64 result = 1;
    base %= modulus;
    if (base < 0)
        base += modulus;
    while (exponent > 0) {
        if (exponent & 1)
            result = result * base % modulus;
        base = base * base % modulus;
        exponent >>= 1;
    }
    return result;
}

QByteArray TZtEncrypt::textToBytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    // Without a GB18030 codec (Qt built without ICU) every non-ASCII character is escaped; such
    // texts still decode anywhere, but GB18030 pairs written elsewhere would not decode here.
    QStringEncoder gb("GB18030");
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each UTF-16 unit is handled alone, so a surrogate pair becomes two escapes.
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        if (!QChar::isSurrogate(u) && gb.isValid()) {
            const QByteArray pair = gb.encode(QStringView(text).mid(i, 1));
            // Requiring exactly two bytes, both 160 or more, makes every non-ASCII piece a pair
            // that unscramble will cut the same way.
            if (!gb.hasError() && pair.size() == 2 && uchar(pair[0]) >= kHigh && uchar(pair[1]) >= kHigh) {
                out.append(pair);
                continue;
            }
            // Clears the encoder's error so that the next character's check starts fresh.
            gb.resetState();
        }
        appendEscaped(out, u);
    }
    return out;
}

QString TZtEncrypt::bytesToText(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    QStringDecoder gb("GB18030");
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const uchar b = uchar(bytes[i]);
        if (b < 0x80) {
            out.append(QChar(b));
            ++i;
            continue;
        }
        // A full escape needs six bytes. Any tag or digit that does not fit falls through to the
        // GB18030 and replacement branches.
        if (b == kEscape && i + 5 < n) {
            char16_t unit = 0;
            bool ok = true;
            for (int k = 0; k < 3 && ok; ++k) {
                const uchar tag = uchar(bytes[i + 2 * k]);
                const uchar digit = uchar(bytes[i + 2 * k + 1]);
                // digit < kHigh + 64 keeps each digit to six bits.
                ok = tag == kEscape && digit >= kHigh && digit < kHigh + 64;
                unit = char16_t((unit << 6) | (digit - kHigh));
            }
            if (ok) {
                out.append(QChar(unit));
                i += 6;
                continue;
            }
        }
        // 0xFF is excluded because GB18030 never uses it. The decoder is reset after every pair so
        // that a failed pair leaves no state behind.
        if (b >= kHigh && b != kEscape && i + 1 < n && gb.isValid()) {
            const QString ch = gb.decode(bytes.mid(i, 2));
            gb.resetState();
            if (ch.size() == 1 && ch[0] != QChar::ReplacementCharacter) {
                out.append(ch);
                i += 2;
                continue;
            }
        }
        // A byte that fits no form becomes one U+FFFD, and decoding resumes at the next byte.
        out.append(QChar::ReplacementCharacter);
        ++i;
    }
    return out;
}

QByteArray TZtEncrypt::scramble(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int len = pieceLength(bytes, i);
        if (len == 0) {
            out.append(bytes[i++]);
            continue;
        }
        for (int k = len - 1; k >= 0; --k)
            out.append(char(shifted(uchar(bytes[i + k]), len + k)));
        i += len;
    }
    return out;
}

QByteArray TZtEncrypt::unscramble(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        // Lengths read from scrambled bytes match the originals, because shifted never moves a
        // byte between ranges.
        const int len = pieceLength(bytes, i);
        if (len == 0) {
            out.append(bytes[i++]);
            continue;
        }
        // Written back to front: the byte at index k of the piece sits at i + len - 1 - k.
        for (int k = 0; k < len; ++k)
            out.append(char(shifted(uchar(bytes[i + len - 1 - k]), -(len + k))));
        i += len;
    }
    return out;
}

QString TZtEncrypt::EncodeText(const QString& text) const
{
    // ShareKey must exceed 255 so that the byte values 0..255 are still distinct below the
    // modulus.
    if (m_encodeKey <= 0 || m_shareKey <= 255)
        return QString();
    const QByteArray scrambled = scramble(textToBytes(text));
    QByteArray numbers;
    numbers.reserve(scrambled.size() * 6);
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        if (i > 0)
            numbers.append('+');
        // Each number is below ShareKey, at most five decimal digits for the keys defined here,
        // hence the reserve of six bytes per byte.
        numbers.append(QByteArray::number(powMod(uchar(scrambled[i]), m_encodeKey, m_shareKey)));
    }
    return QString::fromLatin1(toBase64(numbers));
}

QString TZtEncrypt::DecodeText(const QString& encoded) const
{
    if (m_decodeKey <= 0 || m_shareKey <= 255)
        return QString();
    const QByteArray numbers = fromBase64(encoded);
    QByteArray scrambled;
    scrambled.reserve(numbers.size() / 4 + 1);
    // Empty or non-numeric tokens, such as those left by damaged input, are dropped without
    // stopping the decode.
    for (const QByteArray& token : numbers.split('+')) {
        bool ok = false;
        const qint64 c = token.toLongLong(&ok);
        if (!ok || c < 0)
            continue;
        const qint64 v = powMod(c, m_decodeKey, m_shareKey);
        if (v <= 255)   // anything larger was never a byte: the text was not ours
            scrambled.append(char(v));
    }
    return bytesToText(unscramble(scrambled));
}
