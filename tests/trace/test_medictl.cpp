// medictl with trace codes, through the real program: a receipt's codes in bill JSON both ways, a
// counter sale by JSON with its codes, a code's history, a batch's path and the day's export file.

#include "core/Password.h"
#include "tests/sales/SaleFixture.h"
#include "tests/support/Medictl.h"
#include "tests/support/SysFixture.h"
#include "trace/TraceCodes.h"

#include <QFile>
#include <QJsonArray>

using namespace medi::test;

namespace {
// Builds a twenty-digit code from the seven-digit prefix and n zero-padded to thirteen digits, so
// code(1) is the prefix, twelve zeros and a 1, and code(2) differs only in its last digit.
QString code(int n) { return QStringLiteral("8100001%1").arg(n, 13, 10, QLatin1Char('0')); }
} // namespace

// Drives the built medictl binary as a separate process over the sale fixture's data folder, after
// marking A01 for tracing and adding two operators who log in with the same password.
class TraceMedictl : public SaleTest {
protected:
    void SetUp() override
    {
        SaleTest::SetUp();
        // A skipped or failed base setup leaves no data to prepare, so the rest of the setup is
        // not run.
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            // The started system lives only inside this block, so it is released before the rows
            // below are written.
            auto sys = startSys(scratch(), folder(), Program::Tool);
            ASSERT_TRUE(sys->connected());
        }
        // Only products with NeedTrace set take codes, so A01 is the drug that every bill and sale
        // in the test traces.
        execOk(db(), QStringLiteral("UPDATE TF_Pdt SET NeedTrace = 1 WHERE PdtNo = 'A01'"));
        // The first operator gets rightsWithout({}) and the second rightsWithout({5}); the last
        // step of the test expects the second one to be refused on trace show.
        execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
               {QStringLiteral("店长"), password::hash(QStringLiteral("pw")), rightsWithout({})});
        execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
               {QStringLiteral("营业员"), password::hash(QStringLiteral("pw")), rightsWithout({5})});
        // The store number is set through the program itself; a nonzero exit stops the test before
        // any bill is saved.
        ASSERT_EQ(run({QStringLiteral("config"), QStringLiteral("StoreNo=01")}).code, 0);
    }
    // Each call runs the binary at MEDICTL_PATH on the fixture folder with the password pw; input
    // becomes the program's standard input, which is what a "-" argument reads from.
    Outcome run(const QStringList& args, const QByteArray& input = {}, const QString& user = QString())
    {
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), args, input, user, QStringLiteral("pw"));
    }
    // Every step of the test runs as the operator with all rights, except the refusal by right at
    // the end.
    Outcome asManager(const QStringList& args, const QByteArray& input = {}) { return run(args, input, QStringLiteral("店长")); }
};

TEST_P(TraceMedictl, CodesGoInByBillJsonOutByCounterJsonAndAreTracedAndExported)
{
    // One receipt row of three boxes in batch B1 carrying two codes, filled in by arg, so it stays
    // within one code per box.
    const QByteArray receipt = QStringLiteral(R"({"header": {"ProviderNo": "P1", "EmpNo": "E1"},
        "items": [{"PdtNo": "A01", "Quantity": 3, "BatchNo": "B1", "Price": 10, "TraceCodes": ["%1", "%2"]}]})")
                                   .arg(code(1), code(2))
                                   .toUtf8();
    // The trailing "-" makes the bill come from the receipt bytes passed as input rather than from
    // a file.
    const Outcome saved = asManager({QStringLiteral("bill"), QStringLiteral("save"), QStringLiteral("进货单"), QStringLiteral("-")}, receipt);
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    // The BillNo in the save's JSON is what audit and show are given, and what the trace history
    // must name later.
    const QString no = saved.json().value(QStringLiteral("BillNo")).toString();
    const Outcome approved = asManager({QStringLiteral("bill"), QStringLiteral("audit"), QStringLiteral("进货单"), no});
    ASSERT_EQ(approved.code, 0) << approved.err.toStdString();
    const Outcome shown = asManager({QStringLiteral("bill"), QStringLiteral("show"), QStringLiteral("进货单"), no});
    // The codes come back as a JSON array on the row, in the order they were sent.
    EXPECT_EQ(shown.json().value(QStringLiteral("items")).toArray()[0].toObject().value(QStringLiteral("TraceCodes")).toArray(),
              (QJsonArray{code(1), code(2)}));

    // A counter sale of one box of A01 carrying code(2) only; code(1) stays in stock.
    const QByteArray sale = QStringLiteral(R"({"lines": [{"PdtNo": "A01", "Quantity": 1, "TraceCodes": ["%1"]}]})").arg(code(2)).toUtf8();
    const Outcome sold = asManager({QStringLiteral("pos"), QStringLiteral("settle"), QStringLiteral("-")}, sale);
    ASSERT_EQ(sold.code, 0) << sold.err.toStdString();
    EXPECT_EQ(sold.json().value(QStringLiteral("TraceCodes")).toArray(), QJsonArray{code(2)});
    // The same package again: refused in words, exit 1.
    const Outcome twice = asManager({QStringLiteral("pos"), QStringLiteral("settle"), QStringLiteral("-")}, sale);
    // A business refusal exits with 1 and gives its reason on standard error.
    EXPECT_EQ(twice.code, 1);
    EXPECT_TRUE(twice.err.contains(QStringLiteral("追溯码已销售: ") + code(2))) << twice.err.toStdString();

    const Outcome history = asManager({QStringLiteral("trace"), QStringLiteral("show"), code(2)});
    ASSERT_EQ(history.code, 0) << history.err.toStdString();
    const QJsonArray rows = history.json().value(QStringLiteral("rows")).toArray();
    // code(2) has two movements: in by the receipt, then out by the sale.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("单号")).toString(), no);
    EXPECT_EQ(rows[1].toObject().value(QStringLiteral("状态")).toString(), QStringLiteral("已销售"));

    const Outcome path = asManager({QStringLiteral("trace"), QStringLiteral("batch"), QStringLiteral("A01"), QStringLiteral("B1")});
    ASSERT_EQ(path.code, 0) << path.err.toStdString();
    // The batch path is checked as text only: it must name both the receipt and the counter sale.
    EXPECT_TRUE(path.out.contains(QStringLiteral("进货入库")) && path.out.contains(QStringLiteral("零售")));

    const QString file = folder() + QStringLiteral("/upload.csv");
    const Outcome exported = asManager({QStringLiteral("trace"), QStringLiteral("export"), QStringLiteral("--date"),
                                        QDate::currentDate().toString(Qt::ISODate), file});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file's lines end in CRLF; empty ones are skipped, so the two lines are the header and
    // the one code sold today.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // Only code(2) was sold today, so the data line starts with it and the drug number.
    EXPECT_TRUE(lines[1].startsWith(code(2) + QStringLiteral(",A01,")));

    // Refusals: a code that is not twenty digits, and an operator without the GSP right.
    const Outcome bad = asManager({QStringLiteral("trace"), QStringLiteral("show"), QStringLiteral("81000012")});
    // An eight-digit code is refused with exit 1 and the twenty-digit message.
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("追溯码必须是20位数字: ")));
    const Outcome noRight = run({QStringLiteral("trace"), QStringLiteral("show"), code(2)}, {}, QStringLiteral("营业员"));
    // The refusal by right is checked only as a nonzero exit and an empty standard output, not by
    // its message.
    EXPECT_NE(noRight.code, 0);
    EXPECT_TRUE(noRight.out.isEmpty());
}

MEDI_INSTANTIATE_DB_TEST(TraceMedictl);
