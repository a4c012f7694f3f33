#pragma once
// The bill kinds the command line can save, approve, withdraw and show, by their Chinese names
// ("进货单", ...). Each subsystem registers its bills once (one call per kind); the command line
// then reaches every bill the same way, as the logged-in operator with that operator's rights.
//
// The operations talk JSON so that this registry needs nothing of the editing framework: a bill
// is {"header": {column: value, ...}, "items": [{column: value, ...}, ...]}. Every operation
// reports what went wrong through ShowMsg and answers whether it succeeded; none throws.

#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace billkinds {

struct Kind {
    QString name;    // "进货单": the bill kind and the command that opens its window
    int right = 0;   // rights-string position needed for anything with this kind of bill

    // Saves a bill. Without a BillNo in the header a new bill is made: every field not given
    // takes the default of a new bill, every row the defaults and follow-up rules of a new row.
    // With a BillNo the stored, unapproved bill is changed: the given header fields are set and,
    // when "items" is given, its rows replace the bill's rows. Returns the bill number.
    std::function<std::optional<QString>(const QSqlDatabase&, const QJsonObject& bill)> save;
    // Approves (true) or withdraws the approval of (false) a stored bill.
    std::function<bool(const QSqlDatabase&, const QString& billNo, bool approve)> audit;
    // The stored bill as JSON (header, items with their calculated fields); nullopt when there
    // is no such bill.
    std::function<std::optional<QJsonObject>(const QSqlDatabase&, const QString& billNo)> show;
    // Kinds with an automatic count only ("盘点单"): fills the stored, unapproved bill with the
    // stock of its store (of one drug when pdtNo is given). Empty for the other kinds.
    std::function<bool(const QSqlDatabase&, const QString& billNo, const QString& pdtNo)> autoCount;
};

// Adds or replaces the kind of that name.
void add(const Kind& kind);
const Kind* find(const QString& name);
QStringList names();

inline const QString kNoSuchBill = QStringLiteral("单据不存在: ");

} // namespace billkinds
