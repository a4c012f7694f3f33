// Payment and discount checks to the cent, the receipt layout (seed rows, page length, save round
// trip, colours).

#include "pos/PosBillLayout.h"
#include "tests/pos/PosFixture.h"

using namespace medi::test;
using namespace pos;

namespace {
// Builds Money from a decimal literal, so expected amounts are written the same way as the typed
// input they are compared with.
Money m(const char* t) { return Money::fromString(QString::fromLatin1(t)); }
} // namespace

TEST(PosPayment, TenderedAmountAgainstTheAmountDue)
{
    // Each row gives the amount due, the text typed into the box, the expected verdict and the
    // expected change as tendered minus due, e.g. 100 − 65.80 = 34.20. A shortfall under one cent
    // (10.00 against 10.005) still passes, while a full cent short is TooLittle. Text that does
    // not parse gives NotNumber and zero change.
    struct Case {
        const char* due;
        const char* tendered;
        PayCheck result;
        const char* change;
    } cases[] = {
        {"65.80", "100", PayCheck::Ok, "34.20"},
        {"10.005", "10.00", PayCheck::Ok, "-0.005"},   // short by less than a cent
        {"10.01", "10.00", PayCheck::TooLittle, "-0.01"},
        {"10", "9.999", PayCheck::Ok, "-0.001"},
        {"10", "10", PayCheck::Ok, "0"},
        {"10", "", PayCheck::NotNumber, "0"},
        {"10", ".", PayCheck::NotNumber, "0"},
        {"10", "abc", PayCheck::NotNumber, "0"},
        {"0.3", "0.30", PayCheck::Ok, "0"},
        {"1234567.89", "1234567.89", PayCheck::Ok, "0"},
    };
    for (const Case& c : cases) {
        // Due and tendered are streamed into the failure message, so a failing row can be
        // identified.
        EXPECT_EQ(checkTendered(m(c.due), QString::fromLatin1(c.tendered)), c.result) << c.due << " " << c.tendered;
        EXPECT_EQ(changeFor(m(c.due), QString::fromLatin1(c.tendered)), m(c.change)) << c.due << " " << c.tendered;
    }
    // The box takes digits and one point only.
    EXPECT_EQ(filterTenderedText(QStringLiteral("1a2.3.4-５")), QStringLiteral("12.34"));
    // Only the first point is kept, so "..5" becomes ".5". In the line above, letters, the minus
    // sign and the full-width digit are dropped along with the second point.
    EXPECT_EQ(filterTenderedText(QStringLiteral("..5")), QStringLiteral(".5"));
}

TEST(PosPayment, DiscountRateAboveZeroUpToAHundred)
{
    // The rate must be above 0 and at most 100: 0, negatives and 100.01 are OutOfRange. Text that
    // is not a number, including an empty box, is NotNumber.
    struct Case {
        const char* text;
        AgioCheck result;
    } cases[] = {
        {"100", AgioCheck::Ok}, {"0.5", AgioCheck::Ok}, {"85", AgioCheck::Ok},        {"0", AgioCheck::OutOfRange},
        {"101", AgioCheck::OutOfRange}, {"-5", AgioCheck::OutOfRange}, {"100.01", AgioCheck::OutOfRange},
        {"九折", AgioCheck::NotNumber}, {"", AgioCheck::NotNumber},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkAgio(QString::fromUtf8(c.text)), c.result) << c.text;
    // Surrounding spaces are accepted, and the parsed rate comes back through the optional
    // pointer.
    double r = 0;
    EXPECT_EQ(checkAgio(QStringLiteral(" 0.5 "), &r), AgioCheck::Ok);
    EXPECT_DOUBLE_EQ(r, 0.5);
}

TEST(PosReceipt, AmountsLineUpOnTheRight)
{
    // The order is due, tendered, change, then due again. Each amount is padded on the left to the
    // widest one: " 65.80" matches "100.00", and with thousands separators "765.50" gets two
    // spaces to reach eight characters.
    EXPECT_EQ(receiptAmounts(m("65.80"), m("100")), (QStringList{" 65.80", "100.00", " 34.20", " 65.80"}));
    EXPECT_EQ(receiptAmounts(m("1234.5"), m("2000")), (QStringList{"1,234.50", "2,000.00", "  765.50", "1,234.50"}));
    PosLine l;
    l.pdtName = QStringLiteral("感冒灵");
    l.pdtSpec = QStringLiteral("10g*9袋");
    l.batchNo = QStringLiteral("B01");
    // Name, spec and batch are joined with no separator.
    EXPECT_EQ(goodsText(l), QStringLiteral("感冒灵10g*9袋B01"));
}

TEST(PosReceipt, ColoursConvertFromWindowsValues)
{
    // The low byte of a Windows colour value is red, and the result is opaque ARGB.
    EXPECT_EQ(rgbFromWindowsColor(0x0000FF), 0xFFFF0000u);   // Windows red
    EXPECT_EQ(rgbFromWindowsColor(0xFF0000), 0xFF0000FFu);   // Windows blue
    EXPECT_EQ(rgbFromWindowsColor(0x008000), 0xFF008000u);
    EXPECT_EQ(rgbFromWindowsColor(-2147483640), 0xFF000000u);   // the system's window text
    EXPECT_EQ(rgbFromWindowsColor(-2147483643), 0xFFFFFFFFu);   // the system's window background
    // Non-negative values survive a round trip.
    for (qint64 v : {0x0000FFLL, 0x123456LL, 0LL, 0xFFFFFFLL})
        EXPECT_EQ(windowsColorFromRgb(rgbFromWindowsColor(v)), v);
    // 9 points at 96 dpi is 12 pixels, and the negative value is a character height.
    EXPECT_EQ(windowsFontHeight(9), -12);
}

class PosLayoutDb : public PosTest {};

TEST_P(PosLayoutDb, SeedRowsArriveOnceAndLoad)
{
    // Seeding twice must not duplicate rows.
    EnsurePosBillSetting(db());
    EnsurePosBillSetting(db());
    EXPECT_EQ(count(QStringLiteral("TS_PosBillSetting")), 26);
    const QStringList names = settingNames(db());
    EXPECT_EQ(names.size(), 26);
    EXPECT_EQ(names.first(), QStringLiteral("页宽"));
    const BillLayout l = loadBillLayout(db());
    EXPECT_EQ(l.pageWidth, 58);
    EXPECT_EQ(l.lineHeight, 36);
    // Only 18 of the 26 rows load as items.
    ASSERT_EQ(l.items.size(), 18);
    EXPECT_EQ(l.item(QStringLiteral("主标题"))->align, 2);
    EXPECT_TRUE(l.item(QStringLiteral("主标题"))->bold);
    EXPECT_EQ(l.item(QStringLiteral("单价"))->fontSize, 9);
    // A row that went missing is added again, the others are left alone.
    execOk(db(), QStringLiteral("UPDATE TS_PosBillSetting SET FCaption='本店' WHERE FName='主标题'"));
    execOk(db(), QStringLiteral("DELETE FROM TS_PosBillSetting WHERE FName='电话'"));
    // The deleted row is restored, while the edited caption is kept.
    EnsurePosBillSetting(db());
    EXPECT_EQ(count(QStringLiteral("TS_PosBillSetting")), 26);
    EXPECT_EQ(loadBillLayout(db()).item(QStringLiteral("主标题"))->caption, QStringLiteral("本店"));
}

TEST_P(PosLayoutDb, PageLengthFollowsTheLines)
{
    EnsurePosBillSetting(db());
    BillLayout l = loadBillLayout(db());
    // 2 + 2 mm margins, bands of 112, 36 per line and 140 pixels at 96 dpi, 2 mm to spare.
    EXPECT_NEAR(l.pageLengthMm(1), 4 + (112 + 36 + 140) * 25.4 / 96 + 2, 1e-9);
    // Each extra line adds 36 px, which is 9.525 mm.
    EXPECT_NEAR(l.pageLengthMm(3) - l.pageLengthMm(1), 2 * 36 * 25.4 / 96, 1e-9);
    // Raising the line band lengthens a receipt once per line.
    const double before = l.pageLengthMm(2);
    ASSERT_TRUE(l.setPageValue(QStringLiteral("行高"), 46));
    // Raising the line band from 36 to 46 adds 10 px per line, so two lines add 20 px, about 5.29
    // mm.
    EXPECT_NEAR(l.pageLengthMm(2) - before, 2 * 10 * 25.4 / 96, 1e-9);
    // A cleared or zero width or band height is not taken; margins may be 0.
    EXPECT_FALSE(l.setPageValue(QStringLiteral("页宽"), 0));
    EXPECT_FALSE(l.setPageValue(QStringLiteral("表头"), 0));
    EXPECT_TRUE(l.setPageValue(QStringLiteral("左边距"), 0));
    // The refused values left the fields unchanged.
    EXPECT_EQ(l.pageWidth, 58);
    EXPECT_EQ(l.headerHeight, 112);
}

TEST_P(PosLayoutDb, SaveRoundTripWithAnApostrophe)
{
    EnsurePosBillSetting(db());
    BillLayout l = loadBillLayout(db());
    BillItem* title = l.item(QStringLiteral("主标题"));
    // The apostrophe, percent sign and underscores must come back unchanged through the save and
    // load.
    title->caption = QStringLiteral("O'Neil's 药房 100% _x_");
    title->left = 7;
    title->align = 1;
    title->fontName = QStringLiteral("Noto Sans CJK SC");
    title->fontSize = 14;
    title->italic = true;
    title->color = 0x0000FF;
    ASSERT_TRUE(l.setPageValue(QStringLiteral("页宽"), 80));
    saveBillLayout(db(), l);
    const BillLayout back = loadBillLayout(db());
    EXPECT_EQ(back, l);
    // 14 points is 14 × 96 / 72 ≈ 18.67 px, stored as -19.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT FontHeight FROM TS_PosBillSetting WHERE FName='主标题'")).toInt(), -19);
    // Saving what was read changes nothing.
    saveBillLayout(db(), back);
    EXPECT_EQ(loadBillLayout(db()), l);
}

// Runs the PosLayoutDb tests for each parameter the database fixture supplies.
MEDI_INSTANTIATE_DB_TEST(PosLayoutDb);
