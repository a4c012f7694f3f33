#pragma once
// A counter sale described in JSON, settled by the same code as F12 at the counter:
//   {"header": {"StoreNo": "01", "ClientNo": "...", "EmpNo": "...",
//               "IllName", "Sex", "Old", "Phone", "ChckDate" (yyyy-MM-dd), "History", "Doctor", "Content"},
//    "lines": [{"PdtNo": "P1" | "Code": "scanned or typed code", "UnitName": "...", "Quantity": 2,
//               "Price": 12.5, "Agio": 100, "BatchNo": "..."}]}
// A line without unit or price gets what the screen would give it (the base unit, the unit's
// retail price); without quantity 1, without rate 100. "Code" is resolved as the code box does
// (package barcode first, with its batch).

#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>

namespace pos {

// Settles the sale and returns the bill as BillJson gives it. Throws BusinessError for a sale
// that is refused (nothing written) and DbError when the database fails (rolled back).
QJsonObject SettleJson(const QSqlDatabase& db, const QJsonObject& sale, const QString& operAcc, const QString& defaultStore);

// A settled retail bill: its header, the amount charged and its per-batch items with their cost.
QJsonObject BillJson(const QSqlDatabase& db, const QString& billNo);

} // namespace pos
