// medictl as a whole, through the real program: a demo pharmacy made and checked, then its
// operators at work: a writing command without an account, with a wrong password or without the
// right is refused with the system's message and a non-zero exit, and a bad bill writes nothing.

#include "core/Login.h"
#include "core/MessageSink.h"
#include "core/Password.h"
#include "core/Transaction.h"
#include "core/uPublic_Var.h"
#include "demo/DemoGenerator.h"
#include "tests/support/SysFixture.h"

#include "tests/support/Medictl.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

using namespace medi::test;

namespace {

} // namespace

// Fixture for tests that drive the medictl program as a separate process against the scratch
// database, while still reading that database directly through db() to see what each run
// committed.
class MedictlCli : public DbEngineTest {
protected:
    // Starts a Tool system once on the scratch database and folder before any medictl run, and
    // fails the test at once if it cannot connect; the system is only a local here and is released
    // when SetUp returns.
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // When the base fixture skipped or failed, scratch() and folder() cannot be relied on, so
        // nothing more is set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        auto sys = startSys(scratch(), folder(), Program::Tool);
        ASSERT_TRUE(sys->connected());
    }

    // Runs the medictl binary with the given arguments, standard input, account and password; the
    // data folder falls back to the fixture's own folder when none is given.
    Outcome run(const QStringList& args, const QByteArray& input = {}, const QString& user = QString(),
                const QString& pwd = QString(), const QString& dataFolder = QString())
    {
        return runMedictl(QStringLiteral(MEDICTL_PATH), dataFolder.isEmpty() ? folder() : dataFolder, args, input, user, pwd, 300000);
    }
    // Counts rows straight from the database, not through medictl, so a check sees only what a
    // child process really committed. The table name is spliced into the SQL, so only fixed names
    // go in.
    int count(const char* table) { return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).toInt(); }
};

TEST_P(MedictlCli, DemoPharmacyThenItsOperatorsAtWork)
{
    // A small demo pharmacy: 25 drugs, 3 days of history with 6 sales a day, ending on 2026-03-31.
    const Outcome made = run({QStringLiteral("demo"), QStringLiteral("--drugs"), QStringLiteral("25"), QStringLiteral("--days"),
                              QStringLiteral("3"), QStringLiteral("--sales"), QStringLiteral("6"), QStringLiteral("--until"),
                              QStringLiteral("2026-03-31")});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    // Maps each generated operator account to its generated password, taken from the demo's JSON
    // output, so later runs can log in as those operators.
    QHash<QString, QString> pwd;
    for (const QJsonValue& v : made.json().value(QStringLiteral("operators")).toArray())
        pwd.insert(v[QStringLiteral("OperAcc")].toString(), v[QStringLiteral("password")].toString());
    ASSERT_TRUE(pwd.contains(QStringLiteral("采购员")) && pwd.contains(QStringLiteral("收银员")));
    EXPECT_EQ(made.json().value(QStringLiteral("counts")).toObject().value(QStringLiteral("TF_Pdt")).toInt(), 25);

    // The workstation now works for the head store, so the back office opens without the reminder.
    EXPECT_EQ(run({QStringLiteral("config")}).json().value(QStringLiteral("StoreNo")).toString(), QStringLiteral("01"));

    // The books the demo wrote must pass medictl's own check, and a second demo on the now
    // non-empty books must be refused with exit code 1.
    const Outcome checked = run({QStringLiteral("check")});
    EXPECT_EQ(checked.code, 0) << checked.out.toStdString();
    const Outcome again = run({QStringLiteral("demo")});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("数据库中已有业务数据,演示数据只能生成在空的数据库中!"))) << again.err.toStdString();

    // The lowest drug number serves as a drug that surely exists for the bills below.
    const QString drug = scalar(db(), QStringLiteral("SELECT MIN(PdtNo) FROM TF_Pdt")).toString();
    // The memo mixes a single quote, escaped double quotes and Chinese text, so the later show
    // command can prove it is stored exactly as typed.
    const QByteArray receipt = QStringLiteral(R"({"header": {"ProviderNo": "G001", "EmpNo": "E002", "StoreNo": "01",
        "Memo": "O'Neil \"急\" 到货"}, "items": [{"PdtNo": "%1", "Quantity": 2}]})").arg(drug).toUtf8();
    // The trailing "-" goes with the JSON that run() passes as standard input.
    const QStringList save{QStringLiteral("bill"), QStringLiteral("save"), QStringLiteral("进货单"), QStringLiteral("-")};
    // Row counts taken before the refused attempts; they are compared again once those attempts
    // are over.
    const int receipts = count("T_Buy_Pick"), rows = count("T_Buy_PickItem"), modes = count("TD_PayMode"),
              sales = count("T_Sale_Pos");

    // Nothing that writes runs without an account.
    QFile csv(folder() + QStringLiteral("/modes.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // A one-row settlement mode file; the import must be refused before it writes this row.
    csv.write("PayModeNo,PayModeName\r\n009,记账\r\n");
    csv.close();
    const QByteArray sale = QStringLiteral(R"({"header": {"StoreNo": "01"}, "lines": [{"PdtNo": "%1"}]})").arg(drug).toUtf8();
    // Three writing commands run with no account. Each must exit with code 2 and a message that
    // names the --user option.
    for (const auto& [args, input] : {std::pair{save, receipt},
                                      std::pair{QStringList{QStringLiteral("import"), QStringLiteral("paymodes"), csv.fileName()}, QByteArray()},
                                      std::pair{QStringList{QStringLiteral("pos"), QStringLiteral("settle"), QStringLiteral("-")}, sale}}) {
        const Outcome r = run(args, input);
        EXPECT_EQ(r.code, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("--user"))) << r.err.toStdString();
    }
    // A wrong password: the login's message, and the password itself is never echoed.
    const Outcome wrong = run(save, receipt, QStringLiteral("采购员"), QStringLiteral("x'急") + pwd[QStringLiteral("采购员")]);
    // The wrong password is the real one with a prefix, so if the password were echoed back, the
    // real one would show up in stderr and the next line would catch it.
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("密码错,请重新输入您的密码!"))) << wrong.err.toStdString();
    EXPECT_FALSE(wrong.err.contains(pwd[QStringLiteral("采购员")]));
    // The operator's own rights: the cashier may not enter receipts, the salesman not drugs.
    const Outcome cashier = run(save, receipt, QStringLiteral("收银员"), pwd[QStringLiteral("收银员")]);
    // The cashier logs in successfully but lacks the right. Exit code 1 here, against 2 for a
    // failed login, tells a refused right apart from a refused login.
    EXPECT_EQ(cashier.code, 1);
    EXPECT_TRUE(cashier.err.contains(QStringLiteral("您没有执行该功能的权限,请与管理员联系!"))) << cashier.err.toStdString();
    QFile drugs(folder() + QStringLiteral("/drugs.csv"));
    ASSERT_TRUE(drugs.open(QIODevice::WriteOnly));
    drugs.write("PdtNo,PdtName,UnitName\r\nNEW1,新药,盒\r\n");
    drugs.close();
    // The salesman logs in but may not import drugs: exit code 1 and the rights message.
    const Outcome seller = run({QStringLiteral("import"), QStringLiteral("drugs"), drugs.fileName()}, {}, QStringLiteral("销售员"),
                               pwd[QStringLiteral("销售员")]);
    EXPECT_EQ(seller.code, 1);
    EXPECT_TRUE(seller.err.contains(QStringLiteral("您没有执行该功能的权限,请与管理员联系!"))) << seller.err.toStdString();

    // Bad input writes nothing: broken JSON, and a bill whose second row names no drug.
    const QByteArray badRow = QStringLiteral(R"({"header": {"ProviderNo": "G001", "EmpNo": "E002"},
        "items": [{"PdtNo": "%1", "Quantity": 1}, {"PdtNo": "没有这个药", "Quantity": 1}]})").arg(drug).toUtf8();
    // Truncated JSON, and a bill whose first row is valid but whose second names no drug. Each
    // must fail with some message on stderr and nothing on stdout.
    for (const QByteArray& bad : {QByteArray(R"({"header": {"ProviderNo": "G001",)"), badRow}) {
        const Outcome r = run(save, bad, QStringLiteral("采购员"), pwd[QStringLiteral("采购员")]);
        EXPECT_NE(r.code, 0) << bad.toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty());
        EXPECT_TRUE(r.out.isEmpty());
    }
    // Every count is unchanged, so the valid first row of the bad bill was not saved on its own.
    EXPECT_EQ(count("T_Buy_Pick"), receipts);
    EXPECT_EQ(count("T_Buy_PickItem"), rows);
    EXPECT_EQ(count("TD_PayMode"), modes);
    EXPECT_EQ(count("T_Sale_Pos"), sales);
    EXPECT_EQ(count("TF_Pdt"), 25);

    // The buyer's receipt goes through, its memo as typed, and the books still hold.
    const Outcome saved = run(save, receipt, QStringLiteral("采购员"), pwd[QStringLiteral("采购员")]);
    // The bill number comes from the save's JSON output and is used to read the same bill back.
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    const QString no = saved.json().value(QStringLiteral("BillNo")).toString();
    const Outcome shown = run({QStringLiteral("bill"), QStringLiteral("show"), QStringLiteral("进货单"), no}, {}, QStringLiteral("采购员"),
                              pwd[QStringLiteral("采购员")]);
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    EXPECT_EQ(shown.json()[QStringLiteral("header")][QStringLiteral("Memo")].toString(), QStringLiteral("O'Neil \"急\" 到货"));
    // The bill records the account that saved it.
    EXPECT_EQ(shown.json()[QStringLiteral("header")][QStringLiteral("OperAcc")].toString(), QStringLiteral("采购员"));
    EXPECT_EQ(run({QStringLiteral("check")}).code, 0);
}

// Each run is a new process: the count of wrong passwords must outlive it.
TEST_P(MedictlCli, WrongPasswordsLockTheAccountForEveryNewProcess)
{
    // A cashier with a hashed password and a rights string of 250 ones, so that only the password
    // decides what happens.
    execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperNote, OperPWD, OperRights) VALUES (?,?,?,?)"),
           {QStringLiteral("收银员"), QString(), password::hash(QStringLiteral("right")), QString(250, QLatin1Char('1'))});
    const QStringList settle{QStringLiteral("pos"), QStringLiteral("settle"), QStringLiteral("-")};
    const QByteArray empty(R"({"lines": []})");
    // Unlocked, the right password gets past the login to the bill, which is refused for having no lines.
    const Outcome open = run(settle, empty, QStringLiteral("收银员"), QStringLiteral("right"));
    // With the right password the run gets past the login, and the bill is then refused for having
    // no lines. Stderr holds that refusal, not the password or lock message.
    EXPECT_FALSE(open.err.contains(QStringLiteral("密码错,请重新输入您的密码!")) || open.err.contains(QStringLiteral("锁定"))) << open.err.toStdString();
    EXPECT_FALSE(open.err.trimmed().isEmpty());
    // Each wrong guess is its own process, so the count of failures can only carry over through
    // the stored data.
    for (int i = 0; i < login::kFreeAttempts; ++i) {
        const Outcome r = run(settle, empty, QStringLiteral("收银员"), QStringLiteral("guess"));
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("密码错,请重新输入您的密码!"))) << r.err.toStdString();
    }
    // After kFreeAttempts failures even the right password is refused with the lock message and
    // exit code 2.
    const Outcome locked = run(settle, empty, QStringLiteral("收银员"), QStringLiteral("right"));
    EXPECT_EQ(locked.code, 2);
    EXPECT_TRUE(locked.err.contains(QStringLiteral("该帐号密码错误次数过多,已暂时锁定,请5分钟后再试!"))) << locked.err.toStdString();
}

// The restore checks every value of a file by the input rules and the books' invariants: what the
// system itself wrote, a demo pharmacy's books, must pass them, whole and in part.
TEST_P(MedictlCli, ADemoPharmacysBackupRestoresWholeAndInPart)
{
    ASSERT_EQ(run({QStringLiteral("demo"), QStringLiteral("--drugs"), QStringLiteral("25"), QStringLiteral("--days"), QStringLiteral("3"),
                   QStringLiteral("--sales"), QStringLiteral("6"), QStringLiteral("--until"), QStringLiteral("2026-03-31")})
                  .code,
              0);
    // Two backup files: the whole books, and a part limited to 29–31 March with its bills and
    // master data.
    const QString whole = folder() + QStringLiteral("/whole.dbb"), part = folder() + QStringLiteral("/part.dbb");
    const QStringList period{QStringLiteral("--from"), QStringLiteral("2026-03-29"), QStringLiteral("--to"), QStringLiteral("2026-03-31"),
                             QStringLiteral("--bills"), QStringLiteral("--master")};
    // Both backups are written before either restore, and the whole restore runs before the
    // partial one onto the same books.
    for (const QStringList& args : {QStringList{QStringLiteral("backup"), whole}, QStringList{QStringLiteral("backup"), part} + period,
                                    QStringList{QStringLiteral("restore"), whole}, QStringList{QStringLiteral("restore"), part} + period}) {
        // Backup and restore run as the administrator account with an empty password.
        const Outcome r = run(args, {}, kAdminAcc, QString());
        EXPECT_EQ(r.code, 0) << args.join(QLatin1Char(' ')).toStdString() << "\n" << r.err.toStdString();
    }
    // After both restores the books must still pass the check.
    const Outcome checked = run({QStringLiteral("check")});
    EXPECT_EQ(checked.code, 0) << checked.out.toStdString();
}

// Reading the books is no less guarded than writing them: each command that shows business data
// needs an account, its password and the right of the window that shows the same, and writes
// nothing (no PDF, no rows) when refused.
TEST_P(MedictlCli, ReadingCommandsNeedAnOperatorWithTheRight)
{
    const QString all(250, QLatin1Char('1'));
    // Every right but the lists' and the stock queries'.
    QString none = all;
    // Rights are one-based positions in the string, so right 11 is cleared at index 10; the five
    // listed rights become '0' and every other one stays '1'.
    for (int p : {11, 12, 13, 14, 61})
        none[p - 1] = QLatin1Char('0');
    // Two operators with the same password "pw": one holding every right, one lacking the listed
    // ones.
    for (const auto& [acc, rights] : {std::pair{QStringLiteral("店长"), all}, std::pair{QStringLiteral("收银员"), none}})
        execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperNote, OperPWD, OperRights) VALUES (?,?,?,?)"),
               {acc, QString(), password::hash(QStringLiteral("pw")), rights});
    // One supplier and one drug, whose names are looked for in the output of refused runs.
    execOk(db(), QStringLiteral("INSERT INTO TF_Provider (ProviderNo, ShortName, FullName) VALUES ('P1','华康','华康医药有限公司')"));
    execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName) VALUES ('A01','阿莫西林胶囊','盒')"));
    const QString pdf = folder() + QStringLiteral("/suppliers.pdf");
    // One command that writes a PDF and three that write to stdout.
    const QList<QStringList> commands{
        {QStringLiteral("print"), QStringLiteral("list"), QStringLiteral("suppliers"), QStringLiteral("--pdf"), pdf},
        {QStringLiteral("list"), QStringLiteral("suppliers")},
        {QStringLiteral("list"), QStringLiteral("drugs"), QStringLiteral("--json")},
        {QStringLiteral("stock"), QStringLiteral("A01")},
    };
    // One login case: the account and password given, the exit code expected, and a piece of the
    // expected stderr.
    struct Who {
        const char* what;
        QString user, pwd;
        int code;
        QString says;
    };
    // The wrong password is "pw" with a trailing space, so it is refused unless the password were
    // compared after trimming.
    const QList<Who> people{
        {"no account", {}, {}, 2, QStringLiteral("--user")},
        {"wrong password", QStringLiteral("店长"), QStringLiteral("pw "), 2, QStringLiteral("密码错,请重新输入您的密码!")},
        {"no right", QStringLiteral("收银员"), QStringLiteral("pw"), 1, QStringLiteral("您没有执行该功能的权限,请与管理员联系!")},
        {"the right", QStringLiteral("店长"), QStringLiteral("pw"), 0, {}},
    };
    for (const QStringList& args : commands) {
        for (const Who& w : people) {
            SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString() + " / " + w.what);
            // The PDF is removed before every run, so the checks below see only the file this run
            // made.
            QFile::remove(pdf);
            const Outcome r = run(args, {}, w.user, w.pwd);
            EXPECT_EQ(r.code, w.code) << r.err.toStdString();
            // A refused run leaks no business names, leaves stdout blank and writes no PDF.
            if (w.code != 0) {
                EXPECT_TRUE(r.err.contains(w.says)) << r.err.toStdString();
                EXPECT_FALSE(r.out.contains(QStringLiteral("华康")) || r.out.contains(QStringLiteral("阿莫西林")));
                EXPECT_TRUE(r.out.trimmed().isEmpty()) << r.out.toStdString();
                EXPECT_FALSE(QFile::exists(pdf));
            } else {
                // A permitted print must produce the PDF; the other commands must print something.
                EXPECT_TRUE(args[0] == QLatin1String("print") ? QFile::exists(pdf) : !r.out.trimmed().isEmpty());
            }
        }
    }
}

MEDI_INSTANTIATE_DB_TEST(MedictlCli);

// The file itself, on copies of a SQLite book: an overwritten page is found, a lost file is
// reported without an empty one taking its place.
TEST(MedictlCheck, FindsAnOverwrittenPageAndALostFile)
{
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/books");
    {
        // Messages from the in-process system go to a recording sink for the lifetime of this
        // block.
        RecordingSink rec;
        ScopedMessageSink scope(&rec);
        TdmSys sys({Program::Tool, data, QStringLiteral("chk_"), false, BusinessCreate::Always});
        ASSERT_TRUE(sys.connected());
        // 400 drugs in one transaction give dat.db enough pages that damaging a middle page cannot
        // hit its first pages.
        WriteTransaction tx(sys.cnn());
        for (int i = 0; i < 400; ++i)
            execOk(sys.cnn(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName, PdtSpec) VALUES (?,?,?,?)"),
                   {QStringLiteral("D%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("药品%1").arg(i), QStringLiteral("盒"),
                    QStringLiteral("10mg*%1片").arg(i)});
        tx.commit();
        // Moves the write-ahead log into the database files and truncates it, so copying only the
        // .db files carries every row.
        execOk(sys.cnn(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // Copies the three book files into a new folder, leaving out dat.db when withDat is false.
    auto copy = [&](const QString& name, bool withDat) {
        const QString to = dir.path() + QLatin1Char('/') + name;
        QDir().mkpath(to);
        for (const char* f : {"inf.db", "tmp.db", "dat.db"})
            if (withDat || QLatin1String(f) != QLatin1String("dat.db"))
                EXPECT_TRUE(QFile::copy(data + QLatin1Char('/') + QLatin1String(f), to + QLatin1Char('/') + QLatin1String(f)));
        return to;
    };
    // Runs the check with no account; waitForFinished takes milliseconds, so it allows up to 300
    // seconds.
    auto run = [](const QString& folder) {
        QProcess p;
        p.start(QStringLiteral(MEDICTL_PATH), {QStringLiteral("--data"), folder, QStringLiteral("check")});
        EXPECT_TRUE(p.waitForFinished(300000));
        return Outcome{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    };
    const Outcome sound = run(copy(QStringLiteral("sound"), true));
    EXPECT_EQ(sound.code, 0) << sound.out.toStdString() << sound.err.toStdString();

    const QString damaged = copy(QStringLiteral("damaged"), true);
    {
        QFile f(damaged + QStringLiteral("/dat.db"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The test takes pages to be 4096 bytes. For a file of 40960 bytes, pages is 10 and page 5
        // at offset 20480 is overwritten; requiring more than 8 pages keeps the target at page 4
        // or later.
        const qint64 page = 4096, pages = f.size() / page;
        ASSERT_GT(pages, 8);
        f.seek(page * (pages / 2));
        f.write(QByteArray(int(page), '\x5a'));
    }
    const Outcome found = run(damaged);
    EXPECT_EQ(found.code, 1) << found.out.toStdString() << found.err.toStdString();
    // The damage report must not show SQL statement text.
    EXPECT_FALSE(found.out.contains(QLatin1String("SELECT"))) << found.out.toStdString();

    // A copy without dat.db: the check must fail, say the file is missing or empty, and must not
    // create an empty dat.db in its place.
    const QString lost = copy(QStringLiteral("lost"), false);
    const Outcome missing = run(lost);
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("不存在或为空"))) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(lost + QStringLiteral("/dat.db")));
}
