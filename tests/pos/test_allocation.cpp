// Allocation of counter lines over a store's batches, as a pure function over a table of cases.

#include "pos/uPublic_Pos.h"

#include <gtest/gtest.h>

using namespace pos;

namespace {

// One row of the table. poolAfter left empty means the pool is not checked after allocation.
struct AllocCase {
    const char* name;
    QList<PoolRow> pool;
    QList<AllocLine> lines;
    QStringList expected;        // "drug/batch:quantity" in the order written
    // Written in the pool's sorted order, since allocate changes the quantities in place and does
    // not reorder.
    QStringList poolAfter = {};  // "drug/batch:quantity" of the pool afterwards, when checked
};

// Builds a counter line with a fixed price of 2.5 and agio 100. rate is how many line units make
// one pool unit, so with rate 10 a quantity of 15 draws 1.5 from the pool.
AllocLine line(const char* pdt, double qty, const char* batch = "", double rate = 1, const char* unit = "瓶")
{
    return AllocLine{QString::fromUtf8(pdt), QString::fromUtf8(unit), qty, Money::fromString(QStringLiteral("2.5")), 100,
                     QString::fromUtf8(batch), rate};
}

// A stock row of the pool. abate is the expiry date as text, empty when unknown, and nearExpiry is
// the near-expiry flag.
PoolRow row(const char* pdt, const char* batch, double qty, const char* abate = "", bool nearExpiry = false)
{
    return PoolRow{QString::fromUtf8(pdt), QString::fromUtf8(batch), qty, QString::fromUtf8(abate), nearExpiry};
}

QString show(const QString& pdt, const QString& batch, double q)
{
    return pdt + QLatin1Char('/') + batch + QLatin1Char(':') + QString::number(q);
}

class Allocation : public ::testing::TestWithParam<AllocCase> {};

} // namespace

// The pool is sorted first, as allocate expects, and is then drawn down by allocate itself. That
// is what the poolAfter lists check.
TEST_P(Allocation, TakesNamedBatchThenFirstExpiringThenOwnBatch)
{
    const AllocCase& c = GetParam();
    QList<PoolRow> pool = c.pool;
    sortPool(pool);
    const QList<ItemRow> items = allocate(c.lines, pool);
    QStringList got;
    for (const ItemRow& it : items)
        got << show(it.pdtNo, it.batchNo, it.quantity);
    EXPECT_EQ(got, c.expected);

    // Whatever happens, every line is recorded in full: its items add up to its quantity, and
    // they carry its unit, price and rate.
    for (const AllocLine& l : c.lines) {
        double sum = 0;
        for (const ItemRow& it : items)
            if (it.pdtNo == l.pdtNo && it.unitName == l.unitName)
                sum += it.quantity;
        double wanted = 0;
        for (const AllocLine& o : c.lines)
            if (o.pdtNo == l.pdtNo && o.unitName == l.unitName)
                wanted += o.quantity;
        EXPECT_NEAR(sum, wanted, 1e-9) << l.pdtNo.toStdString();
    }
    // A batch that is used up must not leave a row of quantity 0 behind.
    for (const ItemRow& it : items)
        EXPECT_GT(it.quantity, 0) << "no item row of nothing";

    if (!c.poolAfter.isEmpty()) {
        QStringList after;
        for (const PoolRow& r : pool)
            after << show(r.pdtNo, r.batchNo, r.quantity);
        EXPECT_EQ(after, c.poolAfter);
    }
}

// Each case is traced by hand. For FirstExpiringFirst, 7 takes all 5 of B (2025) and then 2 of A
// (2026). For ShortfallGoesUnderTheLinesOwnBatch, the named B gives 1 and A gives 2, and the
// missing 2 are recorded under B. For LargerUnitByRate, 2 boxes at rate 0.5 need 4 bottles, A has
// 3, so A gives 1.5 boxes and 0.5 box goes under an empty batch. The remainder never lowers the
// pool's no-batch row.
INSTANTIATE_TEST_SUITE_P(
    Cases, Allocation,
    ::testing::Values(
        AllocCase{"FirstExpiringFirst",
                  {row("P1", "A", 5, "20260101"), row("P1", "B", 5, "20250101"), row("P1", "C", 5, "20270101")},
                  {line("P1", 7)},
                  {"P1/B:5", "P1/A:2"}},
        AllocCase{"UnknownExpiryComesFirst",
                  {row("P1", "A", 5, "20250101"), row("P1", "B", 5, "")},
                  {line("P1", 6)},
                  {"P1/B:5", "P1/A:1"}},
        AllocCase{"NamedBatchShort",
                  {row("P1", "A", 2, "20270101"), row("P1", "B", 5, "20250101"), row("P1", "C", 5, "20260101")},
                  {line("P1", 5, "A")},
                  {"P1/A:2", "P1/B:3"}},
        AllocCase{"NamedBatchNotInStock",
                  {row("P1", "B", 5, "20250101")},
                  {line("P1", 3, "X")},
                  {"P1/B:3"}},
        AllocCase{"NoStockAtAllNamedBatch", {}, {line("P1", 5, "A")}, {"P1/A:5"}},
        AllocCase{"NoStockAtAllNoBatch", {}, {line("P1", 5)}, {"P1/:5"}},
        AllocCase{"ShortfallGoesUnderTheLinesOwnBatch",
                  {row("P1", "A", 2, "20250101"), row("P1", "B", 1, "20260101")},
                  {line("P1", 5, "B")},
                  {"P1/B:1", "P1/A:2", "P1/B:2"}},
        AllocCase{"StockWithoutBatchIsLeftForTheRemainder",
                  {row("P1", "", 10, ""), row("P1", "A", 4, "20250101")},
                  {line("P1", 6)},
                  {"P1/A:4", "P1/:2"},
                  {"P1/:10", "P1/A:0"}},
        AllocCase{"NamedBatchLineMayDrawOnStockWithoutBatch",
                  {row("P1", "", 3, ""), row("P1", "A", 1, "20250101")},
                  {line("P1", 5, "A")},
                  {"P1/A:1", "P1/:3", "P1/A:1"}},
        AllocCase{"TwoLinesOfOneDrugShareThePool",
                  {row("P1", "A", 3, "20250101"), row("P1", "B", 4, "20260101")},
                  {line("P1", 2), line("P1", 4)},
                  {"P1/A:2", "P1/A:1", "P1/B:3"},
                  {"P1/A:0", "P1/B:1"}},
        AllocCase{"UsedUpBatchYieldsNoEmptyRow",
                  {row("P1", "A", 2, "20250101"), row("P1", "B", 2, "20260101")},
                  {line("P1", 2), line("P1", 3)},
                  {"P1/A:2", "P1/B:2", "P1/:1"}},
        AllocCase{"OtherDrugsAreUntouched",
                  {row("P1", "A", 2, "20250101"), row("P2", "A", 9, "20240101")},
                  {line("P1", 3), line("P2", 1)},
                  {"P1/A:2", "P1/:1", "P2/A:1"},
                  {"P1/A:0", "P2/A:8"}},
        // Ten tablets make a bottle: 15 tablets take one bottle and a half.
        AllocCase{"SmallerUnitByRate",
                  {row("P1", "A", 1, "20250101"), row("P1", "B", 2, "20260101")},
                  {line("P1", 15, "", 10, "片")},
                  {"P1/A:10", "P1/B:5"},
                  {"P1/A:0", "P1/B:1.5"}},
        // A box holds two bottles: two boxes need four bottles, three are there.
        AllocCase{"LargerUnitByRate",
                  {row("P1", "A", 3, "20250101")},
                  {line("P1", 2, "", 0.5, "盒")},
                  {"P1/A:1.5", "P1/:0.5"},
                  {"P1/A:0"}},
        AllocCase{"FractionsAddUpExactly",
                  {row("P1", "A", 0.1, "20250101"), row("P1", "B", 0.2, "20260101")},
                  {line("P1", 0.3)},
                  {"P1/A:0.1", "P1/B:0.2"},
                  {"P1/A:0", "P1/B:0"}}),
    [](const ::testing::TestParamInfo<AllocCase>& info) { return std::string(info.param.name); });

// The drug comes first, so P2 follows every P1 row despite the earliest date. Within P1 an empty
// date sorts first, and 'B' (0x42) comes before 'b' (0x62) at the same date.
TEST(AllocationRules, PoolOrderIsDrugThenExpiryThenBatchByCodePoint)
{
    QList<PoolRow> pool{row("P2", "A", 1, "20240101"), row("P1", "b", 1, "20250101"), row("P1", "B", 1, "20250101"),
                        row("P1", "Z", 1, ""), row("P1", "A", 1, "20260101")};
    sortPool(pool);
    QStringList order;
    for (const PoolRow& r : pool)
        order << r.pdtNo + QLatin1Char('/') + r.batchNo;
    EXPECT_EQ(order, (QStringList{"P1/Z", "P1/B", "P1/b", "P1/A", "P2/A"}));
}

// First expiring leaves first, near expiry or not: a batch held back for being near its date
// would expire on the shelf. A date kept in another form counts by its day.
TEST(AllocationRules, NearExpiryBatchesKeepTheirPlaceAndDatesCountByTheirDay)
{
    struct Case {
        const char* name;
        QList<PoolRow> pool;
        QStringList expected;   // batches in pool order
    } cases[] = {
        {"near expiry goes first", {row("P1", "F", 1, "20280101"), row("P1", "N", 1, "20270110", true)}, {"N", "F"}},
        {"among near expiry, the earlier",
         {row("P1", "N2", 1, "20270120", true), row("P1", "F", 1, "20280101"), row("P1", "N1", 1, "20270110", true)},
         {"N1", "N2", "F"}},
        {"unknown date still first", {row("P1", "N", 1, "20270110", true), row("P1", "U", 1, "")}, {"U", "N"}},
        {"another form by its day", {row("P1", "L2", 1, "2035-12-01"), row("P1", "L1", 1, "20351130")}, {"L1", "L2"}},
        {"another form, earlier", {row("P1", "L1", 1, "20351130"), row("P1", "L2", 1, "2035-11-01")}, {"L2", "L1"}},
    };
    // Compared as text, "2035-12-01" would sort before "20351130" because '-' is below '1'. The
    // expected L1 before L2 shows the dates are compared by day.
    for (const Case& c : cases) {
        QList<PoolRow> pool = c.pool;
        sortPool(pool);
        QStringList order;
        for (const PoolRow& r : pool)
            order << r.batchNo;
        EXPECT_EQ(order, c.expected) << c.name;
    }
}

TEST(AllocationRules, ALineWithoutAValidQuantityIsRefused)
{
    // Zero, a negative, NaN and positive infinity all throw BusinessError before the pool is
    // touched.
    for (double q : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        QList<PoolRow> pool;
        EXPECT_THROW(allocate({line("P1", q)}, pool), BusinessError) << q;
    }
}

TEST(LineArithmetic, AmountIsQuantityTimesPriceTimesRateToTheTenThousandth)
{
    // The third argument is a percentage, rounded to four decimals. For example, 1 × 10.01 ×
    // 50/100 gives 5.005, and 3 × 0.3333 × 33.3333/100 = 0.33329967 rounds to 0.3333.
    EXPECT_EQ(lineAmount(3, Money::fromString("7.80"), 100), Money::fromString("23.40"));
    EXPECT_EQ(lineAmount(1, Money::fromString("10.01"), 50), Money::fromString("5.005"));
    EXPECT_EQ(lineAmount(3, Money::fromString("0.3333"), 33.3333), Money::fromString("0.3333"));
    // A NaN quantity gives the default Money rather than a NaN amount.
    EXPECT_EQ(lineAmount(std::nan(""), Money::fromString("1"), 100), Money());
    // Six digits, zero-padded, keeping only the last six, so 1234567 becomes "234567".
    EXPECT_EQ(slotNumber(1), QStringLiteral("000001"));
    EXPECT_EQ(slotNumber(1234567), QStringLiteral("234567"));
}
