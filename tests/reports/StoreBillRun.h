#pragma once
// A stock bill of one row made, saved and approved through its own data module (TdmStore), for
// the report tests. Apart from the trade fixtures: the stock bills' header names collide with
// the receipt's.

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace medi::test {

enum class StoreRun { In, Out, Check, Shift };

// Approves the new bill `audits` times in turn (1 approved; 2 approved and withdrawn; 3 approved
// again). A count books qty over a stock of 40; a transfer goes to the other of stores 01 and 02.
// Returns the bill number, or an empty text with the reason in *failure.
QString runStoreBill(const QSqlDatabase& db, StoreRun kind, const QDate& date, const QString& pdt, double qty,
                     const QString& store, const QString& batch, const QString& unit, int audits, QString* failure);

} // namespace medi::test
