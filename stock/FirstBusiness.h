#pragma once
// First-business approval (首营企业、首营品种): a supplier or drug is bought only once quality
// has approved it. State per supplier and drug in FirstState: 0 未审核, 1 已审核, 2 停用, with
// who set it (FirstOper) and when (FirstDate). The rule is a business setting ("首营审核",
// TS_Setup.FirstCheck); switching it on approves what approved bills already name
// (core/Settings), so only new suppliers and drugs wait for quality.

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace firstbusiness {

enum class Owner { Supplier, Drug };
enum State { Unapproved = 0, Approved = 1, Stopped = 2 };

// "未审核", "已审核", "停用"; and back (-1 for a text that is none of them).
QString stateName(int state);
int stateOf(const QString& name);

// One supplier or drug as the approval window lists it.
struct Row {
    QString code;
    QString name;
    QString detail;   // a supplier's full name; a drug's specification and maker
    int state = Unapproved;
    QString oper;
    QDateTime date;
};
// The suppliers or drugs whose code or name contains the text (all when empty), optionally only
// those in one state (-1: any), by code.
QList<Row> list(const QSqlDatabase& db, Owner owner, const QString& contains = {}, int state = -1);

// Sets the state of the supplier or drug (the code in any letter case) in its own transaction,
// with the operator and the time, one change-log row. Throws a BusinessError naming a code that
// does not exist ("供应商X不存在!", "药品X不存在!").
void setState(const QSqlDatabase& db, Owner owner, const QString& code, int state, const QString& oper);

// The findings for a purchase bill: its supplier and each drug of its rows not approved.
QStringList findings(const QSqlDatabase& db, const QString& headerTable, const QString& itemTable, const QString& billNo);

} // namespace firstbusiness
