/*
 * Reads and writes one navigation colour scheme in TST_Setup by appending a scheme number to each
 * colour column's name. read takes the first row by ID. write updates the four columns of the
 * scheme on every row inside one WriteTransaction and commits once at the end.
 */
#include "core/NavColors.h"

#include "core/DbError.h"
#include "core/Sql.h"
#include "core/Transaction.h"

namespace navcolors {

namespace {
// Scheme 0 has no suffix (BKColor); the others append their number (BKColor3).
QString suffix(int scheme) { return scheme == 0 ? QString() : QString::number(scheme); }
}

Scheme read(const QSqlDatabase& info, int scheme)
{
    // The range is checked before the number becomes part of the column names.
    if (scheme < 0 || scheme > 3)
        throw DbError(QStringLiteral("颜色方案不存在"));
    const QString s = suffix(scheme);
    // Column names are built from the scheme number only, never from input.
    QSqlQuery q = sql::exec(info, QStringLiteral("SELECT BKColor%1, TextColor%1, LineColor%1, ClassColor%1 FROM TST_Setup ORDER BY ID").arg(s));
    Scheme c;
    // With no row in TST_Setup, all four colours stay 0.
    if (q.next()) {
        c.background = q.value(0).toLongLong();
        c.text = q.value(1).toLongLong();
        c.line = q.value(2).toLongLong();
        c.classColor = q.value(3).toLongLong();
    }
    return c;
}

void write(const QSqlDatabase& info, const Scheme& c, int scheme)
{
    // Only the colours in use and the user's scheme may be written; the presets 1 and 2 are
    // refused.
    if (scheme != 0 && scheme != 3)
        throw DbError(QStringLiteral("只能保存当前颜色或用户方案"));
    const QString s = suffix(scheme);
    WriteTransaction tx(info);
    // The UPDATE has no WHERE, so every row of TST_Setup gets the value.
    sql::exec(info, QStringLiteral("UPDATE TST_Setup SET BKColor%1=?").arg(s), {c.background});
    sql::exec(info, QStringLiteral("UPDATE TST_Setup SET TextColor%1=?").arg(s), {c.text});
    sql::exec(info, QStringLiteral("UPDATE TST_Setup SET LineColor%1=?").arg(s), {c.line});
    sql::exec(info, QStringLiteral("UPDATE TST_Setup SET ClassColor%1=?").arg(s), {c.classColor});
    tx.commit();
}

} // namespace navcolors
