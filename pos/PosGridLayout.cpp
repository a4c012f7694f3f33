/*
 * Converts a grid's column layout between its stored text and a list of field and width pairs, and
 * reads or writes that text in TS_Custom by class number. parseLayout and layoutText undo each
 * other for well-formed text. saveLayout stores whatever text it is given, and loadLayout returns
 * it trimmed, or empty when the row or its value is missing.
 */
#include "pos/PosGridLayout.h"

#include "core/Sql.h"
#include "core/Transaction.h"

namespace pos {

QList<LayoutColumn> parseLayout(const QString& text)
{
    QList<LayoutColumn> out;
    // Splitting on "]" gives one entry per column: "A[10]B[20]" yields "A[10" and "B[20", and a
    // trailing "]" leaves no empty entry behind.
    for (const QString& entry : text.trimmed().split(QLatin1Char(']'), Qt::SkipEmptyParts)) {
        const qsizetype open = entry.indexOf(QLatin1Char('['));
        if (open < 0)
            continue;
        const QString field = entry.left(open).trimmed();
        if (field.isEmpty())
            continue;
        // A width that is not a number becomes 0 through toInt, so "A[x]" still gives a column A
        // of width 0.
        out << LayoutColumn{field, entry.mid(open + 1).trimmed().toInt()};
    }
    return out;
}

QString layoutText(const QList<LayoutColumn>& columns)
{
    QString s;
    for (const LayoutColumn& c : columns)
        s += c.field + QLatin1Char('[') + QString::number(c.width) + QLatin1Char(']');
    return s;
}

QString loadLayout(const QSqlDatabase& db, int classNo)
{
    const QVariant v = sql::scalar(db, QStringLiteral("SELECT Display FROM TS_Custom WHERE ClassNo = ?"), {classNo});
    return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
}

void saveLayout(const QSqlDatabase& db, int classNo, const QString& text)
{
    WriteTransaction tx(db);
    // The update runs first, and the insert runs only when no row matched. Both run inside the
    // write transaction, so a throw from either skips the commit.
    if (sql::execAffected(db, QStringLiteral("UPDATE TS_Custom SET Display = ? WHERE ClassNo = ?"), {text, classNo}) == 0)
        sql::exec(db, QStringLiteral("INSERT INTO TS_Custom (ClassNo, Display) VALUES (?, ?)"), {classNo, text});
    tx.commit();
}

} // namespace pos
