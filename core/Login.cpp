#include "core/Login.h"

#include "core/ChangeLog.h"
#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/Password.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/uPublic_Var.h"

#include <QDateTime>
#include <algorithm>

namespace login {

QStringList accounts(const QSqlDatabase& db)
{
    QStringList out;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT OperAcc FROM TS_Oper ORDER BY OperAcc"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QList<Store> stores(const QSqlDatabase& db)
{
    QList<Store> out;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT StoreNo, StoreName FROM TF_Store ORDER BY StoreNo"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

int preselectedStore(const QList<Store>& list, const QString& currentStoreNo)
{
    if (list.isEmpty())
        return -1;
    const QString want = currentStoreNo.trimmed().toUpper();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].no.trimmed().toUpper() == want)
            return i;
    return 0;
}

namespace {
const QString kStampFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

std::function<void()> g_beforeVerdictStored;

struct Count {
    int failures = 0;
    bool exists = false;
    int lockedSeconds = 0;   // still locked for so long; 0: not locked
};

Count readCount(const QSqlDatabase& db, const QString& acc, const QDateTime& now)
{
    Count c;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT Failures, LockUntil FROM TS_LoginFail WHERE OperAcc=?"), {acc});
    if (q.next()) {
        c.exists = true;
        c.failures = q.value(0).toInt();
        QDateTime until = QDateTime::fromString(q.value(1).toString(), kStampFormat);
        until.setTimeSpec(Qt::UTC);
        if (until.isValid() && until > now)
            c.lockedSeconds = int(std::max<qint64>(1, now.secsTo(until)));
    }
    return c;
}

// Stores the verdict of one attempt: a wrong password adds one to the count (and from
// kFreeAttempts on locks the account), a right one clears it. The lock is tested again inside
// the writing transaction, so that of guesses made in parallel only as many are judged as the
// count allows: the others find the account locked and their verdict is dropped. Nothing is
// written before the password has been judged, so a login cut short (a killed program, a lost
// connection) leaves the count as it was. Returns the seconds still locked (0: the verdict stands).
int storeVerdict(const QSqlDatabase& db, const QString& acc, bool right)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    WriteTransaction tx(db);
    const Count c = readCount(db, acc, now);
    if (c.lockedSeconds > 0)
        return c.lockedSeconds;
    if (right) {
        if (c.exists)
            sql::exec(db, QStringLiteral("DELETE FROM TS_LoginFail WHERE OperAcc=?"), {acc});
    } else {
        const int failures = c.failures + 1;
        const QString lockUntil =
            failures >= kFreeAttempts ? now.addSecs(kLockSeconds).toString(kStampFormat) : QStringLiteral("");
        if (c.exists)
            sql::exec(db, QStringLiteral("UPDATE TS_LoginFail SET Failures=?, LockUntil=? WHERE OperAcc=?"),
                      {failures, lockUntil, acc});
        else
            sql::exec(db, QStringLiteral("INSERT INTO TS_LoginFail (OperAcc, Failures, LockUntil) VALUES (?,?,?)"),
                      {acc, failures, lockUntil});
    }
    if (g_beforeVerdictStored)
        g_beforeVerdictStored();
    tx.commit();
    return 0;
}
} // namespace

void setBeforeVerdictStoredHook(std::function<void()> hook) { g_beforeVerdictStored = std::move(hook); }

Result Session::fail(Result r)
{
    if (m_attempts >= 3) {
        ShowMsg(kLoginClosed, kLoginCaption);
        m_finished = true;
    }
    return r;
}

Result Session::attempt(const QString& account, const QString& password, const QString& storeNo)
{
    ++m_attempts;
    const QString acc = account.trimmed();
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT OperAcc, OperPWD, OperRights FROM TS_Oper WHERE OperAcc=?"), {acc});
    if (!q.next()) {
        ShowMsg(kNoSuchUser, kLoginCaption);
        return fail(Result::NoSuchUser);
    }
    const QString operAcc = q.value(0).toString();
    const QString stored = q.value(1).toString();
    const QString operRights = q.value(2).toString();
    q.finish();
    bool right = false;
    try {
        // A locked account is refused before the (deliberately slow) hash is computed.
        if (const Count c = readCount(m_db, operAcc, QDateTime::currentDateTimeUtc()); c.lockedSeconds > 0) {
            ShowMsg(kAccountLocked.arg((c.lockedSeconds + 59) / 60), kLoginCaption);
            return fail(Result::Locked);
        }
        // Judged outside the writer lock: hashing takes a while and other workstations write meanwhile.
        right = password::verify(stored, password);
        if (const int locked = storeVerdict(m_db, operAcc, right); locked > 0) {
            ShowMsg(kAccountLocked.arg((locked + 59) / 60), kLoginCaption);
            return fail(Result::Locked);
        }
    } catch (const DbError& e) {
        // Not knowing the count is no reason to let a guess through; nor is it a wrong password.
        qWarning("login: %s", qPrintable(e.detail()));
        ShowMsg(kLoginBusy, kLoginCaption);
        return fail(Result::Locked);
    }
    if (!right) {
        ShowMsg(kWrongPassword, kLoginCaption);
        return fail(Result::WrongPassword);
    }
    if (m_withStore && (storeNo.isEmpty() || !sql::hasRows(m_db, QStringLiteral("SELECT ID FROM TF_Store"))))  {
        // Without a store there is nothing the counter could sell from.
        ShowMsg(kNoStoreAtAll, kReloginCaption);
        m_finished = true;
        return Result::NoStore;
    }
    CurrentOperAcc = acc;
    CurrentRights = operRights;
    if (m_withStore)
        CurrentStoreNo = storeNo;
    m_succeeded = true;
    m_finished = true;
    return Result::Success;
}

bool reloginAllowed(int otherChildCount)
{
    if (otherChildCount <= 0)
        return true;
    ShowMsg(kReloginBusy, kReloginCaption);
    return false;
}

bool reloginEndsProgram(const Session& s) { return !s.succeeded() && s.attempts() > 2; }

PasswordChange::PasswordChange(const QSqlDatabase& db) : m_db(db), m_account(CurrentOperAcc) {}

PasswordChange::Result PasswordChange::confirm(const QString& oldPassword, const QString& newPassword,
                                               const QString& confirmation)
{
    ++m_attempts;
    auto failed = [this](Result r, const QString& msg) {
        ShowMsg(msg, kChangeFailedCaption);
        if (m_attempts > 2)
            m_mustEnd = true;
        return r;
    };
    if (newPassword != confirmation)
        return failed(Result::Mismatch, kNewPasswordMismatch);
    const QVariant stored = sql::scalar(m_db, QStringLiteral("SELECT OperPWD FROM TS_Oper WHERE OperAcc=?"), {m_account});
    if (!stored.isValid() || !password::verify(stored.toString(), oldPassword))
        return failed(Result::WrongOld, kWrongPassword);
    try {
        // Hash before taking the writer lock: hashing is deliberately slow.
        const QString hashed = password::hash(newPassword);
        WriteTransaction tx(m_db);
        // Only over the password that was checked: a change made meanwhile elsewhere wins.
        const int n = sql::execAffected(
            m_db, QStringLiteral("UPDATE TS_Oper SET OperPWD=? WHERE OperAcc=? AND COALESCE(OperPWD,'')=?"),
            {hashed, m_account, stored.toString()});
        if (n != 1)
            throw DbError(kChangeBusy);
        // That it changed and by whom; never the password or its hash.
        changelog::append(m_db, {changelog::kPassword, QStringLiteral("TS_Oper"), m_account, {}});
        tx.commit();
    } catch (const DbError& e) {
        qWarning("password change: %s", qPrintable(e.detail()));
        ShowMsg(kChangeBusy, kChangeFailedCaption);
        return Result::Busy;
    }
    ShowMsg(kPasswordChanged, kChangedCaption);
    return Result::Changed;
}

} // namespace login
