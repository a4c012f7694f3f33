// medictl report through the real program on both engines: JSON with the window's titles and
// marker rows, CSV, the filter by catalogue caption, and the operator's right.

#include "core/Password.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/Medictl.h"
#include "tests/support/SysFixture.h"

#include <QJsonArray>

namespace medi::test {
namespace {

// Each test runs the real medictl binary against the fixture's folder. The SetUp gives it two
// operators: 店长 with every right and 收银 without right 61.
class ReportMedictl : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // If the base fixture skipped the test or failed fatally, nothing more is set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            // The braces end the started system before the operators are written and medictl runs.
            auto sys = startSys(scratch(), folder(), Program::Tool);
            ASSERT_TRUE(sys->connected());
        }
        execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
               {QStringLiteral("店长"), password::hash(QStringLiteral("pw1")), rightsWithout({})});
        execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
               {QStringLiteral("收银"), password::hash(QStringLiteral("pw2")), rightsWithout({61})});
    }
    // Prepends the report subcommand and logs in as 店长 unless the caller gives another account.
    Outcome report(const QStringList& args, const QString& user = QStringLiteral("店长"), const QString& pwd = QStringLiteral("pw1"))
    {
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), QStringList{QStringLiteral("report")} + args, {}, user, pwd);
    }
};

TEST_P(ReportMedictl, LedgerAndShortageAsJsonAndCsv)
{
    const QDate d(2024, 3, 5);
    // After these postings, A01 holds 2 − 1 = 1 unit once the counter sale of 6 March is done,
    // while D04 holds 5.
    post(Kind::Receipt, d, QStringLiteral("A01"), 2, 10);
    post(Kind::Receipt, d, QStringLiteral("D04"), 5, 7);
    counterSale(d.addDays(1), QStringLiteral("A01"), 1, 16);

    // The --from date here is later than the --to date, yet the run must still succeed.
    const Outcome l = report({QStringLiteral("库存明细表"), QStringLiteral("--from"), QStringLiteral("2024-03-31"), QStringLiteral("--to"),
                              QStringLiteral("2024-03-01"), QStringLiteral("--filter"), QStringLiteral("药品编号 等于 A01")});
    ASSERT_EQ(l.code, 0) << l.err.toStdString();
    const QJsonObject o = l.json();
    EXPECT_EQ(o.value(QStringLiteral("title")).toString(), QStringLiteral("库存明细表"));
    EXPECT_EQ(o.value(QStringLiteral("columns")).toArray().first().toString(), QStringLiteral("单据类型"));
    QStringList types;
    for (const QJsonValue& r : o.value(QStringLiteral("rows")).toArray())
        types << r.toObject().value(QStringLiteral("单据类型")).toString();
    // The ledger rows are the drug heading, the opening balance, the receipt, the counter sale and
    // the closing balance, followed by an empty marker row.
    EXPECT_EQ(types, (QStringList{QStringLiteral("阿莫西林胶囊.0.25g*24  单位：盒"), QStringLiteral("上期结存"), QStringLiteral("进货入库"),
                                  QStringLiteral("前台零售"), QStringLiteral("本期结存"), QString()}));
    // Row 3 is the counter sale, and it shows the goods going out as −1.
    EXPECT_EQ(o.value(QStringLiteral("rows")).toArray()[3].toObject().value(QStringLiteral("数量")).toDouble(), -1);

    const Outcome csv = report({QStringLiteral("缺货药品清单"), QStringLiteral("--csv")});
    ASSERT_EQ(csv.code, 0) << csv.err.toStdString();
    const QStringList lines = csv.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The CSV has a header line and one data line: A01 with stock 1 is listed, while D04 with 5 is
    // not.
    ASSERT_EQ(lines.size(), 2) << csv.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("药品编号,药品名称,规格,核算单位,生产厂家,库存数量,最低库存,销售周期"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("A01,阿莫西林胶囊,0.25g*24,盒,华北制药,1"))) << lines[1].toStdString();

    // Without right 61 the report is refused; an unknown filter caption is a usage error.
    const Outcome refused = report({QStringLiteral("缺货药品清单")}, QStringLiteral("收银"), QStringLiteral("pw2"));
    // A missing right gives exit code 1, while usage errors such as an unknown filter caption or
    // an unknown report give exit code 2.
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("您没有执行该功能的权限"))) << refused.err.toStdString();
    EXPECT_EQ(report({QStringLiteral("库存汇总表"), QStringLiteral("--filter"), QStringLiteral("单价 等于 1")}).code, 2);
    EXPECT_EQ(report({QStringLiteral("没有这个报表")}).code, 2);
}

// The statistics and the ageing through the program: a year, several partners, bands and the kind.
TEST_P(ReportMedictl, YearReportAndAgeing)
{
    post(Kind::Receipt, QDate(2024, 1, 5), QStringLiteral("A01"), 10, 10);
    post(Kind::Delivery, QDate(2024, 2, 29), QStringLiteral("A01"), 2, 15);
    const Outcome y = report({QStringLiteral("销售年度报表"), QStringLiteral("--year"), QStringLiteral("2024")});
    ASSERT_EQ(y.code, 0) << y.err.toStdString();
    const QJsonArray rows = y.json().value(QStringLiteral("rows")).toArray();
    // Thirteen rows come back for the year; row 1 holds February's delivery of 2 × 15 = 30.
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows[1].toObject().value(QStringLiteral("销售金额")).toDouble(), 30);

    // Asks for the ageing on 31 March for C1 and C2 in two bands, as ratios, as CSV.
    const QStringList age{QStringLiteral("应收款帐龄分析"), QStringLiteral("--to"), QStringLiteral("2024-03-31"), QStringLiteral("--party"),
                          QStringLiteral("C1"), QStringLiteral("--party"), QStringLiteral("C2"), QStringLiteral("--bands"),
                          QStringLiteral("0-30,31-60"), QStringLiteral("--kind"), QStringLiteral("比例"), QStringLiteral("--csv")};
    const Outcome a = report(age);
    ASSERT_EQ(a.code, 0) << a.err.toStdString();
    // The delivery of 29 February is 31 days old on 31 March, so its 30 falls in the 31-60 band.
    // That gives 100 % in that band; C2 has no debt and no row.
    EXPECT_EQ(a.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("客户名称,0-30天,31-60天,合计"), QStringLiteral("仁和大药房,0.00,30.00,30.00"),
                           QStringLiteral("比例(%),0.00,100.00,100.00")}));
    // No debt at all before the bills: the refusal, as the dialog shows it.
    QStringList early = age;
    // Index 2 is the value after --to, so this moves the date to 31 January, before any delivery.
    early[2] = QStringLiteral("2024-01-31");
    const Outcome none = report(early);
    EXPECT_NE(none.code, 0);
    EXPECT_TRUE(none.err.contains(QStringLiteral("没有欠款！"))) << none.err.toStdString();
    // A band whose start is above its end is a usage error.
    EXPECT_EQ(report({QStringLiteral("应收款帐龄分析"), QStringLiteral("--bands"), QStringLiteral("30-0")}).code, 2);
}

// Beyond ten stores the stock place shows the stores given by --store (1 to 10), else only the
// workstation's.
TEST_P(ReportMedictl, StockPlaceTakesTheStoresGiven)
{
    // Adds stores 03 to 11, zero-padded to two digits, which gives eleven stores together with 01
    // and 02.
    for (int i = 3; i <= 11; ++i)
        execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES (?, ?)"),
               {QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("库%1").arg(i)});
    post(Kind::Receipt, QDate(2024, 1, 5), QStringLiteral("A01"), 6, 10, QStringLiteral("05"));
    const Outcome two = report({QStringLiteral("药品货位表"), QStringLiteral("--store"), QStringLiteral("02"), QStringLiteral("--store"),
                                QStringLiteral("05"), QStringLiteral("--csv")});
    ASSERT_EQ(two.code, 0) << two.err.toStdString();
    const QStringList lines = two.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << two.out.toStdString() << two.err.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(",二号库,库5,总计"))) << lines[0].toStdString();
    const QStringList cells = lines[1].split(QLatin1Char(','));
    // The eight cells are five leading cells, then store 02 with 0, store 05 with 6, and the total
    // of 6.
    ASSERT_EQ(cells.size(), 8) << lines[1].toStdString();
    EXPECT_EQ(cells[5].toDouble(), 0);
    EXPECT_EQ(cells[6].toDouble(), 6);
    EXPECT_EQ(cells[7].toDouble(), 6);

    QStringList eleven{QStringLiteral("药品货位表")};
    // Asking for all eleven stores is over the limit of ten, so the run is refused as a usage
    // error with the dialog's message.
    for (int i = 1; i <= 11; ++i)
        eleven << QStringLiteral("--store") << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    const Outcome refused = report(eleven);
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("必须选中1个以上,10个以下仓库！"))) << refused.err.toStdString();
}

// A GSP list runs from the command line for its partner, with the GSP right only.
TEST_P(ReportMedictl, GspPurchaseRecordForOneSupplier)
{
    const QDate d(2024, 3, 5);
    post(Kind::Receipt, d, QStringLiteral("A01"), 2, 10);
    const Outcome o = report({QStringLiteral("药品购进记录"), QStringLiteral("--from"), QStringLiteral("2024-03-01"), QStringLiteral("--to"),
                              QStringLiteral("2024-03-31"), QStringLiteral("--party"), QStringLiteral("P1")});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    const QJsonArray rows = o.json().value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("药品名称")).toString(), QStringLiteral("阿莫西林胶囊"));
    // Only the receipt posted by the helper shows up for P1, and P2's list stays empty.
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("数量")).toDouble(), 2);
    const Outcome other = report({QStringLiteral("药品购进记录"), QStringLiteral("--party"), QStringLiteral("P2"), QStringLiteral("--from"),
                                  QStringLiteral("2024-03-01"), QStringLiteral("--to"), QStringLiteral("2024-03-31")});
    ASSERT_EQ(other.code, 0) << other.err.toStdString();
    EXPECT_TRUE(other.json().value(QStringLiteral("rows")).toArray().isEmpty());
    // This replaces 收银's rights with everything but right 5, which makes the GSP report refuse
    // that operator with code 1.
    execOk(db(), QStringLiteral("UPDATE TS_Oper SET OperRights=? WHERE OperAcc=?"), {rightsWithout({5}), QStringLiteral("收银")});
    EXPECT_EQ(report({QStringLiteral("健康检查汇总表")}, QStringLiteral("收银"), QStringLiteral("pw2")).code, 1);
}

// Automatic maintenance from the command line: the new numbers as JSON, the GSP right checked.
TEST_P(ReportMedictl, GspMaintainAddsChecks)
{
    post(Kind::Receipt, QDate(2024, 3, 5), QStringLiteral("A01"), 2, 10);
    post(Kind::Receipt, QDate(2024, 3, 5), QStringLiteral("D04"), 1, 7, QStringLiteral("02"));
    const auto gsp = [&](const QStringList& a, const QString& user, const QString& pwd) {
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), QStringList{QStringLiteral("gsp")} + a, {}, user, pwd);
    };
    // Only store 01 is maintained, so only A01 gets a check; D04 is in store 02.
    const Outcome o = gsp({QStringLiteral("maintain"), QStringLiteral("--store"), QStringLiteral("01")}, QStringLiteral("店长"), QStringLiteral("pw1"));
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(o.json().value(QStringLiteral("added")).toArray().size(), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT PdtNo FROM T_GSP_StockCheck")).toString(), QStringLiteral("A01"));
    execOk(db(), QStringLiteral("UPDATE TS_Oper SET OperRights=? WHERE OperAcc=?"), {rightsWithout({5}), QStringLiteral("收银")});
    EXPECT_EQ(gsp({QStringLiteral("maintain")}, QStringLiteral("收银"), QStringLiteral("pw2")).code, 1);
    // The refused run adds no rows, so the check count stays at the single row from the first run.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_GSP_StockCheck")).toInt(), 1);
}

// Runs every test of this suite once for each database parameter the macro supplies.
MEDI_INSTANTIATE_DB_TEST(ReportMedictl);

} // namespace
} // namespace medi::test
