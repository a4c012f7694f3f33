// Backup and restore through .dbb files, on both engines.

#include "core/ChangeLog.h"
#include "core/DaySum.h"
#include "core/Transaction.h"
#include "maintenance/DbbFile.h"
#include "maintenance/RestoreCheck.h"
#include "tests/maintenance/MaintFixture.h"

#include <QFile>
#include <sys/stat.h>

using namespace mainttest;

namespace {

// Returns the permission bits of a file, or -1 when stat fails. A result of 0600 means read and
// write for the owner only.
int mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class BackupTest : public MaintTest {
protected:
    // Runs f, which must refuse with text, and leaves the books as they were.
    template <class F>
    void expectRefused(F f, const QString& text)
    {
        const QStringList before = dumpAll(true);
        try {
            f();
            ADD_FAILURE() << "not refused: " << text.toStdString();
        } catch (const BusinessError& e) {
            EXPECT_EQ(e.message(), text);
        }
        EXPECT_EQ(dumpAll(true), before);
    }
    // Opens a .dbb file through a read-only connection and dumps the given tables without IDs, so
    // its rows can be set against the books' rows.
    QStringList fileRows(const QString& path, const QStringList& tables)
    {
        dbb::ReadOnlyFile f(path);
        return dump(f.db(), tables);
    }
    int fileCount(const QString& path, const QString& table)
    {
        dbb::ReadOnlyFile f(path);
        return sql::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    QStringList billNos(const QString& path, const QString& table)
    {
        dbb::ReadOnlyFile f(path);
        QStringList out;
        QSqlQuery q = sql::exec(f.db(), QStringLiteral("SELECT BillNo FROM ") + table + QStringLiteral(" ORDER BY BillNo"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Lists each bill group's header table, followed by its items table when the group has one.
    QStringList billTables() const
    {
        QStringList out;
        for (const auto& g : backup::billGroups())
            out << g.header << (g.items.isEmpty() ? QStringList() : QStringList{g.items});
        return out;
    }
};

TEST_P(BackupTest, PartialBillsOnlyHoldsTheBillsOfThePeriodWithDatesReversed)
{
    seed();
    const QString path = file(QStringLiteral("BK260131.dbb"));
    // The period runs from 31 January back to 1 January: it is given backwards, and the manifest
    // must store it as 1 to 31 January.
    backup::Backup(books, path, partial(QDate(2026, 1, 31), QDate(2026, 1, 1), true, false));

    // JH1231 and XS0201 lie a day outside the period, while JH0101 and XS0131 sit on its edges.
    // The item counts follow from seed: JH0101 has 2 lines and XS0131 has 3.
    EXPECT_EQ(billNos(path, QStringLiteral("T_Buy_Pick")), QStringList{QStringLiteral("JH0101")});
    EXPECT_EQ(billNos(path, QStringLiteral("T_Sale_Pick")), QStringList{QStringLiteral("XS0131")});
    EXPECT_EQ(fileCount(path, QStringLiteral("T_Buy_PickItem")), 2);
    EXPECT_EQ(fileCount(path, QStringLiteral("T_Sale_PickItem")), 3);
    EXPECT_EQ(billNos(path, QStringLiteral("T_GSP_BadPdt")), QStringList{QStringLiteral("BP0115")});
    // With master off, the file still has the master tables, but they are empty.
    for (const QString& t : backup::masterTables())
        EXPECT_EQ(fileCount(path, t), 0) << t.toStdString();
    // The finished file is the owner's alone, and no .tmp file is left beside it.
    EXPECT_EQ(mode(path), 0600);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));

    const backup::Manifest m = backup::ReadManifest(path);
    EXPECT_FALSE(m.whole);
    EXPECT_TRUE(m.bills);
    EXPECT_FALSE(m.master);
    EXPECT_EQ(m.from, QDate(2026, 1, 1));
    EXPECT_EQ(m.to, QDate(2026, 1, 31));
    EXPECT_EQ(m.schemaVersion, schema::currentVersion(schema::Store::Dat));
}

TEST_P(BackupTest, DeleteAfterBackupAndRestoreBringsTheBillsBack)
{
    seed();
    const QStringList bills = dump(db(), billTables());
    const QString path = file(QStringLiteral("part.dbb"));
    // The last argument is deleteAfter: the period's bills leave the books once they are backed
    // up.
    backup::Backup(books, path, partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, false, true));
    EXPECT_EQ(count(QStringLiteral("T_Buy_Pick")), 1);   // JH1231 stays
    EXPECT_EQ(count(QStringLiteral("T_Buy_PickItem")), 2);
    EXPECT_EQ(count(QStringLiteral("T_Sale_Pick")), 1);  // XS0201 stays
    EXPECT_EQ(count(QStringLiteral("T_Sale_PickItem")), 1);
    EXPECT_EQ(count(QStringLiteral("T_GSP_BadPdt")), 0);
    // The drugs stay, because only bills were backed up and deleted.
    EXPECT_EQ(count(QStringLiteral("TF_Pdt")), 3);

    // A restore with the period reversed must still put back exactly the bills that were deleted.
    backup::Restore(books, path, partial(QDate(2026, 1, 31), QDate(2026, 1, 1), true, false));
    EXPECT_EQ(dump(db(), billTables()), bills);
    // Restoring again replaces the same bills instead of doubling them.
    backup::Restore(books, path, partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, false));
    EXPECT_EQ(dump(db(), billTables()), bills);
}

// Deleting bills after a backup and restoring a period leave the day sums of exactly the approved
// bills the books then hold.
TEST_P(BackupTest, BillsDeletedAndRestoredKeepTheDaySumsTrue)
{
    seed();
    // Approving every bill lets rebuild count all eight bill lines into the day sums.
    exec(QStringLiteral("UPDATE T_Buy_Pick SET IsAudit=1"));
    exec(QStringLiteral("UPDATE T_Sale_Pick SET IsAudit=1"));
    daysum::rebuild(db());
    const QStringList sums = dump(db(), {QStringLiteral("TS_DaySum")});
    ASSERT_EQ(sums.size(), 8);   // a group per bill line: 2 + 2 + 3 + 1
    const QString path = file(QStringLiteral("part.dbb"));
    backup::Backup(books, path, partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, false, true));
    // Of the eight groups, JH1231's two lines and XS0201's one line remain; the five lines of the
    // January bills went with those bills.
    EXPECT_EQ(count(QStringLiteral("TS_DaySum")), 3);   // JH1231 and XS0201 stay
    // differences lists mismatches between the day sums and the approved bills. An empty list
    // means the deletion kept the two in step.
    EXPECT_TRUE(daysum::differences(db()).isEmpty()) << daysum::differences(db()).join(QLatin1Char('\n')).toStdString();
    backup::Restore(books, path, partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, false));
    EXPECT_EQ(dump(db(), {QStringLiteral("TS_DaySum")}), sums);
}

TEST_P(BackupTest, DeleteWithoutBillsDeletesNothing)
{
    seed();
    const QStringList before = dumpAll(true);
    // Delete is asked for, but bills are not backed up, so there is nothing it may delete. Only
    // the master data goes to the file.
    backup::Backup(books, file(QStringLiteral("m.dbb")), partial(QDate(2026, 1, 1), QDate(2026, 1, 31), false, true, true));
    EXPECT_EQ(dumpAll(true), before);
    EXPECT_EQ(fileCount(file(QStringLiteral("m.dbb")), QStringLiteral("T_Buy_Pick")), 0);
    EXPECT_EQ(fileCount(file(QStringLiteral("m.dbb")), QStringLiteral("TF_Pdt")), 3);
    // The stored password hash travels as it is.
    EXPECT_EQ(fileRows(file(QStringLiteral("m.dbb")), {QStringLiteral("TS_Oper")}), dump(db(), {QStringLiteral("TS_Oper")}));
}

TEST_P(BackupTest, DangerousRestoresAreRefusedWithTheBooksUnchanged)
{
    seed();
    const QString billsOnly = file(QStringLiteral("bills.dbb"));
    backup::Backup(books, billsOnly, partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, false));
    const QString masterOnly = file(QStringLiteral("master.dbb"));
    backup::Backup(books, masterOnly, partial(QDate(2026, 1, 1), QDate(2026, 1, 31), false, true));
    const QString text = file(QStringLiteral("text.dbb"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("这不是备份文件\n");
    }
    // Default options ask for a whole restore.
    backup::Options whole;

    // The refusals, in order: master data from a bills-only file; bills from a master-only file; a
    // period that starts before the file's; a whole restore from a partial file; a text file, for
    // both kinds of restore; a missing file; and finally no rights.
    expectRefused([&] { backup::Restore(books, billsOnly, partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, true)); },
                  QStringLiteral("该备份文件不含系统设置、操作员、信息中心及库存信息,不能恢复这些资料!"));
    expectRefused([&] { backup::Restore(books, masterOnly, partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, false)); },
                  QStringLiteral("该备份文件不含单据,不能恢复单据!"));
    expectRefused([&] { backup::Restore(books, billsOnly, partial(QDate(2025, 12, 1), QDate(2026, 1, 31), true, false)); },
                  QStringLiteral("恢复期间超出了备份文件的期间(2026-01-01 至 2026-01-31)!"));
    expectRefused([&] { backup::Restore(books, billsOnly, whole); }, QStringLiteral("该文件只是部分数据的备份,不能用来恢复整个数据库!"));
    expectRefused([&] { backup::Restore(books, text, whole); }, QStringLiteral("该文件不是本系统的备份文件或已损坏,未恢复任何数据!"));
    expectRefused([&] { backup::Restore(books, text, partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, false)); },
                  QStringLiteral("该文件不是本系统的备份文件或已损坏,未恢复任何数据!"));
    expectRefused([&] { backup::Restore(books, file(QStringLiteral("none.dbb")), whole); }, QStringLiteral("备份文件不存在!"));
    // Turns all rights off; TearDown puts the saved rights back afterwards.
    CurrentRights = QString(200, QLatin1Char('0'));
    expectRefused([&] { backup::Restore(books, billsOnly, partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, false)); },
                  QStringLiteral("您没有执行该功能的权限,请与管理员联系!"));
}

TEST_P(BackupTest, AFailureInTheSecondCopyStepLeavesTheBooksUnchanged)
{
    seed();
    const QString full = file(QStringLiteral("full.dbb"));
    // A January backup of both parts and a whole backup are made before the books change, so a
    // restore that slipped through would show in the dump.
    backup::Backup(books, full, partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, true));
    const QString wholeFile = file(QStringLiteral("whole.dbb"));
    backup::Backup(books, wholeFile, backup::Options{});
    exec(QStringLiteral("DELETE FROM T_Sale_PickItem"));
    exec(QStringLiteral("UPDATE TF_Pdt SET PdtName='改过'"));

    // Each call to failSecond gives a fresh callback. Its counter lives in a shared_ptr, so every
    // copy of that callback counts the same calls, and the third call throws. Every attempt below
    // therefore fails at the same step.
    auto failSecond = [] {
        auto calls = std::make_shared<int>(0);
        return [calls](qint64, qint64) {
            if (++*calls == 3)   // the start, the first copy, the second copy
                throw std::runtime_error("injected");
        };
    };
    // Both failed restores must leave the same books behind.
    const QStringList before = dumpAll(true);
    expectRefused([&] { backup::Restore(books, full, partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, true), failSecond()); },
                  QStringLiteral("数据恢复失败，可能是其它用户正使用数据!"));
    expectRefused([&] { backup::Restore(books, wholeFile, backup::Options{}, failSecond()); }, QStringLiteral("恢复失败，可能是磁盘空间不够，或者其它用户正使用数据!"));
    EXPECT_EQ(dumpAll(true), before);
    // A failed partial backup with delete deletes nothing and leaves no file behind.
    expectRefused([&] { backup::Backup(books, file(QStringLiteral("x.dbb")), partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, true, true), failSecond()); },
                  QStringLiteral("备份失败，可能是磁盘空间不够，或者其它用户正使用数据!"));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("x.dbb"))));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("x.dbb.tmp"))));
}

TEST_P(BackupTest, WholeBackupAndRestoreRoundTrip)
{
    seed();
    const QStringList before = dumpAll(true);
    const QString path = file(QStringLiteral("whole.dbb"));
    backup::Backup(books, path, backup::Options{});
    EXPECT_EQ(mode(path), 0600);
    EXPECT_TRUE(backup::ReadManifest(path).whole);
    // The file holds exactly the books' rows, compared without IDs.
    EXPECT_EQ(fileRows(path, backup::wholeTables()), dumpAll());

    exec(QStringLiteral("DELETE FROM TF_Pdt WHERE PdtNo='P2'"));
    // JH0301 adds four item lines to the four from seed; the safety copy must keep them.
    addBill(QStringLiteral("T_Buy_Pick"), QStringLiteral("JH0301"), QDate(2026, 3, 1), 4);
    // The books just before this restore, with P2 gone and JH0301 added, are what the safety copy
    // must hold.
    backup::Restore(books, path, backup::Options{});
    EXPECT_EQ(dumpAll(true), before);
    EXPECT_TRUE(QFile::exists(backup::safetyCopyPath(folder())));
    // New rows still get fresh numbers after the restore.
    exec(QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName) VALUES ('P9', '新药')"));
    EXPECT_EQ(count(QStringLiteral("TF_Pdt")), 4);
    // The safety copy holds the books as they were just before, and restoring it undoes the restore.
    EXPECT_EQ(fileCount(backup::safetyCopyPath(folder()), QStringLiteral("T_Buy_PickItem")), 8);
    backup::Restore(books, backup::safetyCopyPath(folder()), backup::Options{});
    EXPECT_EQ(count(QStringLiteral("T_Buy_PickItem")), 8);
    // That leaves P1 and P3: P2 was deleted before the safety copy was made, and P9 was added
    // after it.
    EXPECT_EQ(count(QStringLiteral("TF_Pdt")), 2);
}

// A backup edited by hand is refused value by value before anything is replaced: the column rules
// of input and the books' invariants, for the whole restore and the partial one, naming the rows.
TEST_P(BackupTest, AnEditedFileIsRefusedWithItsRowsNamedAndTheBooksUnchanged)
{
    seed();
    const QString whole = file(QStringLiteral("whole.dbb"));
    backup::Backup(books, whole, backup::Options{});
    const QString part = file(QStringLiteral("part.dbb"));
    const backup::Options january = partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, true);
    backup::Backup(books, part, january);
    exec(QStringLiteral("UPDATE TF_Pdt SET PdtName='改过'"));   // so a restore that went through would show

    // Each case edits a copy of the whole or the January file through SQLite. It then expects a
    // refusal that starts with the common message and contains every text in named.
    struct Case {
        const char* what;
        bool partial;
        QStringList edit;       // run on a copy of the file
        QStringList named;      // parts of the message
    };
    // The total-against-stock case sets the stock row to 7 while TF_Pdt still holds 10 for P1. The
    // payment case pays 1000 against JH0101, whose two lines are 2.5 and 3.5 at 12.3456 each, so
    // the unpaid sum falls below zero.
    const QList<Case> cases{
        {"a stock quantity of 1e308", false, {"UPDATE TF_PdtStockItem SET Quantity=1e308"},
         {"TF_PdtStockItem", "PdtNo=P1", "Quantity=1", "e+308", "数量不能大于"}},
        {"a text where a number goes", false, {"UPDATE T_Buy_PickItem SET Price='abc' WHERE BillNo='JH0101'"},
         {"T_Buy_PickItem", "BillNo=JH0101", "Price=abc"}},
        {"a control character in a memo", true, {"UPDATE T_Buy_Pick SET Memo='到货' || char(7) WHERE BillNo='JH0101'"},
         {"T_Buy_Pick", "BillNo=JH0101", "Memo=到货\\x07", "不能含有控制字符"}},
        {"an approved receipt row of 1e308", true,
         {"UPDATE T_Buy_Pick SET IsAudit=1 WHERE BillNo='JH0101'", "UPDATE T_Buy_PickItem SET Quantity=1e308 WHERE BillNo='JH0101'"},
         {"T_Buy_PickItem", "BillNo=JH0101", "Quantity=1", "e+308"}},
        {"a flag that is no flag", true, {"UPDATE T_Sale_Pick SET IsAudit=2 WHERE BillNo='XS0131'"}, {"T_Sale_Pick", "IsAudit=2"}},
        {"a price below zero", false, {"UPDATE T_Sale_PickItem SET Price=-5 WHERE BillNo='XS0131' AND PdtNo='P2'"},
         {"T_Sale_PickItem", "BillNo=XS0131", "Price=-5", "单价必须大于或等于零"}},
        {"a drug's total against its stock rows", false, {"UPDATE TF_PdtStockItem SET Quantity=7"}, {"quantity", "PdtNo=P1"}},
        {"more paid than owed", true,
         {"UPDATE T_Buy_Pick SET IsAudit=1, ProviderNo='G1' WHERE BillNo='JH0101'",
          "INSERT INTO T_Buy_Pay (BillNo, BillDate, ProviderNo, IsAudit, PayType) VALUES ('JJ0102', '2026-01-02 00:00:00', 'G1', 1, 1)",
          "INSERT INTO T_Buy_PayItem (BillNo, PickBillNo, PaySum) VALUES ('JJ0102', 'JH0101', 1000)"},
         {"v_Buy_Cope", "BillNo=JH0101", "未付金额不能小于零"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString edited = file(QStringLiteral("edited%1.dbb").arg(n));
        // Each case works on its own copy, so the untouched files stay valid for the restores at
        // the end.
        ASSERT_TRUE(QFile::copy(c.partial ? part : whole, edited));
        {
            // The connection name is unique to each case. The inner scope destroys the
            // QSqlDatabase object before removeDatabase is called, which Qt requires to drop the
            // connection cleanly.
            const QString name = QStringLiteral("edit%1").arg(n++);
            {
                QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                f.setDatabaseName(edited);
                ASSERT_TRUE(f.open());
                for (const QString& e : c.edit)
                    medi::test::execOk(f, e);
                f.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        // The dump is taken right before the attempt, since the PdtName update above has already
        // changed the books.
        const QStringList before = dumpAll(true);
        try {
            backup::Restore(books, edited, c.partial ? january : backup::Options{});
            ADD_FAILURE() << "not refused";
        } catch (const BusinessError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("备份文件中有不符合要求的数据,未恢复任何数据!"))) << e.message().toStdString();
            for (const QString& part : c.named)
                EXPECT_TRUE(e.message().contains(part)) << part.toStdString() << "\n" << e.message().toStdString();
        }
        EXPECT_EQ(dumpAll(true), before);
    }
    // The untouched files still restore.
    backup::Restore(books, part, january);
    // The whole restore comes last and brings back seed's names, so no drug is still named '改过'.
    backup::Restore(books, whole, backup::Options{});
    EXPECT_EQ(count(QStringLiteral("TF_Pdt")), 3);
    EXPECT_EQ(medi::test::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_Pdt WHERE PdtName='改过'")).toInt(), 0);
}

// A whole backup carries the change log; no restore replaces it, each adds its own row, and the
// chain still verifies.
TEST_P(BackupTest, RestoresLeaveTheChangeLogAloneAndAddTheirOwnRow)
{
    seed();
    // Appends one save entry for TF_Pdt with the given key, inside its own committed write
    // transaction.
    auto logged = [this](const QString& key) {
        WriteTransaction tx(db());
        changelog::append(db(), {changelog::kSave, QStringLiteral("TF_Pdt"), key, {}});
        tx.commit();
    };
    // Joins each row's action and key, in the log's ID order; restore rows have no key.
    auto keys = [this] {
        QStringList out;
        for (const QVariantMap& r : sql::rows(db(), QStringLiteral("SELECT Action, KeyValue FROM TS_ChangeLog ORDER BY ID")))
            out << sql::value(r, QStringLiteral("Action")).toString() + sql::value(r, QStringLiteral("KeyValue")).toString();
        return out;
    };
    logged(QStringLiteral("P1"));
    const QString path = file(QStringLiteral("whole.dbb"));
    backup::Backup(books, path, backup::Options{});
    EXPECT_EQ(fileCount(path, QStringLiteral("TS_ChangeLog")), 1);
    const QString part = file(QStringLiteral("part.dbb"));
    backup::Backup(books, part, partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, true));

    // P2 is logged after the whole backup, so a restore that replaced the log would lose it.
    logged(QStringLiteral("P2"));
    backup::Restore(books, path, backup::Options{});
    backup::Restore(books, part, partial(QDate(2026, 1, 1), QDate(2026, 1, 31), true, true));
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("保存P1"), QStringLiteral("保存P2"), QStringLiteral("恢复"), QStringLiteral("恢复")}));
    // The first restore row by ID belongs to the whole restore, and its changes name the file.
    const QString whole = medi::test::scalar(db(), QStringLiteral("SELECT Changes FROM TS_ChangeLog WHERE Action=? ORDER BY ID"),
                                             {QStringLiteral("恢复")}).toString();
    EXPECT_TRUE(whole.contains(QStringLiteral("whole.dbb"))) << whole.toStdString();
    const changelog::Verification v = changelog::verify(db());
    EXPECT_TRUE(v.intact()) << v.message().toStdString();
}

TEST_P(BackupTest, TheProgramsOwnFilesAreNeverATarget)
{
    seed();
    // dat.db and inf.db in the data folder are the program's own files; both are refused, with the
    // books untouched.
    expectRefused([&] { backup::Backup(books, file(QStringLiteral("dat.db")), backup::Options{}); }, QStringLiteral("不能使用系统自身的数据文件作为备份文件!"));
    expectRefused([&] { backup::Backup(books, file(QStringLiteral("inf.db")), backup::Options{}); }, QStringLiteral("不能使用系统自身的数据文件作为备份文件!"));
}

MEDI_INSTANTIATE_DB_TEST(BackupTest);

TEST(BackupNames, DefaultFileNameAndTablesFromTheSchema)
{
    // The default name is BK plus the date as yyMMdd, inside the given folder.
    EXPECT_EQ(backup::defaultFileName(QStringLiteral("/data"), QDate(2026, 3, 7)), QStringLiteral("/data/BK260307.dbb"));
    QStringList headers;
    for (const auto& g : backup::billGroups())
        headers << g.header;
    for (const char* t : {"T_Buy_Back", "T_Buy_Order", "T_Buy_Pick", "T_Buy_Pay", "T_Sale_Back", "T_Sale_Order", "T_Sale_Pick",
                          "T_Sale_Pay", "T_Sale_Pos", "T_Store_Check", "T_GSP_BadPdt", "T_GSP_SaleStop", "T_GSP_StockCheck"})
        EXPECT_TRUE(headers.contains(QString::fromLatin1(t))) << t;
    // T_Sale_His is not a bill group and TS_LoginFail is not a master table, so neither travels in
    // a partial backup.
    EXPECT_FALSE(headers.contains(QStringLiteral("T_Sale_His")));
    EXPECT_FALSE(backup::masterTables().contains(QStringLiteral("TS_LoginFail")));
    EXPECT_TRUE(backup::masterTables().contains(QStringLiteral("TS_Oper")));
    EXPECT_TRUE(backup::masterTables().contains(QStringLiteral("TDT_PdtCls")));
}

} // namespace
