#include "framework/GridLayout.h"

#include "core/Sql.h"
#include "core/Transaction.h"

QList<LayoutEntry> parseLayout(const QString& text)
{
    QList<LayoutEntry> out;
    for (const QString& part : text.trimmed().split(QLatin1Char(']'), Qt::SkipEmptyParts)) {
        const int open = part.indexOf(QLatin1Char('['));
        if (open < 0)
            continue;
        const QString name = part.left(open).trimmed();
        if (name.isEmpty())
            continue;
        bool ok = false;
        const int w = part.mid(open + 1).trimmed().toInt(&ok);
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
            if (rest[i].field.trimmed().compare(e.field, Qt::CaseInsensitive) == 0) {
                ColumnPlacement c = rest.takeAt(i);
                c.visible = true;
                if (e.width > 0)
                    c.width = e.width;
                out << c;
                break;
            }
        }
    }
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

QString loadLayoutText(const QSqlDatabase& db, int classNo)
{
    return sql::scalar(db, QStringLiteral("SELECT Display FROM TS_Custom WHERE ClassNo=?"), {classNo}).toString().trimmed();
}

namespace {
void ensureRow(const QSqlDatabase& db, int classNo)
{
    if (!sql::hasRows(db, QStringLiteral("SELECT ID FROM TS_Custom WHERE ClassNo=?"), {classNo}))
        sql::exec(db, QStringLiteral("INSERT INTO TS_Custom (ClassNo) VALUES (?)"), {classNo});
}
} // namespace

void saveLayoutText(const QSqlDatabase& db, int classNo, const QString& text)
{
    WriteTransaction tx(db);
    ensureRow(db, classNo);
    sql::exec(db, QStringLiteral("UPDATE TS_Custom SET Display=? WHERE ClassNo=?"), {text, classNo});
    tx.commit();
}

QString layoutOrDefault(const QSqlDatabase& db, int classNo, const QString& builtIn)
{
    const QString stored = loadLayoutText(db, classNo);
    return parseLayout(stored).isEmpty() ? builtIn : stored;
}

int loadSelectedRpt(const QSqlDatabase& db, int classNo)
{
    return sql::scalar(db, QStringLiteral("SELECT SelectedRpt FROM TS_Custom WHERE ClassNo=?"), {classNo}).toInt();
}

void saveSelectedRpt(const QSqlDatabase& db, int classNo, int index)
{
    WriteTransaction tx(db);
    ensureRow(db, classNo);
    sql::exec(db, QStringLiteral("UPDATE TS_Custom SET SelectedRpt=? WHERE ClassNo=?"), {index, classNo});
    tx.commit();
}
