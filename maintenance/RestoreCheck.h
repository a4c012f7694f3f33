#pragma once
// What a restore checks in a .dbb file before it replaces anything: every row of every table it
// would restore, column by column, by the same rules as input (core/FieldRules: numbers of the
// column's type, finite and in range; texts within width and free of control characters), then the
// books' invariants (those of medictl check on a whole file; on any file, no bill's open amount
// below zero). A file edited by hand, or damaged in a way SQLite cannot see, is refused before a
// single row of the books changes.
//
// The checks are set-based: one statement per table picks the rows some column may break (a
// superset, in SQL), and only those are judged by the column rules in C++, so a million-row file
// is read once per table.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace restorecheck {

// The rows of one table the restore would copy: fromWhere names the table as alias B and may join
// and filter (bound by binds); empty: the whole table.
struct Scope {
    QString table;
    QString fromWhere;
    QVariantList binds;
};

struct Finding {
    QString table;    // table, or the rule for an invariant
    QString key;      // the row: "ID=7 BillNo=JH0101"
    QString column;   // empty for an invariant
    QString value;    // as stored, control characters shown as \xNN
    QString why;      // the rule's own message
    QString line() const;
};

// Rows that break a column rule, in table order, at most limit of them.
QList<Finding> columnFindings(const QSqlDatabase& file, const QList<Scope>& scopes, int limit);
// Broken invariants, at most limit of them. whole: the file holds the whole books (stock rows,
// day sums and drugs' totals must agree); otherwise only the bills' own invariants are checked.
QList<Finding> invariantFindings(const QSqlDatabase& file, bool whole, int limit);

// The refusal: kFileRefused and one line per finding shown (at most kShown).
inline constexpr int kShown = 5;
inline const QString kFileRefused = QStringLiteral("备份文件中有不符合要求的数据,未恢复任何数据!");
QString refusal(const QList<Finding>& findings);

} // namespace restorecheck
