// Logging in, logging in again and changing passwords, on both engines.

#include "core/DbError.h"
#include "core/Login.h"
#include "core/MessageSink.h"
#include "core/Operators.h"
#include "core/Password.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/uPublic_Var.h"
#include "tests/support/DbTest.h"
#include "tests/support/Session.h"

#include <atomic>
#include <thread>

using namespace medi::test;

namespace {
const QString kClerk = QStringLiteral("张会计");
const QString kClerkRights = QStringLiteral("0000100000");
}

class Login : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperNote, OperPWD, OperRights) VALUES (?,?,?,?)"),
               {kClerk, QString(), password::hash(QStringLiteral("secret")), kClerkRights});
        CurrentOperAcc = QStringLiteral("previous");
        CurrentRights = QStringLiteral("1");
        CurrentStoreNo = QString();
    }
    RecordingSink rec;
    ScopedMessageSink scope{&rec};
};

TEST_P(Login, AccountIsTrimmedPasswordIsNot)
{
    login::Session s(db());
    EXPECT_EQ(s.attempt(kClerk, QStringLiteral("secret ")), login::Result::WrongPassword);
    EXPECT_EQ(s.attempt(kClerk, QStringLiteral(" secret")), login::Result::WrongPassword);
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("密码错,请重新输入您的密码!"), QStringLiteral("密码错,请重新输入您的密码!")}));
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("登录失败"));
    EXPECT_FALSE(s.finished());
    EXPECT_EQ(CurrentOperAcc, QStringLiteral("previous"));

    // The third attempt succeeds: the count only closes the window on a failure.
    EXPECT_EQ(s.attempt(QStringLiteral("  ") + kClerk + QStringLiteral(" "), QStringLiteral("secret")), login::Result::Success);
    EXPECT_TRUE(s.succeeded());
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(CurrentOperAcc, kClerk);
    EXPECT_EQ(CurrentRights, kClerkRights);
}

TEST_P(Login, ThirdFailureClosesWithoutLogin)
{
    login::Session s(db());
    EXPECT_EQ(s.attempt(QStringLiteral("nobody"), QString()), login::Result::NoSuchUser);
    // Letter case is part of the account.
    EXPECT_EQ(s.attempt(QStringLiteral("系统管理员X"), QString()), login::Result::NoSuchUser);
    EXPECT_FALSE(s.finished());
    EXPECT_EQ(s.attempt(kClerk, QStringLiteral("wrong")), login::Result::WrongPassword);
    EXPECT_TRUE(s.finished());
    EXPECT_FALSE(s.succeeded());
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("没有该用户,请重新输入您的帐号!"), QStringLiteral("没有该用户,请重新输入您的帐号!"), QStringLiteral("密码错,请重新输入您的密码!"), QStringLiteral("登录失败,请系统管理员联系!")}));
    EXPECT_EQ(CurrentOperAcc, QStringLiteral("previous"));
    EXPECT_EQ(CurrentRights, QStringLiteral("1"));
    // At a re-login this ends the program; cancelling after fewer failures keeps the operator.
    EXPECT_TRUE(login::reloginEndsProgram(s));
}

TEST_P(Login, CancelledReloginKeepsThePreviousOperator)
{
    login::Session cancelled(db());
    EXPECT_FALSE(login::reloginEndsProgram(cancelled));
    login::Session twoFailures(db());
    twoFailures.attempt(kClerk, QStringLiteral("x"));
    twoFailures.attempt(kClerk, QStringLiteral("y"));
    EXPECT_FALSE(login::reloginEndsProgram(twoFailures));
    EXPECT_EQ(CurrentOperAcc, QStringLiteral("previous"));

    rec.clear();
    EXPECT_TRUE(login::reloginAllowed(0));
    EXPECT_FALSE(login::reloginAllowed(1));
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("请您先关闭所有正在使用的功能，再更换操作员!")}));
}

TEST_P(Login, AnAccountWithAQuoteIsJustAnAccount)
{
    const QString odd = QStringLiteral("o'brien' OR '1'='1");
    execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
           {odd, QString(), QStringLiteral("1")});
    login::Session s(db());
    EXPECT_EQ(s.attempt(QStringLiteral("x' OR '1'='1"), QString()), login::Result::NoSuchUser);
    // A NULL or empty stored password is the empty password.
    EXPECT_EQ(s.attempt(odd, QString()), login::Result::Success);
    EXPECT_EQ(CurrentOperAcc, odd);
}

TEST_P(Login, CounterChoosesItsStore)
{
    login::Session none(db(), true);
    EXPECT_EQ(none.attempt(kClerk, QStringLiteral("secret"), QString()), login::Result::NoStore);
    EXPECT_TRUE(none.finished());
    EXPECT_FALSE(none.succeeded());
    EXPECT_EQ(CurrentOperAcc, QStringLiteral("previous"));

    execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('02','二号库'),('01','一号库'),('a1','门市')"));
    const QList<login::Store> stores = login::stores(db());
    ASSERT_EQ(stores.size(), 3);
    EXPECT_EQ(stores[0].no, QStringLiteral("01"));
    EXPECT_EQ(login::preselectedStore(stores, QStringLiteral(" A1 ")), 2);
    EXPECT_EQ(login::preselectedStore(stores, QStringLiteral("99")), 0);
    EXPECT_EQ(login::preselectedStore({}, QStringLiteral("01")), -1);

    login::Session s(db(), true);
    EXPECT_EQ(s.attempt(kClerk, QStringLiteral("secret"), QStringLiteral("02")), login::Result::Success);
    EXPECT_EQ(CurrentStoreNo, QStringLiteral("02"));
}

TEST_P(Login, PasswordChangeCountsFailuresAndStoresAHash)
{
    CurrentOperAcc = kClerk;
    login::PasswordChange change(db());
    using R = login::PasswordChange::Result;
    EXPECT_EQ(change.confirm(QStringLiteral("secret"), QStringLiteral("a"), QStringLiteral("b")), R::Mismatch);
    EXPECT_EQ(change.confirm(QStringLiteral("secret "), QStringLiteral("a"), QStringLiteral("a")), R::WrongOld);
    EXPECT_FALSE(change.mustEnd());
    // A typed password cannot reach the statement's text: it is a bound value.
    const QString sly = QStringLiteral("x', OperRights='1111111111");
    EXPECT_EQ(change.confirm(QStringLiteral("secret"), sly, sly), R::Changed);
    EXPECT_FALSE(change.mustEnd());
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("新密码错,请重新输入您的新密码!"), QStringLiteral("密码错,请重新输入您的密码!"), QStringLiteral("您的登录密码已更改,请您记住新密码!")}));
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("更改密码失败"));
    EXPECT_EQ(rec.entries[2].caption, QStringLiteral("更改密码成功"));

    const QString stored = scalar(db(), QStringLiteral("SELECT OperPWD FROM TS_Oper WHERE OperAcc=?"), {kClerk}).toString();
    EXPECT_TRUE(stored.startsWith(QLatin1String("$argon2id$")));
    EXPECT_TRUE(password::verify(stored, sly));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT OperRights FROM TS_Oper WHERE OperAcc=?"), {kClerk}).toString(), kClerkRights);

    // Three failures in one window end the session.
    login::PasswordChange again(db());
    again.confirm(QStringLiteral("secret"), QStringLiteral("n"), QStringLiteral("n"));   // old is sly now
    again.confirm(sly, QStringLiteral("n"), QStringLiteral("m"));
    EXPECT_FALSE(again.mustEnd());
    EXPECT_EQ(again.confirm(sly, QStringLiteral("n"), QStringLiteral("m")), R::Mismatch);
    EXPECT_TRUE(again.mustEnd());
    EXPECT_TRUE(password::verify(scalar(db(), QStringLiteral("SELECT OperPWD FROM TS_Oper WHERE OperAcc=?"), {kClerk}).toString(), sly));
}

TEST_P(Login, SettingAnotherOperatorsPasswordNeedsTheRight)
{
    using R = operators::SetPasswordResult;
    const QString manager = QString(4, QLatin1Char('1'));
    EXPECT_EQ(operators::setPassword(db(), kClerk, QStringLiteral("n"), QStringLiteral("n"), QStringLiteral("111")), R::NoRight);
    EXPECT_EQ(operators::setPassword(db(), kClerk, QStringLiteral("n"), QStringLiteral("m"), manager), R::Mismatch);
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("您没有执行该功能的权限,请与管理员联系!"), QStringLiteral("新密码错,请重新输入您的新密码!")}));
    EXPECT_EQ(operators::setPassword(db(), kClerk, QStringLiteral("new pw"), QStringLiteral("new pw"), manager), R::Set);
    EXPECT_TRUE(password::verify(scalar(db(), QStringLiteral("SELECT OperPWD FROM TS_Oper WHERE OperAcc=?"), {kClerk}).toString(),
                                 QStringLiteral("new pw")));
    // An account that is gone, and the administrator's, are not set from here.
    execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,'',?)"),
           {kAdminAcc, QString(250, QLatin1Char('1'))});
    rec.clear();
    EXPECT_EQ(operators::setPassword(db(), QStringLiteral("gone"), QString(), QString(), manager), R::Busy);
    EXPECT_EQ(operators::setPassword(db(), kAdminAcc, QString(), QString(), manager), R::Busy);
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("设置密码时,数据正被其它用户使用，请稍后重试!"), QStringLiteral("设置密码时,数据正被其它用户使用，请稍后重试!")}));
}

// Each Session stands for a new login window or a new medictl process: the count lives in the
// business database, so starting again does not start counting again.
TEST_P(Login, RepeatedWrongPasswordsLockTheAccountForAWhile)
{
    const QString other = QStringLiteral("李药师");
    execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperNote, OperPWD, OperRights) VALUES (?,?,?,?)"),
           {other, QString(), password::hash(QStringLiteral("pw")), kClerkRights});
    for (int i = 0; i < login::kFreeAttempts; ++i)
        EXPECT_EQ(login::Session(db()).attempt(kClerk, QStringLiteral("guess%1").arg(i)), login::Result::WrongPassword) << i;
    rec.clear();
    // Locked now: even the right password is not tried, and the operator stays as before.
    login::Session locked(db());
    EXPECT_EQ(locked.attempt(kClerk, QStringLiteral("secret")), login::Result::Locked);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("该帐号密码错误次数过多,已暂时锁定,请5分钟后再试!")});
    EXPECT_EQ(CurrentOperAcc, QStringLiteral("previous"));
    // Another account is not affected, and its success clears nothing of the first.
    EXPECT_EQ(login::Session(db()).attempt(other, QStringLiteral("pw")), login::Result::Success);
    EXPECT_EQ(login::Session(db()).attempt(kClerk, QStringLiteral("secret")), login::Result::Locked);

    // Once the time has passed the right password works and the count starts from 0 again.
    auto expire = [this] { execOk(db(), QStringLiteral("UPDATE TS_LoginFail SET LockUntil='2000-01-01T00:00:00'")); };
    expire();
    EXPECT_EQ(login::Session(db()).attempt(kClerk, QStringLiteral("secret")), login::Result::Success);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_LoginFail WHERE OperAcc=?"), {kClerk}).toInt(), 0);
    EXPECT_EQ(login::Session(db()).attempt(kClerk, QStringLiteral("x")), login::Result::WrongPassword);
    EXPECT_EQ(login::Session(db()).attempt(kClerk, QStringLiteral("secret")), login::Result::Success);

    // Without a success in between, each wrong password after a lock locks again at once:
    // one guess per lock period.
    for (int i = 0; i < login::kFreeAttempts; ++i)
        login::Session(db()).attempt(kClerk, QStringLiteral("guess"));
    expire();
    EXPECT_EQ(login::Session(db()).attempt(kClerk, QStringLiteral("guess")), login::Result::WrongPassword);
    EXPECT_EQ(login::Session(db()).attempt(kClerk, QStringLiteral("secret")), login::Result::Locked);
    // Unknown accounts leave no rows behind.
    login::Session(db()).attempt(QStringLiteral("nobody"), QStringLiteral("x"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_LoginFail WHERE OperAcc='nobody'")).toInt(), 0);
}

// A login cut short (the program killed, the server connection lost) before its verdict is stored
// counts nothing: only a password judged wrong does. Each case starts from a count of failures,
// is cut just before the verdict would be committed, and must leave that count as it was.
TEST_P(Login, AnAttemptCutShortCountsNothing)
{
    struct Case {
        const char* what;
        int before;
        const char* password;
        bool cutServer;   // the connection really dropped by the server (PostgreSQL), else the program dies
    };
    const Case cases[] = {
        {"wrong password, no count yet", 0, "guess", false},
        {"wrong password after two", 2, "guess", false},
        {"the one that would lock", login::kFreeAttempts - 1, "guess", false},
        {"right password, not cleared either", 2, "secret", false},
        {"connection dropped by the server", 2, "guess", true},
    };
    const QString countSql = QStringLiteral("SELECT COALESCE(MAX(Failures), 0) FROM TS_LoginFail WHERE OperAcc=?");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.cutServer && !isPg())
            continue;
        // Each case on a connection of its own: the dropped one is gone afterwards.
        const QString name = QStringLiteral("login_cut_%1").arg(++n);
        {
            QSqlDatabase conn = scratch().open(name);
            execOk(conn, QStringLiteral("DELETE FROM TS_LoginFail"));
            if (c.before > 0)
                execOk(conn, QStringLiteral("INSERT INTO TS_LoginFail (OperAcc, Failures, LockUntil) VALUES (?,?,'')"),
                       {kClerk, c.before});
            const int pid = c.cutServer ? scalar(conn, QStringLiteral("SELECT pg_backend_pid()")).toInt() : 0;
            login::setBeforeVerdictStoredHook([&] {
                if (c.cutServer)
                    execOk(db(), QStringLiteral("SELECT pg_terminate_backend(?, 60000)"), {pid});
                else
                    throw DbError(QStringLiteral("SQL 错误"), QStringLiteral("the program ends here"));
            });
            rec.clear();
            login::Session s(conn);
            EXPECT_NE(s.attempt(kClerk, QString::fromUtf8(c.password)), login::Result::Success);
            login::setBeforeVerdictStoredHook({});
            EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("登录时数据正被其他用户使用,请稍后重试!")});
            EXPECT_EQ(CurrentOperAcc, QStringLiteral("previous"));
        }
        QSqlDatabase::removeDatabase(name);
        EXPECT_EQ(scalar(db(), countSql, {kClerk}).toInt(), c.before);
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_LoginFail WHERE LockUntil<>''")).toInt(), 0);
    }
    // Not locked by any of that: the right password still works and clears the count.
    EXPECT_EQ(login::Session(db()).attempt(kClerk, QStringLiteral("secret")), login::Result::Success);
    EXPECT_EQ(scalar(db(), countSql, {kClerk}).toInt(), 0);
}

// Guesses made at once from several workstations: each wrong one is counted, and no more of them
// are judged than the free attempts; the rest find the account locked.
TEST_P(Login, ParallelWrongGuessesAreEachCounted)
{
    const int workers = login::kFreeAttempts + 2;
    SharedSink shared;
    ScopedMessageSink sharedScope(&shared);
    std::atomic<int> ready{0}, wrong{0}, locked{0};
    auto worker = [&](int id) {
        const QString name = QStringLiteral("login_par_%1").arg(id);
        {
            QSqlDatabase c = scratch().open(name);
            ++ready;
            while (ready.load() < workers)
                std::this_thread::yield();
            const login::Result r = login::Session(c).attempt(kClerk, QStringLiteral("guess%1").arg(id));
            if (r == login::Result::WrongPassword)
                ++wrong;
            else if (r == login::Result::Locked)
                ++locked;
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i)
        threads.emplace_back(worker, i);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), login::kFreeAttempts);
    EXPECT_EQ(locked.load(), workers - login::kFreeAttempts);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Failures FROM TS_LoginFail WHERE OperAcc=?"), {kClerk}).toInt(),
              login::kFreeAttempts);
    EXPECT_EQ(login::Session(db()).attempt(kClerk, QStringLiteral("secret")), login::Result::Locked);
}

MEDI_INSTANTIATE_DB_TEST(Login);
