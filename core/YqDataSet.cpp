/*
 * Thin helpers over core/Sql.h. SafePost wraps a caller's write in a WriteTransaction and turns
 * any std::exception into a logged warning, a message box and false.
 */
#include "core/YqDataSet.h"

#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/Transaction.h"

namespace TYqDataSet {

bool QueryHasRows(const QSqlDatabase& db, const QString& select, const QVariantList& binds)
{
    return sql::hasRows(db, select, binds);
}

QString QueryFieldValue(const QSqlDatabase& db, const QString& select, const QString& field, const QVariantList& binds)
{
    QSqlQuery q = sql::exec(db, select, binds);
    if (!q.next())
        return {};
    // The field is matched in any letter case, through sql::value.
    return sql::value(q.record(), field).toString();
}

bool SafePost(const QSqlDatabase& db, const std::function<void()>& write)
{
    try {
        // Inside an outer transaction this guard joins it. A failure here then makes the outer
        // commit throw.
        WriteTransaction tx(db);
        write();
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        qWarning("SafePost: %s", e.what());
        ShowMsg(kSafePostMsg, QStringLiteral("Error"), MsgIcon::Error);
        return false;
    }
}

} // namespace TYqDataSet
