#pragma once
// Logging in, logging in again, and changing one's own password. The windows only collect the
// typed texts; the checks, the attempt counting and the messages live here.
//
// Accounts are compared trimmed; passwords exactly as typed (a trailing blank is part of the
// password) against the stored Argon2id hash.

#include <QList>
#include <functional>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace login {

struct Store {
    QString no;
    QString name;
};

// The accounts the login list offers, by account.
QStringList accounts(const QSqlDatabase& db);
// The stores the counter's login offers, by store number.
QList<Store> stores(const QSqlDatabase& db);
// The entry to preselect: the one whose trimmed, upper-cased number equals the workstation's
// store (compared the same way), else the first; -1 for an empty list.
int preselectedStore(const QList<Store>& stores, const QString& currentStoreNo);

enum class Result { Success, NoSuchUser, WrongPassword, NoStore, Locked };

// Wrong passwords are counted per account in the business database, so every program and every
// new medictl process sees the same count. From the kFreeAttempts-th attempt without a success
// the account is locked for kLockSeconds; each wrong password after that locks it again, so a
// guesser gets one try per lock period. A right password clears the count. Only a verdict counts:
// the count is written in one writing transaction with the lock test, after the password was
// judged, so an attempt cut short (program killed, connection lost) counts nothing, and of
// parallel guesses no more are judged than the count allows.
inline constexpr int kFreeAttempts = 5;
inline constexpr int kLockSeconds = 300;

// One showing of the login window. Counts its attempts from 0; the third failure (or any later
// one) shows the closing message and asks the window to close without a login. On success the
// operator's account and rights (and, at the counter, the chosen store) become the working values.
class Session {
public:
    explicit Session(const QSqlDatabase& db, bool withStore = false) : m_db(db), m_withStore(withStore) {}

    // One press of "确定". storeNo is the chosen store's number (counter only; empty when the
    // list is empty).
    Result attempt(const QString& account, const QString& password, const QString& storeNo = QString());

    int attempts() const { return m_attempts; }
    bool succeeded() const { return m_succeeded; }
    // The window must close now (with or without a login).
    bool finished() const { return m_finished; }

private:
    Result fail(Result r);

    QSqlDatabase m_db;
    bool m_withStore;
    int m_attempts = 0;
    bool m_succeeded = false;
    bool m_finished = false;
};

// For tests: called inside the writing transaction that stores an attempt's verdict, just before
// it commits; a throwing hook stands for the program or the connection dying at that point.
// An empty function removes it.
void setBeforeVerdictStoredHook(std::function<void()> hook);

// Re-login is allowed only while no child window other than the navigation window is open;
// otherwise shows the reminder and returns false.
bool reloginAllowed(int otherChildCount);
// After a re-login window closed: the program ends when it closed without a login after more
// than two attempts; a plain cancel keeps the previous operator.
bool reloginEndsProgram(const Session& s);

// Changing one's own password, with its own attempt count from 0. The third failed confirmation
// (mismatch or wrong old password) ends the session: mustEnd() turns true.
class PasswordChange {
public:
    enum class Result { Changed, Mismatch, WrongOld, Busy };
    explicit PasswordChange(const QSqlDatabase& db, const QString& account) : m_db(db), m_account(account) {}
    PasswordChange(const QSqlDatabase& db);   // for CurrentOperAcc

    Result confirm(const QString& oldPassword, const QString& newPassword, const QString& confirmation);
    int attempts() const { return m_attempts; }
    bool mustEnd() const { return m_mustEnd; }

private:
    QSqlDatabase m_db;
    QString m_account;
    int m_attempts = 0;
    bool m_mustEnd = false;
};

inline const QString kLoginCaption = QStringLiteral("登录失败");
inline const QString kNoSuchUser = QStringLiteral("没有该用户,请重新输入您的帐号!");
inline const QString kWrongPassword = QStringLiteral("密码错,请重新输入您的密码!");
inline const QString kAccountLocked = QStringLiteral("该帐号密码错误次数过多,已暂时锁定,请%1分钟后再试!");
inline const QString kLoginBusy = QStringLiteral("登录时数据正被其他用户使用,请稍后重试!");
inline const QString kLoginClosed = QStringLiteral("登录失败,请系统管理员联系!");
inline const QString kReloginBusy = QStringLiteral("请您先关闭所有正在使用的功能，再更换操作员!");
inline const QString kReloginCaption = QStringLiteral("提醒");
inline const QString kNoStoreAtAll = QStringLiteral("您还没有建立仓库资料！");

inline const QString kChangeFailedCaption = QStringLiteral("更改密码失败");
inline const QString kChangedCaption = QStringLiteral("更改密码成功");
inline const QString kNewPasswordMismatch = QStringLiteral("新密码错,请重新输入您的新密码!");
inline const QString kPasswordChanged = QStringLiteral("您的登录密码已更改,请您记住新密码!");
inline const QString kChangeBusy = QStringLiteral("更改密码时,数据正被其它用户使用，请稍后重试!");

} // namespace login
