#pragma once
// The item grid of the editing windows and the grid routines: stored layouts, export.
//
// TDBGrid keys: Enter moves to the next cell that may be typed into (read-only columns are
// skipped), and on the last one of the last row appends a row when the grid is editable; Tab
// walks the same cells and leaves the grid for the next control after the last one (Shift+Tab
// backwards); typing into an empty grid starts its first row at the drug column; Shift+Ins and
// Shift+Del run the window's item commands (the new row's drug cell becomes current); Alt+Down
// opens the picker of the column.

#include "framework/GridLayout.h"

#include <QSqlDatabase>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);

    // Hooks the window fills.
    std::function<void()> onItemNew;    // Shift+Ins
    std::function<void()> onItemDel;    // Shift+Del
    std::function<bool()> canAppend;    // the grid is editable: Enter on the last cell appends
    std::function<void()> appendRow;
    // Enter in a column, before moving on; returns true when it consumed the key.
    std::function<bool(const QString& field)> onEnterInColumn;
    std::function<void(const QString& field)> onAltDown;
    // Tab: where the focus goes when it leaves the grid.
    std::function<void()> leaveGrid;

    bool EnterPressed = false;
    bool readOnlyGrid = false;
    void setReadOnlyGrid(bool ro);

    // The field name of the current column (from the header's UserRole).
    QString currentField() const;
    QString fieldOf(int logicalColumn) const;
    int columnOfField(const QString& field) const;
    // Writes what is typed in an open cell editor into the record.
    void commitEditor();
    // Handles a key as the grid's rule says; true when handled. (The cell editor forwards here.)
    bool handleKey(int key, Qt::KeyboardModifiers mods);
    // Enter's move: the next cell that may be typed into (the next row's first one after the
    // last); with append, the last cell of the last row (or an empty grid) appends a row and
    // goes to its drug column. False when there was nowhere to go.
    bool moveToNextCell(bool append = true);
    bool moveToPriorCell();
    // The columns Enter and Tab stop at in a row, in display order: the visible ones that may be
    // typed into; all visible ones when none may (an approved bill is looked through).
    QList<int> walkColumns(int row) const;
    QList<int> visibleColumns() const;
    // Whether the current row (the first when none) has a cell that may be typed into.
    bool hasEditableCell() const;
    // The drug column when it may be typed into, else the first column Enter stops at; -1: none.
    int firstEditableColumn(int row) const;
    // Makes the row's first cell to type into current when no cell (or a hidden one) is.
    void ensureCurrentCell();
    // Appends a row (when the grid may) and makes its drug cell current.
    bool appendAndStart();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* e) override;
};

// Layouts by field name (the header's UserRole, else its title).
void applyGridLayout(QTableView* grid, const QString& layoutText);
QString gridLayoutText(const QTableView* grid);
// The grid's stored layout when its columns are the grid's, else builtIn (nothing when empty).
// Errors leave the grid at builtIn.
void LoadGridLayout(const QSqlDatabase& db, QTableView* grid, const LayoutKey& key, const QString& builtIn = QString());
// Stores the layout; an error is only logged.
void SaveGridLayout(const QSqlDatabase& db, const QTableView* grid, const LayoutKey& key);

// Shows only the columns whose names begin with a Chinese character.
void ShowChineseColumns(QTableView* grid);

// Export: false when the grid's model is missing or empty; otherwise writes an .xlsx of the
// visible columns and opens it with the desktop's program; failure shows the "Tips" message.
bool ExportGrid(QTableView* grid);
// How the exported file is opened (tests replace it).
void setExportOpener(std::function<bool(const QString& path)> opener);
