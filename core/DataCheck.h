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
}
