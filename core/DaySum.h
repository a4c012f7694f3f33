#pragma once
// The approved bill lines summed per day (TS_DaySum, schema::daySumLines): kept in the same
// transaction as every approval, withdrawal and counter sale, so the summaries read a few rows per
// day and drug instead of every bill line, and always agree with the movement views.

#include <QSqlDatabase>
#include <QString>

namespace daysum {

// Adds (approving) or takes away the lines of one bill, as the movement views show them, to the
// kept sums; inside the caller's WriteTransaction. Nothing for a header no movement view reads.
// Approving: after the postings (which may set the lines' cost); withdrawing: before them.
void post(const QSqlDatabase& db, const QString& headerTable, const QString& billNo, bool approving);

// Makes the kept sums again from the approved bills, after work that replaces or deletes bills
// in bulk (a partial restore, deleting bills after a backup); inside the caller's transaction.
void rebuild(const QSqlDatabase& db);

// Where the kept sums differ from the movement views' lines grouped the same way: one text per
// group, naming its key and what the kept sums hold beyond the lines (Lines, Quantity, Amt,
// CostAmt). Quantities and amounts count as equal within the tolerance.
QStringList differences(const QSqlDatabase& db, double tolerance = 0.000001);

} // namespace daysum
