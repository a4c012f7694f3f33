#pragma once
// The invariants the books must always satisfy; medictl check reports every violation.

#include <QSqlDatabase>
#include <QStringList>

namespace datacheck {
struct Problem {
    QString rule;     // short name of the invariant
    QString detail;   // the offending row
};
QList<Problem> run(const QSqlDatabase& db);
// One of run's rules on its own: receipts and deliveries whose open amount is below zero (rule
// "open amount"); the partial restore weighs a file by it.
QList<Problem> openAmounts(const QSqlDatabase& db);
// The file itself: SQLite's integrity check of every page, index and free-list entry; on
// PostgreSQL every table read through (a damaged page or checksum fails the read). Rule "file".
QList<Problem> fileCheck(const QSqlDatabase& db);
}
