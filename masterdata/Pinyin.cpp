#include "masterdata/Pinyin.h"

#include <QHash>
#include <QVector>
#include <memory>
#include <unicode/translit.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>

namespace pinyin {

namespace {

// Words whose reading in drug names is not the one the character alone would get.
struct Word {
    const char32_t* text;
    const char* code;
};
const Word kWords[] = {
    {U"重组", "CZ"},   // 重组人胰岛素: chong zu
    {U"重楼", "CL"},   // a herb: chong lou
    {U"阿胶", "EJ"},   // e jiao
    {U"长春", "CC"},   // chang chun
};

// Characters whose usual reading in drug names differs from the dictionary's first reading.
QHash<char32_t, char> charOverrides()
{
    return {
        {U'长', 'C'},   // 长效 chang (not zhang)
        {U'行', 'X'},   // 行气 xing (not hang)
        {U'重', 'Z'},   // 重量 zhong; 重组/重楼 are words above
        {U'乐', 'L'},   // le (not yue)
        {U'参', 'S'},   // 人参, 丹参, 党参: shen (not can)
        {U'藏', 'Z'},   // 藏药, 西藏: zang (not cang)
        {U'术', 'Z'},   // 白术, 苍术, 莪术: zhu (not shu)
        {U'芎', 'X'},   // 川芎: xiong
        {U'蛤', 'G'},   // 蛤蚧: ge (not ha)
        {U'咯', 'L'},   // 吡咯: luo (not ge)
        {U'调', 'T'},   // 调经, 川芎茶调: tiao (not diao)
    };
}

// One transliterator per thread: ICU transliterators are not meant for concurrent use.
icu::Transliterator* latin()
{
    thread_local std::unique_ptr<icu::Transliterator> t = [] {
        UErrorCode st = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> tr(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, st));
        if (U_FAILURE(st))
            tr.reset();
        return tr;
    }();
    return t.get();
}

bool isHan(char32_t c)
{
    UErrorCode st = U_ZERO_ERROR;
    return uscript_getScript(UChar32(c), &st) == USCRIPT_HAN && U_SUCCESS(st);
}

QString toLatin(const QVector<char32_t>& chars)
{
    icu::UnicodeString s;
    for (char32_t c : chars)
        s.append(UChar32(c));
    if (icu::Transliterator* t = latin())
        t->transliterate(s);
    std::string out;
    s.toUTF8String(out);
    return QString::fromStdString(out);
}

bool isAsciiAlnum(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Letters and digits of a transliterated non-Han run; a "." only between two digits.
QString keepAlnum(const QString& ascii)
{
    QString out;
    for (int i = 0; i < ascii.size(); ++i) {
        const QChar c = ascii.at(i);
        if (isAsciiAlnum(c)) {
            out += c.toUpper();
        } else if (c == QLatin1Char('.') && i > 0 && i + 1 < ascii.size() && ascii.at(i - 1).isDigit()
                   && ascii.at(i - 1).unicode() < 128 && ascii.at(i + 1).isDigit() && ascii.at(i + 1).unicode() < 128) {
            out += c;
        }
    }
    return out;
}

} // namespace

QString initials(const QString& text, int maxLength)
{
    static const QHash<char32_t, char> overrides = charOverrides();
    const QList<uint> ucs = text.toUcs4();
    QVector<char32_t> chars;
    chars.reserve(ucs.size());
    for (uint u : ucs)
        chars << char32_t(u);

    QString out;
    QVector<char32_t> run;   // pending non-Han characters
    auto flush = [&] {
        if (!run.isEmpty())
            out += keepAlnum(toLatin(run));
        run.clear();
    };

    for (int i = 0; i < chars.size();) {
        const char32_t c = chars[i];
        if (!isHan(c)) {
            run << c;
            ++i;
            continue;
        }
        flush();
        bool matched = false;
        for (const Word& w : kWords) {
            const std::u32string_view word(w.text);
            if (i + int(word.size()) > chars.size())
                continue;
            bool same = true;
            for (int k = 0; k < int(word.size()) && same; ++k)
                same = chars[i + k] == word[k];
            if (same) {
                out += QLatin1String(w.code);
                i += int(word.size());
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (const auto it = overrides.constFind(c); it != overrides.constEnd()) {
            out += QLatin1Char(it.value());
        } else {
            const QString reading = toLatin({c});
            // A character the transliterator has no reading for comes back unchanged: dropped.
            if (!reading.isEmpty() && isAsciiAlnum(reading.at(0)))
                out += reading.at(0).toUpper();
        }
        ++i;
    }
    flush();
    if (maxLength > 0 && out.size() > maxLength)
        out.truncate(maxLength);
    return out;
}

} // namespace pinyin
