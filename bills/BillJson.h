#pragma once
// A bill session as JSON and back, for the command line: {"header": {...}, "items": [...]}.
//
// Setting values goes through the row sets' own editing calls, so a bill filled from JSON gets
// exactly the defaults, follow-up rules, read-only columns and checks it gets in its window:
// a drug number sets the unit and the price as typing it would, a field the window does not
// let the user type (the operator, the approval state) is not taken from the input.

#include "framework/BillDef.h"

#include <QJsonObject>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <optional>

namespace billjson {

// A master code the bill refers to, checked before the bill is saved (the window's lookup
// boxes cannot hold a code that does not exist).
struct Reference {
    QString column;     // header column, e.g. "ProviderNo"
    QString table;      // "TF_Provider"
    QString key;        // "ProviderNo"
    QString missing;    // message when the code does not exist, followed by the code
};

struct Options {
    QStringList ignoredHeader;   // read-only or calculated header columns the input may carry
    QStringList ignoredItem;
    QList<Reference> references;
    // Columns of an item row set first, in this order, so that their follow-up rules run before
    // the other given values are set (drug, then unit, then batch).
    QStringList itemOrder;
    // Checks a row's unit against its drug; empty to skip.
    std::function<bool(const QSqlDatabase&, const QString& pdtNo, const QString& unitName)> unitOfDrug;
    // Opens the stored bill (false when none) or a new one.
    std::function<bool(BillSession&, const QString& billNo)> openBill;
    std::function<void(BillSession&)> openNew;
    // For bills whose rows only the program adds (settlements): appends the row the input names
    // and fills it as the window would, or says why not. The row's other given values are set
    // afterwards like any typed value. Empty: rows are appended as typed.
    std::function<bool(BillSession&, const QJsonObject& row, QString* refusal)> appendRow;
};

// The stored spelling of a master code (table and column constants of the caller), found in any
// letter case through the code's unique index; empty when there is none.
QString storedCode(const QSqlDatabase& db, const QString& table, const QString& column, const QString& code);

// Sets the given header values on the current record, in the input's order (JSON keys sorted),
// as typing them would: unknown columns, booleans and values the column cannot hold are refused,
// the key column, "ID" and the ignored columns skipped, referenced codes checked and taken in
// their stored spelling. False with the reason at the first refusal.
bool setHeader(RowSet& h, const QString& keyColumn, const QJsonObject& header, const Options& o, const QSqlDatabase& db,
               QString* refusal);

// Fills the session from JSON and saves it. Reports every refusal through ShowMsg and returns
// the bill number when saved.
std::optional<QString> save(BillSession& s, const QJsonObject& bill, const Options& o);

// The bill the session shows (header and items, calculated item fields included, and the
// bill's total as "Amount" when the items have an "Amt" column).
QJsonObject show(BillSession& s);

// A stored value as JSON: dates "yyyy-MM-dd HH:mm:ss", numbers as numbers, texts as texts.
QJsonValue toJson(const QVariant& v);

inline const QString kUnknownField = QStringLiteral("未知的字段: ");
inline const QString kBadValue = QStringLiteral("字段值无效: ");
inline const QString kBadJson = QStringLiteral("单据格式错误: ");
inline const QString kBillLocked = QStringLiteral("该单据已经审核，不能修改!");
inline const QString kNoSuchDrug = QStringLiteral("药品不存在: ");
inline const QString kNotAUnit = QStringLiteral("单位不是该药品的单位: ");

} // namespace billjson
