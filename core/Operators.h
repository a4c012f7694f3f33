#pragma once
// Operator accounts (TS_Oper): the list, the record dialog's save and delete, another operator's
// password and rights. Each operation checks the operator-management right of the operator logged
// in, so medictl and the windows refuse alike. Messages go through ShowMsg.

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace operators {

struct Operator {
    qint64 id = 0;       // 0 for a new operator
    QString account;
    QString note;
};

// Every operator except the built-in administrator, by account.
QList<Operator> list(const QSqlDatabase& db);

// The validation text of an operator record, empty when it may be saved. Each failing rule is
// one line preceded by a line break: "帐号不能为空!", "帐号不能重复!".
QString validate(const QSqlDatabase& db, const Operator& op);

// Saves the record (the account trimmed). A new operator has no password and no rights. On a
// validation failure the text is shown with caption "Error"; on a database failure the fixed
// save message. Returns false then, and op is unchanged; on success op.id is the row's ID.
bool save(const QSqlDatabase& db, Operator& op, const QString& rights);
bool save(const QSqlDatabase& db, Operator& op);   // with CurrentRights

// Deletes one operator (never the administrator). False with the fixed delete message when the
// row could not be deleted.
bool remove(const QSqlDatabase& db, qint64 id, const QString& rights);

// The stored rights string of an operator ("" for NULL or a missing row).
QString rightsOf(const QSqlDatabase& db, qint64 id);

// Stores a rights string built by rights::build. On failure shows the fixed save message
// (caption "Error") and leaves the old value.
bool saveRights(const QSqlDatabase& db, qint64 id, const QString& newRights, const QString& rights);

enum class SetPasswordResult { Set, Mismatch, Busy, NoRight };
// Sets another operator's password (the old one is not asked): the new password and its
// confirmation must be equal; the password is stored hashed.
SetPasswordResult setPassword(const QSqlDatabase& db, const QString& account, const QString& newPassword,
                              const QString& confirmation, const QString& rights);

inline const QString kEmptyAccount = QStringLiteral("帐号不能为空!");
inline const QString kDuplicateAccount = QStringLiteral("帐号不能重复!");
inline const QString kSetPwdBusy = QStringLiteral("设置密码时,数据正被其它用户使用，请稍后重试!");
inline const QString kDeleteBusy =
    QStringLiteral("When you delete the data,then data is being used by other user,try again later please.");
inline const QString kDeleteQuestion = QStringLiteral("删除的数据将不能恢复，真的删除？");
inline const QString kDeleteCaption = QStringLiteral("删除询问");

} // namespace operators
