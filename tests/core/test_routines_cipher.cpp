/*
 * Checks TZtEncrypt's two key sets and the stages of its text encoding. Modular exponentiation
 * with each set's keys must give back every byte value. scramble and unscramble must undo each
 * other on sample bytes, and textToBytes must give the two-byte form of common Chinese. EncodeText
 * output is pinned to fixed strings. Decoding is also tried on round trips of varied text, on
 * input with stray characters, on a decode-only set and on malformed input.
 */
#include "core/ZtEncrypt.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

// Pairs a set with a label so SCOPED_TRACE shows which set a failure came from.
struct KeySet {
    const char* name;
    TZtEncrypt cipher;
};

std::vector<KeySet> keySets()
{
    // Uses builtInEncoder rather than builtIn, because builtIn has an encode key of 0 and encodes
    // nothing, as the last test shows.
    return {{"builtIn", TZtEncrypt::builtInEncoder()}, {"settings", TZtEncrypt::settings()}};
}

// Builds raw test bytes from ints, so values of 128 and above can be written without char
// literals.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

TEST(ZtEncrypt, KeySetsInvertEveryByteValue)
{
    for (const auto& [name, c] : keySets()) {
        SCOPED_TRACE(name);
        const qint64 n = c.ShareKey();
        // The modulus must exceed 255 so each byte 0 to 255 is a distinct residue; with a smaller
        // modulus two bytes would seal to the same value and could not both decode.
        EXPECT_GT(n, 255);
        // (n-1) squared is the largest product of two residues, so keeping it below 2^31 keeps
        // every multiply inside powMod within 31 bits.
        EXPECT_LT((n - 1) * (n - 1), qint64(1) << 31);
        EXPECT_LT(c.EncodeKey(), 65536);
        EXPECT_LT(c.DecodeKey(), 65536);
        for (int v = 0; v < 256; ++v) {
            const qint64 sealed = TZtEncrypt::powMod(v, c.EncodeKey(), n);
            // ASSERT stops the loop at the first byte that fails to come back, and the message
            // names that byte.
            ASSERT_EQ(TZtEncrypt::powMod(sealed, c.DecodeKey(), n), v) << "byte " << v;
        }
    }
    // The two sets are distinct: a settings text is not readable with the built-in keys.
    EXPECT_NE(TZtEncrypt::builtInEncoder().ShareKey(), TZtEncrypt::settings().ShareKey());
}

TEST(ZtEncrypt, PowModMatchesKnownValues)
{
    EXPECT_EQ(TZtEncrypt::powMod(4, 13, 497), 445);
    EXPECT_EQ(TZtEncrypt::powMod(0, 5, 391), 0);
    EXPECT_EQ(TZtEncrypt::powMod(7, 0, 391), 1);
    // Largest residues squared must not overflow.
    EXPECT_EQ(TZtEncrypt::powMod(46340, 2, 46341), 1);
}

TEST(ZtEncrypt, ScrambleShiftsAndReversesPieces)
{
    struct Case {
        const char* what;
        QByteArray in;
        QByteArray out;
    };
    // Traced from the cases: printable bytes rise by one and 127 wraps to 32. Bytes of 160 and
    // above pair up, the first rising by 2 and the second by 3, then the pair swaps: B0 A1 becomes
    // B2 A4, then A4 B2. FF+2 and FE+3 both wrap to A1 inside 160 to 255.
    const Case cases[] = {
        {"one-byte pieces shift by one", "AB", "BC"},
        {"wrap at the top of the ASCII range", bytes({126, 127}), bytes({127, 32})},
        {"controls and 128-159 stay", bytes({10, 0x85, 31}), bytes({10, 0x85, 31})},
        {"pair shifted by 2 and 3, then reversed", bytes({0xB0, 0xA1}), bytes({0xA4, 0xB2})},
        {"pair wraps within 160-255", bytes({0xFF, 0xFE}), bytes({0xA1, 0xA1})},
        {"lone high byte at the end is a piece of one", bytes({'a', 0xFF}), bytes({'b', 0xA0})},
        {"mixed", bytes({'x', 0xCF, 0xB5, 9}), bytes({'y', 0xB8, 0xD1, 9})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TZtEncrypt::scramble(c.in).toHex(), c.out.toHex());
        // The same pairs run backwards, so each case checks both directions.
        EXPECT_EQ(TZtEncrypt::unscramble(c.out).toHex(), c.in.toHex());
    }
}

TEST(ZtEncrypt, EverydayChineseUsesItsTwoByteForm)
{
    // The byte form of common Chinese text must be the two-byte one (both bytes 160 or more),
    // or texts encoded on another build would not read back here.
    ASSERT_TRUE(QStringDecoder("GB18030").isValid()) << "Qt was built without a GB18030 codec";
    // 'A' stays the single byte 41 and 系 gives cf b5, the pair used in the mixed scramble case.
    EXPECT_EQ(TZtEncrypt::textToBytes(QStringLiteral("A系")).toHex(), QByteArray("41cfb5"));
}

TEST(ZtEncrypt, KnownEncodings)
{
    // Pinned outputs: a change of keys or stages would make every stored text unreadable.
    struct Case {
        QString text;
        const char* settings;
        const char* builtIn;
    };
    const Case cases[] = {
        {QStringLiteral("A"), "Mjc4MjA", "NjEyNA"},
        {QStringLiteral("系统管理员"),
         "MjQ4MTErMzU0MTMrNDEyNjkrMjUyNysxODUyKzI1MjI3KzI0MCs0Mjg0KzEzMzkzKzI3NDM3",
         "MjQ0MTYrMjc3MiszMzUwMSszNDY5KzM0NDc0KzEyMDcwKzI1NDA0KzIwOTMxKzM0NDIrMjM3NDc"},
        {QStringLiteral("Server=药房01;"),
         "NTk5NisxODQ1OCsyMTk1NSszNDMxNysxODQ1OCsyMTk1NSsyMTQzMSsxMzAxNysyMTM4OSs0Mjg0Kzg5NDgrMTQ2MTMrMjc0NzErMjAwNzg",
         "ODAwNis5NDIyKzExNTMyKzM4Nzk3Kzk0MjIrMTE1MzIrMzIyMTYrMzM0OTErOTUzMisyMDkzMSsyNTU4MisxNTg5Mys3NzM5KzE4NzAw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TZtEncrypt::settings().EncodeText(c.text), QLatin1String(c.settings));
        EXPECT_EQ(TZtEncrypt::builtInEncoder().EncodeText(c.text), QLatin1String(c.builtIn));
        // The decode-only builtIn set must read what builtInEncoder wrote for the same text.
        EXPECT_EQ(TZtEncrypt::builtIn().DecodeText(QLatin1String(c.builtIn)), c.text);
    }
}

TEST(ZtEncrypt, DecodeReturnsAnyEncodedText)
{
    QString printable;
    for (char16_t u = 32; u < 127; ++u)
        printable += QChar(u);
    const QString texts[] = {
        QString(),
        printable,
        QStringLiteral("line\tone\r\nline two\x01"),
        QStringLiteral("系统管理员"),
        QStringLiteral("青禾药房 No.3（城东店）€ ￥12"),
        QStringLiteral("丂亐"),          // second byte below 160 in the two-byte form
        QStringLiteral("Müller café ß"),
        QString::fromUtf8("药\xF0\x9F\x92\x8A emoji"),  // outside the basic plane
        QString(QChar(0x85)) + QChar(0xFFFF),
        QString(QChar(0xD800)) + QLatin1Char('x'),  // unpaired surrogate survives too
    };
    for (const auto& [name, c] : keySets()) {
        for (const QString& t : texts) {
            SCOPED_TRACE(std::string(name) + ": " + t.toStdString());
            const QString encoded = c.EncodeText(t);
            // Encoded text never carries '=', so a decoder may skip '=' as a character outside the
            // alphabet.
            EXPECT_FALSE(encoded.contains(QLatin1Char('=')));
            EXPECT_EQ(c.DecodeText(encoded), t);
        }
    }
}

TEST(ZtEncrypt, DecodeSkipsCharactersOutsideTheAlphabet)
{
    const TZtEncrypt c = TZtEncrypt::settings();
    const QString text = QStringLiteral("host=药房-01");
    QString encoded = c.EncodeText(text);
    // Puts characters outside the alphabet inside the text and at its end; decoding must skip them
    // and give the original text back.
    encoded.insert(3, QStringLiteral(" \n"));
    encoded.append(QStringLiteral("=="));
    EXPECT_EQ(c.DecodeText(encoded), text);
}

TEST(ZtEncrypt, DecodeOnlySetAndMalformedInput)
{
    // The built-in set as the program holds it cannot encode, but reads what its encoder wrote.
    EXPECT_EQ(TZtEncrypt::builtIn().EncodeKey(), 0);
    EXPECT_TRUE(TZtEncrypt::builtIn().EncodeText(QStringLiteral("x")).isEmpty());
    EXPECT_EQ(TZtEncrypt::builtIn().DecodeText(TZtEncrypt::builtInEncoder().EncodeText(QStringLiteral("口令"))),
              QStringLiteral("口令"));

    // Garbage neither crashes nor throws; it decodes to something or nothing.
    const TZtEncrypt c = TZtEncrypt::settings();
    // Results are discarded; each call only has to return.
    for (const char* junk : {"", "!!!", "A", "Zm9vYmFy", "////////////", "MSsrKysr"})
        (void)c.DecodeText(QLatin1String(junk));
    // "Mjc4MjA" is what the settings set writes for "A"; a set built from 5, 5 and 0 must give
    // empty text for it.
    EXPECT_TRUE(TZtEncrypt(5, 5, 0).DecodeText(QStringLiteral("Mjc4MjA")).isEmpty());
}
