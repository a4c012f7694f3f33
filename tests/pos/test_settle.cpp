// The counter's settlement on both engines: the approved retail bill, per-batch items with their
// cost, stock and average cost afterwards, refusals, a failing database, and two tills at once.

#include "core/ChangeLog.h"
#include "core/DataCheck.h"
#include "core/DbError.h"
#include "pos/PosJson.h"
#include "tests/pos/PosFixture.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <mutex>
#include <thread>

using namespace medi::test;
using pos::PosLine;

namespace {
const QString S1 = QStringLiteral("01");
const QString P1 = QStringLiteral("P1");
const QString P2 = QStringLiteral("P2");
Money m(const char* t) { return Money::fromString(QString::fromLatin1(t)); }

PosLine sale(const QString& pdt, double qty, const char* price, const QString& unit = QString(), const QString& batch = {},
             double agio = 100)
{
    PosLine l;
    l.pdtNo = pdt;
    l.unitName = unit;
    l.quantity = qty;
    l.price = m(price);
    l.agio = agio;
    l.batchNo = batch;
    return l;
}

// Messages may come from two threads at once.
class LockedSink : public MessageSink {
public:
    void show(const QString& text, const QString&, MsgIcon) override
    {
        std::lock_guard<std::mutex> g(mutex);
        texts << text;
    }
    bool ask(const QString&, const QString&, bool defaultNo) override { return !defaultNo; }
    std::mutex mutex;
    QStringList texts;
};
} // namespace

class PosSettle : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addDrug(P1, QStringLiteral("瓶"), 20);
        addUnit(P1, QStringLiteral("盒"), 0.5, 38);   // a box holds two bottles
        addUnit(P1, QStringLiteral("片"), 10, 2.2);   // ten tablets make a bottle
        addDrug(P2, QStringLiteral("支"), 5);
        execOk(db(), QStringLiteral("INSERT INTO TF_Client (ClientNo, ShortName) VALUES ('C1', '会员')"));
        execOk(db(), QStringLiteral("INSERT INTO TF_Emp (EmpNo, EmpName) VALUES ('E1', '店员')"));
        // Bottles of P1: A 5 at 10 (expires later), B 10 at 13 (expires first): 15 at an average of 12.
        receive(S1, P1, QStringLiteral("瓶"), {{"A", 5, 10, "20370101"}, {"B", 10, 13, "20350601"}});
        receive(S1, P2, QStringLiteral("支"), {{"", 4, 2}});
    }

    pos::SettleResult settle(const QList<PosLine>& lines, const pos::PosHeader& h = {})
    {
        pos::SettleInput in;
        in.storeNo = S1;
        in.operAcc = QStringLiteral("收银员");
        in.header = h;
        for (PosLine l : lines) {
            pos::completeLine(db(), l, true);
            in.lines << l;
        }
        try {
            return pos::SettlePos(db(), in);
        } catch (const BusinessError&) {
            throw;
        } catch (const DbError& e) {
            ADD_FAILURE() << e.message().toStdString() << " " << e.detail().toStdString();
            throw;
        }
    }
};

// The item rows go in a few rows to a statement: a sale of more rows than one statement takes
// writes each row once, in its order, and takes each off the stock.
TEST_P(PosSettle, ASaleOfMoreRowsThanOneStatementTakesWritesEachOnceInOrder)
{
    QList<PosLine> lines;
    QStringList expected;
    for (int i = 1; i <= 20; ++i) {
        lines << sale(P2, i / 100.0, "5");
        expected << QStringLiteral(":") + QString::number(i / 100.0);
    }
    const pos::SettleResult r = settle(lines);
    EXPECT_EQ(items(r.billNo), expected);
    EXPECT_NEAR(drugQty(P2), 4 - 2.1, 1e-9);
    EXPECT_TRUE(datacheck::run(db()).isEmpty());
}

TEST_P(PosSettle, WritesAnApprovedBillWithCostedItemsAndTakesStockFirstExpiringFirst)
{
    pos::PosHeader h;
    h.clientNo = QStringLiteral("C1");
    h.empNo = QStringLiteral("E1");
    const pos::SettleResult r = settle({sale(P1, 12, "20", {}, {}, 90), sale(P2, 1, "5")}, h);

    EXPECT_EQ(r.billNo, QStringLiteral("LS") + QDate::currentDate().toString(QStringLiteral("yyyyMM")) + QStringLiteral("000001"));
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT IsAudit, StoreNo, OperAcc, ClientNo, EmpNo, BillDate FROM T_Sale_Pos"
                                                 " WHERE BillNo=?"),
                            {r.billNo});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), S1);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("收银员"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("C1"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("E1"));
    EXPECT_EQ(Dialect::readDate(q.value(5)), QDate::currentDate().startOfDay());

    EXPECT_EQ(items(r.billNo), (QStringList{"B:10", "A:2", ":1"}));
    // Every item carries the line's price and rate and the cost before the sale.
    QSqlQuery it = sql::exec(db(), QStringLiteral("SELECT PdtNo, Price, Agio, Cost FROM T_Sale_PosItem WHERE BillNo=? ORDER BY ID"),
                             {r.billNo});
    QStringList got;
    while (it.next())
        got << QStringLiteral("%1 %2 %3 %4").arg(it.value(0).toString(), Money::fromVariant(it.value(1)).toString(2),
                                                 QString::number(it.value(2).toDouble()), Money::fromVariant(it.value(3)).toString(2));
    EXPECT_EQ(got, (QStringList{"P1 20.00 90 12.00", "P1 20.00 90 12.00", "P2 5.00 100 2.00"}));

    EXPECT_DOUBLE_EQ(lot(S1, P1, QStringLiteral("B")), 0);
    EXPECT_DOUBLE_EQ(lot(S1, P1, QStringLiteral("A")), 3);
    EXPECT_DOUBLE_EQ(lot(S1, P2, QString()), 3);
    // Goods leave at the average cost, which therefore stays.
    EXPECT_DOUBLE_EQ(drugQty(P1), 3);
    EXPECT_EQ(drugAmount(P1), m("36"));
    EXPECT_EQ(drugCost(P1), m("12"));
    EXPECT_EQ(drugAmount(P2), m("6"));
}

TEST_P(PosSettle, UnitsNamedBatchesAndTwoLinesOfOneDrug)
{
    // 3 boxes (6 bottles) asking for batch A (5), then 15 tablets (1.5 bottles) from what is left.
    const pos::SettleResult r =
        settle({sale(P1, 3, "38", QStringLiteral("盒"), QStringLiteral("A")), sale(P1, 15, "2.2", QStringLiteral("片"))});
    EXPECT_EQ(items(r.billNo), (QStringList{"A:2.5", "B:0.5", "B:15"}));
    EXPECT_DOUBLE_EQ(lot(S1, P1, QStringLiteral("A")), 0);
    EXPECT_DOUBLE_EQ(lot(S1, P1, QStringLiteral("B")), 7.5);
    // Cost per unit of each row: 24 a box, 1.2 a tablet.
    QSqlQuery it = sql::exec(db(), QStringLiteral("SELECT UnitName, Cost FROM T_Sale_PosItem WHERE BillNo=? ORDER BY ID"), {r.billNo});
    QStringList got;
    while (it.next())
        got << it.value(0).toString() + QLatin1Char(' ') + Money::fromVariant(it.value(1)).toString(2);
    EXPECT_EQ(got, (QStringList{"盒 24.00", "盒 24.00", "片 1.20"}));
    EXPECT_DOUBLE_EQ(drugQty(P1), 7.5);
    EXPECT_EQ(drugAmount(P1), m("90"));
}

TEST_P(PosSettle, RefusalsWriteNothing)
{
    const auto before = snapshot();
    struct Case {
        const char* name;
        QList<PosLine> lines;
        QString store;
        QString message;
    } cases[] = {
        {"no lines", {}, S1, {}},
        {"zero quantity", {sale(P1, 0, "20")}, S1, QStringLiteral("数量不正确！")},
        {"negative quantity", {sale(P1, -2, "20")}, S1, QStringLiteral("数量不正确！")},
        {"unknown store", {sale(P1, 1, "20")}, QStringLiteral("99"), QStringLiteral("仓库不存在，不能结单!")},
        {"unknown drug", {sale(QStringLiteral("NOPE"), 1, "20", QStringLiteral("瓶"))}, S1, QStringLiteral("药品编号不存在:NOPE")},
        // A unit that is not the drug's cannot be converted into stock.
        {"foreign unit", {sale(P1, 1, "20", QStringLiteral("桶"))}, S1, QStringLiteral("以上药品的单位不是该药品的单位，不能审核！")},
    };
    for (const Case& c : cases) {
        pos::SettleInput in;
        in.storeNo = c.store;
        in.lines = c.lines;
        for (PosLine& l : in.lines)
            if (l.unitName.isEmpty())
                l.unitName = QStringLiteral("瓶");
        try {
            pos::SettlePos(db(), in);
            ADD_FAILURE() << c.name << ": settled";
        } catch (const BusinessError& e) {
            if (!c.message.isEmpty()) {
                EXPECT_TRUE(e.message().contains(c.message)) << c.name << ": " << e.message().toStdString();
            }
        }
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

TEST_P(PosSettle, PrescriptionDrugNeedsTheFourRegistrationFields)
{
    addDrug(QStringLiteral("RX"), QStringLiteral("盒"), 30, QStringLiteral("处方药"), true);
    pos::PosHeader h;
    h.illName = QStringLiteral("张三");
    h.history = QStringLiteral("市一院");
    h.doctor = QStringLiteral("李医生");
    h.content = QStringLiteral("  ");   // blanks are missing
    EXPECT_THROW(settle({sale(QStringLiteral("RX"), 1, "30")}, h), BusinessError);
    EXPECT_EQ(count(QStringLiteral("T_Sale_Pos")), 0);

    h.content = QStringLiteral("阿莫西林 0.25g tid");
    h.sex = QStringLiteral("男");
    h.old = 40;
    h.chckDate = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    const auto r = settle({sale(QStringLiteral("RX"), 1, "30")}, h);
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT IllName, History, Doctor, Content, Sex, Old, ChckDate FROM T_Sale_Pos WHERE BillNo=?"),
                            {r.billNo});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), h.illName);
    EXPECT_EQ(q.value(1).toString(), h.history);
    EXPECT_EQ(q.value(2).toString(), h.doctor);
    EXPECT_EQ(q.value(3).toString(), h.content);
    EXPECT_EQ(q.value(4).toString(), h.sex);
    EXPECT_EQ(q.value(5).toInt(), 40);
    EXPECT_EQ(Dialect::readDate(q.value(6)), h.chckDate);
    // A drug without a prescription needs none.
    EXPECT_NO_THROW(settle({sale(P2, 1, "5")}));
}

TEST_P(PosSettle, AFailingDatabaseLeavesTheSlotAndTheBooksAsTheyWereAndARetryPostsOnce)
{
    auto t = till(m_temp);
    ASSERT_TRUE(t->addLine(P1, 2));
    ASSERT_TRUE(t->addLine(P2, 1));
    const auto before = snapshot();
    const QList<pos::PosLine> lines = t->lines();

    // The item table is out of reach while the header is already written: all of it goes back.
    sql::exec(db(), QStringLiteral("ALTER TABLE T_Sale_PosItem RENAME TO T_Sale_PosItem_Away"));
    EXPECT_EQ(t->settle(), QString());
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("结单时通信失败,请稍后再试!")});
    EXPECT_TRUE(sink.entries.last().caption.isEmpty());
    sql::exec(db(), QStringLiteral("ALTER TABLE T_Sale_PosItem_Away RENAME TO T_Sale_PosItem"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(t->lines().size(), lines.size());
    EXPECT_EQ(t->currentSlot(), QStringLiteral("000001"));
    EXPECT_EQ(scalar(m_temp, QStringLiteral("SELECT COUNT(*) FROM TMP_PosItem")).toInt(), 2);

    // The retry posts the sale once, under the first number.
    const QString billNo = t->settle();
    ASSERT_FALSE(billNo.isEmpty());
    EXPECT_TRUE(billNo.endsWith(QStringLiteral("000001")));
    // Until the slot is turned over, settling it again returns the same bill and posts nothing.
    const auto after = snapshot();
    EXPECT_EQ(t->settle(), billNo);
    EXPECT_EQ(snapshot(), after);
    EXPECT_EQ(count(QStringLiteral("T_Sale_Pos")), 1);

    // The scratch database refuses the turnover: the slot stays, still marked as settled.
    sql::exec(m_temp, QStringLiteral("ALTER TABLE TMP_PosItem RENAME TO TMP_PosItem_Away"));
    EXPECT_FALSE(t->turnover());
    EXPECT_TRUE(t->isSettled(QStringLiteral("000001")));
    EXPECT_EQ(t->settle(), billNo);
    sql::exec(m_temp, QStringLiteral("ALTER TABLE TMP_PosItem_Away RENAME TO TMP_PosItem"));
    EXPECT_TRUE(t->turnover());
    EXPECT_EQ(count(QStringLiteral("T_Sale_Pos")), 1);
    EXPECT_EQ(t->currentSlot(), QStringLiteral("000002"));
    EXPECT_EQ(t->slotList(), QStringList{QStringLiteral("000002")});
    EXPECT_EQ(scalar(m_temp, QStringLiteral("SELECT COUNT(*) FROM TMP_PosItem")).toInt(), 0);
    EXPECT_EQ(t->settle(), QString()) << "an empty slot settles nothing";
}

TEST_P(PosSettle, TwoTillsAtOnceNeverOversellABatchNorPostTwice)
{
    // 10 bottles in two batches; two tills sell 2 bottles at a time, three times each.
    execOk(db(), QStringLiteral("DELETE FROM TF_PdtStockItem"));
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET Quantity = 0, Amount = 0, Cost = 0"));
    receive(S1, P1, QStringLiteral("瓶"), {{"A", 5, 10, "20350101"}, {"B", 5, 10, "20360101"}});

    LockedSink locked;
    setMessageSink(&locked);
    std::mutex mutex;
    QStringList bills;
    auto work = [&](int n) {
        const QString cnnName = QStringLiteral("till%1_%2").arg(n).arg(g_posConn.fetchAndAddOrdered(1));
        QStringList mine;
        {
            QSqlDatabase c = scratch().open(cnnName);
            QSqlDatabase temp = openTemp(QStringLiteral("till%1").arg(n));
            {
                TdmPos t(c, temp);
                t.setStore(S1);
                t.setOperator(QStringLiteral("收银员%1").arg(n));
                t.prepare();
                t.setStore(S1);
                for (int i = 0; i < 3; ++i) {
                    t.addLine(P1, 2);
                    const QString b = t.settle();
                    if (!b.isEmpty())
                        mine << b;
                    t.turnover();
                }
            }
            const QString tn = temp.connectionName();
            temp = QSqlDatabase();
            QSqlDatabase::removeDatabase(tn);
            c.close();
        }
        // Connections belong to the thread that opened them: this one closes its own.
        QSqlDatabase::removeDatabase(cnnName);
        std::lock_guard<std::mutex> g(mutex);
        bills << mine;
    };
    std::thread a(work, 1), b(work, 2);
    a.join();
    b.join();
    setMessageSink(&sink);

    EXPECT_TRUE(locked.texts.isEmpty()) << locked.texts.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(bills.size(), 6);
    EXPECT_EQ(QSet<QString>(bills.begin(), bills.end()).size(), 6) << "every sale has its own number";
    EXPECT_EQ(count(QStringLiteral("T_Sale_Pos")), 6);
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT SUM(Quantity) FROM T_Sale_PosItem")).toDouble(), 12);
    for (const QString& bill : bills)
        EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT SUM(Quantity) FROM T_Sale_PosItem WHERE BillNo=?"), {bill}).toDouble(), 2)
            << bill.toStdString();
    // The batches are used up exactly; the two bottles nobody had are owed by the stock without batch.
    EXPECT_DOUBLE_EQ(lot(S1, P1, QStringLiteral("A")), 0);
    EXPECT_DOUBLE_EQ(lot(S1, P1, QStringLiteral("B")), 0);
    EXPECT_DOUBLE_EQ(lot(S1, P1, QString()), -2);
    EXPECT_DOUBLE_EQ(drugQty(P1), -2);
    // Each sale is one row of the change log by the cashier its bill names, and the two tills kept
    // one chain.
    for (const QString& bill : bills)
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT OperAcc FROM TS_ChangeLog WHERE Action=? AND KeyValue=?"), {QStringLiteral("结算"), bill}),
                  scalar(db(), QStringLiteral("SELECT OperAcc FROM T_Sale_Pos WHERE BillNo=?"), {bill}))
            << bill.toStdString();
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_ChangeLog WHERE Action=?"), {QStringLiteral("结算")}).toInt(), 6);
    const changelog::Verification v = changelog::verify(db());
    EXPECT_TRUE(v.intact()) << v.message().toStdString();
}

MEDI_INSTANTIATE_DB_TEST(PosSettle);

class PosSettleJson : public PosSettle {};

TEST_P(PosSettleJson, FillsWhatTheScreenWouldAndPrintsTheItems)
{
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtBarcode (PdtNo, Barcode, BatchNo) VALUES ('P1', '69001', 'A')"));
    const QJsonObject sale = QJsonDocument::fromJson(R"({"header": {"ClientNo": "C1"},
        "lines": [{"Code": "69001", "Quantity": "2"}, {"PdtNo": "P1", "UnitName": "盒"}, {"PdtNo": "P2", "Price": 4, "Agio": 50}]})")
                                 .object();
    const QJsonObject bill = pos::SettleJson(db(), sale, QStringLiteral("收银员"), S1);
    EXPECT_EQ(bill.value(QStringLiteral("StoreNo")).toString(), S1);
    EXPECT_EQ(bill.value(QStringLiteral("IsAudit")).toInt(), 1);
    const QJsonArray it = bill.value(QStringLiteral("items")).toArray();
    ASSERT_EQ(it.size(), 3);
    // The package barcode came in with lot A, but it names the drug only: the two bottles come
    // from B, which expires first. A box at the box's price; P2 at the given price and rate.
    EXPECT_EQ(it[0].toObject().value(QStringLiteral("BatchNo")).toString(), QStringLiteral("B"));
    EXPECT_EQ(it[0].toObject().value(QStringLiteral("Price")).toDouble(), 20);
    EXPECT_EQ(it[1].toObject().value(QStringLiteral("UnitName")).toString(), QStringLiteral("盒"));
    EXPECT_EQ(it[1].toObject().value(QStringLiteral("Price")).toDouble(), 38);
    EXPECT_EQ(it[1].toObject().value(QStringLiteral("Quantity")).toDouble(), 1);
    EXPECT_EQ(it[2].toObject().value(QStringLiteral("Amount")).toDouble(), 2);
    EXPECT_EQ(bill.value(QStringLiteral("Amount")).toDouble(), 40 + 38 + 2);

    // Refusals name what is wrong and write nothing.
    const auto before = snapshot();
    for (const char* bad : {R"({"lines": [{"Code": "NOPE"}]})", R"({"lines": [{"PdtNo": "P1", "Quantity": -1}]})",
                            R"({"lines": [{"PdtNo": "P1", "Quantity": "x"}]})", R"({"lines": []})"})
        EXPECT_THROW(pos::SettleJson(db(), QJsonDocument::fromJson(bad).object(), QString(), S1), BusinessError) << bad;
    EXPECT_EQ(snapshot(), before);
}

MEDI_INSTANTIATE_DB_TEST(PosSettleJson);

// What the counter takes from outside is held to the same rules as a bill: every hostile value of
// a line or of the header is refused by name, nothing is written, the books and their check stay.
TEST_P(PosSettleJson, HostileValuesAreRefusedAndWriteNothing)
{
    const auto before = snapshot();
    ASSERT_TRUE(datacheck::run(db()).isEmpty());
    struct Case {
        const char* json;
        const char* says;   // part of the message
    };
    const Case cases[] = {
        {R"({"lines": [{"PdtNo": "P1", "Quantity": 1e308}]})", "数量"},
        {R"({"lines": [{"PdtNo": "P1", "Quantity": 1e10}]})", "数量"},
        {R"({"lines": [{"PdtNo": "P1", "Quantity": true}]})", "Quantity"},
        {R"({"lines": [{"PdtNo": "P1", "Quantiy": 2}]})", "未知的字段: Quantiy"},
        {R"({"lines": [{"PdtNo": "P1", "Agio": 1e308}]})", "折扣"},
        {R"({"lines": [{"PdtNo": "P1", "Agio": 0}]})", "折扣"},
        {R"({"lines": [{"PdtNo": "P1", "Agio": 100000}]})", "折扣"},
        {R"({"lines": [{"PdtNo": "P1", "Agio": "abc"}]})", "折扣"},
        {R"({"lines": [{"PdtNo": "P1", "Price": 1e15}]})", "单价"},
        {R"({"lines": [{"PdtNo": "P1", "Price": -1}]})", "单价"},
        {R"({"header": {"ClientNo": "NOBODY"}, "lines": [{"PdtNo": "P1"}]})", "客户不存在: NOBODY"},
        {R"({"header": {"EmpNo": "NOBODY"}, "lines": [{"PdtNo": "P1"}]})", "业务员不存在: NOBODY"},
        {R"({"header": {"Old": 1e308}, "lines": [{"PdtNo": "P1"}]})", "年龄"},
        {R"({"header": {"Sexx": "男"}, "lines": [{"PdtNo": "P1"}]})", "未知的字段: Sexx"},
        {R"({"lines": [{"PdtNo": "P1"}], "extra": 1})", "未知的字段: extra"},
        {R"({"lines": [5]})", "lines"},
    };
    for (const Case& c : cases) {
        const QJsonObject sale = QJsonDocument::fromJson(c.json).object();
        ASSERT_FALSE(sale.isEmpty()) << c.json;
        try {
            pos::SettleJson(db(), sale, QStringLiteral("收银员"), S1);
            ADD_FAILURE() << "settled: " << c.json;
        } catch (const BusinessError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << c.json << " -> " << e.message().toStdString();
        }
        EXPECT_EQ(snapshot(), before) << c.json;
    }
    // A NUL in a text of a line or of the header (JSON text cannot carry it; the till's own input can).
    const QString nul = QStringLiteral("A") + QChar(0);
    const QJsonArray line{QJsonObject{{QStringLiteral("PdtNo"), P1}}};
    for (const QJsonObject& sale :
         {QJsonObject{{QStringLiteral("lines"), QJsonArray{QJsonObject{{QStringLiteral("PdtNo"), P1}, {QStringLiteral("BatchNo"), nul}}}}},
          QJsonObject{{QStringLiteral("header"), QJsonObject{{QStringLiteral("IllName"), nul}}}, {QStringLiteral("lines"), line}}}) {
        EXPECT_THROW(pos::SettleJson(db(), sale, QStringLiteral("收银员"), S1), BusinessError);
        EXPECT_EQ(snapshot(), before);
    }
    // An over-long text at the till is named, not taken for a communication failure.
    try {
        pos::SettleJson(db(), QJsonObject{{QStringLiteral("header"), QJsonObject{{QStringLiteral("IllName"), QString(300, QChar(0x5F20))}}},
                                          {QStringLiteral("lines"), QJsonArray{QJsonObject{{QStringLiteral("PdtNo"), P1}}}}},
                        QStringLiteral("收银员"), S1);
        ADD_FAILURE() << "an over-long name was settled";
    } catch (const BusinessError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("病人姓名不能超过"))) << e.message().toStdString();
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(datacheck::run(db()).isEmpty());
}
