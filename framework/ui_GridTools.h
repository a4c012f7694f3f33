#pragma once
// The item grid of the editing windows and the grid routines: stored layouts, export.
//
// TDBGrid keys: Enter moves to the next cell (and on the last cell of the last row appends a
// row when the grid is editable); Tab leaves the grid for the next control; Shift+Ins and
// Shift+Del run the window's item commands; Alt+Down opens the picker of the column.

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
    void moveToNextCell();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;
};

// Layouts by field name (the header's UserRole, else its title).
void applyGridLayout(QTableView* grid, const QString& layoutText);
QString gridLayoutText(const QTableView* grid);
// Stored layout of the class, or builtIn when none is stored. Errors leave the grid as it is.
void LoadGridLayout(const QSqlDatabase& db, QTableView* grid, int classNo, const QString& builtIn = QString());
// Stores the layout; an error is only logged.
void SaveGridLayout(const QSqlDatabase& db, const QTableView* grid, int classNo);

// Shows only the columns whose names begin with a Chinese character.
void ShowChineseColumns(QTableView* grid);

// Export: false when the grid's model is missing or empty; otherwise writes an .xlsx of the
// visible columns and opens it with the desktop's program; failure shows the "Tips" message.
bool ExportGrid(QTableView* grid);
// How the exported file is opened (tests replace it).
void setExportOpener(std::function<bool(const QString& path)> opener);
