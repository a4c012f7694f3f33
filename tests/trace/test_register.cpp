// The trace code register through the real bills and the counter's settlement, on both engines:
// codes in at receipts and sales returns, out at deliveries and counter sales, one sale per code
// (also when two tills race), withdrawals that cannot undo a later sale, the backfill of stock
// older than the rule, the recall report and the day's export.

#include "core/SchemaSetup.h"
#include "pos/PosJson.h"
#include "pos/uPublic_Pos.h"
#include "reports/ReportDef.h"
#include "tests/sales/SaleFixture.h"
#include "trace/TraceCodes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <atomic>
#include <thread>

using namespace medi::test;

namespace {

// Twenty digits; the first seven are the product prefix of the drug.
QString code(int n, const char* prefix = "8100001") { return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(n, 13, 10, QLatin1Char('0')); }

} // namespace

// Bills and counter sales on A01, marked for tracing, with helpers that read the code register and
// the message sink.
class TraceTest : public SaleTest {
protected:
    void SetUp() override
    {
        SaleTest::SetUp();
        // Nothing to prepare when the base setup was skipped or failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The approval number set here is what the day's export must show in its fourth column.
        execOk(db(), QStringLiteral("UPDATE TF_Pdt SET NeedTrace = 1, GSP_Ratify = '国药准字H13023964' WHERE PdtNo = 'A01'"));
    }

    // A bill of one row with codes, saved and approved; the approval's result.
    BillAudit::Result billWithCodes(Kind k, const QStringList& codes, double qty = 5, const QString& batch = QStringLiteral("B1"),
                                    const QString& store = QStringLiteral("01"), QString* billNo = nullptr,
                                    const QString& unit = QString())
    {
        // The bill's single row is filled and posted before save, since save reads posted rows;
        // billNo is written only when the caller asks for it.
        Bill b = newBill(k, QString(), store);
        b.add(QStringLiteral("A01"), qty, 10, batch, unit);
        // All codes go into the row's one TraceCodes value through joinCodes; the approval checks
        // them against quantity, unit and the register.
        EXPECT_TRUE(b.items().setValue(QStringLiteral("TraceCodes"), trace::joinCodes(codes)));
        b.items().post();
        // A failed save is reported with every message in the sink, and the test still goes on to
        // the approval result.
        EXPECT_TRUE(b.save()) << sink.texts().join(QLatin1Char('|')).toStdString();
        if (billNo)
            *billNo = b.billNo();
        // Done or Conflict is left for the caller to expect; refusals are read from the sink.
        return b.approve();
    }
    // Opens an existing bill of kind k by its number and withdraws its approval.
    BillAudit::Result withdraw(Kind k, const QString& billNo) { return open(k, billNo).withdraw(); }

    // found is false for a code the register does not hold, which is how rolled-back and withdrawn
    // codes are checked.
    trace::CodeInfo reg(const QString& c) { return trace::lookup(db(), c); }
    int flows(const QString& c)
    {
        // Counts the movement rows of a code; zero shows its history went with the withdrawn
        // receipt.
        return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_TraceFlow WHERE TraceCode = ?"), {c}).toInt();
    }
    // Matches a substring of all messages joined, so callers clear the sink first when an earlier
    // message could match.
    bool refusedWith(const QString& text) { return sink.texts().join(QLatin1Char('|')).contains(text); }

    // A counter sale on a connection, as the till posts it.
    pos::SettleResult sell(const QSqlDatabase& c, const QStringList& codes, double qty = 1, const pos::PosHeader& h = {})
    {
        // Store, operator and header are fixed here; completeLine fills the rest of the line from
        // the database on the same connection c, so racing threads each use their own.
        pos::SettleInput in;
        in.storeNo = QStringLiteral("01");
        in.operAcc = QStringLiteral("收银员");
        in.header = h;
        pos::PosLine l;
        l.pdtNo = QStringLiteral("A01");
        l.quantity = qty;
        l.traceCodes = codes;
        pos::completeLine(c, l, false);
        in.lines << l;
        // Refusals come back as BusinessError thrown out of SettlePos, which the tests catch or
        // expect.
        return pos::SettlePos(c, in);
    }
};

TEST_P(TraceTest, ReceiptRegistersItsCodesAndACodeInStockCannotComeInTwice)
{
    QString first;
    // Two codes on five boxes into store 01; first receives the bill number to compare with the
    // register's inBillNo.
    ASSERT_EQ(billWithCodes(Kind::Receipt, {code(1), code(2)}, 5, QStringLiteral("B1"), QStringLiteral("01"), &first),
              BillAudit::Result::Done);
    const trace::CodeInfo c = reg(code(2));
    ASSERT_TRUE(c.found);
    EXPECT_EQ(c.state, trace::InStock);
    EXPECT_EQ(c.storeNo, QStringLiteral("01"));
    EXPECT_EQ(c.batchNo, QStringLiteral("B1"));
    EXPECT_EQ(c.inBillNo, first);

    // The same package again, into the other store: refused by name, and the whole approval with
    // its stock posting rolled back.
    const auto before = books();
    QString second;
    // code(3) is new but code(2) is already in stock, so the whole approval is refused, the new
    // code included.
    EXPECT_EQ(billWithCodes(Kind::Receipt, {code(3), code(2)}, 5, QStringLiteral("B1"), QStringLiteral("02"), &second),
              BillAudit::Result::Conflict);
    EXPECT_TRUE(refusedWith(QStringLiteral("追溯码已在库存中,不能重复入库: ") + code(2)));
    EXPECT_EQ(books(), before);
    // isAudit 0 shows the second receipt stayed unapproved, and the check on code(3) shows no
    // partial registration.
    EXPECT_EQ(isAudit(QStringLiteral("T_Buy_Pick"), second), 0);
    EXPECT_FALSE(reg(code(3)).found);
    EXPECT_EQ(reg(code(2)).storeNo, QStringLiteral("01"));
}

TEST_P(TraceTest, ARowTakesAtMostOneCodePerPackageAndOnlyWellFormedCodes)
{
    struct Case {
        const char* what;
        double qty;
        const char* unit;
        QStringList codes;
        bool approved;
        QString message;
    };
    // Each case uses codes of its own numbers, so codes registered by an approved case never
    // collide with a later one; the carton case has one carton, ten packages, carrying three
    // codes.
    const QList<Case> cases{
        {"fewer codes than boxes", 3, "", {code(10)}, true, {}},
        {"one code per box", 2, "", {code(11), code(12)}, true, {}},
        {"more codes than boxes", 1, "", {code(13), code(14)}, false, QStringLiteral("追溯码数量多于药品数量: ")},
        // A carton holds ten boxes: ten packages.
        {"a carton takes ten", 1, "箱", {code(20), code(21), code(22)}, true, {}},
        {"nineteen digits", 2, "", {code(30).left(19)}, false, QStringLiteral("追溯码必须是20位数字: ")},
        {"a letter", 2, "", {code(31).left(19) + QLatin1Char('X')}, false, QStringLiteral("追溯码必须是20位数字: ")},
        {"one code twice in a row", 3, "", {code(32), code(32)}, false, QStringLiteral("追溯码重复: ")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Cleared per case so refusedWith sees only this case's messages.
        sink.clear();
        EXPECT_EQ(billWithCodes(Kind::Receipt, k.codes, k.qty, QStringLiteral("B1"), QStringLiteral("01"), nullptr,
                                QString::fromUtf8(k.unit)),
                  k.approved ? BillAudit::Result::Done : BillAudit::Result::Conflict);
        if (!k.approved) {
            EXPECT_TRUE(refusedWith(k.message)) << sink.texts().join(QLatin1Char('|')).toStdString();
            // A refused row registers none of its codes, the well-formed ones included.
            for (const QString& c : k.codes)
                EXPECT_FALSE(reg(c).found);
        }
    }
}

TEST_P(TraceTest, ASoldCodeIsNotSoldAgainAndItsReceiptCannotBeWithdrawn)
{
    QString receipt, delivery;
    ASSERT_EQ(billWithCodes(Kind::Receipt, {code(1), code(2)}, 5, QStringLiteral("B1"), QStringLiteral("01"), &receipt),
              BillAudit::Result::Done);
    // A delivery of one box takes code(1) out of stock; the register records it as sold with the
    // delivery's number.
    ASSERT_EQ(billWithCodes(Kind::Delivery, {code(1)}, 1, QStringLiteral("B1"), QStringLiteral("01"), &delivery),
              BillAudit::Result::Done);
    EXPECT_EQ(reg(code(1)).state, trace::Sold);
    EXPECT_EQ(reg(code(1)).outBillNo, delivery);

    // Sold again, by another delivery or at the counter: refused, nothing written.
    sink.clear();
    // The defaults give one box of B1 in store 01, the same as the first delivery.
    EXPECT_EQ(billWithCodes(Kind::Delivery, {code(1)}, 1), BillAudit::Result::Conflict);
    EXPECT_TRUE(refusedWith(QStringLiteral("追溯码已销售: ") + code(1)));
    EXPECT_THROW(sell(db(), {code(1)}), BusinessError);
    // The refused counter sale leaves no sale header behind.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Sale_Pos")).toInt(), 0);

    // The receipt cannot be withdrawn while a package of it is sold.
    sink.clear();
    EXPECT_EQ(withdraw(Kind::Receipt, receipt), BillAudit::Result::Conflict);
    EXPECT_TRUE(refusedWith(QStringLiteral("追溯码已有后续业务,不能反审: ") + code(1)));
    // The receipt stays approved after the refused withdrawal.
    EXPECT_EQ(isAudit(QStringLiteral("T_Buy_Pick"), receipt), 1);

    // Withdrawing the delivery puts the package back in stock; then the receipt can go, and its
    // codes leave the register.
    ASSERT_EQ(withdraw(Kind::Delivery, delivery), BillAudit::Result::Done);
    EXPECT_EQ(reg(code(1)).state, trace::InStock);
    EXPECT_EQ(reg(code(1)).inBillNo, receipt);
    EXPECT_TRUE(reg(code(1)).outBillNo.isEmpty());
    ASSERT_EQ(withdraw(Kind::Receipt, receipt), BillAudit::Result::Done);
    EXPECT_FALSE(reg(code(1)).found);
    EXPECT_FALSE(reg(code(2)).found);
    // With the receipt withdrawn, the register drops both codes and every movement row of code(1).
    EXPECT_EQ(flows(code(1)), 0);
}

// Only rows that carry codes are read for the register: a delivery whose first row carries none
// still sells the codes of its second row, and a row without codes never counts against them.
TEST_P(TraceTest, ADeliveryMovesTheCodesOfItsRowsThatCarryThemBesideRowsWithout)
{
    ASSERT_EQ(billWithCodes(Kind::Receipt, {code(1), code(2)}, 5), BillAudit::Result::Done);
    Bill b = newBill(Kind::Delivery);
    // The first row of three boxes carries no codes; the setValue below falls on the row added
    // last.
    b.add(QStringLiteral("A01"), 3, 10, QStringLiteral("B1"));
    b.add(QStringLiteral("A01"), 1, 10, QStringLiteral("B1"));
    EXPECT_TRUE(b.items().setValue(QStringLiteral("TraceCodes"), trace::joinCodes({code(2)})));
    b.items().post();
    ASSERT_TRUE(b.save()) << sink.texts().join(QLatin1Char('|')).toStdString();
    // Approval must read codes only from the second row and count the first row's three boxes
    // against none of them.
    ASSERT_EQ(b.approve(), BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(reg(code(2)).state, trace::Sold);
    EXPECT_EQ(reg(code(2)).outBillNo, b.billNo());
    EXPECT_EQ(reg(code(1)).state, trace::InStock);
}

TEST_P(TraceTest, SoldReturnedByTheCustomerAndSoldAgain)
{
    ASSERT_EQ(billWithCodes(Kind::Receipt, {code(1)}), BillAudit::Result::Done);
    // The first counter sale moves code(1) to sold.
    const pos::SettleResult first = sell(db(), {code(1)});
    EXPECT_EQ(reg(code(1)).state, trace::Sold);

    QString back;
    // A customer's return takes the code back into stock under the return's number, so it can be
    // sold again.
    ASSERT_EQ(billWithCodes(Kind::SaleBack, {code(1)}, 1, QStringLiteral("B1"), QStringLiteral("01"), &back), BillAudit::Result::Done);
    EXPECT_EQ(reg(code(1)).state, trace::InStock);
    EXPECT_EQ(reg(code(1)).inBillNo, back);

    const pos::SettleResult second = sell(db(), {code(1)});
    EXPECT_EQ(reg(code(1)).state, trace::Sold);
    EXPECT_EQ(reg(code(1)).outBillNo, second.billNo);

    // The history tells it in order.
    const report::Result h = report::run(db(), *report::find(QStringLiteral("追溯码查询")), [] {
        report::Params p;
        p.text = code(1);
        return p;
    }());
    QStringList seen;
    for (const report::Row& r : h.rows)
        seen << r.value(QStringLiteral("BillKind")).toString() + QLatin1Char(':') + r.value(QStringLiteral("BillNo")).toString();
    // Only one receipt exists in this test, so the bare query returns its number.
    const QString receipt = scalar(db(), QStringLiteral("SELECT BillNo FROM T_Buy_Pick")).toString();
    // Four movements, in the order they happened: receipt, sale, return, sale.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("进货单:") + receipt, QStringLiteral("零售单:") + first.billNo,
                                 QStringLiteral("销售退货单:") + back, QStringLiteral("零售单:") + second.billNo}));

    // The return cannot be withdrawn now that the package is sold again.
    EXPECT_EQ(withdraw(Kind::SaleBack, back), BillAudit::Result::Conflict);
}

TEST_P(TraceTest, ACodeNeverReceivedIsBackfilledAtSaleAndShownAsSuch)
{
    // Stock of batch OLD with no codes, so code(7) is unknown to the register when it is sold.
    receive(QStringLiteral("A01"), 5, 10, QStringLiteral("OLD"));   // stock from before codes were collected
    // Selling an unregistered code registers it as backfilled, sold, with no receipt number.
    const pos::SettleResult r = sell(db(), {code(7)});
    const trace::CodeInfo c = reg(code(7));
    ASSERT_TRUE(c.found);
    EXPECT_TRUE(c.backfill);
    EXPECT_EQ(c.state, trace::Sold);
    EXPECT_EQ(c.batchNo, QStringLiteral("OLD"));   // the batch the sale was allocated to
    EXPECT_TRUE(c.inBillNo.isEmpty());
    EXPECT_EQ(c.outBillNo, r.billNo);

    report::Params p;
    p.text = code(7);
    const report::Result h = report::run(db(), *report::find(QStringLiteral("追溯码查询")), p);
    ASSERT_EQ(h.rows.size(), 1);
    EXPECT_EQ(h.rows.first().value(QStringLiteral("BackfillText")).toString(), QStringLiteral("销售时补录"));
    // MoveTime must parse as a full date and time in that format.
    EXPECT_TRUE(QDateTime::fromString(h.rows.first().value(QStringLiteral("MoveTime")).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .isValid());

    // Sold a second time: refused at settlement, and the sale is not half written.
    const auto before = books();
    try {
        sell(db(), {code(7)});
        ADD_FAILURE() << "sold twice";
    } catch (const BusinessError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("追溯码已销售: ") + code(7));
    }
    EXPECT_EQ(books(), before);
    // Still one counter sale: the refusal left no sale header.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Sale_Pos")).toInt(), 1);
}

TEST_P(TraceTest, TwoTillsRacingOneCodeExactlyOneSells)
{
    // Ten boxes of B1 with no codes; the received round adds one more box by its receipt.
    receive(QStringLiteral("A01"), 10, 10, QStringLiteral("B1"));
    for (const bool received : {true, false}) {
        SCOPED_TRACE(received ? "a code in stock" : "a code never received");
        // Different codes per round, so the second round does not meet the first round's register
        // rows.
        const QString c = code(received ? 100 : 200);
        if (received) {
            ASSERT_EQ(billWithCodes(Kind::Receipt, {c}, 1), BillAudit::Result::Done);
        }
        // Counters are atomic because both threads update them.
        std::atomic<int> sold{0}, refused{0}, other{0};
        auto till = [&](int id) {
            // Connection names are process-wide in QSqlDatabase, so each thread and round gets its
            // own.
            const QString name = QStringLiteral("till_%1_%2").arg(id).arg(received);
            {
                // Each till opens its own connection, so the two settlements run as separate
                // database sessions.
                QSqlDatabase conn = scratch().open(name);
                try {
                    sell(conn, {c});
                    ++sold;
                } catch (const BusinessError& e) {
                    (e.message() == QStringLiteral("追溯码已销售: ") + c ? refused : other)++;
                } catch (const std::exception&) {
                    ++other;
                }
                // conn goes out of scope before removeDatabase, so no handle to the connection is
                // still alive when it is removed.
                conn.close();
            }
            QSqlDatabase::removeDatabase(name);
        };
        std::thread a(till, 1), b(till, 2);
        a.join();
        b.join();
        // One sale and one refusal with the already-sold message; any other exception counts as
        // other and fails.
        EXPECT_EQ(sold.load(), 1);
        EXPECT_EQ(refused.load(), 1);
        EXPECT_EQ(other.load(), 0);
        // Exactly one outgoing movement (Move < 0) per code, whichever till won.
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_TraceFlow WHERE TraceCode = ? AND Move < 0"), {c}).toInt(), 1);
    }
    // Two sales in all, one package each.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Sale_Pos")).toInt(), 2);
    // Ten received plus one from the receipt is 11; two sales of one box leave 9.
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 11 - 2);
}

TEST_P(TraceTest, MissingCodesAtTheCounterAreARefusalOnlyWhenTheSettingSaysSo)
{
    receive(QStringLiteral("A01"), 10, 10, QStringLiteral("B1"));
    receive(QStringLiteral("D04"), 10, 10, QStringLiteral("D1"));
    // Each entry is drug, unit, boxes and codes given: A01 three boxes with one code, D04 two
    // boxes with none.
    QList<trace::LineCodes> lines{{QStringLiteral("A01"), QStringLiteral("盒"), 3, 1}, {QStringLiteral("D04"), QStringLiteral("盒"), 2, 0}};
    // D04 needs no codes; A01 lacks two.
    EXPECT_EQ(trace::missing(db(), lines), QStringList{QStringLiteral("阿莫西林胶囊 (A01) 缺 2 个追溯码")});
    // Three codes for three boxes leave nothing missing.
    lines[0].codes = 3;
    EXPECT_TRUE(trace::missing(db(), lines).isEmpty());

    // A reminder by default: the sale of two boxes with one code goes through.
    EXPECT_FALSE(trace::refuseWithoutCodes(db()));
    // With the default setting two boxes with one code still settle.
    EXPECT_NO_THROW(sell(db(), {code(1)}, 2));
    // With TraceForce set, settlement refuses any line short of codes.
    execOk(db(), QStringLiteral("UPDATE TS_Setup SET TraceForce = 1"));
    try {
        sell(db(), {code(2)}, 2);
        ADD_FAILURE() << "settled without its codes";
    } catch (const BusinessError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("以下药品需扫追溯码:")));
    }
    // The refusal comes before code(2) is registered.
    EXPECT_FALSE(reg(code(2)).found);
    // Two codes for two boxes settle under the forced setting.
    EXPECT_NO_THROW(sell(db(), {code(3), code(4)}, 2));
}

TEST_P(TraceTest, TheBatchReportAnswersWhoGotTheBatch)
{
    // B1 came from the supplier into both stores; went out by a delivery to a customer, a counter
    // sale with its prescription, and a return to the supplier. B2 is another batch.
    receive(QStringLiteral("A01"), 10, 10, QStringLiteral("B1"), QString(), QStringLiteral("01"));
    receive(QStringLiteral("A01"), 4, 10, QStringLiteral("B1"), QString(), QStringLiteral("02"));
    receive(QStringLiteral("A01"), 9, 10, QStringLiteral("B2"));
    {
        // A delivery to customer C2 with one B1 row of 3 and one B2 row of 2; only the B1 row may
        // appear.
        Bill d = newBill(Kind::Delivery, QStringLiteral("C2"));
        d.add(QStringLiteral("A01"), 3, 12, QStringLiteral("B1"));
        d.add(QStringLiteral("A01"), 2, 12, QStringLiteral("B2"));
        ASSERT_TRUE(d.save());
        ASSERT_EQ(d.approve(), BillAudit::Result::Done);
    }
    pos::PosHeader h;
    h.illName = QStringLiteral("王小明");
    h.doctor = QStringLiteral("李医生");
    h.history = QStringLiteral("市一医院");
    h.content = QStringLiteral("阿莫西林 0.5g tid");
    pos::SettleInput in;
    in.storeNo = QStringLiteral("01");
    in.operAcc = QStringLiteral("收银员");
    in.header = h;
    pos::PosLine l;
    l.pdtNo = QStringLiteral("A01");
    l.quantity = 1;
    // The batch is named, so the counter sale takes its one box from B1 with code(5).
    l.batchNo = QStringLiteral("B1");
    l.traceCodes = {code(5)};
    pos::completeLine(db(), l, false);
    in.lines << l;
    const QString posBill = pos::SettlePos(db(), in).billNo;
    {
        // A return to the supplier of one box of B1 from store 02.
        Bill b = newBill(Kind::BuyBack, QString(), QStringLiteral("02"));
        b.add(QStringLiteral("A01"), 1, 10, QStringLiteral("B1"));
        ASSERT_TRUE(b.save());
        ASSERT_EQ(b.approve(), BillAudit::Result::Done);
    }

    report::Params p;
    p.drug = QStringLiteral("A01");
    p.text = QStringLiteral("B1");
    // The batch flow report is asked for drug A01 and batch B1.
    const report::Result r = report::run(db(), *report::find(QStringLiteral("批号流向")), p);
    QStringList data;
    // kinds runs parallel to rows, and only data rows are compared.
    for (int i = 0; i < r.rows.size(); ++i) {
        const report::Row& row = r.rows[i];
        if (r.kinds[i] != report::RowKind::Data)
            continue;
        // Store, bill type, party and prescription are joined with quantities in and out; the
        // prescription text is trimmed because it is empty on most rows.
        data << QStringLiteral("%1|%2|%3|%4|%5|%6")
                    .arg(row.value(QStringLiteral("StoreName")).toString(), row.value(QStringLiteral("BillType")).toString(),
                         row.value(QStringLiteral("Party")).toString(), row.value(QStringLiteral("Prescription")).toString().trimmed())
                    .arg(row.value(QStringLiteral("InQty")).toDouble())
                    .arg(row.value(QStringLiteral("OutQty")).toDouble());
    }
    // Sorted so the check does not depend on the report's row order.
    data.sort();
    // Five rows and no B2 row; the counter sale shows the patient as party and the hospital and
    // prescription text joined.
    EXPECT_EQ(data, (QStringList{QStringLiteral("一号库|往来销售|百姓诊所||0|3"), QStringLiteral("一号库|进货入库|康华医药||10|0"),
                                 QStringLiteral("一号库|零售|王小明|市一医院 阿莫西林 0.5g tid|0|1"),
                                 QStringLiteral("二号库|进货入库|康华医药||4|0"), QStringLiteral("二号库|进货退货|康华医药||0|1")}));
    // Each store's rows under its own header.
    QStringList headers;
    // Group header rows carry their caption in the BillDate column, one per store.
    for (int i = 0; i < r.rows.size(); ++i)
        if (r.kinds[i] == report::RowKind::GroupHeader)
            headers << r.rows[i].value(QStringLiteral("BillDate")).toString();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("仓库：一号库"), QStringLiteral("仓库：二号库")}));
    // The counter sale's package code is counted on its row.
    for (const report::Row& row : r.rows)
        if (row.value(QStringLiteral("BillNo")).toString() == posBill)
            EXPECT_EQ(row.value(QStringLiteral("Codes")).toInt(), 1);
}

TEST_P(TraceTest, TheDayExportListsTheCodesSoldThatDayAndStillStanding)
{
    // The fifth argument is what the export's expiry column shows for B1.
    receive(QStringLiteral("A01"), 10, 10, QStringLiteral("B1"), QStringLiteral("20281031"));
    ASSERT_EQ(billWithCodes(Kind::Receipt, {code(1), code(2), code(3)}, 3), BillAudit::Result::Done);
    // code(1) is sold at the counter, code(2) by delivery, and code(3)'s delivery is withdrawn,
    // putting it back in stock.
    const QString sale = sell(db(), {code(1)}).billNo;
    QString delivery, withdrawn;
    ASSERT_EQ(billWithCodes(Kind::Delivery, {code(2)}, 1, QStringLiteral("B1"), QStringLiteral("01"), &delivery),
              BillAudit::Result::Done);
    ASSERT_EQ(billWithCodes(Kind::Delivery, {code(3)}, 1, QStringLiteral("B1"), QStringLiteral("01"), &withdrawn),
              BillAudit::Result::Done);
    ASSERT_EQ(withdraw(Kind::Delivery, withdrawn), BillAudit::Result::Done);
    // Yesterday's sale of another code is not today's.
    execOk(db(), QStringLiteral("UPDATE TF_TraceFlow SET MoveTime = ? WHERE TraceCode = ?"),
           {Dialect::of(db()).dateValue(QDate::currentDate().addDays(-1)), code(2)});

    const QString file = folder() + QStringLiteral("/sold.csv");
    // Only code(1) is counted: code(2) was sold yesterday and code(3) is back in stock.
    EXPECT_EQ(trace::exportSold(db(), QDate::currentDate(), file), 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with the UTF-8 byte order mark, which is skipped before splitting.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("追溯码,药品编号,药品名称,批准文号,批号,有效期,销售单号,销售时间,仓库"));
    const QStringList row = lines[1].split(QLatin1Char(','));
    // Nine columns, so no field of this row contains a comma.
    ASSERT_EQ(row.size(), 9);
    EXPECT_EQ(row.mid(0, 7), (QStringList{code(1), QStringLiteral("A01"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("国药准字H13023964"),
                                          QStringLiteral("B1"), QStringLiteral("20281031"), sale}));
    EXPECT_TRUE(row[7].startsWith(QDate::currentDate().toString(Qt::ISODate)));
    EXPECT_EQ(row[8], QStringLiteral("一号库"));
    // Yesterday's list holds code(2) alone.
    EXPECT_EQ(trace::soldOn(db(), QDate::currentDate().addDays(-1)).size(), 1);
}

TEST_P(TraceTest, TheCounterJsonCarriesTheCodes)
{
    receive(QStringLiteral("A01"), 5, 10, QStringLiteral("B1"));
    // The JSON of a sale of two boxes with two codes goes through the counter's JSON entry,
    // operator and store given beside it.
    const QJsonObject out = pos::SettleJson(
        db(), QJsonDocument::fromJson(QStringLiteral(R"({"lines":[{"PdtNo":"A01","Quantity":2,"TraceCodes":["%1","%2"]}]})")
                                          .arg(code(1), code(2))
                                          .toUtf8())
                  .object(),
        QStringLiteral("收银员"), QStringLiteral("01"));
    EXPECT_EQ(out.value(QStringLiteral("TraceCodes")).toArray().size(), 2);
    EXPECT_EQ(reg(code(2)).state, trace::Sold);
    // A code that is not twenty digits is refused before anything is written.
    EXPECT_THROW(pos::SettleJson(db(),
                                 QJsonDocument::fromJson(R"({"lines":[{"PdtNo":"A01","TraceCodes":["8100001 23"]}]})").object(),
                                 QStringLiteral("收银员"), QStringLiteral("01")),
                 BusinessError);
    // Still only the first sale's header.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Sale_Pos")).toInt(), 1);
}

TEST_P(TraceTest, AStoreOfTheVersionBeforeGetsTheRegisterAndItsColumns)
{
    // Statements without values, run unprepared (PostgreSQL prepares no DDL).
    auto ddl = [this](const QString& text) {
        // DDL runs through a plain QSqlQuery exec rather than execOk, which takes bound values.
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(text)) << text.toStdString();
    };
    // Both register tables and every trace column are dropped to leave the schema without them.
    for (const char* t : {"TF_TraceCode", "TF_TraceFlow"})
        ddl(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(t)));
    for (const char* tc : {"TF_Pdt.NeedTrace", "TS_Setup.TraceForce", "T_Buy_PickItem.TraceCodes", "T_Buy_BackItem.TraceCodes",
                           "T_Sale_PickItem.TraceCodes", "T_Sale_BackItem.TraceCodes"}) {
        const QStringList p = QString::fromLatin1(tc).split(QLatin1Char('.'));
        ddl(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(p[0], p[1]));
    }
    // Version 11 makes ensure run the upgrade steps from that point to the current version.
    execOk(db(), QStringLiteral("UPDATE TS_SchemaVersion SET Version = 11"));
    schemasetup::ensure(db(), schema::Store::Dat);
    EXPECT_EQ(schemasetup::version(db()), schema::currentVersion(schema::Store::Dat));
    // A second run over the upgraded store changes nothing.
    execOk(db(), QStringLiteral("UPDATE TS_SchemaVersion SET Version = 11"));
    schemasetup::ensure(db(), schema::Store::Dat);
    // The re-added NeedTrace column defaults to 0, so A01 is marked again before codes can be
    // taken.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT NeedTrace FROM TF_Pdt WHERE PdtNo = 'A01'")).toInt(), 0);
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET NeedTrace = 1 WHERE PdtNo = 'A01'"));
    ASSERT_EQ(billWithCodes(Kind::Receipt, {code(1)}), BillAudit::Result::Done);
    // The rebuilt register works: the same code cannot be received twice.
    EXPECT_EQ(billWithCodes(Kind::Receipt, {code(1)}), BillAudit::Result::Conflict);
}

MEDI_INSTANTIATE_DB_TEST(TraceTest);
