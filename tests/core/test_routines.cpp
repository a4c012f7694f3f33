/*
 * Checks helpers that need no database: number and date recognition, reading a position from a
 * rights string, replacing and counting substrings, splicing a condition into SQL text, writing
 * amounts in Chinese capital numerals, and number display patterns. Each test is a table of cases
 * run in a loop, with SCOPED_TRACE or a streamed value naming the failing case. Money comes in
 * only as an input to the Chinese-words overloads.
 */
#include "core/Money.h"
#include "core/NumberFormat.h"
#include "core/YqMath.h"
#include "core/YqString.h"

#include <gtest/gtest.h>

#include <limits>

// --- conversions ---------------------------------------------------------------------------

TEST(YqString, NumberConversions)
{
    struct Case {
        const char* text;
        bool isFloat;
        double floatValue;
        bool isInteger;
        int intValue;
    };
    // "2147483648" is a float but not an integer because it exceeds the int maximum of 2147483647.
    // " +7 " is accepted after trimming, with its sign. "12.", ".5" and "1e3" are floats only,
    // while group separators, commas as decimal points, inf, nan and hex are all rejected.
    const Case cases[] = {
        {"12.5", true, 12.5, false, 0},
        {"-3", true, -3, true, -3},
        {" +7 ", true, 7, true, 7},
        {"12.", true, 12, false, 0},
        {".5", true, 0.5, false, 0},
        {"1e3", true, 1000, false, 0},
        {"2147483647", true, 2147483647.0, true, 2147483647},
        {"2147483648", true, 2147483648.0, false, 0},
        {"1,234", false, 0, false, 0},  // no group separators, whatever the locale
        {"12,5", false, 0, false, 0},   // the decimal point is always "."
        {"", false, 0, false, 0},
        {"-", false, 0, false, 0},
        {"abc", false, 0, false, 0},
        {"12abc", false, 0, false, 0},
        {"inf", false, 0, false, 0},
        {"nan", false, 0, false, 0},
        {"0x1F", false, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString t = QString::fromLatin1(c.text);
        EXPECT_EQ(TYqString::IsFloat(t), c.isFloat);
        // Rejected text yields 0 from FloatOrZero and IntegerOrZero, which is why the failing rows
        // expect 0.
        EXPECT_DOUBLE_EQ(TYqString::FloatOrZero(t), c.floatValue);
        EXPECT_EQ(TYqString::IsInteger(t), c.isInteger);
        EXPECT_EQ(TYqString::IntegerOrZero(t), c.intValue);
    }
}

TEST(YqString, IsDate)
{
    // 2004 is a leap year, so February 29 is valid there but not in 2003. The year needs four
    // digits, both separators must match, surrounding blanks are trimmed, and the compact form
    // without separators is refused.
    const std::pair<const char*, bool> cases[] = {
        {"2004-03-15", true},   {"2004/3/5", true},    {"2004/03/05", true}, {" 2004-3-5 ", true},
        {"2004-02-29", true},   {"2003-02-29", false}, {"2004-13-01", false}, {"2004-00-10", false},
        {"2004-3/5", false},    {"04-03-15", false},   {"20040315", false},  {"2004-03-15x", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TYqString::IsDate(QString::fromLatin1(text)), expected) << text;
}

TEST(YqString, HasRight)
{
    // In "1021" only the character '1' grants a right, so position 3, holding '2', is false.
    // Positions are 1-based, and 0, negatives and positions past the end are false.
    const QString rights = QStringLiteral("1021");
    const std::pair<int, bool> cases[] = {
        {1, true}, {2, false}, {3, false}, {4, true}, {5, false}, {0, false}, {-1, false},
    };
    for (const auto& [position, granted] : cases)
        EXPECT_EQ(TYqString::HasRight(rights, position), granted) << position;
    EXPECT_FALSE(TYqString::HasRight(QString(), 1));
    // The last character of a 250-long string is position 250, and 251 lies past the end.
    EXPECT_TRUE(TYqString::HasRight(QString(250, QLatin1Char('1')), 250));
    EXPECT_FALSE(TYqString::HasRight(QString(250, QLatin1Char('1')), 251));
}

TEST(YqString, ReplaceAllAndCountOf)
{
    struct Case {
        const char* text;
        const char* before;
        const char* after;
        const char* replaced;
        int count;
    };
    // "aaa" with a→aa gives six a's, so inserted text is not scanned again. "aaaa" with aa counts
    // two matches, taken left to right without overlap.
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa", 3},       // replaced text is not scanned again
        {"aaaa", "aa", "a", "aa", 2},          // non-overlapping, left to right
        {"aaa", "aa", "b", "ba", 1},
        {"abcabc", "bc", "", "aa", 2},
        {"x'y'z", "'", "''", "x''y''z", 2},
        {"abc", "", "Q", "abc", 0},            // an empty part neither matches nor loops
        {"", "a", "b", "", 0},
        {"Abc", "a", "b", "Abc", 0},           // case matters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text), before = QString::fromLatin1(c.before);
        EXPECT_EQ(TYqString::ReplaceAll(text, before, QString::fromLatin1(c.after)), QString::fromLatin1(c.replaced));
        EXPECT_EQ(TYqString::CountOf(text, before), c.count);
    }
    // Counting works on characters, not bytes: "系统" occurs twice, and the trailing single
    // character is no match.
    EXPECT_EQ(TYqString::CountOf(QStringLiteral("系统系统系"), QStringLiteral("系统")), 2);
}

// --- AddWhere ------------------------------------------------------------------------------

TEST(YqString, AddWhere)
{
    struct Case {
        const char* what;
        const char* sql;
        const char* condition;
        const char* expected;
    };
    // Without a WHERE, the condition is inserted before GROUP BY, HAVING, ORDER BY or the end.
    // With one, both conditions are parenthesised and joined by AND. Keywords count only as whole
    // words at the outer level, outside literals, quoted or bracketed names and subqueries. Clause
    // boundaries are rejoined with single spaces, while the text inside a clause, such as "group
    // by", is kept.
    const Case cases[] = {
        {"no WHERE: goes between FROM and ORDER BY",
         "SELECT * FROM T_Buy ORDER BY BillNo", "IsAudit=0",
         "SELECT * FROM T_Buy WHERE IsAudit=0 ORDER BY BillNo"},
        {"existing WHERE is parenthesised and ANDed",
         "SELECT * FROM T_Buy WHERE BillNo='JH1' OR BillNo='JH2'", "IsAudit=0",
         "SELECT * FROM T_Buy WHERE (BillNo='JH1' OR BillNo='JH2') AND (IsAudit=0)"},
        {"new condition with OR is bracketed as well",
         "SELECT * FROM T WHERE A=1", "B=1 OR C=1",
         "SELECT * FROM T WHERE (A=1) AND (B=1 OR C=1)"},
        {"subquery with its own WHERE in the outer WHERE",
         "SELECT A.* FROM T_Pdt A WHERE A.PdtNo IN (SELECT PdtNo FROM T_Stock WHERE Qty>0) ORDER BY A.PdtNo",
         "A.IsStop=0",
         "SELECT A.* FROM T_Pdt A WHERE (A.PdtNo IN (SELECT PdtNo FROM T_Stock WHERE Qty>0)) AND (A.IsStop=0) "
         "ORDER BY A.PdtNo"},
        {"subquery in FROM, no outer WHERE",
         "SELECT * FROM (SELECT PdtNo FROM T_Stock WHERE Qty>0 GROUP BY PdtNo ORDER BY PdtNo) AS S", "S.PdtNo<>''",
         "SELECT * FROM (SELECT PdtNo FROM T_Stock WHERE Qty>0 GROUP BY PdtNo ORDER BY PdtNo) AS S WHERE S.PdtNo<>''"},
        {"keyword inside a literal",
         "SELECT * FROM T_Note WHERE Memo<>' WHERE ' ORDER BY ID", "ID>5",
         "SELECT * FROM T_Note WHERE (Memo<>' WHERE ') AND (ID>5) ORDER BY ID"},
        {"literal with a doubled quote, no outer WHERE",
         "SELECT 'it''s FROM here WHERE x' AS Note FROM T", "X=1",
         "SELECT 'it''s FROM here WHERE x' AS Note FROM T WHERE X=1"},
        {"keywords must be whole words; quoted names are names",
         "SELECT WHEREABOUTS, \"ORDER BY\", [Where], FromDate FROM T_Party ORDER BY ORDERED_BY", "Kind=1",
         "SELECT WHEREABOUTS, \"ORDER BY\", [Where], FromDate FROM T_Party WHERE Kind=1 ORDER BY ORDERED_BY"},
        {"GROUP BY and HAVING keep their order after the new WHERE",
         "SELECT PdtNo, SUM(Qty) AS Q FROM T_Stock GROUP BY PdtNo HAVING SUM(Qty)>0 ORDER BY PdtNo", "StoreNo='01'",
         "SELECT PdtNo, SUM(Qty) AS Q FROM T_Stock WHERE StoreNo='01' GROUP BY PdtNo HAVING SUM(Qty)>0 ORDER BY PdtNo"},
        {"lower case, line breaks and wide gaps",
         "select *\nfrom t\nwhere a=1\ngroup   by b", "c=2",
         "select * from t WHERE (a=1) AND (c=2) group   by b"},
        {"joins in parentheses",
         "SELECT A.BillNo FROM (T_Buy A INNER JOIN T_BuyItem B ON A.BillNo=B.BillNo) WHERE A.IsAudit<>0", "B.Qty>0",
         "SELECT A.BillNo FROM (T_Buy A INNER JOIN T_BuyItem B ON A.BillNo=B.BillNo) WHERE (A.IsAudit<>0) AND (B.Qty>0)"},
        {"Chinese names and text",
         "SELECT 名称 AS 药品 FROM T_Pdt ORDER BY 名称", "名称 LIKE '%片%'",
         "SELECT 名称 AS 药品 FROM T_Pdt WHERE 名称 LIKE '%片%' ORDER BY 名称"},
        {"empty condition rejoins the clauses",
         "  SELECT *  FROM T   WHERE a=1   ORDER BY b  ", "   ",
         "SELECT * FROM T WHERE a=1 ORDER BY b"},
        {"condition is trimmed",
         "SELECT * FROM T", "  a=1  ",
         "SELECT * FROM T WHERE a=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // fromUtf8 is used here, unlike the Latin-1 tables elsewhere, because some cases hold
        // Chinese text.
        EXPECT_EQ(TYqString::AddWhere(QString::fromUtf8(c.sql), QString::fromUtf8(c.condition)),
                  QString::fromUtf8(c.expected));
    }
}

// --- amounts in words ----------------------------------------------------------------------

TEST(YqMath, MoneyToChinese)
{
    // A negative amount gives the same words as its absolute value, and zero gives only "整". Only
    // the last twelve digits of the whole part count, so 1e12 also gives "整". Cents round half
    // away from zero on the decimal value, so 1.005 gains a fen and 9.996 carries up to ten.
    const std::pair<double, const char*> cases[] = {
        {12345.67, "壹万贰仟叁佰肆拾伍元陆角柒分"},
        {1005, "壹仟零伍元整"},
        {20304.5, "贰万零叁佰零肆元伍角"},
        {100000, "拾万元整"},
        {15, "拾伍元整"},
        {0.05, "零角伍分"},
        {0, "整"},
        {-12345.67, "壹万贰仟叁佰肆拾伍元陆角柒分"},
        {100000000, "壹亿元整"},
        {10, "拾元整"},
        {10.5, "拾元伍角"},
        {0.5, "伍角"},
        {1000000.01, "壹佰万元零角壹分"},
        {1200000, "壹佰贰拾万元整"},
        {1010, "壹仟零壹拾元整"},
        {100010001, "壹亿零壹万零壹元整"},
        {100000001, "壹亿零壹元整"},
        {1000001000, "拾亿壹仟元整"},
        {123456789012.34, "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元叁角肆分"},
        {1000000000000.0, "整"},   // only the last twelve digits count
        {0.005, "零角壹分"},       // rounded half away from zero
        {1.005, "壹元零角壹分"},    // on the decimal value, not the binary one
        {0.994, "玖角玖分"},
        {9.996, "拾元整"},          // rounding carries into the tens
        {-0.004, "整"},
    };
    for (const auto& [amount, expected] : cases)
        EXPECT_EQ(TYqMath::MoneyToChinese(amount), QString::fromUtf8(expected)) << amount;
}

TEST(YqMath, MoneyToChineseFromMoneyAndCents)
{
    // This overload takes Money directly. Raw 50 is 0.005, which rounds up to one fen, while raw
    // 49 is 0.0049, which rounds to zero. Raw -1234500 is -123.45, and the sign is dropped.
    EXPECT_EQ(TYqMath::MoneyToChinese(Money::fromString(QStringLiteral("12345.67"))),
              QStringLiteral("壹万贰仟叁佰肆拾伍元陆角柒分"));
    EXPECT_EQ(TYqMath::MoneyToChinese(Money::fromRaw(50)), QStringLiteral("零角壹分"));
    EXPECT_EQ(TYqMath::MoneyToChinese(Money::fromRaw(49)), QStringLiteral("整"));
    EXPECT_EQ(TYqMath::MoneyToChinese(Money::fromRaw(-1234500)), QStringLiteral("壹佰贰拾叁元肆角伍分"));
    // The most negative amount has no positive counterpart in int64; it must not overflow.
    EXPECT_FALSE(TYqMath::MoneyToChinese(Money::fromRaw(std::numeric_limits<std::int64_t>::min())).isEmpty());
    // The argument is in cents: 2030450 cents is 20304.50, and the sign is dropped.
    EXPECT_EQ(TYqMath::CentsToChinese(-2030450), QStringLiteral("贰万零叁佰零肆元伍角"));
}

// --- number display formats ----------------------------------------------------------------

TEST(NumberFormat, Pattern)
{
    // The pattern is "#,##0" followed by a point and as many zeros as decimals. A negative count
    // gives the empty pattern, which formatNumber treats as automatic.
    EXPECT_EQ(formatPattern(2), QStringLiteral("#,##0.00"));
    EXPECT_EQ(formatPattern(1), QStringLiteral("#,##0.0"));
    EXPECT_EQ(formatPattern(0), QStringLiteral("#,##0"));
    EXPECT_EQ(formatPattern(-1), QString());
}

TEST(NumberFormat, FormatNumber)
{
    const QString p2 = formatPattern(2), p0 = formatPattern(0), automatic = formatPattern(-1);
    struct Case {
        double value;
        QString pattern;
        const char* expected;
    };
    // The automatic pattern prints plain shortest text with no grouping, switching to an exponent
    // at 1e20. "#,##0.00##" keeps two to four decimals. -0.004 prints "0.00" without a minus sign,
    // and 2.675 and 999.995 round as written, the latter carrying to 1,000.00.
    const Case cases[] = {
        {1234.5, p2, "1,234.50"},
        {1234.5, p0, "1,235"},
        {1234.5, automatic, "1234.5"},
        {-1234.5, p2, "-1,234.50"},
        {-1234.5, p0, "-1,235"},
        {0.5, p0, "1"},
        {-0.5, p0, "-1"},
        {0, p2, "0.00"},
        {-0.004, p2, "0.00"},           // no "-0.00"
        {2.675, p2, "2.68"},            // stored as 2.67499...; rounded as written
        {1.005, p2, "1.01"},
        {999.995, p2, "1,000.00"},
        {1234567.891, p2, "1,234,567.89"},
        {123456, p0, "123,456"},
        {100, p0, "100"},
        {1234.5, QStringLiteral("0.00"), "1234.50"},
        {12.3456, QStringLiteral("#,##0.00##"), "12.3456"},
        {12.3, QStringLiteral("#,##0.00##"), "12.30"},
        {12.34567, QStringLiteral("#,##0.00##"), "12.3457"},
        {12, automatic, "12"},
        {-0.25, automatic, "-0.25"},
        {0, automatic, "0"},
        {1e20, automatic, "1e+20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        EXPECT_EQ(formatNumber(c.value, c.pattern), QString::fromLatin1(c.expected)) << c.value;
    }
}

TEST(NumberFormat, FormatFixed)
{
    // Halves go away from zero (0.125 → 0.13, -1.5 → -2, 99.5 → 100), and NaN prints as zero at
    // the given decimals.
    EXPECT_EQ(formatFixed(0.125, 2), QStringLiteral("0.13"));
    EXPECT_EQ(formatFixed(-1.5, 0), QStringLiteral("-2"));
    EXPECT_EQ(formatFixed(1e-7, 2), QStringLiteral("0.00"));
    EXPECT_EQ(formatFixed(99.5, 0), QStringLiteral("100"));
    EXPECT_EQ(formatFixed(3, 4), QStringLiteral("3.0000"));
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::quiet_NaN(), 2), QStringLiteral("0.00"));
}
