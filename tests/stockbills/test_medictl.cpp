// medictl bill for the stock bills, through the real program: each kind saved from JSON,
// approved, shown and withdrawn, the count filled automatically, with medictl check agreeing
// after each step; refusals by exit code.

#include "core/Password.h"
#include "tests/stockbills/StoreFixture.h"
#include "tests/support/Medictl.h"
#include "tests/support/SysFixture.h"

#include <QJsonArray>

using namespace medi::test;

// Runs the medictl program against the fixture's folder. SetUp adds two operators with password pw
// and sets medictl's store to 01.
class StoreMedictl : public StoreBillTest {
protected:
    void SetUp() override
    {
        StoreBillTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            // sys only needs to live for the connection check, and the braces end it before
            // medictl is run.
            auto sys = startSys(scratch(), folder(), Program::Tool);
            ASSERT_TRUE(sys->connected());
        }
        auto oper = [&](const char* acc, const QString& rights) {
            execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
                   {QString::fromUtf8(acc), password::hash(QStringLiteral("pw")), rights});
        };
        // 库管 has every right. 无盘点 has every right except 43, and the refusal cases run autocount
        // as this operator.
        oper("库管", rightsWithout({}));
        oper("无盘点", rightsWithout({43}));
        ASSERT_EQ(run({QStringLiteral("config"), QStringLiteral("StoreNo=01")}).code, 0);
    }
    Outcome run(const QStringList& args, const QByteArray& input = {}, const QString& user = QString())
    {
        // Every run logs in with password pw, the one hashed into TS_Oper above.
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), args, input, user, QStringLiteral("pw"));
    }
    Outcome bill(const QStringList& args, const QByteArray& input = {}, const QString& user = QStringLiteral("库管"))
    {
        return run(QStringList{QStringLiteral("bill")} + args, input, user);
    }
    QString saved(const QString& kind, const char* json)
    {
        // "-" stands where medictl takes the bill JSON, which is passed as input. The new BillNo
        // is read from the JSON output and is empty when the save failed.
        const Outcome o = bill({QStringLiteral("save"), kind, QStringLiteral("-")}, QByteArray(json));
        EXPECT_EQ(o.code, 0) << o.err.toStdString();
        return o.json().value(QStringLiteral("BillNo")).toString();
    }
    void step(const QString& op, const QString& kind, const QString& no)
    {
        const Outcome o = bill({op, kind, no});
        // ASSERT here returns only from step. Each step is followed by medictl check, which must
        // exit 0 for the books to agree.
        ASSERT_EQ(o.code, 0) << op.toStdString() << ' ' << o.err.toStdString();
        const Outcome check = run({QStringLiteral("check")});
        EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
    }
};

TEST_P(StoreMedictl, EveryStockBillIsEnteredApprovedAndWithdrawnFromTheCommandLine)
{
    // EmpNo e1 and PdtNo a01 are typed in lower case, and the header's OperAcc names someone else.
    // The show below gives the logged-in operator, 库管.
    const QString in = saved(QStringLiteral("入库单"),
                             R"({"header": {"EmpNo": "e1", "OperAcc": "别人"},
                                 "items": [{"PdtNo": "a01", "BatchNo": "L1", "Quantity": 10, "Price": 3,
                                            "ManuDate": "2025-01-01", "AbateDate": "2027-12-31"}]})");
    ASSERT_TRUE(in.startsWith(QStringLiteral("RK")));
    step(QStringLiteral("audit"), QStringLiteral("入库单"), in);
    // 10 at 3 gives an amount of 30 and a cost of 3.
    EXPECT_EQ(totals("A01"), QStringLiteral("10 30.0000 3.0000"));
    const QJsonObject shown = bill({QStringLiteral("show"), QStringLiteral("入库单"), in}).json();
    EXPECT_EQ(shown.value(QStringLiteral("header")).toObject().value(QStringLiteral("OperAcc")).toString(), QStringLiteral("库管"));
    EXPECT_DOUBLE_EQ(shown.value(QStringLiteral("Amount")).toDouble(), 30);

    // Out over stock: approved, with the shortage and lower-limit warnings said.
    const QString out = saved(QStringLiteral("出库单"), R"({"header": {"EmpNo": "E1"}, "items": [{"PdtNo": "A01", "BatchNo": "L1", "Quantity": 12}]})");
    const Outcome outApproved = bill({QStringLiteral("audit"), QStringLiteral("出库单"), out});
    ASSERT_EQ(outApproved.code, 0) << outApproved.err.toStdString();
    // An out of 12 against the 10 in L1 is approved (exit 0). Both warnings go to stderr, the
    // shortage before the lower-limit one, because stock ends at -2, under 5.
    EXPECT_LT(outApproved.err.indexOf(QStringLiteral("库存不足！")), outApproved.err.indexOf(QStringLiteral("库存已低于库存下限！")));
    EXPECT_GE(outApproved.err.indexOf(QStringLiteral("库存不足！")), 0);
    // Withdrawing it restores L1 to 10 before the transfer.
    step(QStringLiteral("unaudit"), QStringLiteral("出库单"), out);

    // Transfer half a box (5 tablets) to store 02.
    const QString shift = saved(QStringLiteral("调拨单"), R"({"header": {"EmpNo": "E1", "StoreNo_In": "02"},
                                  "items": [{"PdtNo": "A01", "UnitName": "片", "BatchNo": "L1", "Quantity": 5, "Price": 99}]})");
    // The given price of 99 leaves the totals alone, as they stay at 10, 30 and 3 below.
    step(QStringLiteral("audit"), QStringLiteral("调拨单"), shift);
    EXPECT_DOUBLE_EQ(lot("02", "A01", "L1"), 0.5);
    EXPECT_EQ(lotDates("02", "A01", "L1"), QStringLiteral("20250101/20271231"));
    EXPECT_EQ(totals("A01"), QStringLiteral("10 30.0000 3.0000"));

    // Count store 01 automatically, correct one row, approve and withdraw.
    const QString count = saved(QStringLiteral("盘点单"), R"({"header": {"EmpNo": "E1"}})");
    // With --drug a01 only A01 in store 01 is listed: one row, L1 at 10 - 0.5 = 9.5.
    const Outcome filled = bill({QStringLiteral("autocount"), QStringLiteral("盘点单"), count, QStringLiteral("--drug"), QStringLiteral("a01")});
    ASSERT_EQ(filled.code, 0) << filled.err.toStdString();
    const QJsonArray rows = filled.json().value(QStringLiteral("items")).toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows[0].toObject().value(QStringLiteral("StockQty")).toDouble(), 9.5);
    const QByteArray counted = QStringLiteral(R"({"header": {"BillNo": "%1"}, "items": [{"PdtNo": "A01", "BatchNo": "L1", "Quantity": 9}]})")
                                   .arg(count)
                                   .toUtf8();
    // The header's BillNo makes this save rewrite the existing count with a counted 9.
    ASSERT_EQ(bill({QStringLiteral("save"), QStringLiteral("盘点单"), QStringLiteral("-")}, counted).code, 0);
    step(QStringLiteral("audit"), QStringLiteral("盘点单"), count);
    // The count posts 9 - 9.5 = -0.5, leaving 9.
    EXPECT_DOUBLE_EQ(lot("01", "A01", "L1"), 9);
    // An approved count is not filled again.
    EXPECT_EQ(bill({QStringLiteral("autocount"), QStringLiteral("盘点单"), count}).code, 1);
    // The bills are withdrawn in reverse order, each step checked, ending with every total at
    // zero.
    step(QStringLiteral("unaudit"), QStringLiteral("盘点单"), count);
    step(QStringLiteral("unaudit"), QStringLiteral("调拨单"), shift);
    step(QStringLiteral("unaudit"), QStringLiteral("入库单"), in);
    EXPECT_EQ(totals("A01"), QStringLiteral("0 0.0000 0.0000"));
}

TEST_P(StoreMedictl, AutomaticCountRefusalsByExitCode)
{
    const QString count = saved(QStringLiteral("盘点单"), R"({"header": {"EmpNo": "E1"}})");
    struct Case {
        QStringList args;
        QString user;
        int code;
    };
    // Exit 1 is expected for an unknown drug, an unknown bill number and the operator without
    // right 43. Exit 2 is expected for the stock-in kind and for --drug without a value.
    const QList<Case> cases = {
        {{QStringLiteral("autocount"), QStringLiteral("盘点单"), count, QStringLiteral("--drug"), QStringLiteral("ZZ9")}, QStringLiteral("库管"), 1},
        {{QStringLiteral("autocount"), QStringLiteral("盘点单"), QStringLiteral("PD'无")}, QStringLiteral("库管"), 1},
        {{QStringLiteral("autocount"), QStringLiteral("盘点单"), count}, QStringLiteral("无盘点"), 1},
        {{QStringLiteral("autocount"), QStringLiteral("入库单"), count}, QStringLiteral("库管"), 2},
        {{QStringLiteral("autocount"), QStringLiteral("盘点单"), count, QStringLiteral("--drug")}, QStringLiteral("库管"), 2},
    };
    for (const Case& c : cases) {
        const Outcome o = bill(c.args, {}, c.user);
        EXPECT_EQ(o.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString() << ' ' << o.err.toStdString();
    }
    // None of the refused runs wrote a count row.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Store_CheckItem")).toInt(), 0);
}

MEDI_INSTANTIATE_DB_TEST(StoreMedictl);
