// Entering rows of the sales bills and copying bills: the batch a delivery row proposes, price
// defaults, margins, and which bills the returns copy.

#include "tests/sales/SaleFixture.h"

#include "trade/BillExchange.h"
#include "trade/TradeSearch.h"

#include <QFileInfo>

namespace medi::test {
namespace {

class SaleEntryTest : public SaleTest {
protected:
    void lot(const char* store, const char* batch, double qty, const QVariant& abate, const char* manu = "")
    {
        execOk(db(),
               QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate, AbateDate) "
                              "VALUES (?, 'A01', ?, ?, ?, ?)"),
               {QString::fromLatin1(store), QString::fromLatin1(batch), qty, QString::fromLatin1(manu), abate});
    }
};

// The batch a new delivery row proposes: stock on hand in the bill's store, undated batches
// first, then expiry dates compared as plain text, then the batch number.
TEST_P(SaleEntryTest, DeliveryRowProposesTheFirstExpiringBatch)
{
    struct Lot {
        const char* store;
        const char* batch;
        double qty;
        QVariant abate;
    };
    struct Case {
        const char* name;
        QList<Lot> lots;
        const char* expected;
        const char* abate;
        bool held = true;   // a stock row was found (its manufacture date comes along)
    };
    const QVariant null;
    const QList<Case> cases = {
        {"earlier date wins", {{"01", "L1", 5, "20370101"}, {"01", "L2", 5, "20360601"}}, "L2", "20360601"},
        {"undated batch first", {{"01", "L1", 5, "20360601"}, {"01", "L0", 5, ""}}, "L0", ""},
        {"null date first", {{"01", "L1", 5, "20360601"}, {"01", "L0", 5, null}}, "L0", ""},
        {"no stock skipped", {{"01", "L1", 0, "20200101"}, {"01", "L2", -1, "20190101"}, {"01", "L3", 2, "20300101"}}, "L3", "20300101"},
        {"other store ignored", {{"02", "L1", 9, "20200101"}, {"01", "L2", 1, "20300101"}}, "L2", "20300101"},
        // A date left in another form (older rows) still sorts by its day, and comes as yyyymmdd.
        {"dates by their day", {{"01", "L1", 1, "20351130"}, {"01", "L2", 1, "2035-12-01"}}, "L1", "20351130"},
        {"another form, earlier", {{"01", "L1", 1, "20351130"}, {"01", "L2", 1, "2035-11-01"}}, "L2", "20351101"},
        {"batchless stock", {{"01", "", 3, null}, {"01", "L1", 3, "20360101"}}, "", ""},
        {"same date: lower batch", {{"01", "L9", 1, "20360101"}, {"01", "L3", 1, "20360101"}}, "L3", "20360101"},
        {"nothing in the store", {{"02", "L1", 9, "20360101"}}, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        execOk(db(), QStringLiteral("DELETE FROM TF_PdtStockItem"));
        for (const Lot& l : c.lots)
            lot(l.store, l.batch, l.qty, l.abate, "20240101");
        Bill d = newBill(Kind::Delivery);
        d.add(QStringLiteral("A01"), 1);
        EXPECT_EQ(d.item(0, "BatchNo").toString(), QString::fromLatin1(c.expected));
        EXPECT_EQ(d.item(0, "AbateDate").toString(), QString::fromLatin1(c.abate));
        EXPECT_EQ(d.item(0, "ManuDate").toString(), c.held ? QStringLiteral("20240101") : QString());
    }
}

// Orders and returns propose no batch; changing the header's store does not re-pick batches.
TEST_P(SaleEntryTest, OnlyTheDeliveryProposesABatch)
{
    lot("01", "L1", 5, "20360101");
    lot("02", "L2", 5, "20350101");
    for (Kind k : {Kind::SaleOrder, Kind::SaleBack, Kind::BuyBack}) {
        Bill b = newBill(k);
        b.add(QStringLiteral("A01"), 1);
        if (b.items().indexOf(QStringLiteral("BatchNo")) >= 0) {
            EXPECT_TRUE(b.item(0, "BatchNo").toString().isEmpty()) << int(k);
        }
    }
    Bill d = newBill(Kind::Delivery);
    d.add(QStringLiteral("A01"), 1);
    ASSERT_EQ(d.item(0, "BatchNo").toString(), QStringLiteral("L1"));
    d.set("StoreNo", QStringLiteral("02"));
    EXPECT_EQ(d.item(0, "BatchNo").toString(), QStringLiteral("L1"));
    // A typed batch takes its dates from the store's row, or none for a batch not held there.
    Bill r = newBill(Kind::SaleBack);
    r.add(QStringLiteral("A01"), 1, 5, QStringLiteral("L1"));
    EXPECT_EQ(r.item(0, "AbateDate").toString(), QStringLiteral("20360101"));
    ASSERT_TRUE(r.items().setValue(QStringLiteral("BatchNo"), QStringLiteral("NEW")));
    EXPECT_TRUE(r.item(0, "AbateDate").toString().isEmpty());
}

// Prices: without a price list row of the customer, the unit's wholesale price. (The customer's
// price list after a delivery is a trade test, per side.)
TEST_P(SaleEntryTest, PriceDefaultsToTheUnitsWholesalePrice)
{
    receive(QStringLiteral("A01"), 50, 8);
    struct Case {
        const char* unit;
        const char* price;
    };
    for (const Case& c : {Case{"盒", "12"}, Case{"片", "1.3"}, Case{"箱", "115"}}) {
        for (Kind k : {Kind::SaleOrder, Kind::Delivery, Kind::SaleBack}) {
            Bill b = newBill(k);
            b.add(QStringLiteral("A01"), 1, QVariant(), QString(), QString::fromUtf8(c.unit));
            EXPECT_EQ(Money::fromVariant(b.item(0, "Price")), money(c.price)) << c.unit << int(k);
        }
    }
    Bill none = newBill(Kind::Delivery);
    none.add(QStringLiteral("B02"), 1);
    EXPECT_TRUE(Money::fromVariant(none.item(0, "Price")).isZero());
}

// The delivery's expected margin is measured against the purchase price until the approval
// stamps a cost, then against the cost; the sales order's always against the purchase price.
TEST_P(SaleEntryTest, Margins)
{
    receive(QStringLiteral("D04"), 10, 6);
    Bill d = newBill(Kind::Delivery);
    d.add(QStringLiteral("D04"), 1, 9);   // purchase price 7
    d.add(QStringLiteral("B02"), 1, 9);   // no cost, no purchase price
    EXPECT_NEAR(d.item(0, "SaleRate").toDouble(), (9.0 - 7) / 7 * 100, 1e-9);
    EXPECT_EQ(d.item(1, "SaleRate").toDouble(), 0);
    ASSERT_TRUE(d.items().setValueAt(0, d.items().indexOf(QStringLiteral("Agio")), 50));
    EXPECT_NEAR(d.item(0, "SaleRate").toDouble(), (4.5 - 7) / 7 * 100, 1e-9);
    d.items().post();
    d.items().moveTo(1);
    d.items().deleteCurrent();
    ASSERT_TRUE(d.save());
    ASSERT_EQ(d.approve(), BillAudit::Result::Done);
    EXPECT_NEAR(d.item(0, "SaleRate").toDouble(), (4.5 - 6) / 6 * 100, 1e-9);

    Bill o = newBill(Kind::SaleOrder);
    o.add(QStringLiteral("D04"), 1, 10.5);
    EXPECT_NEAR(o.item(0, "SaleRate").toDouble(), 50, 1e-9);
}

// Copying into returns: the party's approved receipts and deliveries only.
TEST_P(SaleEntryTest, ReturnsCopyOnlyApprovedBillsOfTheParty)
{
    const QString receipt = receive(QStringLiteral("A01"), 10, 6, QStringLiteral("L1"), QStringLiteral("20280101"));
    Bill draftReceipt = newBill(Kind::Receipt);
    draftReceipt.add(QStringLiteral("A01"), 1, 6);
    ASSERT_TRUE(draftReceipt.save());

    Bill pb = newBill(Kind::BuyBack);
    EXPECT_EQ(listed(SelectBuyPick(QStringLiteral("P1"))), QStringList{receipt});
    EXPECT_FALSE(pb.buyBack().usePick(*pb.s, draftReceipt.billNo()));
    ASSERT_TRUE(pb.buyBack().usePick(*pb.s, receipt));
    EXPECT_EQ(pb.item(0, "PickBillNo").toString(), receipt);
    EXPECT_EQ(pb.item(0, "BatchNo").toString(), QStringLiteral("L1"));
    EXPECT_EQ(pb.item(0, "AbateDate").toString(), QStringLiteral("20280101"));
    EXPECT_EQ(pb.item(0, "Quantity").toDouble(), 10);
    EXPECT_EQ(Money::fromVariant(pb.item(0, "Price")), money("6"));
    Bill otherSupplier = newBill(Kind::BuyBack, QStringLiteral("P2"));
    EXPECT_FALSE(otherSupplier.buyBack().usePick(*otherSupplier.s, receipt));

    Bill d = newBill(Kind::Delivery);
    d.add(QStringLiteral("A01"), 2, 20);
    ASSERT_TRUE(d.save());
    Bill sb = newBill(Kind::SaleBack);
    EXPECT_FALSE(sb.sale().usePick(*sb.s, d.billNo()));   // not approved yet
    ASSERT_EQ(d.approve(), BillAudit::Result::Done);
    EXPECT_EQ(listed(SelectSalePick(QStringLiteral("C1"))), QStringList{d.billNo()});
    ASSERT_TRUE(sb.sale().usePick(*sb.s, d.billNo()));
    EXPECT_EQ(Money::fromVariant(sb.item(0, "Cost")), money("6"));
    Bill otherClient = newBill(Kind::SaleBack, QStringLiteral("C2"));
    EXPECT_FALSE(otherClient.sale().usePick(*otherClient.s, d.billNo()));
}

// The delivery goes to a bill exchange file once saved; the file reads back as a delivery.
TEST_P(SaleEntryTest, DeliveryExportsToAnExchangeFile)
{
    Bill d = newBill(Kind::Delivery);
    d.add(QStringLiteral("A01"), 2, 12.5);
    d.sale().setTemplatePath(folder() + QStringLiteral("/imexp.db"));
    const QString path = folder() + QStringLiteral("/out.dbb");
    sink.clear();
    EXPECT_FALSE(d.sale().exportBill(*d.s, path));
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("请先保存单据，再导出！")});
    ASSERT_TRUE(d.save());
    sink.clear();
    ASSERT_TRUE(d.sale().exportBill(*d.s, path)) << qPrintable(sink.texts().join(QLatin1Char('|')));
    ASSERT_TRUE(QFileInfo::exists(path));
    const exchange::Bill b = exchange::readBill(path);
    EXPECT_EQ(b.kind, exchange::Bill::Kind::SaleDelivery);
    ASSERT_EQ(b.items.size(), 1);
    EXPECT_EQ(b.items[0].value(QStringLiteral("PdtNo")).toString(), QStringLiteral("A01"));
    EXPECT_DOUBLE_EQ(b.items[0].value(QStringLiteral("Price")).toDouble(), 12.5);
}

MEDI_INSTANTIATE_DB_TEST(SaleEntryTest);

} // namespace
} // namespace medi::test
