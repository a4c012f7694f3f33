// The purchase receipt on both engines: a new bill's defaults, the follow-up rules of a row,
// the calculated columns, approval and withdrawal with their postings and after-commit steps,
// and two workstations at once (the checks, the refusals, the use of an order and the price
// list are trade tests, per side).

#include "core/ChangeLog.h"
#include "core/DataCheck.h"
#include "core/DbError.h"
#include "core/Transaction.h"
#include "core/uPublic_Pro.h"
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
    r.items().setValue(QStringLiteral("AbateDate"), QStringLiteral("20360301"));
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
              QStringLiteral("20360301"));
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

// Above the upper limit after the approval: a warning, the approval stands. (The supplier's
// price list after it is a trade test, per side.)
TEST_P(Receipt, StockAboveTheUpperLimitWarnsAfterTheApproval)
{
    auto r = newReceipt(db());
    r.add(QStringLiteral("A01"), 60, 9);
    r.add(QStringLiteral("A01"), 60, 9.5);
    ASSERT_TRUE(r.save());
    ASSERT_EQ(r.dm->audit(*r.s), BillAudit::Result::Done);
    // Above the upper limit of 100.
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("A01(阿莫西林胶囊.0.25g*24)\r\n库存已高于库存上限！")});
    EXPECT_EQ(isAudit(r.billNo()), 1);
}

TEST_P(Receipt, APriceListRefusedHalfwayKeepsTheOldPricesAndTheApproval)
{
    // The refresh reprices the supplier's one price of A01 in place, then inserts the price of
    // D04, new to the list. Refused at the insert, the repricing must be undone with it, while
    // the approval stands.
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
    r.add(QStringLiteral("D04"), 4, 7);
    ASSERT_TRUE(r.save());
    sink.clear();
    ASSERT_EQ(r.dm->audit(*r.s), BillAudit::Result::Done);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("审核已完成，但供应商价格表未能更新!")});
    EXPECT_EQ(isAudit(r.billNo()), 1);
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 5);
    const QList<QVariantMap> prices = sql::rows(db(), QStringLiteral("SELECT Price FROM TF_PdtPriceProvider WHERE ProviderNo='P1'"));
    ASSERT_EQ(prices.size(), 1);
    EXPECT_EQ(Money::fromVariant(prices[0].first()), money("8"));
    // The approval's change log row is there.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_ChangeLog WHERE KeyValue=? AND Action=?"),
                     {r.billNo(), QStringLiteral("审核")})
                  .toInt(),
              1);
}

TEST_P(Receipt, CurrentDrugAndFind)
{
    auto r = newReceipt(db());
    EXPECT_EQ(billfamily::currentPdtNo(*r.s), QString());
    r.add(QStringLiteral("D04"), 1, 7);
    EXPECT_EQ(billfamily::currentPdtNo(*r.s), QStringLiteral("D04"));
    ASSERT_TRUE(r.save());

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
