#pragma once
// TZtEncrypt: the small reversible cipher with which the program keeps texts it reads back itself
// (identity texts and credentials compiled into the program, server fields of the workstation
// settings) out of plain sight.
//
// This is obfuscation, not security. The keys are tiny (an RSA-style pair over a modulus below
// 46341), they travel with the program, and anyone with the binary can decode every text. Do not
// use it for anything that must withstand an attacker; user passwords are hashed elsewhere.
//
// Encoding, in three stages:
//   1. the text is turned into bytes (see below) and scrambled: the bytes are cut into pieces
//      (a byte 32-127 is a piece of one; a byte of 160 or more starts a piece of two; other bytes
//      are copied as they are), every byte of a piece is shifted by (piece length + its index)
//      within its range of 96 values, and the piece is written back to front;
//   2. every scrambled byte v becomes v^EncodeKey mod ShareKey in decimal, joined with "+";
//   3. that ASCII text is written in standard base64 without "=" fill.
// Decoding reverses the stages; characters outside the base64 alphabet are skipped.
//
// Bytes: ASCII characters are one byte; a character whose GB18030 form is two bytes both of 160 or
// more (all of GB2312, which holds the everyday Chinese characters) uses those two bytes. Every
// other character (GBK extension characters whose second byte is below 160, characters outside
// GBK, C1 controls, unpaired surrogates) is written as three pairs 0xFF, 0xA0+digit holding its
// UTF-16 code unit(s) in base 64. GB18030 never uses the byte 0xFF, so those pairs cannot be
// mistaken for a character, and because every non-ASCII piece is then a pair of bytes of 160 or
// more, the scramble is undone exactly: decoding the encoding of any text gives the text back.

#include <QByteArray>
#include <QString>

class TZtEncrypt {
public:
    TZtEncrypt() = default;
    TZtEncrypt(int encodeKey, int decodeKey, int shareKey)
        : m_encodeKey(encodeKey), m_decodeKey(decodeKey), m_shareKey(shareKey)
    {
    }

    // The key set of the texts compiled into the program. Decode only (EncodeKey 0): the program
    // never encodes such texts at run time.
    static TZtEncrypt builtIn();
    // The same key set with its EncodeKey, for producing the encoded texts that are compiled in.
    static TZtEncrypt builtInEncoder();
    // The key set of the workstation's encoded server fields; encodes and decodes.
    static TZtEncrypt settings();

    int EncodeKey() const { return m_encodeKey; }
    int DecodeKey() const { return m_decodeKey; }
    int ShareKey() const { return m_shareKey; }
    void setEncodeKey(int key) { m_encodeKey = key; }
    void setDecodeKey(int key) { m_decodeKey = key; }
    void setShareKey(int key) { m_shareKey = key; }

    // Empty text when the key set cannot encode (EncodeKey not positive, or ShareKey not above 255,
    // so that a byte value would not survive).
    QString EncodeText(const QString& text) const;
    // Never fails: malformed input decodes to whatever bytes can be recovered from it; an unusable
    // key set gives empty text.
    QString DecodeText(const QString& encoded) const;

    // The stages on their own, exposed for tests and for diagnosing stored texts.
    static QByteArray textToBytes(const QString& text);
    static QString bytesToText(const QByteArray& bytes);
    static QByteArray scramble(const QByteArray& bytes);
    static QByteArray unscramble(const QByteArray& bytes);
    // base^exponent mod modulus by square-and-multiply in 64-bit arithmetic; modulus > 0.
    static qint64 powMod(qint64 base, qint64 exponent, qint64 modulus);

private:
    int m_encodeKey = 0;
    int m_decodeKey = 0;
    int m_shareKey = 0;
};
