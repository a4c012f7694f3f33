// The partner's price list after an approved receipt or delivery: the bill's prices become the
// party's last prices, read first by its next bill; a failing refresh is reported and leaves the
// approval (or the withdrawal) standing.

#include "tests/trade/SideFixture.h"

namespace medi::test {
namespace {

class PriceListTest : public SideTest {
protected:
    // The party's list prices of A01 in the unit, in the order they were written.
    QStringList listPrices(const QString& party, const QString& unit)
    {
        QStringList out;
        const SideCase& c = side();
        for (const QVariantMap& row :
             sql::rows(db(), QStringLiteral("SELECT Price FROM %1 WHERE %2=? AND PdtNo='A01' AND UnitName=? ORDER BY ID")
                                 .arg(c.priceListTable, c.partyColumn),
                       {party, unit}))
            out << Money::fromVariant(row.first()).toString(2);
        return out;
    }
    Money nextPrice(const QString& party, const QString& unit = QString())
    {
        Bill b = newBill(side().pick, party);
        b.add(QStringLiteral("A01"), 1, QVariant(), QString(), unit);
        return Money::fromVariant(b.item(0, "Price"));
    }
    // The price list out of reach of the next statement, and back.
    void hidePriceList(bool hide)
    {
        const QString t = side().priceListTable;
        sql::exec(db(), hide ? QStringLiteral("ALTER TABLE %1 RENAME TO %1_x").arg(t) : QStringLiteral("ALTER TABLE %1_x RENAME TO %1").arg(t));
    }
};

TEST_P(PriceListTest, ApprovedPricesBecomeThePartysLastPricesAndAFailureLeavesTheApproval)
{
    const SideCase& c = side();
    const QString unit = QStringLiteral("盒");
    for (const auto& [party, price] : {std::pair{c.party, 8}, std::pair{c.otherParty, 7}})
        execOk(db(), QStringLiteral("INSERT INTO %1 (PdtNo, UnitName, Price, %2) VALUES ('A01',?,?,?)").arg(c.priceListTable, c.partyColumn),
               {unit, price, party});
    EXPECT_EQ(nextPrice(c.party), money("8"));

    Bill b = newBill(c.pick);
    b.add(QStringLiteral("A01"), 60, 9);
    b.add(QStringLiteral("A01"), 60, 9.5);
    b.add(QStringLiteral("A01"), 10, 1.45, QString(), QStringLiteral("片"));
    ASSERT_TRUE(b.save());
    ASSERT_EQ(b.approve(), BillAudit::Result::Done);
    // The party's old price replaced by the bill's, one row per bill row; the other party's kept.
    EXPECT_EQ(listPrices(c.party, unit), (QStringList{QStringLiteral("9.00"), QStringLiteral("9.50")}));
    EXPECT_EQ(listPrices(c.party, QStringLiteral("片")), QStringList{QStringLiteral("1.45")});
    EXPECT_EQ(listPrices(c.otherParty, unit), QStringList{QStringLiteral("7.00")});
    // A new row takes the party's first price of its unit; the other party its own.
    EXPECT_EQ(nextPrice(c.party), money("9"));
    EXPECT_EQ(nextPrice(c.party, QStringLiteral("片")), money("1.45"));
    EXPECT_EQ(nextPrice(c.otherParty), money("7"));

    // The refresh fails: the approval stands and the user is told.
    const double before = drugQty(QStringLiteral("A01"));
    Bill e = newBill(c.pick);
    e.add(QStringLiteral("A01"), 1, 14);
    ASSERT_TRUE(e.save());
    hidePriceList(true);
    sink.clear();
    EXPECT_EQ(e.approve(), BillAudit::Result::Done);
    hidePriceList(false);
    EXPECT_EQ(isAudit(c.pickHeader, e.billNo()), 1);
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), before + c.goodsIn);
    EXPECT_TRUE(sink.texts().contains(c.priceListFailed)) << qPrintable(sink.texts().join(QLatin1Char('|')));
    EXPECT_EQ(nextPrice(c.party), money("9"));

    // So does a withdrawal.
    hidePriceList(true);
    sink.clear();
    EXPECT_EQ(b.withdraw(), BillAudit::Result::Done);
    hidePriceList(false);
    EXPECT_EQ(isAudit(c.pickHeader, b.billNo()), 0);
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), before + c.goodsIn - 121 * c.goodsIn);
    EXPECT_EQ(sink.texts(), QStringList{c.priceListFailed});   // a withdrawal warns of nothing else
}

// Whatever the party held for a drug and unit, it ends with the bill's prices of it, one per bill
// row in the bill's order; the other party's price is never touched.
TEST_P(PriceListTest, EachDrugAndUnitEndsWithTheBillsPricesWhateverThePartyHeld)
{
    const SideCase& c = side();
    const QString unit = QStringLiteral("盒");
    struct Case {
        const char* name;
        QList<double> held, billed;
        QStringList after;
    };
    const Case cases[] = {
        {"one price held, a new one billed", {8}, {9}, {QStringLiteral("9.00")}},
        {"one price held, the same billed", {8}, {8}, {QStringLiteral("8.00")}},
        {"two prices held", {8, 7.5}, {9}, {QStringLiteral("9.00")}},
        {"billed twice", {8}, {9, 9.5}, {QStringLiteral("9.00"), QStringLiteral("9.50")}},
        {"two held, billed twice", {8, 7.5}, {9.5, 9}, {QStringLiteral("9.50"), QStringLiteral("9.00")}},
        {"none held", {}, {9}, {QStringLiteral("9.00")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        execOk(db(), QStringLiteral("DELETE FROM %1 WHERE PdtNo='A01'").arg(c.priceListTable));
        const QString insert = QStringLiteral("INSERT INTO %1 (PdtNo, UnitName, Price, %2) VALUES ('A01',?,?,?)").arg(c.priceListTable, c.partyColumn);
        for (double p : k.held)
            execOk(db(), insert, {unit, p, c.party});
        execOk(db(), insert, {unit, 6, c.otherParty});
        Bill b = newBill(c.pick);
        for (double p : k.billed)
            b.add(QStringLiteral("A01"), 1, p);
        ASSERT_TRUE(b.save());
        ASSERT_EQ(b.approve(), BillAudit::Result::Done);
        EXPECT_EQ(listPrices(c.party, unit), k.after);
        EXPECT_EQ(listPrices(c.otherParty, unit), QStringList{QStringLiteral("6.00")});
    }
}

MEDI_INSTANTIATE_SIDE_TEST(PriceListTest);

} // namespace
} // namespace medi::test
