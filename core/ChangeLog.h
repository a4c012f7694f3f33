#pragma once
// The change log (TS_ChangeLog): who changed what in the books, when, from which workstation and
// program, with the old and new values of the changed fields.
//
// One row per change, appended inside the change's own writing transaction, so a change that is
// rolled back leaves no row and a row is never written for a change that did not happen. Nothing
// in the programs updates or deletes a row.
//
// Tamper evidence: each row carries Hash = SHA-256 over the row's canonical text, which includes
// the Hash of the row before it (PrevHash). The chain is appended under the writer lock every
// WriteTransaction takes (SQLite BEGIN IMMEDIATE, PostgreSQL pg_advisory_xact_lock), so two
// workstations writing at once append one after the other and the chain stays unbroken. verify()
// walks the rows by ID and reports the first row whose link or content does not hold.
//
// Secrets are never logged: a password column (OperPWD, any column named after a password) shows
// only that it changed, never a value, hash or cipher text.

#include <QDateTime>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <utility>

namespace changelog {

// The actions, as the report shows them.
inline const QString kSave = QStringLiteral("保存");
inline const QString kDelete = QStringLiteral("删除");
inline const QString kApprove = QStringLiteral("审核");
inline const QString kWithdraw = QStringLiteral("反审");
inline const QString kSettle = QStringLiteral("结算");
inline const QString kImport = QStringLiteral("导入");
inline const QString kRestore = QStringLiteral("恢复");
inline const QString kInitialise = QStringLiteral("初始化");
inline const QString kSettings = QStringLiteral("系统设置");
inline const QString kRights = QStringLiteral("权限");
inline const QString kPassword = QStringLiteral("修改密码");

// What a secret column's value is replaced with.
inline const QString kHidden = QStringLiteral("******");

struct Entry {
    // Written positionally at the call sites ({action, table, key, changes}); what is left out is empty.
    Entry(QString action = {}, QString table = {}, QString key = {}, QJsonObject changes = {}, QString operAcc = {})
        : action(std::move(action)), table(std::move(table)), key(std::move(key)), changes(std::move(changes)),
          operAcc(std::move(operAcc))
    {
    }
    QString action;
    QString table;
    QString key;
    // {"Field": [old, new], ...} for changed fields; other shapes (counts, a file name) as the
    // action needs. Written as compact JSON text.
    QJsonObject changes;
    // The author when the caller knows it better than the session does (the till's cashier);
    // empty: CurrentOperAcc.
    QString operAcc;
};

// Appends one row inside the caller's writing transaction (joins it; opens one of its own when
// there is none). The operator is CurrentOperAcc, the workstation this machine's host name, the
// program the running executable's name (setProgram overrides). Does nothing while disabled.
void append(const QSqlDatabase& db, const Entry& e);

// A changed field as the log holds it: [old, new], each null, a number or text (nothing when both
// are null; a date-time as "yyyy-MM-dd HH:mm:ss" on both engines); a secret column gives
// [kHidden, kHidden].
bool isSecret(const QString& column);
void addChange(QJsonObject& changes, const QString& column, const QVariant& oldValue, const QVariant& newValue);
QJsonValue jsonValue(const QVariant& v);

// The program name written into each row.
void setProgram(const QString& name);
QString program();

// Whether rows are written. Always on in the programs; the benchmarks switch it off to measure
// the same operation without the log.
void setEnabled(bool on);
bool enabled();

// One row as stored, and its canonical text: the fields in fixed order as a compact JSON array
// (time as yyyy-MM-ddTHH:mm:ss, no locale), PrevHash last.
struct Row {
    qint64 id = 0;
    QDateTime time;
    QString operAcc, workstation, programName, action, table, key, changes, prevHash, hash;
};
QByteArray canonicalText(const Row& r);
QString hashOf(const Row& r);   // lower-case hex SHA-256 of canonicalText

struct Verification {
    qint64 rows = 0;        // rows checked
    qint64 brokenId = 0;    // ID of the first row whose link or content does not hold; 0: intact
    QString reason;         // why, in the system's words
    bool intact() const { return brokenId == 0; }
    QString message() const;   // "操作日志完整,共N条" or the first broken link
};
Verification verify(const QSqlDatabase& db);

} // namespace changelog
