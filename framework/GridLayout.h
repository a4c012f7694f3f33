#pragma once
// Column layouts of grids, stored per window class number in TS_Custom.Display as
// "FIELD[width]FIELD[width]...": the visible columns in display order with their widths.
// The class number's row also keeps the chosen print format (SelectedRpt).

#include <QList>
#include <QSqlDatabase>
#include <QString>

struct LayoutEntry {
    QString field;
    int width = 0;
    bool operator==(const LayoutEntry&) const = default;
};

// Entries without "[" are skipped; a width that is no number counts as 0.
QList<LayoutEntry> parseLayout(const QString& text);
QString formatLayout(const QList<LayoutEntry>& entries);

struct ColumnPlacement {
    QString field;
    bool visible = true;
    int width = 0;
    bool operator==(const ColumnPlacement&) const = default;
};

// The grid's columns after a layout: the named columns first, in the layout's order, visible
// at the layout's widths (names compared trimmed, letter case ignored); every other column
// after them, hidden. A name the grid does not have is skipped. An empty layout leaves the
// columns as they are.
QList<ColumnPlacement> applyLayout(const QList<ColumnPlacement>& columns, const QList<LayoutEntry>& layout);
// The layout text of the visible columns.
QString layoutOf(const QList<ColumnPlacement>& columns);

// TS_Custom access; every value bound.
QString loadLayoutText(const QSqlDatabase& db, int classNo);   // trimmed; empty when none stored
// Writes the text in one transaction, making the class's row when it has none. Throws DbError.
void saveLayoutText(const QSqlDatabase& db, int classNo, const QString& text);
// The stored text, or the window's built-in layout when nothing is stored, so that no grid
// opens without columns.
QString layoutOrDefault(const QSqlDatabase& db, int classNo, const QString& builtIn);

int loadSelectedRpt(const QSqlDatabase& db, int classNo);   // 0 when none
void saveSelectedRpt(const QSqlDatabase& db, int classNo, int index);
