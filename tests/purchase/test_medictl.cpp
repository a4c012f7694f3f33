// medictl bill, through the real program: a receipt saved from JSON, approved, shown, withdrawn,
// as operators with and without the rights, and with a wrong password.

#include "core/Password.h"
#include "tests/purchase/BuyFixture.h"
#include "tests/support/SysFixture.h"

#include "tests/support/Medictl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

using namespace medi::test;

namespace {

} // namespace

// Runs the real medictl binary against the test database, as different operators, and reads its
// exit code, output and error text.
class Medictl : public BuyTest {
protected:
    void SetUp() override
    {
        BuyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A workstation's files beside the data (or pointing at the server), as medictl finds them.
        {
            // The block ends sys's lifetime right after the connection check. medictl later works
            // from folder().
            auto sys = startSys(scratch(), folder(), Program::Tool);
            ASSERT_TRUE(sys->connected());
        }
        // Inserts an operator with a hashed password; rightsWithout lists the right numbers the
        // operator lacks.
        auto oper = [&](const char* acc, const char* pwd, const QString& rights) {
            execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
                   {QString::fromUtf8(acc), password::hash(QString::fromUtf8(pwd)), rights});
        };
        // The buyer lacks no right. Its password holds a space, an apostrophe and CJK text, so it
        // must pass unchanged on the way into medictl.
        oper("采购", "进货 pw'1", rightsWithout({}));
        // Lacks right 22, receipts as a whole.
        oper("仓管", "pw2", rightsWithout({22}));
        // Lacks right 3, approval only.
        oper("录入", "pw3", rightsWithout({3}));
        // Sets the store without logging in, so new bills default to store 01.
        ASSERT_EQ(run({QStringLiteral("config"), QStringLiteral("StoreNo=01")}).code, 0);
    }

    // runMedictl starts the binary built at MEDICTL_PATH on folder(). The Outcome holds the exit
    // code, stdout, stderr and a parsed JSON view of the output.
    Outcome run(const QStringList& args, const QByteArray& input = {}, const QString& user = QString(),
                const QString& pwd = QString())
    {
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), args, input, user, pwd);
    }
    Outcome bill(const QStringList& args, const QString& user, const QString& pwd, const QByteArray& input = {})
    {
        return run(QStringList{QStringLiteral("bill")} + args, input, user, pwd);
    }
    Outcome asBuyer(const QStringList& args, const QByteArray& input = {})
    {
        return bill(args, QStringLiteral("采购"), QStringLiteral("进货 pw'1"), input);
    }
    int receipts() { return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_Pick")).toInt(); }
};

TEST_P(Medictl, ReceiptSavedApprovedShownAndWithdrawnFromTheCommandLine)
{
    // "p1" and "a01" test case normalisation. The given OperAcc must lose to the login. The memo's
    // quotes must survive the round trip, and the second row is one 箱 in batch L1 at Agio 90.
    const QByteArray json = QStringLiteral(R"({"header": {"ProviderNo": "p1", "EmpNo": "E1", "OperAcc": "别人",
        "Memo": "O'Neil \"急\""},
        "items": [{"PdtNo": "a01", "Quantity": 5},
                  {"PdtNo": "A01", "UnitName": "箱", "Quantity": 1, "BatchNo": "L1", "Agio": 90}]})")
                               .toUtf8();
    // "-" as the file argument, with the JSON given as the process's input.
    const Outcome saved = asBuyer({QStringLiteral("save"), QStringLiteral("进货单"), QStringLiteral("-")}, json);
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    const QString no = saved.json().value(QStringLiteral("BillNo")).toString();
    EXPECT_TRUE(no.startsWith(QStringLiteral("JH")));
    // The new bill's defaults and the row rules, and the operator from the login.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT OperAcc FROM T_Buy_Pick WHERE BillNo=?"), {no}).toString(), QStringLiteral("采购"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT StoreNo FROM T_Buy_Pick WHERE BillNo=?"), {no}).toString(), QStringLiteral("01"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT ProviderNo FROM T_Buy_Pick WHERE BillNo=?"), {no}).toString(), QStringLiteral("P1"));

    const Outcome approved = asBuyer({QStringLiteral("audit"), QStringLiteral("进货单"), no});
    ASSERT_EQ(approved.code, 0) << approved.err.toStdString();
    EXPECT_EQ(approved.json().value(QStringLiteral("IsAudit")).toInt(), 1);
    // 15 boxes: 5 boxes plus one 箱 of 10 boxes.
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 15);
    EXPECT_EQ(drugCost(QStringLiteral("A01")), money("9.0333"));   // (50 + 85.5) / 15

    const Outcome shown = asBuyer({QStringLiteral("show"), QStringLiteral("进货单"), no});
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    const QJsonObject b = shown.json();
    EXPECT_EQ(b.value(QStringLiteral("header")).toObject().value(QStringLiteral("IsAudit")).toInt(), 1);
    EXPECT_EQ(b.value(QStringLiteral("header")).toObject().value(QStringLiteral("Memo")).toString(), QStringLiteral("O'Neil \"急\""));
    const QJsonArray items = b.value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].toObject().value(QStringLiteral("UnitName")).toString(), QStringLiteral("箱"));
    EXPECT_DOUBLE_EQ(items[1].toObject().value(QStringLiteral("Price")).toDouble(), 95);
    EXPECT_EQ(items[0].toObject().value(QStringLiteral("PdtName")).toString(), QStringLiteral("阿莫西林胶囊"));
    // 50 for the five boxes plus 95 × 90% = 85.5 for the 箱.
    EXPECT_DOUBLE_EQ(b.value(QStringLiteral("Amount")).toDouble(), 135.5);

    // Approving twice is refused; an approved bill cannot be changed.
    const Outcome again = asBuyer({QStringLiteral("audit"), QStringLiteral("进货单"), no});
    // Exit code 1 is a refused action; 2 is used elsewhere for bad login, bad arguments or a bad
    // document.
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("该单据已经审核!"))) << again.err.toStdString();
    // Only a header with BillNo; refused because the bill is approved.
    const Outcome change = asBuyer({QStringLiteral("save"), QStringLiteral("进货单")},
                               QStringLiteral(R"({"header": {"BillNo": "%1", "Memo": "改"}})").arg(no).toUtf8());
    EXPECT_EQ(change.code, 1);

    const Outcome withdrawn = asBuyer({QStringLiteral("unaudit"), QStringLiteral("进货单"), no});
    ASSERT_EQ(withdrawn.code, 0) << withdrawn.err.toStdString();
    EXPECT_EQ(isAudit(no), 0);
    // This receipt brought all of A01's stock, so withdrawing it leaves no quantity and no cost.
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 0);
    EXPECT_EQ(drugCost(QStringLiteral("A01")), Money());

    // Now it can be changed: the given rows replace the bill's rows.
    const Outcome changed = asBuyer({QStringLiteral("save"), QStringLiteral("进货单")},
                                QStringLiteral(R"({"header": {"BillNo": "%1", "Memo": "改"}, "items": [{"PdtNo": "D04", "Quantity": 2}]})")
                                    .arg(no)
                                    .toUtf8());
    ASSERT_EQ(changed.code, 0) << changed.err.toStdString();
    // The one D04 row replaces both earlier rows.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_PickItem WHERE BillNo=?"), {no}).toInt(), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Memo FROM T_Buy_Pick WHERE BillNo=?"), {no}).toString(), QStringLiteral("改"));

    // The books' invariants hold throughout.
    const Outcome check = run({QStringLiteral("check")});
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
}

TEST_P(Medictl, RefusalsLeaveTheBooksAlone)
{
    const QByteArray good = QByteArray(R"({"header": {"ProviderNo": "P1", "EmpNo": "E1"}, "items": [{"PdtNo": "A01", "Quantity": 1}]})");
    const QStringList save{QStringLiteral("save"), QStringLiteral("进货单")};

    const Outcome wrong = bill(save, QStringLiteral("采购"), QStringLiteral("进货 pw'2"), good);
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("密码错,请重新输入您的密码!"))) << wrong.err.toStdString();
    // The wrong password must never be echoed in the error text.
    EXPECT_FALSE(wrong.err.contains(QStringLiteral("pw'2")));
    const Outcome nobody = bill(save, QStringLiteral("无此人"), QStringLiteral("x"), good);
    EXPECT_EQ(nobody.code, 2);
    EXPECT_TRUE(nobody.err.contains(QStringLiteral("没有该用户")));
    // No user given at all is a login error, code 2.
    const Outcome noUser = run(QStringList{QStringLiteral("bill")} + save, good);
    EXPECT_EQ(noUser.code, 2);

    // Without right 22 nothing about receipts; without right 3 no approval.
    const Outcome viewer = bill(save, QStringLiteral("仓管"), QStringLiteral("pw2"), good);
    EXPECT_EQ(viewer.code, 1);
    EXPECT_TRUE(viewer.err.contains(QStringLiteral("您没有执行该功能的权限,请与管理员联系!"))) << viewer.err.toStdString();
    // The refused save wrote no bill.
    EXPECT_EQ(receipts(), 0);

    // Lacking only approval, this operator can still save.
    const Outcome clerk = bill(save, QStringLiteral("录入"), QStringLiteral("pw3"), good);
    ASSERT_EQ(clerk.code, 0) << clerk.err.toStdString();
    const QString no = clerk.json().value(QStringLiteral("BillNo")).toString();
    const Outcome notAllowed = bill({QStringLiteral("audit"), QStringLiteral("进货单"), no}, QStringLiteral("录入"), QStringLiteral("pw3"));
    EXPECT_EQ(notAllowed.code, 1);
    EXPECT_TRUE(notAllowed.err.contains(QStringLiteral("您没有执行该功能的权限,请与管理员联系!")));
    EXPECT_EQ(isAudit(no), 0);
    const Outcome hidden = bill({QStringLiteral("show"), QStringLiteral("进货单"), no}, QStringLiteral("仓管"), QStringLiteral("pw2"));
    EXPECT_EQ(hidden.code, 1);
    // The refused show prints nothing on stdout.
    EXPECT_TRUE(hidden.out.isEmpty());

    // The bill's own checks, every failing rule listed.
    const Outcome invalid = asBuyer(save, QByteArray(R"({"header": {"StoreNo": "09"}, "items": [{"PdtNo": "A01", "Quantity": 0}]})"));
    EXPECT_EQ(invalid.code, 1);
    // No provider, no employee and unknown store 09 are listed together, one per line, in this
    // order.
    EXPECT_TRUE(invalid.err.contains(QStringLiteral("供商名称不能为空!\n业务员不能为空!\n仓库不存在!"))) << invalid.err.toStdString();
    // Input the window would never let through.
    for (const char* bad : {R"({"header": {"Provider": "P1"}})", R"({"header": {"ProviderNo": "P9"}})",
                            R"({"items": [{"PdtNo": "A01", "UnitName": "桶"}]})", R"({"header": {"BillNo": "JH000"}})",
                            R"({"header": {"BillDate": "soon"}})", R"([1, 2])"}) {
        const Outcome r = asBuyer(save, QByteArray(bad));
        EXPECT_NE(r.code, 0) << bad;
        EXPECT_FALSE(r.err.isEmpty()) << bad;
    }
    // Only the clerk's receipt exists.
    EXPECT_EQ(receipts(), 1);

    // Batch dates: every common form is stored as yyyymmdd; a non-date is refused by name.
    const Outcome dated = asBuyer(save, QByteArray(R"({"header": {"ProviderNo": "P1", "EmpNo": "E1"}, "items": [)"
                                                   R"({"PdtNo": "A01", "Quantity": 1, "BatchNo": "D1", "ManuDate": "2026.10.01", "AbateDate": "2028-10-31"},)"
                                                   R"({"PdtNo": "A01", "Quantity": 1, "BatchNo": "D2", "ManuDate": "2026/1/2", "AbateDate": 20291231}]})"));
    ASSERT_EQ(dated.code, 0) << dated.err.toStdString();
    const QString datedNo = dated.json().value(QStringLiteral("BillNo")).toString();
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT ManuDate || '/' || AbateDate FROM T_Buy_PickItem WHERE BillNo=? AND BatchNo='D1'"),
                     {datedNo}).toString(), QStringLiteral("20261001/20281031"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT ManuDate || '/' || AbateDate FROM T_Buy_PickItem WHERE BillNo=? AND BatchNo='D2'"),
                     {datedNo}).toString(), QStringLiteral("20260102/20291231"));
    const Outcome garbage = asBuyer(save, QByteArray(R"({"header": {"ProviderNo": "P1", "EmpNo": "E1"}, "items": [)"
                                                     R"({"PdtNo": "A01", "Quantity": 1, "AbateDate": "garbage!"}]})"));
    EXPECT_EQ(garbage.code, 1);
    EXPECT_TRUE(garbage.err.contains(QStringLiteral("有效期输入错误"))) << garbage.err.toStdString();
    // The clerk's receipt and the dated one; the garbage date added none.
    EXPECT_EQ(receipts(), 2);

    const Outcome kind = asBuyer({QStringLiteral("show"), QStringLiteral("出库单X"), no});
    // An unknown bill kind is an argument error, and the message names the known kind.
    EXPECT_EQ(kind.code, 2);
    EXPECT_TRUE(kind.err.contains(QStringLiteral("进货单")));
}

// Hostile input through the real program: words for the person, the documented exit codes, no
// abort, and nothing written.
TEST_P(Medictl, HostileInputIsRefusedInWordsWithItsExitCode)
{
    const QStringList save{QStringLiteral("save"), QStringLiteral("进货单")};
    const Outcome array = asBuyer(save, QByteArray("[1, 2]"));
    EXPECT_EQ(array.code, 2);
    EXPECT_TRUE(array.err.contains(QStringLiteral("必须是一个对象"))) << array.err.toStdString();

    const Outcome huge = asBuyer(save, QByteArray(R"({"header": {"ProviderNo": "P1", "EmpNo": "E1"},
        "items": [{"PdtNo": "A01", "Quantity": 1e308, "Price": 1}]})"));
    EXPECT_EQ(huge.code, 1);
    EXPECT_TRUE(huge.err.contains(QStringLiteral("数量不能大于1000000000!"))) << huge.err.toStdString();
    // The JSON escape decodes to a NUL inside the batch number.
    const Outcome nul = asBuyer(save, QByteArray(R"({"header": {"ProviderNo": "P1", "EmpNo": "E1"},
        "items": [{"PdtNo": "A01", "Quantity": 1, "BatchNo": "a\u0000b"}]})"));
    EXPECT_EQ(nul.code, 1);
    EXPECT_TRUE(nul.err.contains(QStringLiteral("批号不能含有控制字符!"))) << nul.err.toStdString();
    const Outcome memo = asBuyer(save, QStringLiteral(R"({"header": {"ProviderNo": "P1", "EmpNo": "E1", "Memo": "%1"},
        "items": [{"PdtNo": "A01", "Quantity": 1}]})").arg(QString(81, QLatin1Char('m'))).toUtf8());
    EXPECT_EQ(memo.code, 1);
    // Trimmed, the error is exactly the one memo message and nothing else.
    EXPECT_EQ(memo.err.trimmed(), QStringLiteral("备注不能超过80个字符!"));
    EXPECT_EQ(receipts(), 0);

    const QStringList settle{QStringLiteral("pos"), QStringLiteral("settle")};
    const Outcome typo = run(settle, QByteArray(R"({"lines": [{"PdtNo": "A01", "Quantiy": 2}]})"), QStringLiteral("采购"),
                             QStringLiteral("进货 pw'1"));
    // A misspelled key in a pos settle is refused by its name, not ignored.
    EXPECT_EQ(typo.code, 1);
    EXPECT_EQ(typo.err.trimmed(), QStringLiteral("未知的字段: Quantiy"));
    const Outcome agio = run(settle, QByteArray(R"({"lines": [{"PdtNo": "A01", "Agio": 1e308}]})"), QStringLiteral("采购"),
                             QStringLiteral("进货 pw'1"));
    EXPECT_EQ(agio.code, 1);
    // The huge Agio wrote no sale.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Sale_Pos")).toInt(), 0);
    // None of the six error texts carries SQL or the text of an abnormal termination.
    for (const Outcome& o : {array, huge, nul, memo, typo, agio}) {
        EXPECT_FALSE(o.err.contains(QLatin1String("SQL"))) << o.err.toStdString();
        EXPECT_FALSE(o.err.contains(QLatin1String("terminate"))) << o.err.toStdString();
    }
}

MEDI_INSTANTIATE_DB_TEST(Medictl);
