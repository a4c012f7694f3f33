/*
 * Parses, applies and stores grid column layouts. The text form is parsed into LayoutEntry values,
 * applied to a grid's ColumnPlacements, and written back through layoutOf and formatLayout. The
 * database functions choose between a grid's own TS_Custom row and the class number's row, which
 * has an empty FormName. They write inside a WriteTransaction that is committed only after the
 * update.
 */
#include "framework/GridLayout.h"

#include "core/Sql.h"
#include "core/Transaction.h"

#include <QSqlQuery>

QList<LayoutEntry> parseLayout(const QString& text)
{
    QList<LayoutEntry> out;
    // The text is split at "]", then each part at its first "[". For example,
    // "CODE[80]NAME[x]PRICE" gives CODE 80 and NAME 0, and skips PRICE, which has no "[". A part
    // like "[50]" with no name is skipped too.
    for (const QString& part : text.trimmed().split(QLatin1Char(']'), Qt::SkipEmptyParts)) {
        const int open = part.indexOf(QLatin1Char('['));
        if (open < 0)
            continue;
        const QString name = part.left(open).trimmed();
        if (name.isEmpty())
            continue;
        bool ok = false;
        const int w = part.mid(open + 1).trimmed().toInt(&ok);
        // Zero, negative and non-numeric widths all become 0.
        out << LayoutEntry{name, ok && w > 0 ? w : 0};
    }
    return out;
}

QString formatLayout(const QList<LayoutEntry>& entries)
{
    QString s;
    for (const LayoutEntry& e : entries)
        s += e.field + QLatin1Char('[') + QString::number(e.width) + QLatin1Char(']');
    return s;
}

QList<ColumnPlacement> applyLayout(const QList<ColumnPlacement>& columns, const QList<LayoutEntry>& layout)
{
    if (layout.isEmpty())
        return columns;
    QList<ColumnPlacement> rest = columns;
    QList<ColumnPlacement> out;
    for (const LayoutEntry& e : layout) {
        for (int i = 0; i < rest.size(); ++i) {
            // Each entry takes the first remaining column that matches. Because that column leaves
            // `rest`, an entry repeated in the layout finds nothing the second time.
            if (rest[i].field.trimmed().compare(e.field, Qt::CaseInsensitive) == 0) {
                ColumnPlacement c = rest.takeAt(i);
                c.visible = true;
                // A width of 0 keeps the column's own width.
                if (e.width > 0)
                    c.width = e.width;
                out << c;
                break;
            }
        }
    }
    // The columns not named keep their original relative order and are hidden.
    for (ColumnPlacement c : rest) {
        c.visible = false;
        out << c;
    }
    return out;
}

QString layoutOf(const QList<ColumnPlacement>& columns)
{
    QList<LayoutEntry> entries;
    for (const ColumnPlacement& c : columns)
        if (c.visible)
            entries << LayoutEntry{c.field, c.width};
    return formatLayout(entries);
}

bool layoutBelongs(const QString& text, const QStringList& columns)
{
    const QList<LayoutEntry> layout = parseLayout(text);
    // An empty or unparsable text belongs to no grid.
    if (layout.isEmpty())
        return false;
    for (const LayoutEntry& e : layout) {
        bool found = false;
        for (const QString& c : columns)
            if (c.trimmed().compare(e.field, Qt::CaseInsensitive) == 0) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

namespace {
// A null text would be bound as NULL, which no FormName equals.
QString formOf(const QString& form) { return form.isNull() ? QStringLiteral("") : form; }

// The layouts stored for a grid: its own row first (descending, the empty FormName comes last),
// then the one kept under the bare class number.
QStringList storedLayouts(const QSqlDatabase& db, const LayoutKey& key)
{
    QStringList out;
    // ORDER BY FormName DESC puts the grid's own non-empty name ahead of the class row. When the
    // form itself is empty, both tests select the same row.
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT Display FROM TS_Custom WHERE ClassNo=? AND (FormName=? OR FormName='') "
                                           "ORDER BY FormName DESC"),
                            {key.classNo, formOf(key.form)});
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}
} // namespace

QString loadLayoutText(const QSqlDatabase& db, const LayoutKey& key)
{
    // A row whose Display is empty or yields no entries falls through to the next row.
    for (const QString& text : storedLayouts(db, key))
        if (!parseLayout(text).isEmpty())
            return text;
    return {};
}

namespace {
void ensureRow(const QSqlDatabase& db, int classNo, const QString& form)
{
    // Checking first and then inserting ensures the UPDATE below has a row to change.
    if (!sql::hasRows(db, QStringLiteral("SELECT ID FROM TS_Custom WHERE ClassNo=? AND FormName=?"), {classNo, formOf(form)}))
        sql::exec(db, QStringLiteral("INSERT INTO TS_Custom (ClassNo, FormName) VALUES (?, ?)"), {classNo, formOf(form)});
}
} // namespace

void saveLayoutText(const QSqlDatabase& db, const LayoutKey& key, const QString& text)
{
    // The check, the insert and the update happen inside one transaction, committed only after the
    // update has run.
    WriteTransaction tx(db);
    ensureRow(db, key.classNo, key.form);
    sql::exec(db, QStringLiteral("UPDATE TS_Custom SET Display=? WHERE ClassNo=? AND FormName=?"), {text, key.classNo, formOf(key.form)});
    tx.commit();
}

QString layoutOrDefault(const QSqlDatabase& db, const LayoutKey& key, const QStringList& columns, const QString& builtIn)
{
    // The grid's own layout, else the one kept under the bare class number, whichever is the
    // grid's: a layout another window of the class stored there names columns this one lacks.
    for (const QString& text : storedLayouts(db, key))
        if (layoutBelongs(text, columns))
            return text;
    return builtIn;
}

int loadSelectedRpt(const QSqlDatabase& db, int classNo)
{
    // Reads only the class row, with an empty FormName, never a grid's own row.
    return sql::scalar(db, QStringLiteral("SELECT SelectedRpt FROM TS_Custom WHERE ClassNo=? AND FormName=''"), {classNo}).toInt();
}

void saveSelectedRpt(const QSqlDatabase& db, int classNo, int index)
{
    WriteTransaction tx(db);
    // The empty QString becomes '' through formOf, so the row found or made here is exactly the
    // one the UPDATE targets.
    ensureRow(db, classNo, QString());
    sql::exec(db, QStringLiteral("UPDATE TS_Custom SET SelectedRpt=? WHERE ClassNo=? AND FormName=''"), {index, classNo});
    tx.commit();
}
