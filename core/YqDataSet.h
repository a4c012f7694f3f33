#pragma once
// Query helpers shared by every window and data module.

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>

namespace TYqDataSet {
// True when the SELECT returns at least one row. Errors propagate (DbError).
bool QueryHasRows(const QSqlDatabase& db, const QString& select, const QVariantList& binds = {});
// The named field of the first row as text; empty when there is no row.
QString QueryFieldValue(const QSqlDatabase& db, const QString& select, const QString& field,
                        const QVariantList& binds = {});
// Runs a write inside one transaction; on any error rolls back, shows the fixed English message
// with caption "Error" and returns false. Never throws.
bool SafePost(const QSqlDatabase& db, const std::function<void()>& write);

inline const QString kSafePostMsg =
    QStringLiteral("When you save the data,then data is being used by other user,try again later please.");
}
