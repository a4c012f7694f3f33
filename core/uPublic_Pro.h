#pragma once
// Shared routines of both programs: bill numbers, row copying between connections.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// The next number of a bill kind ("进货单", ...): HeadChar + yyyymm of today + six digits.
// Call it inside the writing transaction that inserts the header, so that two workstations never
// draw the same number. Throws BusinessError past 999999 bills of a kind in a month and DbError
// for a kind unknown to TS_BillNo.
QString NewBillNo(const QSqlDatabase& db, const QString& billKind, const QDate& today = QDate::currentDate());

// The header table of a bill kind, as the schema names it; empty for an unknown kind.
QString BillTableOf(const QSqlDatabase& db, const QString& billKind);

using ProgressFn = std::function<void(int done)>;

// Copies every row of a SELECT into a table of another connection, by column name (case
// ignored), leaving out skipField (usually "ID"). Columns the target lacks are ignored. The
// caller holds the transaction on the target. Returns the number of rows copied.
int CopyRows(const QSqlDatabase& source, const QSqlDatabase& target, const QString& sourceSelect,
             const QString& targetTable, const QString& skipField = QStringLiteral("ID"),
             const ProgressFn& progress = {});

// Folder helpers: trimmed and ending in a separator.
QString FGetAppDir();
