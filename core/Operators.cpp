/*
 * Implements operator account operations on TS_Oper. Each operation is first gated by mayManage,
 * which checks the caller's rights string and shows the no-right message when that right is
 * missing. Each UPDATE and DELETE also requires OperAcc<>kAdminAcc, so the administrator row
 * matches no write, and exactly one affected row is the success test. Writes run in a
 * WriteTransaction and append a changelog entry. Database failures are caught, logged in detail
 * with qWarning and shown as a fixed message, so callers see only a bool or a result code.
 */
#include "core/Operators.h"

#include "core/ChangeLog.h"
#include "core/DbError.h"
#include "core/Login.h"
#include "core/MessageSink.h"
#include "core/Password.h"
#include "core/Rights.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/YqDataSet.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"

namespace operators {

namespace {
const QString kErrorCaption = QStringLiteral("Error");

bool mayManage(const QString& r)
{
    if (TYqString::HasRight(r, rights::kOperatorsRight))
        return true;
    ShowMsg(kNoRightMsg, kNoRightCaption, MsgIcon::Warning);
    return false;
}
} // namespace

QList<Operator> list(const QSqlDatabase& db)
{
    QList<Operator> out;
    // The built-in administrator is left out of the list.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT ID, OperAcc, OperNote FROM TS_Oper WHERE OperAcc<>? ORDER BY OperAcc"),
                            {kAdminAcc});
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

QString validate(const QSqlDatabase& db, const Operator& op)
{
    // The account is trimmed before both checks, so "  " counts as empty and "abc " clashes with
    // "abc".
    const QString acc = op.account.trimmed();
    QString text;
    if (acc.isEmpty())
        text += QLatin1Char('\n') + kEmptyAccount;
    else if (sql::hasRows(db, QStringLiteral("SELECT ID FROM TS_Oper WHERE ID<>? AND OperAcc=?"), {op.id, acc}))
        text += QLatin1Char('\n') + kDuplicateAccount;
    return text;
}

bool save(const QSqlDatabase& db, Operator& op) { return save(db, op, CurrentRights); }

bool save(const QSqlDatabase& db, Operator& op, const QString& r)
{
    if (!mayManage(r))
        return false;
    // The work is done on a copy, and op is assigned only after the commit, so op stays unchanged
    // on every failure path.
    Operator saved = op;
    saved.account = op.account.trimmed();
    try {
        WriteTransaction tx(db);
        // Checked inside the writing transaction, so a second workstation cannot slip the same
        // account in between the check and the write.
        const QString invalid = validate(db, saved);
        if (!invalid.isEmpty())
            throw BusinessError(invalid, kErrorCaption);
        QJsonObject change;
        if (saved.id == 0) {
            // A new operator gets the hash of the empty password and an empty rights string;
            // password::verify then accepts only an empty typed password.
            saved.id = sql::insertReturningId(
                db, QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperNote, OperPWD, OperRights) VALUES (?,?,?,?) RETURNING ID"),
                {saved.account, saved.note, password::hash(QString()), QString()});
            changelog::addChange(change, QStringLiteral("OperAcc"), QVariant(), saved.account);
            changelog::addChange(change, QStringLiteral("OperNote"), QVariant(), saved.note);
        } else {
            // The old values are read before the update so the change log can hold old and new.
            const QList<QVariantMap> was =
                sql::rows(db, QStringLiteral("SELECT OperAcc, OperNote FROM TS_Oper WHERE ID=?"), {saved.id});
            const int n = sql::execAffected(db, QStringLiteral("UPDATE TS_Oper SET OperAcc=?, OperNote=? WHERE ID=? AND OperAcc<>?"),
                                            {saved.account, saved.note, saved.id, kAdminAcc});
            // n is not 1 when the ID no longer exists or belongs to the administrator; this
            // DbError is caught below and shown as the fixed save message.
            if (n != 1 || was.isEmpty())
                throw DbError(TYqDataSet::kSafePostMsg);
            // Only columns whose text actually changed go into the change record; with no change,
            // no log entry is written.
            for (const auto& [column, value] : {std::pair{QStringLiteral("OperAcc"), saved.account},
                                                std::pair{QStringLiteral("OperNote"), saved.note}})
                if (sql::value(was.first(), column).toString() != value)
                    changelog::addChange(change, column, sql::value(was.first(), column), value);
        }
        if (!change.isEmpty())
            changelog::append(db, {changelog::kSave, QStringLiteral("TS_Oper"), saved.account, change});
        tx.commit();
    } catch (const BusinessError& e) {
        ShowMsg(e.message(), kErrorCaption, MsgIcon::Error);
        return false;
    } catch (const DbError& e) {
        qWarning("operator save: %s", qPrintable(e.detail()));
        ShowMsg(TYqDataSet::kSafePostMsg, kErrorCaption, MsgIcon::Error);
        return false;
    }
    op = saved;
    return true;
}

bool remove(const QSqlDatabase& db, qint64 id, const QString& r)
{
    if (!mayManage(r))
        return false;
    try {
        WriteTransaction tx(db);
        // The account is read before the delete, since the row is gone afterwards and the log
        // needs it.
        const QString acc = sql::scalar(db, QStringLiteral("SELECT OperAcc FROM TS_Oper WHERE ID=?"), {id}).toString();
        const int n = sql::execAffected(db, QStringLiteral("DELETE FROM TS_Oper WHERE ID=? AND OperAcc<>?"), {id, kAdminAcc});
        if (n != 1)
            throw DbError(kDeleteBusy);
        QJsonObject change;
        changelog::addChange(change, QStringLiteral("OperAcc"), acc, QVariant());
        changelog::append(db, {changelog::kDelete, QStringLiteral("TS_Oper"), acc, change});
        tx.commit();
        return true;
    } catch (const DbError& e) {
        qWarning("operator delete: %s", qPrintable(e.detail()));
        ShowMsg(kDeleteBusy, kErrorCaption, MsgIcon::Error);
        return false;
    }
}

QString rightsOf(const QSqlDatabase& db, qint64 id)
{
    return sql::scalar(db, QStringLiteral("SELECT OperRights FROM TS_Oper WHERE ID=?"), {id}).toString();
}

bool saveRights(const QSqlDatabase& db, qint64 id, const QString& newRights, const QString& r)
{
    if (!mayManage(r))
        return false;
    // The body runs inside TYqDataSet::SafePost, whose bool result is returned; a thrown DbError
    // ends the body before the log is written.
    return TYqDataSet::SafePost(db, [&] {
        const QList<QVariantMap> was = sql::rows(db, QStringLiteral("SELECT OperAcc, OperRights FROM TS_Oper WHERE ID=?"), {id});
        const int n = sql::execAffected(db, QStringLiteral("UPDATE TS_Oper SET OperRights=? WHERE ID=? AND OperAcc<>?"),
                                        {newRights, id, kAdminAcc});
        if (n != 1 || was.isEmpty())
            throw DbError(TYqDataSet::kSafePostMsg);
        QJsonObject change;
        changelog::addChange(change, QStringLiteral("OperRights"), sql::value(was.first(), QStringLiteral("OperRights")), newRights);
        changelog::append(db, {changelog::kRights, QStringLiteral("TS_Oper"),
                               sql::value(was.first(), QStringLiteral("OperAcc")).toString(), change});
    });
}

SetPasswordResult setPassword(const QSqlDatabase& db, const QString& account, const QString& newPassword,
                              const QString& confirmation, const QString& r)
{
    if (!mayManage(r))
        return SetPasswordResult::NoRight;
    // The mismatch is checked before any database work, so it needs no transaction.
    if (newPassword != confirmation) {
        ShowMsg(login::kNewPasswordMismatch, login::kChangeFailedCaption);
        return SetPasswordResult::Mismatch;
    }
    try {
        // The Argon2id hash is computed before the transaction opens, so the transaction covers
        // only the UPDATE and the log entry.
        const QString hashed = password::hash(newPassword);
        WriteTransaction tx(db);
        // The row is matched by account rather than ID; an unknown account or the administrator
        // gives n of 0.
        const int n = sql::execAffected(db, QStringLiteral("UPDATE TS_Oper SET OperPWD=? WHERE OperAcc=? AND OperAcc<>?"),
                                        {hashed, account, kAdminAcc});
        if (n != 1)
            throw DbError(kSetPwdBusy);
        // That it changed and by whom; never the password or its hash.
        changelog::append(db, {changelog::kPassword, QStringLiteral("TS_Oper"), account, {}});
        tx.commit();
    } catch (const DbError& e) {
        qWarning("set password: %s", qPrintable(e.detail()));
        ShowMsg(kSetPwdBusy, login::kChangeFailedCaption);
        return SetPasswordResult::Busy;
    }
    return SetPasswordResult::Set;
}

} // namespace operators
