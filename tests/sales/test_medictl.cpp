// The whole round through the real program: an order copied into a receipt, the goods sold on a
// delivery, part coming back on a sales return and part going back to the supplier, every bill
// approved and then withdrawn, with the books' checks holding after each step.

#include "core/Password.h"
#include "stock/SaleRule.h"
#include "tests/sales/SaleFixture.h"
#include "tests/support/SysFixture.h"

#include "tests/support/Medictl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include "core/Dialect.h"
#include <QProcess>

namespace medi::test {
namespace {

// Fixture that drives the built command-line program against the test database, with two
// operators: "业务" (pw1) holding every right and "采购" (pw2) lacking right 32, which the kinds test
// shows is the delivery kind's right.
class SaleMedictl : public SaleTest {
protected:
    void SetUp() override
    {
        SaleTest::SetUp();
        // A skipped or fatally failed base setup leaves no database to seed, so nothing further
        // runs.
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            // The started system object lives only inside these braces, so it is gone before the
            // operators are inserted and the program is run.
            auto sys = startSys(scratch(), folder(), Program::Tool);
            ASSERT_TRUE(sys->connected());
        }
        execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
               {QStringLiteral("业务"), password::hash(QStringLiteral("pw1")), rightsWithout({})});
        execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
               {QStringLiteral("采购"), password::hash(QStringLiteral("pw2")), rightsWithout({32})});
        // Sets store 01 through the program itself; the assertion stops setup here if the program
        // cannot run at all.
        ASSERT_EQ(run({QStringLiteral("config"), QStringLiteral("StoreNo=01")}).code, 0);
    }

    // An empty user and password means the program runs with no operator, which the report call
    // without one expects to end with exit code 2.
    Outcome run(const QStringList& args, const QByteArray& input = {}, const QString& user = QString(),
                const QString& pwd = QString())
    {
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), args, input, user, pwd);
    }
    // Runs "bill" as "业务", with the JSON passed as the program's input, which the "-" argument of
    // save reads.
    Outcome bill(const QStringList& args, const QString& json = QString())
    {
        return run(QStringList{QStringLiteral("bill")} + args, json.toUtf8(), QStringLiteral("业务"), QStringLiteral("pw1"));
    }
    // Saves and approves; the bill's number.
    QString saveAndApprove(const QString& kind, const QString& json)
    {
        // EXPECT rather than ASSERT, so a failed save still reaches the audit and the check, with
        // the kind and the program's error in the message.
        const Outcome saved = bill({QStringLiteral("save"), kind, QStringLiteral("-")}, json);
        EXPECT_EQ(saved.code, 0) << qPrintable(kind) << saved.err.toStdString();
        const QString no = saved.json().value(QStringLiteral("BillNo")).toString();
        const Outcome approved = bill({QStringLiteral("audit"), kind, no});
        EXPECT_EQ(approved.code, 0) << qPrintable(kind) << approved.err.toStdString();
        // The check runs after every approval, so a broken rule of the books is reported at the
        // step that broke it.
        checkHolds();
        return no;
    }
    void checkHolds()
    {
        // The check must exit 0; on failure both its output and its error text are shown.
        const Outcome check = run({QStringLiteral("check")});
        EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
    }
};

// Stock traced: receipt 10 at 5 gives 50; the delivery of 4 at cost 5 leaves 30; the sales return
// of 1 gives 35 at quantity 7; the purchase return of 2 at 5 gives 25 at quantity 5.
TEST_P(SaleMedictl, OrderReceiptDeliveryAndBothReturnsApprovedAndWithdrawn)
{
    // Snapshot before any bill, compared after every withdrawal.
    const auto empty = books();
    const QString order = saveAndApprove(
        kBuyOrderKind, QStringLiteral(R"({"header":{"ProviderNo":"P1","EmpNo":"E1"},"items":[{"PdtNo":"A01","Quantity":10,"Price":5}]})"));
    const QString receipt = saveAndApprove(QStringLiteral("进货单"), QStringLiteral(R"({"header":{"ProviderNo":"P1","EmpNo":"E1"},
        "items":[{"PdtNo":"A01","Quantity":10,"Price":5,"BatchNo":"L1","OrderBillNo":"%1"}]})")
                                                                         .arg(order));
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("50"));

    const QString saleOrder = saveAndApprove(
        kSaleOrderKind, QStringLiteral(R"({"header":{"ClientNo":"C1","EmpNo":"E1"},"items":[{"PdtNo":"A01","Quantity":4,"Price":12}]})"));
    const QString pick = saveAndApprove(kSalePickKind, QStringLiteral(R"({"header":{"ClientNo":"C1","EmpNo":"E1"},
        "items":[{"PdtNo":"A01","Quantity":4,"Price":12,"OrderBillNo":"%1"}]})")
                                                           .arg(saleOrder));
    // The delivery names no batch, so L1 here is the batch the program proposed from the receipt.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT BatchNo FROM T_Sale_PickItem WHERE BillNo=?"), {pick}).toString(), QStringLiteral("L1"));
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("30"));

    const QString back = saveAndApprove(kSaleBackKind, QStringLiteral(R"({"header":{"ClientNo":"C1","EmpNo":"E1","RefundMode":1},
        "items":[{"PdtNo":"A01","Quantity":1,"Price":12,"BatchNo":"L1","PickBillNo":"%1"}]})")
                                                           .arg(pick));
    const QString buyBack = saveAndApprove(kBuyBackKind, QStringLiteral(R"({"header":{"ProviderNo":"P1","EmpNo":"E1","RefundMode":2},
        "items":[{"PdtNo":"A01","Quantity":2,"Price":5,"BatchNo":"L1"}]})"));
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 5);
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("25"));

    // The shown return carries the delivery's cost and the refund mode chosen.
    const QJsonObject shown = bill({QStringLiteral("show"), kSaleBackKind, back}).json();
    // The header's RefundMode comes back as 1, as it was saved.
    EXPECT_EQ(shown.value(QLatin1String("header")).toObject().value(QLatin1String("RefundMode")).toInt(), 1);

    // An operator without the delivery's right cannot touch deliveries.
    const Outcome refused =
        run({QStringLiteral("bill"), QStringLiteral("unaudit"), kSalePickKind, pick}, {}, QStringLiteral("采购"), QStringLiteral("pw2"));
    // Refused with exit code 1 and the permission message, before anything is withdrawn.
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("您没有执行该功能的权限,请与管理员联系!"))) << refused.err.toStdString();

    // Withdrawn newest first, from the purchase return back to the purchase order, with the books
    // checked after each step.
    for (const auto& [kind, no] : {std::pair{kBuyBackKind, buyBack}, std::pair{kSaleBackKind, back}, std::pair{kSalePickKind, pick},
                                   std::pair{kSaleOrderKind, saleOrder}, std::pair{QStringLiteral("进货单"), receipt},
                                   std::pair{kBuyOrderKind, order}}) {
        const Outcome w = bill({QStringLiteral("unaudit"), kind, no});
        EXPECT_EQ(w.code, 0) << qPrintable(kind) << w.err.toStdString();
        checkHolds();
    }
    EXPECT_EQ(books(), empty);
}

// The clinic sale needs no right of its own (the operator "采购" lacks the delivery's), its
// approval takes the goods out at the average cost and the withdrawal puts everything back; the
// prescription search lists a counter sale once per drug row.
TEST_P(SaleMedictl, ClinicSaleAndPrescriptionSearch)
{
    // 10 boxes at 6 give a value of 60.
    receive(QStringLiteral("A01"), 10, 6, QStringLiteral("L1"));
    const auto before = books();
    // Every clinic call runs as "采购", the operator without the delivery's right.
    auto as = [this](const QStringList& args, const QString& json = QString()) {
        return run(QStringList{QStringLiteral("bill")} + args, json.toUtf8(), QStringLiteral("采购"), QStringLiteral("pw2"));
    };
    // Neither doctor nor patient is given, so the save fails and both messages appear together,
    // joined by a newline.
    const Outcome refused = as({QStringLiteral("save"), kSaleHisKind, QStringLiteral("-")},
                               QStringLiteral(R"({"header":{"StoreNo":"01"},"items":[{"PdtNo":"A01","Quantity":2}]})"));
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("医生姓名不能为空!\n病人姓名不能为空!"))) << refused.err.toStdString();

    const Outcome saved = as({QStringLiteral("save"), kSaleHisKind, QStringLiteral("-")},
                             QStringLiteral(R"({"header":{"IllName":"王小明","Doctor":"李医生","Sex":"男","Old":35,
                                 "Showing":"咳嗽三天","Conclusion":"上呼吸道感染"},"items":[{"PdtNo":"A01","Quantity":2}]})"));
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    const QString no = saved.json().value(QStringLiteral("BillNo")).toString();
    ASSERT_EQ(as({QStringLiteral("audit"), kSaleHisKind, no}).code, 0);
    const QJsonObject shown = as({QStringLiteral("show"), kSaleHisKind, no}).json();
    const QJsonObject row = shown.value(QStringLiteral("items")).toArray().first().toObject();
    // The average cost after 10 at 6 is 6, so taking out 2 leaves 60 - 12 = 48.
    EXPECT_EQ(row.value(QStringLiteral("Cost")).toDouble(), 6);
    EXPECT_EQ(row.value(QStringLiteral("Price")).toDouble(), 15);   // the retail price
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("48"));
    checkHolds();
    ASSERT_EQ(as({QStringLiteral("unaudit"), kSaleHisKind, no}).code, 0);
    // After the withdrawal the books match the snapshot taken just after the receipt.
    EXPECT_EQ(books(), before);

    // Dates go through the dialect so the same insert works on each engine.
    const Dialect& d = Dialect::of(db());
    // An approved counter sale written straight into the tables, with two drug rows added below.
    execOk(db(), QStringLiteral("INSERT INTO T_Sale_Pos (BillNo, BillDate, StoreNo, IllName, Doctor, Content, IsAudit) VALUES ('LS9', ?, '01', '王小明', '李医生', '处方', 1)"),
           {d.dateValue(QDateTime(QDate(2026, 3, 10), QTime(20, 0)))});
    for (const char* p : {"A01", "B02"})
        execOk(db(), QStringLiteral("INSERT INTO T_Sale_PosItem (BillNo, PdtNo, UnitName, Quantity, Price) VALUES ('LS9', ?, '盒', 1, 10)"),
               {QString::fromLatin1(p)});
    // The prescription search runs as every report: with an operator, the window's columns.
    const QStringList search{QStringLiteral("report"), QStringLiteral("处方查找"), QStringLiteral("--from"), QStringLiteral("2026-03-10"),
                             QStringLiteral("--to"), QStringLiteral("2026-03-10")};
    // The search needs an operator; the columns come back under the window's Chinese headings.
    const Outcome report = run(search, {}, QStringLiteral("业务"), QStringLiteral("pw1"));
    ASSERT_EQ(report.code, 0) << report.err.toStdString();
    const QJsonArray rows = report.json().value(QStringLiteral("rows")).toArray();
    // One counter sale with two drug rows yields two rows.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.first().toObject().value(QStringLiteral("单号")).toString(), QStringLiteral("LS9"));
    EXPECT_EQ(rows.first().toObject().value(QStringLiteral("医生姓名")).toString(), QStringLiteral("李医生"));
    // An unreadable --from date ends with exit code 2.
    EXPECT_EQ(run({QStringLiteral("report"), QStringLiteral("处方查找"), QStringLiteral("--from"), QStringLiteral("2026-3-x")}, {},
                  QStringLiteral("业务"), QStringLiteral("pw1"))
                  .code,
              2);
    EXPECT_EQ(run(search).code, 2);   // no operator
}

// A stop-sale notice through the program: the delivery's approval and the counter's settlement
// are refused with the notice's message (exit 1, nothing posted); lifted, both go through.
TEST_P(SaleMedictl, StoppedDrugIsRefusedByApprovalAndCounterUntilLifted)
{
    receive(QStringLiteral("A01"), 10, 6, QStringLiteral("L1"));
    const Dialect& d = Dialect::of(db());
    // An empty BatchNo on the notice stops every batch of A01; no LiftDate is set yet.
    execOk(db(), QStringLiteral("INSERT INTO T_GSP_SaleStop (BillNo, BillDate, PdtNo, BatchNo) VALUES ('TZ1', ?, 'A01', '')"),
           {d.dateValue(QDate::currentDate())});
    const auto before = books();

    // Saving the delivery still succeeds; only the approval checks the notice.
    const Outcome saved = bill({QStringLiteral("save"), kSalePickKind, QStringLiteral("-")},
                               QStringLiteral(R"({"header":{"ClientNo":"C1","EmpNo":"E1"},"items":[{"PdtNo":"A01","Quantity":2,"Price":12}]})"));
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    const QString pick = saved.json().value(QStringLiteral("BillNo")).toString();
    const Outcome audit = bill({QStringLiteral("audit"), kSalePickKind, pick});
    EXPECT_EQ(audit.code, 1);
    EXPECT_TRUE(audit.err.contains(QStringLiteral("A01(阿莫西林胶囊)：已停售(停售通知单TZ1)"))) << audit.err.toStdString();
    EXPECT_TRUE(audit.err.contains(QStringLiteral("以上药品已停售或已过有效期，不能审核！"))) << audit.err.toStdString();

    // A counter sale takes its rows under "lines", not "items".
    const QByteArray sale = QByteArray(R"({"header": {"StoreNo": "01"}, "lines": [{"PdtNo": "A01", "Quantity": 1}]})");
    const QStringList settle{QStringLiteral("pos"), QStringLiteral("settle"), QStringLiteral("-")};
    const Outcome counter = run(settle, sale, QStringLiteral("业务"), QStringLiteral("pw1"));
    EXPECT_EQ(counter.code, 1);
    EXPECT_TRUE(counter.err.contains(QStringLiteral("药品A01(阿莫西林胶囊)已停售(停售通知单TZ1)，不能销售！"))) << counter.err.toStdString();
    // Both refusals leave the books and the counter sale table untouched.
    EXPECT_EQ(books(), before);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Sale_Pos")).toInt(), 0);

    // Setting LiftDate to today lifts the notice, and both calls below then go through.
    execOk(db(), QStringLiteral("UPDATE T_GSP_SaleStop SET LiftDate=? WHERE BillNo='TZ1'"), {d.dateValue(QDate::currentDate())});
    EXPECT_EQ(bill({QStringLiteral("audit"), kSalePickKind, pick}).code, 0);
    const Outcome sold = run(settle, sale, QStringLiteral("业务"), QStringLiteral("pw1"));
    EXPECT_EQ(sold.code, 0) << sold.err.toStdString();
    // A final check confirms the books after the approval and the counter settlement.
    checkHolds();
}

// Instantiates the parameterized tests for each database parameter the macro supplies.
MEDI_INSTANTIATE_DB_TEST(SaleMedictl);

} // namespace
} // namespace medi::test
