#pragma once
// Statement helpers. Every value from outside the code is bound; table and column names come
// only from constants in the code. Failures throw DbError.

#include "core/DbError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace sql {

// Prepares, binds in order and executes; returns the query positioned before the first row.
QSqlQuery exec(const QSqlDatabase& db, const QString& text, const QVariantList& binds = {});
// Number of rows a statement changed.
int execAffected(const QSqlDatabase& db, const QString& text, const QVariantList& binds = {});
// First column of the first row; an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase& db, const QString& text, const QVariantList& binds = {});
bool hasRows(const QSqlDatabase& db, const QString& text, const QVariantList& binds = {});
// INSERT ... RETURNING ID: the new row's ID.
qint64 insertReturningId(const QSqlDatabase& db, const QString& text, const QVariantList& binds = {});
// Every row as a map of column -> value (column names as the engine returns them).
QList<QVariantMap> rows(const QSqlDatabase& db, const QString& text, const QVariantList& binds = {});
// A record's value by name, case-insensitively (PostgreSQL returns lower-case names).
QVariant value(const QSqlRecord& rec, const QString& name);
// The same for a row read by rows().
QVariant value(const QVariantMap& row, const QString& name);
// A value as every helper here binds it: a QDateTime or QDate as the workstation's calendar value
// in the one stored form (Dialect::dateValue), anything else as it is.
QVariant bindable(const QVariant& v);
// Generated placeholders for an IN list: "?,?,?".
QString placeholders(int count);
// Whether a table exists (any case).
bool tableExists(const QSqlDatabase& db, const QString& table);
// Whether a table of the program's own schema has a column (any case). The names are the
// schema's, never a user's text.
bool columnExists(const QSqlDatabase& db, const QString& table, const QString& column);
// Whether an engine's error text says the stored data itself is damaged (SQLite: malformed image,
// not a database; PostgreSQL: data or index corruption), as opposed to a refused or failed statement.
bool isDamage(const QString& engineDetail);
// Refreshes the planner statistics SQLite keeps for its indexes (PRAGMA optimize), as SQLite
// advises before a connection closes and after bulk writes; PostgreSQL's autovacuum does this
// on its own, so there it does nothing. Never throws: statistics are a help, not a duty.
void optimizeStatistics(const QSqlDatabase& db);

// One statement prepared once and run many times with other values (a copy of many rows): the
// engine parses it once, and PostgreSQL takes one round trip a row.
class Prepared {
public:
    Prepared(const QSqlDatabase& db, const QString& text);
    QSqlQuery& exec(const QVariantList& binds);
    // Whether the statement returns a row for the values (the query is closed again).
    bool hasRows(const QVariantList& binds);

private:
    QSqlQuery m_q;
    QString m_text;
};

} // namespace sql
