#pragma once
// Column layouts of grids, stored per window class number and grid in TS_Custom.Display as
// "FIELD[width]FIELD[width]...": the visible columns in display order with their widths.
// The class number's own row (FormName empty) keeps the chosen print format (SelectedRpt).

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

// Which stored layout a grid uses: the window class number and what the grid shows (the bill
// kind, the report, the list's table, the finder). Windows that share a class number keep their
// layouts apart by the second part.
struct LayoutKey {
    int classNo = 0;
    QString form;
};

// Whether a stored layout is one of this grid's: every column it names is a column of the grid
// (names compared trimmed, letter case ignored). An empty layout belongs nowhere.
bool layoutBelongs(const QString& text, const QStringList& columns);

// TS_Custom access; every value bound.
// The grid's own stored text, else the one stored under the bare class number before layouts
// were kept per grid; trimmed; empty when none of them is stored.
QString loadLayoutText(const QSqlDatabase& db, const LayoutKey& key);
// Writes the text in one transaction, making the grid's row when it has none. Throws DbError.
void saveLayoutText(const QSqlDatabase& db, const LayoutKey& key, const QString& text);
// The stored text when it belongs to the grid of these columns, else the window's built-in
// layout, so that no grid opens without columns and none opens with another window's columns.
QString layoutOrDefault(const QSqlDatabase& db, const LayoutKey& key, const QStringList& columns, const QString& builtIn);

// The print settings of a class number (its row with an empty FormName).
int loadSelectedRpt(const QSqlDatabase& db, int classNo);   // 0 when none
void saveSelectedRpt(const QSqlDatabase& db, int classNo, int index);
