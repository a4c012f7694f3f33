// What the delivery, the two returns and the two orders do to stock and cost when approved and
// withdrawn, on both engines.

#include "tests/sales/SaleFixture.h"

#include "stock/uPublic_Stock.h"

namespace medi::test {
namespace {

class SalePostingTest : public SaleTest {};

// Receipts of 10 at 5 and 10 at 7 make the cost 6; a delivery of 5 leaves it at 6 (value 90);
// a receipt of 5 at 10 makes it 7 (value 140). A return of 2 copied from the delivery and 1
// typed must put back 2 x 6 (the delivery's cost) + 1 x 7 (today's average): 159. Stamping the
// copied rows with today's cost as well would give 161.
TEST_P(SalePostingTest, ReturnCopiedFromDeliveryKeepsTheDeliverysCost)
{
    receive(QStringLiteral("A01"), 10, 5);
    receive(QStringLiteral("A01"), 10, 7);
    Bill d = newBill(Kind::Delivery);
    d.add(QStringLiteral("A01"), 5, 20);
    ASSERT_TRUE(d.save());
    ASSERT_EQ(d.approve(), BillAudit::Result::Done);
    EXPECT_EQ(costOf(QStringLiteral("T_Sale_PickItem"), d.billNo(), 0), money("6"));
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("90"));
    receive(QStringLiteral("A01"), 5, 10);
    ASSERT_EQ(drugCost(QStringLiteral("A01")), money("7"));

    Bill r = newBill(Kind::SaleBack);
    ASSERT_TRUE(r.sale().usePick(*r.s, d.billNo()));
    ASSERT_EQ(r.items().count(), 1);
    ASSERT_TRUE(r.items().setValue(QStringLiteral("Quantity"), 2));
    r.items().post();
    // The same drug in the same unit, typed: the stamping must not reach the copied row.
    r.add(QStringLiteral("A01"), 1, 20);
    ASSERT_TRUE(r.save());
    ASSERT_EQ(r.approve(), BillAudit::Result::Done);

    EXPECT_EQ(costOf(QStringLiteral("T_Sale_BackItem"), r.billNo(), 0), money("6"));
    EXPECT_EQ(costOf(QStringLiteral("T_Sale_BackItem"), r.billNo(), 1), money("7"));
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("159"));
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 23);

    // Withdrawn, it takes out exactly what it put in; approved again, the typed row is stamped
    // with the cost of that day and the copied row still carries the delivery's.
    ASSERT_EQ(r.withdraw(), BillAudit::Result::Done);
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("140"));
    ASSERT_EQ(r.approve(), BillAudit::Result::Done);
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("159"));
    EXPECT_EQ(costOf(QStringLiteral("T_Sale_BackItem"), r.billNo(), 0), money("6"));
}

// A copied return row whose unit is changed carries the delivery's cost per its new unit: two
// boxes taken out at 6 a box come back as 20 tablets at 0.6 each, a value of 12 (never 120).
TEST_P(SalePostingTest, CopiedReturnRowFollowsItsUnit)
{
    receive(QStringLiteral("A01"), 10, 6);
    Bill d = newBill(Kind::Delivery);
    d.add(QStringLiteral("A01"), 2, 20);
    ASSERT_TRUE(d.save());
    ASSERT_EQ(d.approve(), BillAudit::Result::Done);
    ASSERT_EQ(drugAmount(QStringLiteral("A01")), money("48"));

    Bill r = newBill(Kind::SaleBack);
    ASSERT_TRUE(r.sale().usePick(*r.s, d.billNo()));
    ASSERT_TRUE(r.items().setValue(QStringLiteral("UnitName"), QStringLiteral("片")));
    ASSERT_TRUE(r.items().setValue(QStringLiteral("Quantity"), 20));
    r.items().post();
    EXPECT_EQ(Money::fromVariant(r.item(0, "Cost")), money("0.6"));
    EXPECT_EQ(r.item(0, "PickBillNo").toString(), d.billNo());
    // Back in boxes, the delivery's own figure again.
    ASSERT_TRUE(r.items().setValue(QStringLiteral("UnitName"), QStringLiteral("箱")));
    EXPECT_EQ(Money::fromVariant(r.item(0, "Cost")), money("60"));
    ASSERT_TRUE(r.items().setValue(QStringLiteral("UnitName"), QStringLiteral("片")));
    r.items().post();
    ASSERT_TRUE(r.save());
    ASSERT_EQ(r.approve(), BillAudit::Result::Done);
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("60"));
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 10);
    EXPECT_EQ(drugCost(QStringLiteral("A01")), money("6"));

    // A drug the delivery did not carry is no copy any more: stamped at approval like a typed row.
    Bill r2 = newBill(Kind::SaleBack);
    ASSERT_TRUE(r2.sale().usePick(*r2.s, d.billNo()));
    ASSERT_TRUE(r2.items().setValue(QStringLiteral("PdtNo"), QStringLiteral("D04")));
    EXPECT_TRUE(r2.item(0, "PickBillNo").toString().isEmpty());
    EXPECT_TRUE(Money::fromVariant(r2.item(0, "Cost")).isZero());
}

// The delivery stamps the cost before its own posting and leaves the average cost where it
// was; the withdrawal puts back quantity and value exactly and keeps the stamp. Rows in other
// units are valued per their unit.
TEST_P(SalePostingTest, DeliveryStampsCostAndWithdrawalRestoresTheBooks)
{
    receive(QStringLiteral("A01"), 3, 10, QStringLiteral("L1"));
    receive(QStringLiteral("A01"), 4, 12, QStringLiteral("L2"));   // 7 boxes worth 78
    const auto before = books();
    const Money cost = drugCost(QStringLiteral("A01"));
    ASSERT_EQ(cost, money("11.1429"));

    Bill d = newBill(Kind::Delivery);
    d.add(QStringLiteral("A01"), 2, 20, QStringLiteral("L1"));
    d.add(QStringLiteral("A01"), 5, 2, QStringLiteral("L2"), QStringLiteral("片"));
    ASSERT_TRUE(d.save());
    ASSERT_EQ(d.approve(), BillAudit::Result::Done);
    EXPECT_EQ(costOf(QStringLiteral("T_Sale_PickItem"), d.billNo(), 0), cost);
    EXPECT_EQ(costOf(QStringLiteral("T_Sale_PickItem"), d.billNo(), 1), money("1.1143"));
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 4.5);
    EXPECT_DOUBLE_EQ(lotQty(QStringLiteral("01"), QStringLiteral("A01"), QStringLiteral("L2")), 3.5);
    // 78 - (2 x 11.1429 + 5 x 1.1143) = 50.1427: the average cost stays, but for the rounding of
    // the tablets' cost to four decimals.
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("50.1427"));
    EXPECT_EQ(drugCost(QStringLiteral("A01")), money("11.1428"));

    ASSERT_EQ(d.withdraw(), BillAudit::Result::Done);
    EXPECT_EQ(books(), before);
    EXPECT_EQ(costOf(QStringLiteral("T_Sale_PickItem"), d.billNo(), 0), cost);
    EXPECT_EQ(isAudit(QStringLiteral("T_Sale_Pick"), d.billNo()), 0);
}

// Every bill that moves stock, approved and withdrawn, leaves the books exactly as they were.
TEST_P(SalePostingTest, ApproveThenWithdrawRestoresStockAndCostExactly)
{
    receive(QStringLiteral("A01"), 7, 3.33, QStringLiteral("L1"));
    receive(QStringLiteral("A01"), 3, 9.99, QStringLiteral("L2"));
    const QString pick = [&] {
        Bill d = newBill(Kind::Delivery);
        d.add(QStringLiteral("A01"), 4, 8, QStringLiteral("L1"));
        EXPECT_TRUE(d.save());
        EXPECT_EQ(d.approve(), BillAudit::Result::Done);
        return d.billNo();
    }();

    struct Case {
        const char* name;
        Kind kind;
        std::function<void(Bill&)> fill;
    };
    const QList<Case> cases = {
        {"delivery in tablets", Kind::Delivery,
         [](Bill& b) { b.add(QStringLiteral("A01"), 13, 1.7, QStringLiteral("L2"), QStringLiteral("片")); }},
        {"purchase return above cost", Kind::BuyBack,
         [](Bill& b) { b.add(QStringLiteral("A01"), 1.5, 13.37, QStringLiteral("L1")); }},
        {"sales return typed and copied", Kind::SaleBack,
         [&](Bill& b) {
             b.sale().usePick(*b.s, pick);
             b.add(QStringLiteral("A01"), 3, 4.44, QStringLiteral("L9"), QStringLiteral("箱"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = books();
        Bill b = newBill(c.kind);
        c.fill(b);
        ASSERT_TRUE(b.save());
        ASSERT_EQ(b.approve(), BillAudit::Result::Done);
        EXPECT_NE(books(), before);
        ASSERT_EQ(b.withdraw(), BillAudit::Result::Done);
        EXPECT_EQ(books(), before);
    }
}

// A purchase return leaves at its price: at a price other than the average cost it moves the
// average cost by exactly the difference.
TEST_P(SalePostingTest, PurchaseReturnPostsAtTheReturnPrice)
{
    receive(QStringLiteral("A01"), 10, 6);
    Bill b = newBill(Kind::BuyBack);
    b.add(QStringLiteral("A01"), 2, 10, QString());
    ASSERT_TRUE(b.items().setValue(QStringLiteral("Agio"), 90));   // 9 a box
    b.items().post();
    ASSERT_TRUE(b.save());
    ASSERT_EQ(b.approve(), BillAudit::Result::Done);
    // 60 - 2 x 9 = 42 for 8 boxes: 5.25 a box, not 6.
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("42"));
    EXPECT_EQ(drugCost(QStringLiteral("A01")), money("5.25"));
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 8);
    // The return registers no barcodes or batch dates and leaves the supplier's prices alone.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtPriceProvider WHERE Price=10")).toInt(), 0);
}

// Returns and deliveries beyond stock go through, leave negative stock and warn afterwards.
TEST_P(SalePostingTest, IssuesBeyondStockLeaveNegativeStockAndWarn)
{
    receive(QStringLiteral("A01"), 2, 6, QStringLiteral("L1"));
    for (Kind k : {Kind::Delivery, Kind::BuyBack}) {
        SCOPED_TRACE(int(k));
        sink.clear();
        Bill b = newBill(k);
        b.add(QStringLiteral("A01"), 5, 10, QStringLiteral("L1"));
        ASSERT_TRUE(b.save());
        ASSERT_EQ(b.approve(), BillAudit::Result::Done);
        EXPECT_LT(lotQty(QStringLiteral("01"), QStringLiteral("A01"), QStringLiteral("L1")), 0);
        const QString all = sink.texts().join(QLatin1Char('|'));
        EXPECT_TRUE(all.contains(QStringLiteral("A01(阿莫西林胶囊.0.25g*24批号L1)\r\n库存不足！"))) << qPrintable(all);
        EXPECT_TRUE(all.contains(QStringLiteral("库存已低于库存下限！"))) << qPrintable(all);
        // Withdrawn: no warning.
        sink.clear();
        ASSERT_EQ(b.withdraw(), BillAudit::Result::Done);
        EXPECT_FALSE(sink.texts().join(QString()).contains(QStringLiteral("库存不足！")));
    }
    // A sales return lifting stock above the upper limit warns of that.
    sink.clear();
    Bill r = newBill(Kind::SaleBack);
    r.add(QStringLiteral("A01"), 1, 10, QStringLiteral("L1"), QStringLiteral("箱"));   // 10 boxes
    r.add(QStringLiteral("A01"), 95, 10, QStringLiteral("L1"));
    ASSERT_TRUE(r.save());
    ASSERT_EQ(r.approve(), BillAudit::Result::Done);
    EXPECT_TRUE(sink.texts().join(QString()).contains(QStringLiteral("库存已高于库存上限！")));
}

// Approving or withdrawing an order only flips its flag.
TEST_P(SalePostingTest, OrderApprovalTouchesNothingButItsFlag)
{
    receive(QStringLiteral("A01"), 10, 6, QStringLiteral("L1"));
    for (Kind k : {Kind::BuyOrder, Kind::SaleOrder}) {
        SCOPED_TRACE(int(k));
        const auto before = books();
        const int prices = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtPriceClient")).toInt()
            + scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtPriceProvider")).toInt();
        Bill o = newBill(k);
        o.add(QStringLiteral("A01"), 50, 9);
        ASSERT_TRUE(o.save());
        ASSERT_EQ(o.approve(), BillAudit::Result::Done);
        const QString table = k == Kind::BuyOrder ? QStringLiteral("T_Buy_Order") : QStringLiteral("T_Sale_Order");
        EXPECT_EQ(isAudit(table, o.billNo()), 1);
        EXPECT_EQ(books(), before);
        ASSERT_EQ(o.withdraw(), BillAudit::Result::Done);
        EXPECT_EQ(isAudit(table, o.billNo()), 0);
        EXPECT_EQ(books(), before);
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtPriceClient")).toInt()
                      + scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtPriceProvider")).toInt(),
                  prices);
    }
    // An order without rows is refused.
    Bill empty = newBill(Kind::SaleOrder);
    EXPECT_FALSE(empty.save());
}

// Copying a delivery into a return brings the batch's dates, so approving the return cannot
// wipe them off the batch's stock row.
TEST_P(SalePostingTest, CopiedReturnKeepsTheBatchDates)
{
    receive(QStringLiteral("A01"), 5, 6, QStringLiteral("L1"), QStringLiteral("20271231"));
    Bill d = newBill(Kind::Delivery);
    d.add(QStringLiteral("A01"), 2, 20);
    ASSERT_EQ(d.item(0, "BatchNo").toString(), QStringLiteral("L1"));
    ASSERT_TRUE(d.save());
    ASSERT_EQ(d.approve(), BillAudit::Result::Done);
    // Back into the store it left (whose row has the dates) and into one that never held it.
    for (const char* store : {"01", "02"}) {
        Bill r = newBill(Kind::SaleBack, QString(), QString::fromLatin1(store));
        ASSERT_TRUE(r.sale().usePick(*r.s, d.billNo()));
        EXPECT_EQ(r.item(0, "AbateDate").toString(), QStringLiteral("20271231"));
        ASSERT_TRUE(r.save());
        ASSERT_EQ(r.approve(), BillAudit::Result::Done);
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT AbateDate FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo='A01' AND BatchNo='L1'"),
                         {QString::fromLatin1(store)})
                      .toString(),
                  QStringLiteral("20271231"));
    }
}

MEDI_INSTANTIATE_DB_TEST(SalePostingTest);

} // namespace
} // namespace medi::test
