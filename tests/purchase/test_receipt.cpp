// The purchase receipt on both engines: a new bill's defaults, the follow-up rules of a row,
// the calculated columns, the checks, approval and withdrawal with their postings and
// after-commit steps, use of an order, and two workstations at once.

#include "core/ChangeLog.h"
#include "core/DataCheck.h"
#include "core/DbError.h"
#include "core/Transaction.h"
#include "core/uPublic_Pro.h"
#include "framework/QueryRows.h"
#include "stock/uPublic_Stock.h"
#include "tests/purchase/BuyFixture.h"

#include <QDate>
#include <QMutex>
#include <atomic>
#include <random>
#include <thread>

using namespace medi::test;

namespace {

const QString kPdtNo = QStringLiteral("PdtNo");

QString thisMonth() { return QStringLiteral("JH") + QDate::currentDate().toString(QStringLiteral("yyyyMM")); }

} // namespace

class Receipt : public BuyTest {};

TEST_P(Receipt, NewBillTakesItsDefaultsAndItsNumberOnlyWhenSaved)
{
    auto a = newReceipt(db());
    RowSet& h = a.head();
    EXPECT_EQ(a.billNo(), thisMonth() + QStringLiteral("000001"));
    EXPECT_EQ(h.value(QStringLiteral("BillDate")).toDateTime(), QDate::currentDate().startOfDay());
    EXPECT_EQ(h.value(QStringLiteral("OperAcc")).toString(), QStringLiteral("采购员"));
    EXPECT_EQ(h.value(QStringLiteral("StoreNo")).toString(), QStringLiteral("01"));
    EXPECT_EQ(h.value(QStringLiteral("IsAudit")).toInt(), 0);
    EXPECT_EQ(h.value(QStringLiteral("GatheringTerm")).toInt(), 0);
    EXPECT_EQ(h.value(QStringLiteral("IsPaid")).toInt(), 0);
    ASSERT_TRUE(a.items().append());
    EXPECT_DOUBLE_EQ(a.items().value(QStringLiteral("Quantity")).toDouble(), 1);
    EXPECT_DOUBLE_EQ(a.items().value(QStringLiteral("Price")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(a.items().value(QStringLiteral("Agio")).toDouble(), 100);
    a.items().cancel();

    // Both show the same provisional number; the one saved second gets the next one.
    auto b = newReceipt(db());
    EXPECT_EQ(b.billNo(), a.billNo());
    b.add(QStringLiteral("A01"), 1);
    ASSERT_TRUE(b.save()) << sink.texts().join(QLatin1Char('|')).toStdString();
    a.add(QStringLiteral("A01"), 2);
    ASSERT_TRUE(a.save()) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(b.billNo(), thisMonth() + QStringLiteral("000001"));
    EXPECT_EQ(a.billNo(), thisMonth() + QStringLiteral("000002"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_PickItem WHERE BillNo=?"), {a.billNo()}).toInt(), 1);
    // A bill without rows is refused.
    auto c = newReceipt(db());
    sink.clear();
    EXPECT_FALSE(c.save());
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("没有药品明细!")});
}

TEST_P(Receipt, DrugUnitPriceAndBatchFollowEachOther)
{
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtPriceProvider (PdtNo, UnitName, Price, ProviderNo) VALUES ('A01','盒',9.5,'P2')"));
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate, AbateDate) "
                                "VALUES ('01','A01','L1',0,'20240101','20260101')"));
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate, AbateDate) "
                                "VALUES ('02','A01','L2',5,'20240202','20260202')"));
    auto r = newReceipt(db());
    RowSet& s = r.items();
    auto price = [&] { return Money::fromVariant(s.value(QStringLiteral("Price"))); };
    ASSERT_TRUE(s.append());
    // Typed in another letter case: the row keeps the number as stored.
    ASSERT_TRUE(s.setValue(kPdtNo, QStringLiteral(" a01")));
    EXPECT_EQ(s.value(kPdtNo).toString(), QStringLiteral("A01"));
    EXPECT_EQ(s.value(QStringLiteral("UnitName")).toString(), QStringLiteral("盒"));
    EXPECT_EQ(price(), money("10"));   // the drug's purchase price: P1 has no price list row
    ASSERT_TRUE(s.setValue(QStringLiteral("UnitName"), QStringLiteral("箱")));
    EXPECT_EQ(price(), money("95"));
    ASSERT_TRUE(s.setValue(QStringLiteral("UnitName"), QStringLiteral("片")));
    EXPECT_EQ(price(), money("1.2"));
    // Another drug in the same unit is priced again.
    ASSERT_TRUE(s.setValue(QStringLiteral("UnitName"), QStringLiteral("盒")));
    ASSERT_TRUE(s.setValue(kPdtNo, QStringLiteral("D04")));
    EXPECT_EQ(price(), money("7"));

    // The supplier's last price comes first.
    r.head().setValue(QStringLiteral("ProviderNo"), QStringLiteral("P2"));
    ASSERT_TRUE(s.setValue(kPdtNo, QStringLiteral("A01")));
    EXPECT_EQ(price(), money("9.5"));
    // Without any purchase price the price stays 0, which the save refuses.
    ASSERT_TRUE(s.setValue(kPdtNo, QStringLiteral("B02")));
    EXPECT_EQ(s.value(QStringLiteral("UnitName")).toString(), QStringLiteral("袋"));
    EXPECT_EQ(price(), Money());
    // An unknown drug has no unit.
    ASSERT_TRUE(s.setValue(kPdtNo, QStringLiteral("NOPE")));
    EXPECT_EQ(s.value(QStringLiteral("UnitName")).toString(), QString());

    // Batch dates come from the header's store; a new batch clears them.
    ASSERT_TRUE(s.setValue(kPdtNo, QStringLiteral("A01")));
    ASSERT_TRUE(s.setValue(QStringLiteral("BatchNo"), QStringLiteral("L1")));
    EXPECT_EQ(s.value(QStringLiteral("ManuDate")).toString(), QStringLiteral("20240101"));
    EXPECT_EQ(s.value(QStringLiteral("AbateDate")).toString(), QStringLiteral("20260101"));
    ASSERT_TRUE(s.setValue(QStringLiteral("BatchNo"), QStringLiteral("L2")));   // stocked in store 02 only
    EXPECT_EQ(s.value(QStringLiteral("ManuDate")).toString(), QString());
    EXPECT_EQ(s.value(QStringLiteral("AbateDate")).toString(), QString());
}

TEST_P(Receipt, CalculatedColumnsAmountAndMargins)
{
    auto r = newReceipt(db());
    r.add(QStringLiteral("A01"), 3, 10);
    RowSet& s = r.items();
    ASSERT_TRUE(s.setValue(QStringLiteral("Agio"), 90));
    EXPECT_EQ(s.value(QStringLiteral("PdtName")).toString(), QStringLiteral("阿莫西林胶囊"));
    EXPECT_EQ(s.value(QStringLiteral("PdtSpec")).toString(), QStringLiteral("0.25g*24"));
    EXPECT_EQ(s.value(QStringLiteral("Manufacturer")).toString(), QStringLiteral("华北制药"));
    EXPECT_DOUBLE_EQ(s.value(QStringLiteral("Amt")).toDouble(), 27);
    // Discounted price 9: retail 15 and wholesale 12 as stored on the drug.
    EXPECT_NEAR(s.value(QStringLiteral("SaleRate1")).toDouble(), 66.6667, 1e-4);
    EXPECT_NEAR(s.value(QStringLiteral("SaleRate2")).toDouble(), 33.3333, 1e-4);
    EXPECT_EQ(s.field(QStringLiteral("SaleRate1")).display(s.value(QStringLiteral("SaleRate1"))), QStringLiteral("66.67"));
    r.add(QStringLiteral("A01"), 2, 20);
    EXPECT_EQ(billfamily::total(s), money("67"));

    struct Case {
        const char* sale;
        const char* price;
        double agio;
        double margin;
    } cases[] = {{"15", "10", 100, 50}, {"15", "0", 100, 0}, {"15", "10", 0, 0}, {"15", "20", 100, -25}, {"0", "10", 100, -100}};
    for (const Case& c : cases)
        EXPECT_NEAR(billfamily::buyMargin(money(c.sale), money(c.price), c.agio), c.margin, 1e-9) << c.sale << " " << c.price;
}

TEST_P(Receipt, ChecksListEveryFailingRuleOfTheHeaderOrOfTheFirstBadRow)
{
    // A stored bill to clash with.
    auto first = newReceipt(db());
    first.add(QStringLiteral("A01"), 1, 10);
    ASSERT_TRUE(first.save());

    struct Case {
        const char* name;
        std::function<void(Bill&)> change;
        QString messages;   // empty: saves
    };
    const QList<Case> cases = {
        {"all header fields missing",
         [](Bill& r) {
             r.head().setValue(QStringLiteral("ProviderNo"), QString());
             r.head().setValue(QStringLiteral("EmpNo"), QString());
             r.head().setValue(QStringLiteral("StoreNo"), QString());
         },
         QStringLiteral("供商名称不能为空!\n业务员不能为空!\n进货仓库不能为空!\n仓库不存在!")},
        {"no date", [](Bill& r) { r.head().setValue(QStringLiteral("BillDate"), QVariant()); },
         QStringLiteral("进货日期不能为空!")},
        {"unknown store", [](Bill& r) { r.head().setValue(QStringLiteral("StoreNo"), QStringLiteral("09")); },
         QStringLiteral("仓库不存在!")},
        {"row without drug",
         [](Bill& r) {
             r.items().append();
             r.items().setValue(QStringLiteral("Quantity"), 2);
             r.items().post();
         },
         QStringLiteral("药品编号不能为空!\n药品名称不能为空!\n单价必须大于零!")},
        {"unknown drug", [](Bill& r) { r.add(QStringLiteral("NOPE"), 1, 5); }, QStringLiteral("药品名称不能为空!")},
        {"quantity 0", [](Bill& r) { r.add(QStringLiteral("A01"), 0, 5); }, QStringLiteral("数量必须大于零!")},
        {"negative quantity", [](Bill& r) { r.add(QStringLiteral("A01"), -1, 5); }, QStringLiteral("数量必须大于零!")},
        {"price 0", [](Bill& r) { r.add(QStringLiteral("B02"), 1); }, QStringLiteral("单价必须大于零!")},
        {"first bad row only",
         [](Bill& r) {
             r.add(QStringLiteral("A01"), 1, 5);
             r.add(QStringLiteral("A01"), 0, 0);
             r.add(QStringLiteral("NOPE"), 1, 5);
         },
         QStringLiteral("数量必须大于零!\n单价必须大于零!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        auto r = newReceipt(db());
        c.change(r);
        const QString before = r.billNo();
        EXPECT_EQ(r.save(), c.messages.isEmpty());
        EXPECT_EQ(sink.texts(), c.messages.isEmpty() ? QStringList() : QStringList{c.messages});
        // Refused: the record stays as typed, with its provisional number.
        EXPECT_EQ(r.billNo(), before);
        EXPECT_TRUE(r.s->ds().hasPendingChanges());
    }

    // Discounts: more than 0 and at most 100.
    for (double agio : {100.0, 0.01, 0.0, -5.0, 100.01}) {
        SCOPED_TRACE(agio);
        sink.clear();
        auto r = newReceipt(db());
        r.add(QStringLiteral("A01"), 1, 10);
        r.items().setValue(QStringLiteral("Agio"), agio);
        const bool ok = agio > 0 && agio <= 100;
        EXPECT_EQ(r.save(), ok);
        EXPECT_EQ(sink.texts(), ok ? QStringList() : QStringList{QStringLiteral("折扣必须大于0并且少于或等于100!")});
    }

    // Only a stored bill can clash with another's number.
    sink.clear();
    auto second = newReceipt(db());
    second.add(QStringLiteral("A01"), 1, 10);
    ASSERT_TRUE(second.save());
    second.head().setValue(QStringLiteral("BillNo"), first.billNo());
    EXPECT_FALSE(second.save());
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("单号不能重复!")});
}

TEST_P(Receipt, ApprovalPostsStockAndWithdrawalRestoresEveryTotal)
{
    // Stock already there: A01 10 boxes at 8 in store 01.
    {
        auto r0 = newReceipt(db());
        r0.add(QStringLiteral("A01"), 10, 8);
        ASSERT_TRUE(r0.save());
        ASSERT_EQ(r0.dm->audit(*r0.s), BillAudit::Result::Done);
    }
    const auto before = books();
    const int priceRowsBefore = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtPriceProvider")).toInt();

    auto r = newReceipt(db());
    r.add(QStringLiteral("A01"), 2, 100, QStringLiteral("L1"), QStringLiteral("箱"));   // 20 boxes for 200
    r.items().setValue(QStringLiteral("Barcode"), QStringLiteral("6901234567892"));
    r.items().setValue(QStringLiteral("ManuDate"), QStringLiteral("20240301"));
    r.items().setValue(QStringLiteral("AbateDate"), QStringLiteral("20260301"));
    r.add(QStringLiteral("A01"), 10, 1.5, QString(), QStringLiteral("片"));               // 1 box for 15
    r.items().setValue(QStringLiteral("Agio"), 80);                                         // ...for 12
    r.add(QStringLiteral("D04"), 4, 7);
    ASSERT_TRUE(r.save());
    const QString no = r.billNo();
    EXPECT_EQ(r.dm->audit(*r.s), BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(isAudit(no), 1);
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 31);
    EXPECT_EQ(drugCost(QStringLiteral("A01")), money("9.4194"));   // (80 + 200 + 12) / 31
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT Quantity FROM TF_PdtStockItem WHERE StoreNo='01' AND PdtNo='A01' "
                                                 "AND BatchNo='L1'"))
                         .toDouble(),
                     20);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT AbateDate FROM TF_PdtStockItem WHERE BatchNo='L1'")).toString(),
              QStringLiteral("20260301"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT BatchNo FROM TF_PdtBarcode WHERE Barcode='6901234567892'")).toString(),
              QStringLiteral("L1"));
    // The supplier's price list holds this bill's list prices, one row per bill row.
    EXPECT_EQ(Money::fromVariant(scalar(db(), QStringLiteral("SELECT Price FROM TF_PdtPriceProvider WHERE ProviderNo='P1' "
                                                             "AND PdtNo='A01' AND UnitName='片'"))),
              money("1.5"));
    // An approved bill is read-only.
    EXPECT_TRUE(r.head().isRecordLocked());
    EXPECT_FALSE(r.head().setValue(QStringLiteral("Memo"), QStringLiteral("x")));
    EXPECT_FALSE(r.items().canEdit());
    EXPECT_FALSE(billfamily::editable(*r.s));

    // Withdrawn: every quantity, amount and cost as before; the bill is editable again.
    EXPECT_EQ(r.dm->audit(*r.s), BillAudit::Result::Done);
    EXPECT_EQ(isAudit(no), 0);
    EXPECT_EQ(books(), before);
    EXPECT_TRUE(billfamily::editable(*r.s));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtPriceProvider")).toInt(), priceRowsBefore + 3);

    // ...and it can be approved and withdrawn again, exactly.
    EXPECT_EQ(r.dm->audit(*r.s, true), BillAudit::Result::Done);
    EXPECT_EQ(r.dm->audit(*r.s, false), BillAudit::Result::Done);
    EXPECT_EQ(books(), before);
}

TEST_P(Receipt, WithdrawalMayDriveStockNegative)
{
    auto r = newReceipt(db());
    r.add(QStringLiteral("A01"), 5, 10);
    ASSERT_TRUE(r.save());
    ASSERT_EQ(r.dm->audit(*r.s), BillAudit::Result::Done);
    // Sold meanwhile.
    execOk(db(), QStringLiteral("UPDATE TF_PdtStockItem SET Quantity=1 WHERE PdtNo='A01'"));
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET Quantity=1, Amount=10 WHERE PdtNo='A01'"));
    EXPECT_EQ(r.dm->audit(*r.s), BillAudit::Result::Done);
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), -4);
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT Quantity FROM TF_PdtStockItem WHERE PdtNo='A01'")).toDouble(), -4);
}

TEST_P(Receipt, ApprovalRefusalsChangeNothing)
{
    auto r = newReceipt(db());
    r.add(QStringLiteral("A01"), 5, 10);
    r.add(QStringLiteral("D04"), 1, 7);
    ASSERT_TRUE(r.save());
    const auto before = books();
    const QString no = r.billNo();

    // Without right 3.
    CurrentRights = rightsWithout({3});
    EXPECT_EQ(r.dm->audit(*r.s), BillAudit::Result::NoRight);
    ASSERT_EQ(sink.entries.size(), 1);
    EXPECT_EQ(sink.entries[0].text, kNoRightMsg);
    EXPECT_EQ(sink.entries[0].caption, QStringLiteral("警告"));
    CurrentRights = rightsWithout({});

    // A withdrawal asked of a bill that is not approved.
    sink.clear();
    EXPECT_NE(r.dm->audit(*r.s, false), BillAudit::Result::Done);
    EXPECT_EQ(sink.texts(), QStringList{kMsgNotAudited});

    // A row whose unit is not one of its drug's (the unit was removed from the drug meanwhile).
    execOk(db(), QStringLiteral("UPDATE T_Buy_PickItem SET UnitName='片' WHERE PdtNo='D04'"));
    billfamily::openBill(*r.s, no);
    sink.clear();
    EXPECT_EQ(r.dm->audit(*r.s), BillAudit::Result::Conflict);
    ASSERT_EQ(sink.entries.size(), 1);
    EXPECT_EQ(sink.entries[0].text, QStringLiteral("D04(布洛芬缓释胶囊)单位“片”\r\n") + stock::kUnknownUnitMsg);
    EXPECT_EQ(sink.entries[0].caption, stock::kUnknownUnitCaption);
    EXPECT_EQ(isAudit(no), 0);
    EXPECT_EQ(books(), before);
}

TEST_P(Receipt, AfterTheCommitWarningsAndAPriceListFailureLeaveTheApproval)
{
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtPriceProvider (PdtNo, UnitName, Price, ProviderNo) VALUES ('A01','盒',8,'P1')"));
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtPriceProvider (PdtNo, UnitName, Price, ProviderNo) VALUES ('A01','盒',7,'P2')"));
    auto r = newReceipt(db());
    r.add(QStringLiteral("A01"), 60, 9);
    r.add(QStringLiteral("A01"), 60, 9.5);
    ASSERT_TRUE(r.save());
    ASSERT_EQ(r.dm->audit(*r.s), BillAudit::Result::Done);
    // Above the upper limit of 100.
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("A01(阿莫西林胶囊.0.25g*24)\r\n库存已高于库存上限！")});
    // P1's old price replaced by the bill's two; P2's kept.
    QStringList prices;
    for (const QVariantMap& row :
         sql::rows(db(), QStringLiteral("SELECT Price FROM TF_PdtPriceProvider WHERE ProviderNo='P1' ORDER BY ID")))
        prices << Money::fromVariant(row.first()).toString(2);
    EXPECT_EQ(prices, (QStringList{QStringLiteral("9.00"), QStringLiteral("9.50")}));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtPriceProvider WHERE ProviderNo='P2'")).toInt(), 1);
    // A new row now takes the supplier's first price.
    auto next = newReceipt(db());
    next.add(QStringLiteral("A01"), 1);
    EXPECT_EQ(Money::fromVariant(next.items().value(QStringLiteral("Price"))), money("9"));

    // Withdrawing warns of nothing; a failing price list refresh is reported and the withdrawal stays.
    sink.clear();
    sql::exec(db(), QStringLiteral("DROP TABLE TF_PdtPriceProvider"));   // DDL runs unprepared
    EXPECT_EQ(r.dm->audit(*r.s), BillAudit::Result::Done);
    EXPECT_EQ(sink.texts(), QStringList{kMsgPriceRefreshFailed});
    EXPECT_EQ(isAudit(r.billNo()), 0);
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 0);
}

TEST_P(Receipt, APriceListRefusedHalfwayKeepsTheOldPricesAndTheApproval)
{
    // The refresh deletes the supplier's old prices of the bill's drugs, then inserts the bill's.
    // Refused at the insert, the delete must be undone with it, while the approval stands.
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtPriceProvider (PdtNo, UnitName, Price, ProviderNo) VALUES ('A01','盒',8,'P1')"));
    // DDL runs unprepared.
    if (isPg()) {
        sql::exec(db(), QStringLiteral("CREATE FUNCTION refuse_price() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$"
                                       " LANGUAGE plpgsql"));
        sql::exec(db(), QStringLiteral("CREATE TRIGGER refuse_price BEFORE INSERT ON TF_PdtPriceProvider FOR EACH ROW"
                                       " EXECUTE FUNCTION refuse_price()"));
    } else {
        sql::exec(db(), QStringLiteral("CREATE TRIGGER refuse_price BEFORE INSERT ON TF_PdtPriceProvider"
                                       " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    auto r = newReceipt(db());
    r.add(QStringLiteral("A01"), 5, 9);
    ASSERT_TRUE(r.save());
    sink.clear();
    ASSERT_EQ(r.dm->audit(*r.s), BillAudit::Result::Done);
    EXPECT_EQ(sink.texts(), QStringList{kMsgPriceRefreshFailed});
    EXPECT_EQ(isAudit(r.billNo()), 1);
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 5);
    const QList<QVariantMap> prices = sql::rows(db(), QStringLiteral("SELECT Price FROM TF_PdtPriceProvider WHERE ProviderNo='P1'"));
    ASSERT_EQ(prices.size(), 1);
    EXPECT_EQ(Money::fromVariant(prices[0].first()), money("8"));
    // The approval's change log row is there.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_ChangeLog WHERE KeyValue=? AND Action=?"),
                     {r.billNo(), changelog::kApprove})
                  .toInt(),
              1);
}

TEST_P(Receipt, UseOrderCopiesTheWholeOrderEachTime)
{
    auto order = [&](const char* no, const char* provider, int audit, int stop) {
        execOk(db(), QStringLiteral("INSERT INTO T_Buy_Order (BillNo, ProviderNo, IsAudit, IsStop) VALUES (?,?,?,?)"),
               {QString::fromLatin1(no), QString::fromLatin1(provider), audit, stop});
        execOk(db(), QStringLiteral("INSERT INTO T_Buy_OrderItem (BillNo, PdtNo, UnitName, Quantity, Price, Agio) "
                                    "VALUES (?,'A01','箱',2,90,95)"),
               {QString::fromLatin1(no)});
        execOk(db(), QStringLiteral("INSERT INTO T_Buy_OrderItem (BillNo, PdtNo, UnitName, Quantity, Price, Agio) "
                                    "VALUES (?,'D04','盒',6,6.5,100)"),
               {QString::fromLatin1(no)});
    };
    order("DG1", "P1", 1, 0);
    order("DG2", "P1", 1, 1);   // stopped
    order("DG3", "P1", 0, 0);   // not approved
    order("DG4", "P2", 1, 0);   // another supplier's

    auto r = newReceipt(db(), false);
    EXPECT_FALSE(r.dm->useOrderCatalogue(*r.s).has_value());
    EXPECT_EQ(sink.texts(), QStringList{kMsgNoProvider});
    EXPECT_FALSE(r.dm->useOrder(*r.s, QStringLiteral("DG1")));

    r.head().setValue(QStringLiteral("ProviderNo"), QStringLiteral("P1"));
    r.head().setValue(QStringLiteral("EmpNo"), QStringLiteral("E1"));
    const auto cat = r.dm->useOrderCatalogue(*r.s);
    ASSERT_TRUE(cat.has_value());
    QueryRows rows;
    rows.load(db(), cat->baseQuery, cat->baseBinds);
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("BillNo")).toString(), QStringLiteral("DG1"));

    for (const char* refused : {"DG2", "DG3", "DG4", "NONE"})
        EXPECT_FALSE(r.dm->useOrder(*r.s, QString::fromLatin1(refused))) << refused;
    EXPECT_TRUE(r.dm->useOrder(*r.s, QStringLiteral("DG1")));
    EXPECT_TRUE(r.dm->useOrder(*r.s, QStringLiteral("DG1")));
    RowSet& s = r.items();
    ASSERT_EQ(s.count(), 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(s.value(row, QStringLiteral("OrderBillNo")).toString(), QStringLiteral("DG1"));
    // Copied as ordered, not priced again.
    EXPECT_EQ(s.value(2, QStringLiteral("UnitName")).toString(), QStringLiteral("箱"));
    EXPECT_DOUBLE_EQ(s.value(2, QStringLiteral("Price")).toDouble(), 90);
    EXPECT_DOUBLE_EQ(s.value(2, QStringLiteral("Agio")).toDouble(), 95);
    ASSERT_TRUE(r.save()) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_PickItem WHERE OrderBillNo='DG1'")).toInt(), 4);
    // The order itself is untouched.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_OrderItem WHERE BillNo='DG1'")).toInt(), 2);

    // Not while approved.
    ASSERT_EQ(r.dm->audit(*r.s), BillAudit::Result::Done);
    sink.clear();
    EXPECT_FALSE(r.dm->useOrderCatalogue(*r.s).has_value());
    EXPECT_FALSE(r.dm->useOrder(*r.s, QStringLiteral("DG1")));
    EXPECT_TRUE(sink.texts().isEmpty());
}

TEST_P(Receipt, StockStatusPriceHistoryAndFind)
{
    auto r = newReceipt(db());
    EXPECT_EQ(billfamily::currentPdtNo(*r.s), QString());
    r.add(QStringLiteral("D04"), 1, 7);
    EXPECT_EQ(billfamily::currentPdtNo(*r.s), QStringLiteral("D04"));
    ASSERT_TRUE(r.save());

    EXPECT_TRUE(TdmBuy::priceHistory(*r.s).has_value());
    CurrentRights = rightsWithout({25});
    EXPECT_FALSE(TdmBuy::priceHistory(*r.s).has_value());
    EXPECT_EQ(sink.texts(), QStringList{kNoRightMsg});

    // A window opened on every receipt finds one saved elsewhere later.
    auto window = std::make_unique<TdmBuy>(db());
    BillSession& w = window->buyPick();
    billfamily::openAll(w);
    w.ds().Undo();
    auto other = newReceipt(db());
    other.add(QStringLiteral("A01"), 1, 10);
    ASSERT_TRUE(other.save());
    EXPECT_TRUE(billfamily::locate(w, other.billNo()));
    EXPECT_EQ(w.head().value(QStringLiteral("BillNo")).toString(), other.billNo());
    EXPECT_EQ(w.items().count(), 1);
    EXPECT_FALSE(billfamily::locate(w, QStringLiteral("JH000000000000")));
    EXPECT_EQ(w.def().findCatalogue().keyColumn, QStringLiteral("BillNo"));
}

TEST_P(Receipt, TwoWorkstationsSavingNewReceiptsGetTheirOwnNumbers)
{
    SharedSink shared;
    ScopedMessageSink s(&shared);
    std::atomic<int> ready{0};
    QMutex m;
    QStringList numbers;
    auto worker = [&](int id) {
        const QString name = QStringLiteral("save_ws_%1").arg(id);
        {
            QSqlDatabase c = scratch().open(name);
            for (int i = 0; i < 3; ++i) {
                TdmBuy dm(c);
                BillSession& b = dm.buyPick();
                billfamily::openNew(b);
                b.head().setValue(QStringLiteral("ProviderNo"), QStringLiteral("P1"));
                b.head().setValue(QStringLiteral("EmpNo"), QStringLiteral("E1"));
                b.items().append();
                b.items().setValue(kPdtNo, QStringLiteral("A01"));
                b.items().post();
                if (i == 0) {
                    // Both hold the same provisional number before either saves.
                    ++ready;
                    while (ready.load() < 2)
                        std::this_thread::yield();
                }
                if (b.ds().Save(c)) {
                    QMutexLocker l(&m);
                    numbers << b.head().value(QStringLiteral("BillNo")).toString();
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    EXPECT_TRUE(shared.texts.isEmpty()) << shared.texts.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(numbers.size(), 6);
    numbers.sort();
    QStringList expected;
    for (int i = 1; i <= 6; ++i)
        expected << thisMonth() + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(DISTINCT BillNo) FROM T_Buy_PickItem")).toInt(), 6);
}

// Receipts of mixed units, batches and stores approved and withdrawn in a random order: the
// books keep every invariant, and each drug holds exactly what its approved rows bring.
TEST_P(Receipt, RandomMixOfApprovalsAndWithdrawalsKeepsTheBooksTrue)
{
    std::mt19937 rnd(20240601);
    struct Unit {
        const char* pdt;
        const char* unit;
        double rate;
    };
    const Unit units[] = {{"A01", "盒", 1}, {"A01", "箱", 0.1}, {"A01", "片", 10}, {"D04", "盒", 1}};
    const char* batches[] = {"", "L1", "L2"};
    std::vector<std::unique_ptr<TdmBuy>> dms;
    QList<BillSession*> bills;
    for (int b = 0; b < 12; ++b) {
        auto r = newReceipt(db());
        r.head().setValue(QStringLiteral("StoreNo"), b % 3 == 0 ? QStringLiteral("02") : QStringLiteral("01"));
        const int rows = 1 + int(rnd() % 4);
        for (int i = 0; i < rows; ++i) {
            const Unit& u = units[rnd() % 4];
            r.add(QString::fromLatin1(u.pdt), 1 + int(rnd() % 30) / 3.0, 0.5 + int(rnd() % 400) / 7.0,
                  QString::fromLatin1(batches[rnd() % 3]), QString::fromUtf8(u.unit));
            r.items().setValue(QStringLiteral("Agio"), 50 + int(rnd() % 51));
        }
        ASSERT_TRUE(r.save()) << sink.texts().join(QLatin1Char('|')).toStdString();
        bills << r.s;
        dms.push_back(std::move(r.dm));
    }
    for (int step = 0; step < 40; ++step) {
        BillSession* s = bills[int(rnd() % bills.size())];
        ASSERT_EQ(dms[bills.indexOf(s)]->audit(*s), BillAudit::Result::Done) << step;
    }
    EXPECT_TRUE(datacheck::run(db()).isEmpty());
    for (const char* pdt : {"A01", "D04"}) {
        // What the approved rows bring, in base units and money.
        double qty = 0;
        Money amount;
        QSqlQuery q = sql::exec(db(),
                                QStringLiteral("SELECT A.Quantity, U.Rate, A.Price, A.Agio FROM T_Buy_PickItem A "
                                               "JOIN T_Buy_Pick H ON H.BillNo=A.BillNo JOIN v_Pdt_Unit U ON U.PdtNo=A.PdtNo "
                                               "AND U.UnitName=A.UnitName WHERE H.IsAudit=1 AND A.PdtNo=?"),
                                {QString::fromLatin1(pdt)});
        while (q.next()) {
            qty += q.value(0).toDouble() / q.value(1).toDouble();
            amount += ::lineAmount(q.value(0).toDouble(), q.value(2), q.value(3).toDouble());
        }
        EXPECT_NEAR(drugQty(QString::fromLatin1(pdt)), qty, 1e-6) << pdt;
        EXPECT_EQ(Money::fromVariant(scalar(db(), QStringLiteral("SELECT Amount FROM TF_Pdt WHERE PdtNo=?"), {QString::fromLatin1(pdt)})),
                  amount)
            << pdt;
        EXPECT_NEAR(scalar(db(), QStringLiteral("SELECT SUM(Quantity) FROM TF_PdtStockItem WHERE PdtNo=?"), {QString::fromLatin1(pdt)})
                        .toDouble(),
                    qty, 1e-6)
            << pdt;
    }
}

MEDI_INSTANTIATE_DB_TEST(Receipt);
