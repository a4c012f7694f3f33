// System initialisation, catalogue exchange and the daily backup's retention.

#include "core/ChangeLog.h"
#include "core/Login.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/CatalogueExchange.h"
#include "maintenance/DbbFile.h"
#include "maintenance/Init.h"
#include "tests/maintenance/MaintFixture.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

using namespace mainttest;

namespace {

class InitTest : public MaintTest {};

TEST_P(InitTest, OrderRulesRefuseAndChangeNothing)
{
    seed();
    struct Case {
        init::Ranges r;
        QString message;
    };
    // The three flags are master data, stock and bills, in that order, as the messages show.
    // Clearing master data needs the other two ticked, and clearing stock needs bills ticked.
    const Case cases[] = {
        {{true, false, false}, QStringLiteral("清空基础资料前一定要清空所有单据及库存!")},
        {{true, true, false}, QStringLiteral("清空基础资料前一定要清空所有单据及库存!")},
        {{true, false, true}, QStringLiteral("清空基础资料前一定要清空所有单据及库存!")},
        {{false, true, false}, QStringLiteral("清空库存前一定要清空所有单据!")},
    };
    const QStringList before = dumpAll(true);
    for (const Case& c : cases) {
        try {
            init::Initialize(db(), c.r);
            ADD_FAILURE() << "not refused";
        } catch (const BusinessError& e) {
            EXPECT_EQ(e.message(), c.message);
            // Each refusal also carries the error caption, not only its text.
            EXPECT_EQ(e.caption(), QStringLiteral("错误"));
        }
    }
    init::Initialize(db(), {});   // nothing ticked: nothing done
    EXPECT_EQ(dumpAll(true), before);
}

TEST_P(InitTest, BillsOnlyLeavesStock)
{
    seed();
    exec(QStringLiteral("INSERT INTO TF_PdtPriceClient (PdtNo) VALUES ('P1')"));
    // Only the third flag, bills, is ticked.
    init::Initialize(db(), {false, false, true});
    for (const QString& t : init::billTables())
        EXPECT_EQ(count(t), 0) << t.toStdString();
    // P1's quantity of 10 and its one stock row survive, as stock was not ticked.
    EXPECT_EQ(medi::test::scalar(db(), QStringLiteral("SELECT Quantity FROM TF_Pdt WHERE PdtNo='P1'")).toDouble(), 10.0);
    EXPECT_EQ(count(QStringLiteral("TF_PdtStockItem")), 1);
}

TEST_P(InitTest, EverythingKeepsOperatorsSettingsAndNumberRules)
{
    seed();
    const QStringList kept{QStringLiteral("TS_Oper"), QStringLiteral("TS_Setup"), QStringLiteral("TS_CopeGroup"),
                           QStringLiteral("TS_PosBillSetting"), QStringLiteral("TS_Custom")};
    // These tables are dumped with IDs: they must survive untouched, row numbers and all.
    const QStringList before = dump(db(), kept, true);
    // seed wrote three number rules, and only the 202601 month row may go, which leaves two.
    const int rules = count(QStringLiteral("TS_BillNo")) - 1;
    init::Initialize(db(), {true, true, true});
    EXPECT_EQ(dump(db(), kept, true), before);
    for (const QString& t : init::masterTables())
        EXPECT_EQ(count(t), 0) << t.toStdString();
    EXPECT_EQ(count(QStringLiteral("T_Sale_PickItem")), 0);
    EXPECT_EQ(count(QStringLiteral("TS_BillNo")), rules);   // only the month's running number went
    EXPECT_EQ(medi::test::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_BillNo WHERE Month='202601'")).toInt(), 0);
    // The operator's stored hash still logs in with pw after everything else has been cleared.
    login::Session session(db());
    EXPECT_EQ(session.attempt(QStringLiteral("管理员"), QStringLiteral("pw")), login::Result::Success);
    // The change log is no table of the books: it keeps its rows and gains the initialisation's.
    EXPECT_EQ(medi::test::scalar(db(), QStringLiteral("SELECT Action FROM TS_ChangeLog")).toString(), QStringLiteral("初始化"));
    init::Initialize(db(), {false, false, true});
    // One entry from the full initialisation plus one from this run, and the chain still verifies.
    EXPECT_EQ(count(QStringLiteral("TS_ChangeLog")), 2);
    EXPECT_TRUE(changelog::verify(db()).intact());
}

TEST_P(InitTest, RightOneIsNeeded)
{
    seed();
    // Only right one, the first character, is off, so the refusal comes from that right alone.
    CurrentRights = QString(200, QLatin1Char('1'));
    CurrentRights[0] = QLatin1Char('0');
    const QStringList before = dumpAll(true);
    EXPECT_THROW(init::Initialize(db(), {false, false, true}), BusinessError);
    EXPECT_EQ(dumpAll(true), before);
}

MEDI_INSTANTIATE_DB_TEST(InitTest);

class ExchangeTest : public MaintTest {};

TEST_P(ExchangeTest, ExportZeroesPricesAndStockAndImportMergesByCodeKeepingLocalFigures)
{
    seed();
    // Gives every drug a sale price and a unit, so the export can be seen to zero the price yet
    // carry the unit.
    exec(QStringLiteral("UPDATE TF_Pdt SET SalePrice1=9.9, UnitName='支'"));
    exec(QStringLiteral("INSERT INTO TDT_PdtCls (PdtClsNo, PdtClsName) VALUES ('x1', '西药')"));
    const QString path = file(exchange::kDefaultName);
    EXPECT_EQ(exchange::Export(books, path), QStringLiteral("数据已成功导出到文件%1中!").arg(path));
    {
        dbb::ReadOnlyFile f(path);
        // Prices, stock and cost all sum to 0 in the file, yet all three drugs are there.
        EXPECT_EQ(sql::scalar(f.db(), QStringLiteral("SELECT SUM(SalePrice1)+SUM(BuyPrice)+SUM(Quantity)+SUM(Amount)+SUM(Cost) FROM TF_Pdt")).toDouble(), 0.0);
        EXPECT_EQ(sql::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM TF_Pdt")).toInt(), 3);
    }
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));

    // The receiving books: the same drugs in another letter case with their own stock, prices
    // and a local unit, one drug not in the file, and one drug of the file missing.
    exec(QStringLiteral("DELETE FROM TF_Pdt WHERE PdtNo='P3'"));
    // p1 has stock and bill rows and keeps its base unit; P2 has neither and takes the file's.
    exec(QStringLiteral("UPDATE TF_Pdt SET UnitName='盒'"));
    exec(QStringLiteral("UPDATE TF_Pdt SET Quantity=0 WHERE PdtNo='P2'"));
    exec(QStringLiteral("DELETE FROM T_Buy_PickItem WHERE PdtNo='P2'"));
    exec(QStringLiteral("DELETE FROM T_Sale_PickItem WHERE PdtNo='P2'"));
    // Lower-case p1 stands for the file's P1, so import must match codes regardless of letter
    // case.
    exec(QStringLiteral("UPDATE TF_Pdt SET PdtNo='p1', PdtName='旧名' WHERE PdtNo='P1'"));
    exec(QStringLiteral("UPDATE TF_PdtUnit SET PdtNo='p1'"));
    exec(QStringLiteral("UPDATE TF_PdtStockItem SET PdtNo='p1'"));
    // 板 is a local unit of p1 that the file lacks, and it must stay.
    exec(QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES ('p1', '板', 0.5)"));
    exec(QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, Quantity) VALUES ('LOCAL', '本店药', 7)"));
    exec(QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES ('LOCAL', '瓶', 2)"));
    // Local class X1 stands against the file's x1, with an old name that the import must replace.
    exec(QStringLiteral("UPDATE TDT_PdtCls SET PdtClsNo='X1', PdtClsName='旧类' WHERE PdtClsNo='x1'"));
    const int classes = count(QStringLiteral("TDT_PdtCls"));
    const QStringList stockBefore = dump(db(), {QStringLiteral("TF_PdtStockItem")});

    EXPECT_EQ(exchange::Import(books, path), QStringLiteral("文件%1的资料已成功导入到系统中!").arg(path));
    EXPECT_EQ(count(QStringLiteral("TF_Pdt")), 4);   // p1, P2, LOCAL, and P3 new
    const auto p1 = sql::rows(db(), QStringLiteral("SELECT PdtName, Quantity, Amount, SalePrice1 FROM TF_Pdt WHERE PdtNo='p1'"));
    ASSERT_EQ(p1.size(), 1);
    // p1 takes the file's name but keeps its own stock figures and sale price, since the export
    // zeroed those.
    EXPECT_EQ(sql::value(p1[0], QStringLiteral("PdtName")).toString(), QStringLiteral("药品1"));
    EXPECT_EQ(sql::value(p1[0], QStringLiteral("Quantity")).toDouble(), 10.0);
    EXPECT_EQ(sql::value(p1[0], QStringLiteral("Amount")).toDouble(), 55.5);
    EXPECT_DOUBLE_EQ(sql::value(p1[0], QStringLiteral("SalePrice1")).toDouble(), 9.9);
    // P3 comes in from the file with the export's zero stock.
    EXPECT_EQ(medi::test::scalar(db(), QStringLiteral("SELECT Quantity FROM TF_Pdt WHERE PdtNo='P3'")).toDouble(), 0.0);
    // p1 keeps 盒 because it has stock and bill rows; P2, with neither, takes 支 from the file.
    EXPECT_EQ(medi::test::scalar(db(), QStringLiteral("SELECT UnitName FROM TF_Pdt WHERE PdtNo='p1'")).toString(), QStringLiteral("盒"));
    EXPECT_EQ(medi::test::scalar(db(), QStringLiteral("SELECT UnitName FROM TF_Pdt WHERE PdtNo='P2'")).toString(), QStringLiteral("支"));
    EXPECT_EQ(count(QStringLiteral("TF_PdtUnit")), 3);   // p1's 箱 (not doubled) and 板, LOCAL's 瓶
    EXPECT_EQ(count(QStringLiteral("TDT_PdtCls")), classes);
    EXPECT_EQ(medi::test::scalar(db(), QStringLiteral("SELECT PdtClsName FROM TDT_PdtCls WHERE PdtClsNo='X1'")).toString(), QStringLiteral("西药"));
    // Import leaves the stock rows untouched.
    EXPECT_EQ(dump(db(), {QStringLiteral("TF_PdtStockItem")}), stockBefore);
}

TEST_P(ExchangeTest, ABackupOrTextFileIsNoExchangeFile)
{
    seed();
    const QString text = file(QStringLiteral("t.dbb"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    const QStringList before = dumpAll(true);
    try {
        // A one-byte file cannot be opened as an exchange file, and the books stay as they were.
        exchange::Import(books, text);
        ADD_FAILURE();
    } catch (const BusinessError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("无法打开外部数据文件!"));
    }
    EXPECT_EQ(dumpAll(true), before);
}

MEDI_INSTANTIATE_DB_TEST(ExchangeTest);

TEST(AutoBackupRetention, KeepsTheLastDaysAndTheFirstOfEachMonth)
{
    QStringList names;
    // Builds daily names from 10 January to 30 April 2026 with 1 March left out, so March's
    // earliest file is the 2nd.
    for (QDate d(2026, 1, 10); d <= QDate(2026, 4, 30); d = d.addDays(1))
        if (d.day() != 1 || d.month() != 3)   // no file on 1 March: the 2nd is March's first
            names << QStringLiteral("BK") + d.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".dbb");
    names << QStringLiteral("other.dbb") << QStringLiteral("BK991399.dbb");
    // Expires files older than the last 30 days up to 30 April, except the earliest file of each
    // month. Names that are not BK plus a valid yyMMdd date, such as other.dbb or the month 13 in
    // BK991399, are left alone.
    const QStringList gone = autobackup::expired(names, QDate(2026, 4, 30), 30);
    const QSet<QString> goneSet(gone.begin(), gone.end());
    EXPECT_FALSE(goneSet.contains(QStringLiteral("BK260110.dbb")));   // January's first
    EXPECT_TRUE(goneSet.contains(QStringLiteral("BK260111.dbb")));
    EXPECT_FALSE(goneSet.contains(QStringLiteral("BK260201.dbb")));
    EXPECT_FALSE(goneSet.contains(QStringLiteral("BK260302.dbb")));
    EXPECT_TRUE(goneSet.contains(QStringLiteral("BK260303.dbb")));
    EXPECT_TRUE(goneSet.contains(QStringLiteral("BK260331.dbb")));
    EXPECT_FALSE(goneSet.contains(QStringLiteral("BK260401.dbb")));   // within the 30 days, and first
    EXPECT_FALSE(goneSet.contains(QStringLiteral("other.dbb")));
    EXPECT_FALSE(goneSet.contains(QStringLiteral("BK991399.dbb")));
    // 10 Jan..31 Mar is 80 files without 1 Mar, 3 of them kept; April all 30 kept.
    EXPECT_EQ(gone.size(), 77);
}

class AutoBackupTest : public MaintTest {};

TEST_P(AutoBackupTest, OncePerDayAndPrunedOnAFakeClock)
{
    seed();
    autobackup::Settings s;
    s.folder = file(QStringLiteral("backup"));
    s.keepDays = 3;
    CurrentRights = QString(200, QLatin1Char('0'));   // any operator's start makes it
    // One run per day from 30 January to 6 February, each of which makes a file.
    for (QDate d(2026, 1, 30); d <= QDate(2026, 2, 6); d = d.addDays(1))
        EXPECT_FALSE(autobackup::Run(books, s, d).isEmpty());
    EXPECT_TRUE(autobackup::Run(books, s, QDate(2026, 2, 6)).isEmpty());   // second start of the day
    QStringList left = QDir(s.folder).entryList({QStringLiteral("*.dbb")}, QDir::Files, QDir::Name);
    // With three days kept, 4 to 6 February stay, plus January's earliest file (the 30th) and
    // February's (the 1st). 31 January and 2 and 3 February are gone.
    EXPECT_EQ(left, (QStringList{QStringLiteral("BK260130.dbb"), QStringLiteral("BK260201.dbb"), QStringLiteral("BK260204.dbb"),
                                 QStringLiteral("BK260205.dbb"), QStringLiteral("BK260206.dbb")}));
    EXPECT_TRUE(backup::ReadManifest(QDir(s.folder).filePath(QStringLiteral("BK260206.dbb"))).whole);
}

// The backups hold what the books hold: under a umask of 000 the backup folder and its files are
// the owner's alone, or shared with the group where the folder they are made in is shared.
TEST_P(AutoBackupTest, BackupsArePrivateUnderAnyUmask)
{
    seed();
    // Masks with 07777 here, unlike mode() above, so the setgid bit of a shared folder shows.
    auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const QString shared = file(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    // 02770 lets the group write, and setgid makes new entries take the folder's group.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02770), 0);
    // With umask 0 nothing masks the modes, so they come from the backup code alone; the old mask
    // is put back after the loop.
    const mode_t old = ::umask(0);
    struct Case {
        QString folder;
        int folderMode, fileMode;
    };
    // A private parent gives a 0700 folder and 0600 files. The setgid, group-writable parent gives
    // a folder that keeps 02770 and files of 0660.
    for (const Case& c : {Case{file(QStringLiteral("backup")), 0700, 0600}, Case{shared + QStringLiteral("/backup"), 02770, 0660}}) {
        autobackup::Settings s;
        s.folder = c.folder;
        const QString made = autobackup::Run(books, s, QDate(2026, 2, 6));
        EXPECT_EQ(mode(c.folder), c.folderMode) << c.folder.toStdString();
        EXPECT_EQ(mode(made), c.fileMode) << made.toStdString();
    }
    ::umask(old);
}

MEDI_INSTANTIATE_DB_TEST(AutoBackupTest);

} // namespace
