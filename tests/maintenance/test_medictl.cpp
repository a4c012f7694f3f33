// backup, restore and initialize through the real program, on both engines.

#include "maintenance/Backup.h"
#include "maintenance/Init.h"
#include "tests/maintenance/MaintFixture.h"
#include "tests/support/Medictl.h"
#include "tests/support/SysFixture.h"

#include <QFile>
#include <QJsonArray>

using namespace mainttest;

namespace {

class MaintCli : public MaintTest {
protected:
    void SetUp() override
    {
        MaintTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto sys = medi::test::startSys(scratch(), folder(), Program::Tool);
        ASSERT_TRUE(sys->connected());
    }
    medi::test::Outcome run(const QStringList& args)
    {
        return medi::test::runMedictl(QStringLiteral(MEDICTL_PATH), folder(), args, {}, kAdminAcc, QString(), 300000);
    }
    QStringList billTables() const
    {
        QStringList out;
        for (const auto& g : backup::billGroups())
            out << g.header << (g.items.isEmpty() ? QStringList() : QStringList{g.items});
        return out;
    }
};

// Builds demo books, snapshots them, then runs a whole backup and a partial bills backup that
// deletes. Three refused commands must change nothing. The partial file restores the bills, and
// after a full initialisation the whole file restores the original books.
TEST_P(MaintCli, BackupAndRestoreRoundTrips)
{
    // The demo command ends its data at 2026-03-31, so the later ranges ending or starting there
    // cover the newest bills.
    const auto made = medi::test::runMedictl(QStringLiteral(MEDICTL_PATH), folder(),
                                             {QStringLiteral("demo"), QStringLiteral("--drugs"), QStringLiteral("12"), QStringLiteral("--days"),
                                              QStringLiteral("6"), QStringLiteral("--sales"), QStringLiteral("4"), QStringLiteral("--until"),
                                              QStringLiteral("2026-03-31")});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    // Two baselines: the full dump for the whole restore at the end, and the bill tables alone for
    // the partial restore, which only puts bills back.
    const QStringList books0 = dumpAll(true);
    const QStringList bills0 = dump(db(), billTables());

    const QString whole = file(QStringLiteral("whole.dbb")), part = file(QStringLiteral("part.dbb"));
    auto r = run({QStringLiteral("backup"), whole});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("数据库已成功备份!"));

    // Receipts are counted before the partial backup, so a smaller count afterwards shows that
    // --delete removed the period's bills from the database, not just from the file.
    const int receipts = count(QStringLiteral("T_Buy_Pick"));
    // The bounds are given here as --from later than --to, and the restore below gives them the
    // other way round; both runs succeed and the restore matches the baseline.
    r = run({QStringLiteral("backup"), part, QStringLiteral("--from"), QStringLiteral("2026-03-31"), QStringLiteral("--to"),
             QStringLiteral("2026-03-20"), QStringLiteral("--bills"), QStringLiteral("--delete")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_LT(count(QStringLiteral("T_Buy_Pick")), receipts);

    // Refused, the books unchanged: master data from a bills-only file, a text file as a whole backup.
    const QStringList afterDelete = dumpAll(true);
    // A bills-only file asked for master data must be refused with exit code 1.
    r = run({QStringLiteral("restore"), part, QStringLiteral("--from"), QStringLiteral("2026-03-20"), QStringLiteral("--to"),
             QStringLiteral("2026-03-31"), QStringLiteral("--master")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("该备份文件不含系统设置、操作员、信息中心及库存信息,不能恢复这些资料!"))) << r.err.toStdString();
    // A plain text file with the backup extension must be rejected as a whole backup.
    QFile text(file(QStringLiteral("notes.dbb")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a backup\n");
    text.close();
    r = run({QStringLiteral("restore"), text.fileName()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("该文件不是本系统的备份文件或已损坏,未恢复任何数据!"))) << r.err.toStdString();
    // Master data alone cannot be cleared while bills and stock are still present, so this fails
    // too.
    r = run({QStringLiteral("initialize"), QStringLiteral("--master")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("清空基础资料前一定要清空所有单据及库存!"))) << r.err.toStdString();
    // Compared with the dump taken after the delete, not with books0, because the deleted bills
    // are meant to stay gone until the bills restore.
    EXPECT_EQ(dumpAll(true), afterDelete);

    // The same range that the partial backup used, so the deleted bills come back and the bill
    // tables equal bills0 again.
    r = run({QStringLiteral("restore"), part, QStringLiteral("--from"), QStringLiteral("2026-03-20"), QStringLiteral("--to"),
             QStringLiteral("2026-03-31"), QStringLiteral("--bills")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(dump(db(), billTables()), bills0);

    // All three parts together are allowed, which empties the drug table.
    r = run({QStringLiteral("initialize"), QStringLiteral("--bills"), QStringLiteral("--stock"), QStringLiteral("--master")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(count(QStringLiteral("TF_Pdt")), 0);
    r = run({QStringLiteral("restore"), whole});   // the administrator still logs in
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The whole file was taken before the partial delete, so restoring it brings back every table
    // as books0 recorded them.
    EXPECT_EQ(dumpAll(true), books0);
}

// After a mix of work through the program (a demo pharmacy's bills and counter sales, a backup
// that deletes, a restore, an initialisation) the change log verifies; a row changed behind the
// program's back is reported by "log verify" and by "check", and the report lists the rows.
TEST_P(MaintCli, ChangeLogVerifiesAfterAMixOfWorkAndATamperedRowIsReported)
{
    const auto made = medi::test::runMedictl(QStringLiteral(MEDICTL_PATH), folder(),
                                             {QStringLiteral("demo"), QStringLiteral("--drugs"), QStringLiteral("12"), QStringLiteral("--days"),
                                              QStringLiteral("4"), QStringLiteral("--sales"), QStringLiteral("3"), QStringLiteral("--until"),
                                              QStringLiteral("2026-03-31")});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QString part = file(QStringLiteral("part.dbb"));
    auto r = run({QStringLiteral("backup"), part, QStringLiteral("--from"), QStringLiteral("2026-03-30"), QStringLiteral("--to"),
                  QStringLiteral("2026-03-31"), QStringLiteral("--bills"), QStringLiteral("--delete")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = run({QStringLiteral("restore"), part, QStringLiteral("--from"), QStringLiteral("2026-03-30"), QStringLiteral("--to"),
             QStringLiteral("2026-03-31"), QStringLiteral("--bills")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = run({QStringLiteral("initialize"), QStringLiteral("--bills")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // The count is taken after the backup, restore and initialise, so "log verify" must account
    // for every row, including those the maintenance commands wrote.
    const int rows = count(QStringLiteral("TS_ChangeLog"));
    EXPECT_GT(rows, 20);   // master records, approvals, settlements and the maintenance rows
    // Each of the six action names must have at least one row; the action is printed when one is
    // missing.
    for (const char* action : {"保存", "审核", "结算", "删除", "恢复", "初始化"})
        EXPECT_GT(medi::test::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_ChangeLog WHERE Action=?"), {QString::fromUtf8(action)}).toInt(), 0)
            << action;
    r = run({QStringLiteral("log"), QStringLiteral("verify")});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    // "log verify" answers with JSON; on success its rows equals the table's row count.
    EXPECT_EQ(r.json().value(QStringLiteral("rows")).toInt(), rows);
    r = run({QStringLiteral("check")});
    // With an intact log, "check" must not mention the change log at all.
    EXPECT_FALSE(r.out.contains(QStringLiteral("changelog"))) << r.out.toStdString();

    // Only one initialize ran, so the filtered report must list exactly one row, and its operator
    // must be the account the tool logged in with.
    r = run({QStringLiteral("report"), QStringLiteral("操作日志"), QStringLiteral("--filter"), QStringLiteral("操作 等于 初始化")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray listed = r.json().value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(listed.size(), 1) << r.out.toStdString();
    EXPECT_EQ(listed.at(0).toObject().value(QStringLiteral("操作员")).toString(), kAdminAcc);

    // A price edited in a middle row, as someone with the database's own tools might.
    const qint64 middle = medi::test::scalar(db(), QStringLiteral("SELECT ID FROM TS_ChangeLog ORDER BY ID LIMIT 1 OFFSET ?"), {rows / 2}).toLongLong();
    // Written straight through the test's own connection, bypassing the program, so the stored row
    // no longer matches what the log recorded.
    exec(QStringLiteral("UPDATE TS_ChangeLog SET Changes=? WHERE ID=?"), {QStringLiteral(R"({"SalePrice1":[1,2]})"), middle});
    r = run({QStringLiteral("log"), QStringLiteral("verify")});
    EXPECT_EQ(r.code, 1);
    // The JSON of the failed verification names the edited row's ID.
    EXPECT_EQ(r.json().value(QStringLiteral("brokenId")).toInteger(), middle) << r.out.toStdString();
    r = run({QStringLiteral("check")});
    EXPECT_EQ(r.code, 1);
    // "check" also fails, and its output names the change log and the same row ID.
    EXPECT_TRUE(r.out.contains(QStringLiteral("changelog")) && r.out.contains(QString::number(middle))) << r.out.toStdString();
}

// Runs each MaintCli test once per database engine.
MEDI_INSTANTIATE_DB_TEST(MaintCli);

} // namespace
