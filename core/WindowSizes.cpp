/*
 * Remembers a size per window class in TST_Window on the given connection. Both functions key rows
 * by the trimmed class name cut to 60 characters. Both do nothing for an invalid or closed
 * connection or an empty key, and they only log a std::exception, never rethrowing it.
 */
#include "core/WindowSizes.h"

#include "core/DbError.h"
#include "core/Sql.h"
#include "core/Transaction.h"

#include <QSqlQuery>

namespace windowsizes {

namespace {
// "  Orders  " becomes "Orders". Two classes whose first 60 characters match share one row.
QString classKey(const QString& windowClass) { return windowClass.trimmed().left(60); }
}

std::optional<QSize> load(const QSqlDatabase& info, const QString& windowClass)
{
    if (!info.isValid() || !info.isOpen() || classKey(windowClass).isEmpty())
        return std::nullopt;
    try {
        QSqlQuery q = sql::exec(info, QStringLiteral("SELECT Width, Height FROM TST_Window WHERE WindowClass=?"),
                                {classKey(windowClass)});
        if (!q.next())
            return std::nullopt;
        const QSize s(q.value(0).toInt(), q.value(1).toInt());
        // A stored zero or negative side reads as no size, so the window keeps its own default.
        if (s.width() <= 0 || s.height() <= 0)
            return std::nullopt;
        return s;
    } catch (const std::exception& e) {
        qWarning("window size %s: %s", qPrintable(windowClass), e.what());
        return std::nullopt;
    }
}

void save(const QSqlDatabase& info, const QString& windowClass, const QSize& size)
{
    if (!info.isValid() || !info.isOpen() || classKey(windowClass).isEmpty() || size.width() <= 0 || size.height() <= 0)
        return;
    try {
        WriteTransaction tx(info);
        const QVariantList b = {size.width(), size.height(), classKey(windowClass)};
        // The UPDATE is tried first, and the INSERT runs only when no row changed. Both run inside
        // one writing transaction, so the pair commits or rolls back together.
        if (sql::execAffected(info, QStringLiteral("UPDATE TST_Window SET Width=?, Height=? WHERE WindowClass=?"), b) == 0)
            sql::exec(info, QStringLiteral("INSERT INTO TST_Window (Width, Height, WindowClass) VALUES (?,?,?)"), b);
        // If an exception skips this line, the transaction's destructor rolls the work back.
        tx.commit();
    } catch (const std::exception& e) {
        qWarning("window size %s not kept: %s", qPrintable(windowClass), e.what());
    }
}

} // namespace windowsizes
