// Start-up of the system data module, on both engines.

#include "core/MessageSink.h"
#include "core/Password.h"
#include "core/SchemaSetup.h"
#include "core/PgPass.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/uPublic_Var.h"
#include "core/udmSetup.h"
#include "core/udmSys.h"
#include "tests/support/DbTest.h"
#include "tests/support/SysFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace medi::test;

// Checks how TdmSys starts the workstation and business databases. On a fresh folder it makes one
// settings row with default colours and an administrator whose stored hash accepts the empty
// password; a second start writes nothing over rows that exist. The SysStart cases run on the
// engines DbEngineTest supplies, through startSys. The SysStartFailure cases build TdmSys directly
// on files in a temporary folder and use a RecordingSink to check that each failure gives one
// message, sets its problem and leaves the folder as it was. The SysSettings cases cover the
// encoded server settings and the private password file that pgpass::store writes.
class SysStart : public DbEngineTest {};

TEST_P(SysStart, FreshStartCreatesSettingsRowAdministratorAndWildcards)
{
    RecordingSink rec;
    // Every message raised during the start lands in rec instead of a box, and only while this
    // scope object lives, so the last check can demand that a fresh start said nothing at all.
    ScopedMessageSink scope(&rec);
    // The wildcard is set to ? first, so the later expectation of % proves that the start itself
    // set both wildcards rather than finding them already so.
    SqlWildcard = QStringLiteral("?");
    {
        // The inner braces destroy sys before the final check, so anything it reports while
        // closing is counted there as well.
        auto sys = startSys(scratch(), folder(), Program::Ledger);
        // When the start fails to connect, the recorded message texts, joined by |, become the
        // failure output.
        ASSERT_TRUE(sys->connected()) << rec.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(sys->engine(), engine());
        // cnnInfo reaches the workstation's own settings (the TST_ tables) and cnn the business
        // data (the TS_ tables), and each query goes to the connection that holds its table.
        QSqlDatabase info = sys->cnnInfo();
        EXPECT_EQ(scalar(info, QStringLiteral("SELECT COUNT(*) FROM TST_Setup")).toInt(), 1);
        if (!isPg()) {   // the PostgreSQL workstation was pointed at its server beforehand
            EXPECT_EQ(scalar(info, QStringLiteral("SELECT SVR FROM TST_Setup")).toString(), QString());
        }
        // Colours are integers packed as red + green*256 + blue*65536: 16777215 is white, 32768 is
        // (0,128,0) and 16711680 is (0,0,255); -2147483640 has the top bit set and 8 below it,
        // which names a desktop colour rather than an RGB value.
        EXPECT_EQ(scalar(info, QStringLiteral("SELECT BKColor FROM TST_Setup")).toLongLong(), 16777215);
        EXPECT_EQ(scalar(info, QStringLiteral("SELECT TextColor FROM TST_Setup")).toLongLong(), -2147483640LL);
        EXPECT_EQ(scalar(info, QStringLiteral("SELECT LineColor FROM TST_Setup")).toLongLong(), 32768);
        EXPECT_EQ(scalar(info, QStringLiteral("SELECT ClassColor FROM TST_Setup")).toLongLong(), 16711680);

        QSqlDatabase db = sys->cnn();
        // Exactly one row carries the administrator account; its rights are 250 ones, so every
        // right position is set, and its note repeats the account.
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TS_Oper WHERE OperAcc=?"), {kAdminAcc}).toInt(), 1);
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT OperRights FROM TS_Oper")).toString(), QString(250, QLatin1Char('1')));
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT OperNote FROM TS_Oper")).toString(), kAdminAcc);
        // The password is kept as an Argon2id hash string; verify accepts the empty password and
        // refuses a single blank, so the fresh administrator's password is exactly empty and
        // blanks are not trimmed.
        const QString pwd = scalar(db, QStringLiteral("SELECT OperPWD FROM TS_Oper")).toString();
        EXPECT_TRUE(pwd.startsWith(QLatin1String("$argon2id$"))) << pwd.toStdString();
        EXPECT_TRUE(password::verify(pwd, QString()));
        EXPECT_FALSE(password::verify(pwd, QStringLiteral(" ")));
        EXPECT_EQ(SqlWildcard, QStringLiteral("%"));
        EXPECT_EQ(FilterWildcard, QStringLiteral("%"));
    }
    // Checked after sys is gone, so the test also fails if closing the databases raised a message.
    EXPECT_TRUE(rec.entries.isEmpty()) << rec.texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(SysStart, SecondStartWritesNothingAndKeepsAnAdministratorsOwnRights)
{
    RecordingSink rec;
    ScopedMessageSink scope(&rec);
    {
        auto sys = startSys(scratch(), folder(), Program::Ledger);
        ASSERT_TRUE(sys->connected());
        // The administrator's rights are cut to "101" and the colour set to 5 between the starts,
        // so a second start that rewrote either default would show up below.
        execOk(sys->cnn(), QStringLiteral("UPDATE TS_Oper SET OperRights=? WHERE OperAcc=?"), {QStringLiteral("101"), kAdminAcc});
        execOk(sys->cnnInfo(), QStringLiteral("UPDATE TST_Setup SET BKColor=5, StoreNo='01'"));
    }
    {
        // The counter program writes no colours, and nothing is written over an existing row.
        auto sys = startSys(scratch(), folder(), Program::Counter);
        ASSERT_TRUE(sys->connected());
        // Still one settings row and one operator: the second start finds both rows and keeps
        // BKColor 5 and the rights "101" as they were.
        EXPECT_EQ(scalar(sys->cnnInfo(), QStringLiteral("SELECT COUNT(*) FROM TST_Setup")).toInt(), 1);
        EXPECT_EQ(scalar(sys->cnnInfo(), QStringLiteral("SELECT BKColor FROM TST_Setup")).toInt(), 5);
        EXPECT_EQ(scalar(sys->cnn(), QStringLiteral("SELECT COUNT(*) FROM TS_Oper")).toInt(), 1);
        EXPECT_EQ(scalar(sys->cnn(), QStringLiteral("SELECT OperRights FROM TS_Oper")).toString(), QStringLiteral("101"));
    }
}

// Instantiates the SysStart cases for each engine the DbEngineTest parameter provides.
MEDI_INSTANTIATE_DB_TEST(SysStart);

// Failures of the workstation files: the order of the checks and their messages.
TEST(SysStartFailure, BrokenScratchFileStopsBeforeTheBusinessDatabase)
{
    QTemporaryDir dir;
    {
        // The scratch file tmp.db is filled with 4096 bytes of 'x', which is no valid SQLite file.
        QFile f(dir.path() + QStringLiteral("/tmp.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    RecordingSink rec;
    ScopedMessageSink scope(&rec);
    // Each TdmSys gets its own connection-name prefix, so its connections do not share names with
    // those of other starts in the same process.
    TdmSys sys({Program::Ledger, dir.path(), QStringLiteral("broken_"), false});
    EXPECT_FALSE(sys.connected());
    // Exactly one message, and no dat.db afterwards: the scratch file is checked and rejected
    // before the business file is opened or made.
    ASSERT_EQ(rec.entries.size(), 1);
    EXPECT_EQ(rec.entries[0].text, QStringLiteral("客户端文件已被破坏,启动失败!"));
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("启动失败"));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/dat.db")));
}

TEST(SysStartFailure, UnreachableServerReportsCannotConnect)
{
    QTemporaryDir dir;
    {
        RecordingSink rec;
        ScopedMessageSink scope(&rec);
        // The workstation file inf.db is prepared by hand, with its schema and one empty settings
        // row, then pointed at a server that cannot be reached.
        QSqlDatabase info = openSqlite(QStringLiteral("prep_info"), dir.path() + QStringLiteral("/inf.db"));
        schemasetup::ensure(info, schema::Store::Info);
        execOk(info, QStringLiteral("INSERT INTO TST_Setup (UID,PWD,DBN,SVR) VALUES ('','','','')"));
        TdmSys::writeServerSettings(info, {QStringLiteral("/nonexistent-socket-dir:1"), QStringLiteral("x"), QStringLiteral("y")});
        info.close();
    }
    // The connection is closed and its local handle ended by the braces before removeDatabase,
    // since Qt warns about removing a connection that is still in use; TdmSys then opens the same
    // file under its own name.
    QSqlDatabase::removeDatabase(QStringLiteral("prep_info"));
    RecordingSink rec;
    ScopedMessageSink scope(&rec);
    TdmSys sys({Program::Ledger, dir.path(), QStringLiteral("nosrv_"), false});
    EXPECT_FALSE(sys.connected());
    // The failure to reach the server is reported once, with the same start-failure caption as the
    // broken scratch file.
    ASSERT_EQ(rec.entries.size(), 1);
    EXPECT_EQ(rec.entries[0].text, QStringLiteral("无法连接数据库,启动失败!"));
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("启动失败"));
}

// A missing or empty dat.db beside the workstation's settings is a lost book: only an explicit
// creation (medictl init) makes a new one; everything else says so and leaves the folder as it is.
TEST(SysStartFailure, ALostBusinessFileIsNotReplacedByAnEmptyBook)
{
    // Each case removes dat.db after a good first start, optionally leaves an empty file in its
    // place, then starts again with one BusinessCreate choice; only the cases with Always are
    // expected to connect.
    struct Case {
        const char* what;
        bool zeroBytes;
        BusinessCreate create;
        bool connects;
    } cases[] = {
        {"missing, a program's start", false, BusinessCreate::NewFolder, false},
        {"empty, a program's start", true, BusinessCreate::NewFolder, false},
        {"missing, check", false, BusinessCreate::Never, false},
        {"empty, check", true, BusinessCreate::Never, false},
        {"missing, init", false, BusinessCreate::Always, true},
        {"empty, init", true, BusinessCreate::Always, true},
    };
    // n numbers the connection prefixes, so the two TdmSys objects of one case and those of other
    // cases never share connection names.
    int n = 0;
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString dat = dir.path() + QStringLiteral("/dat.db");
        {
            RecordingSink rec;
            ScopedMessageSink scope(&rec);
            // A first start in the empty folder makes the books, so there is a real dat.db to
            // remove.
            TdmSys first({Program::Ledger, dir.path(), QStringLiteral("first%1_").arg(n), false});
            ASSERT_TRUE(first.connected()) << c.what;
        }
        // The file is removed, and for zeroBytes opening it write-only makes a new file of 0
        // bytes: the two forms a lost book takes here.
        ASSERT_TRUE(QFile::remove(dat));
        if (c.zeroBytes) {
            QFile f(dat);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        RecordingSink rec;
        ScopedMessageSink scope(&rec);
        // The second start is Program::Tool with the case's creation choice as the fifth option; n
        // is advanced here for the next case.
        TdmSys sys({Program::Tool, dir.path(), QStringLiteral("again%1_").arg(n++), false, c.create});
        EXPECT_EQ(sys.connected(), c.connects) << c.what;
        // With Always a new book is written: nothing is said and the file now has content.
        if (c.connects) {
            EXPECT_TRUE(rec.entries.isEmpty()) << c.what;
            EXPECT_GT(QFileInfo(dat).size(), 0) << c.what;
            continue;
        }
        // Otherwise the problem is MissingBusiness, and the single message names the file with
        // native separators.
        EXPECT_EQ(sys.problem(), StartProblem::MissingBusiness) << c.what;
        EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("业务数据文件 %1 不存在或为空,启动失败! 未创建新的账簿: 请从备份恢复该文件; 确实要新建账簿时请用 medictl init。").arg(QDir::toNativeSeparators(dat))}) << c.what;
        // Nothing created: no file where there was none, still 0 bytes where it was empty.
        EXPECT_EQ(QFileInfo::exists(dat), c.zeroBytes) << c.what;
        // The size is 0 in both cases: QFileInfo reports 0 for a missing file, and an empty file
        // was left at 0 bytes.
        EXPECT_EQ(QFileInfo(dat).size(), 0) << c.what;
    }
}

// A program start in a new folder makes dat.db; a start with BusinessCreate::Never in an empty
// folder makes nothing.
TEST(SysStartFailure, OnlyTheFirstStartInANewFolderCreatesTheBooks)
{
    {
        QTemporaryDir dir;
        RecordingSink rec;
        ScopedMessageSink scope(&rec);
        TdmSys sys({Program::Ledger, dir.path(), QStringLiteral("newfolder_"), false});
        EXPECT_TRUE(sys.connected());
        EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/dat.db")));
    }
    {
        // The read-only check in an empty folder creates nothing at all.
        QTemporaryDir dir;
        RecordingSink rec;
        ScopedMessageSink scope(&rec);
        TdmSys sys({Program::Tool, dir.path(), QStringLiteral("newcheck_"), false, BusinessCreate::Never});
        EXPECT_FALSE(sys.connected());
        EXPECT_EQ(sys.problem(), StartProblem::MissingBusiness);
        // Hidden entries are listed too, so a dot file or a scratch file left behind by the start
        // would also fail the check.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }
}

TEST(SysStartFailure, DamagedAndReadOnlyFilesSaySo)
{
    QTemporaryDir dir;
    {
        RecordingSink rec;
        ScopedMessageSink scope(&rec);
        // A good first start gives a valid dat.db to damage.
        TdmSys first({Program::Ledger, dir.path(), QStringLiteral("dmg0_"), false});
        ASSERT_TRUE(first.connected());
    }
    const QString dat = dir.path() + QStringLiteral("/dat.db");
    {
        QFile f(dat);
        // ReadWrite keeps the rest of the file while the write replaces its first 100 bytes with
        // 0xff, so the file is neither missing nor empty but has a broken SQLite header.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(100, '\xff'));   // the header page
    }
    {
        RecordingSink rec;
        ScopedMessageSink scope(&rec);
        TdmSys sys({Program::Ledger, dir.path(), QStringLiteral("dmg1_"), false});
        EXPECT_FALSE(sys.connected());
        // A damaged file is told apart from a missing one: it gets the Damaged problem and its own
        // message naming the file.
        EXPECT_EQ(sys.problem(), StartProblem::Damaged);
        EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("业务数据文件 %1 已损坏,启动失败! 请从备份恢复该文件。").arg(QDir::toNativeSeparators(dat))});
    }
    // A folder nobody may write in (here one of the kernel's, since permission bits do not stop
    // the root user the tests may run as).
    const QString readOnly = QStringLiteral("/proc/self");
    // If a probe file can be created there, the folder is writable for this user and the read-only
    // case cannot be shown, so the test is skipped.
    if (QFile(readOnly + QStringLiteral("/probe")).open(QIODevice::WriteOnly))
        GTEST_SKIP() << "no read-only folder to try";
    RecordingSink rec;
    ScopedMessageSink scope(&rec);
    // The folder exists but refuses writes; the start stops with ReadOnly and a message naming the
    // folder.
    TdmSys sys({Program::Ledger, readOnly, QStringLiteral("ro_"), false});
    EXPECT_FALSE(sys.connected());
    EXPECT_EQ(sys.problem(), StartProblem::ReadOnly);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("数据文件夹 %1 是只读的,启动失败! 请让当前用户可以写入该文件夹。").arg(readOnly)});
}

TEST(SysSettings, ServerFieldsAreStoredEncodedAndReadBack)
{
    QTemporaryDir dir;
    {
        QSqlDatabase info = openSqlite(QStringLiteral("enc_info"), dir.path() + QStringLiteral("/inf.db"));
        schemasetup::ensure(info, schema::Store::Info);
        execOk(info, QStringLiteral("INSERT INTO TST_Setup (UID,PWD,DBN,SVR) VALUES ('','','','')"));
        // The database name contains a quote and Chinese text, so both the encoding and the SQL
        // must carry them unchanged.
        const ServerSettings s{QStringLiteral("db.example:5433"), QStringLiteral("药店'帐套"), QStringLiteral("clerk")};
        TdmSys::writeServerSettings(info, s);
        // The stored SVR differs from the plain server text, so the value is kept encoded, yet
        // readServerSettings returns all three fields exactly as written.
        EXPECT_NE(scalar(info, QStringLiteral("SELECT SVR FROM TST_Setup")).toString(), s.server);
        const ServerSettings back = TdmSys::readServerSettings(info);
        EXPECT_EQ(back.server, s.server);
        EXPECT_EQ(back.database, s.database);
        EXPECT_EQ(back.user, s.user);
        // writeServerSettings leaves the PWD column empty.
        EXPECT_EQ(scalar(info, QStringLiteral("SELECT PWD FROM TST_Setup")).toString(), QString());
        info.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("enc_info"));
}

TEST(SysSettings, PasswordFileIsPrivateAndReplacesItsLine)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/pgpass");
    // PGPASSFILE points pgpass at the temporary folder for the two calls only and is unset
    // straight after, so no later code writes there.
    qputenv("PGPASSFILE", file.toUtf8());
    pgpass::store(QStringLiteral("h"), 5432, QStringLiteral("d:b"), QStringLiteral("u"), QStringLiteral("one"));
    // A second store under the same host, port, database and user replaces that line instead of
    // adding another; the colon in d:b and the backslash in the password are each escaped with a
    // backslash, as the pgpass format requires.
    pgpass::store(QStringLiteral("h"), 5432, QStringLiteral("d:b"), QStringLiteral("u"), QStringLiteral("two\\x"));
    qunsetenv("PGPASSFILE");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("h:5432:d\\:b:u:two\\\\x\n"));
    // No group or other read or write bit may be set, since libpq ignores a password file that
    // others can read.
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}
