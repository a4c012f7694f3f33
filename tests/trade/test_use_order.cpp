// "引用订购单" / "引用订销单": a receipt or delivery copies the party's approved open orders, the
// whole order each time, as ordered.

#include "tests/trade/SideFixture.h"

namespace medi::test {
namespace {

class UseOrderTest : public SideTest {
protected:
    void SetUp() override
    {
        SideTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Stock of A01 in the bill's store, for the batch a delivery row proposes.
        for (const auto& [batch, abate] : {std::pair{"L2", "20370101"}, std::pair{"L1", "20360101"}})
            execOk(db(),
                   QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, AbateDate) VALUES ('01','A01',?,5,?)"),
                   {QString::fromLatin1(batch), QString::fromLatin1(abate)});
    }
    // An order of two rows (A01 by the carton, D04), typed, saved and approved as asked.
    QString order(const QString& party, bool approve, int stop)
    {
        Bill o = newBill(side().order, party);
        o.add(QStringLiteral("A01"), 3, 11.5, QString(), QStringLiteral("箱"));
        o.items().setValue(QStringLiteral("Agio"), 95);
        o.items().post();
        o.add(QStringLiteral("D04"), 2, 8);
        o.set("IsStop", stop);
        EXPECT_TRUE(o.save());
        if (approve) {
            EXPECT_EQ(o.approve(), BillAudit::Result::Done);
        }
        return o.billNo();
    }
};

TEST_P(UseOrderTest, TakesOnlyApprovedOpenOrdersOfThePartyWholeAndAsOrdered)
{
    const SideCase& c = side();
    const QString openNo = order(c.party, true, 0);
    const QString draft = order(c.party, false, 0);
    const QString stopped = order(c.party, true, 1);
    const QString foreign = order(c.otherParty, true, 0);
    EXPECT_EQ(listed(c.selectOrder(c.party)), QStringList{openNo});

    // Without a party the command says so and copies nothing.
    Bill target = newBill(c.pick);
    target.set(c.partyColumn.toLatin1().constData(), QString());
    sink.clear();
    EXPECT_FALSE(c.useOrderCatalogue(target).has_value());
    EXPECT_EQ(sink.texts(), QStringList{c.noPartyMessage});
    EXPECT_FALSE(c.useOrder(target, openNo));

    target.set(c.partyColumn.toLatin1().constData(), c.party);
    const auto offered = c.useOrderCatalogue(target);
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(listed(*offered), QStringList{openNo});
    for (const QString& no : {draft, stopped, foreign, QStringLiteral("NONE")})
        EXPECT_FALSE(c.useOrder(target, no)) << qPrintable(no);
    EXPECT_EQ(target.items().count(), 0);

    ASSERT_TRUE(c.useOrder(target, openNo));
    ASSERT_TRUE(c.useOrder(target, openNo));   // the whole order each time
    // Every row of the order, each time (the copy reads the order whole before it looks up
    // batches, so no row of it is lost on either engine).
    ASSERT_EQ(target.items().count(), 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(target.item(row, "OrderBillNo").toString(), openNo);
    EXPECT_EQ(target.item(3, "PdtNo").toString(), QStringLiteral("D04"));
    // Copied as ordered, not priced again for the unit.
    EXPECT_EQ(target.item(2, "UnitName").toString(), QStringLiteral("箱"));
    EXPECT_EQ(Money::fromVariant(target.item(2, "Price")), money("11.5"));
    EXPECT_EQ(target.item(2, "Agio").toDouble(), 95);
    if (c.proposesBatch) {
        EXPECT_EQ(target.item(0, "BatchNo").toString(), QStringLiteral("L1"));
        EXPECT_EQ(target.item(0, "AbateDate").toString(), QStringLiteral("20360101"));
        EXPECT_TRUE(target.item(1, "BatchNo").toString().isEmpty());   // no stock of it
    }
    EXPECT_TRUE(target.s->ds().hasPendingChanges());
    ASSERT_TRUE(target.save()) << qPrintable(sink.texts().join(QLatin1Char('|')));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OrderBillNo=?").arg(c.pickItems), {openNo}).toInt(), 4);
    // The order itself is untouched.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BillNo=?").arg(c.orderItems), {openNo}).toInt(), 2);

    // Not while approved, and without a word.
    ASSERT_EQ(target.approve(), BillAudit::Result::Done);
    sink.clear();
    EXPECT_FALSE(c.useOrderCatalogue(target).has_value());
    EXPECT_FALSE(c.useOrder(target, openNo));
    EXPECT_TRUE(sink.texts().isEmpty());

    // Stopping the open order: withdraw, set "中止", save, approve again.
    Bill o = open(c.order, openNo);
    EXPECT_FALSE(o.set("IsStop", 1));   // approved: read-only
    ASSERT_EQ(o.withdraw(), BillAudit::Result::Done);
    ASSERT_TRUE(o.set("IsStop", 1));
    ASSERT_TRUE(o.save());
    ASSERT_EQ(o.approve(), BillAudit::Result::Done);
    EXPECT_TRUE(listed(c.selectOrder(c.party)).isEmpty());
    Bill next = newBill(c.pick);
    EXPECT_FALSE(c.useOrder(next, openNo));
}

MEDI_INSTANTIATE_SIDE_TEST(UseOrderTest);

} // namespace
} // namespace medi::test
