/*
 * Gives the item grid its key rule and holds the grid routines for stored column layouts and
 * export. The delegate's event filter catches Enter, Tab, Shift+Ins, Shift+Del and Alt+Down in an
 * open cell editor, commits the typed value, closes the editor and forwards the key to
 * TDBGrid::handleKey. The grid's own keyPressEvent and event() feed the same method when no editor
 * is open. handleKey moves between cells through walkColumns and firstEditableColumn, and calls
 * each hook the window sets only when it is set. Layouts and export name columns by the header's
 * UserRole, else its title, and read the header in display order.
 */
#include "framework/ui_GridTools.h"

#include "core/MessageSink.h"
#include "framework/GridExport.h"
#include "framework/GridLayout.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QUrl>

namespace {

// Cell editors hand Enter, Tab and the item keys to the grid's rule instead of the view's own.
// A value the record refuses (it says why) keeps the editor open on what was typed.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Takes the value from the editor's user property and records in m_refused whether the model's
    // setData returned false. An editor with no user property is never marked refused. eventFilter
    // reads this flag right after it emits commitData.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QByteArray n = editor->metaObject()->userProperty().name();
        m_refused = !n.isEmpty() && !model->setData(index, editor->property(n), Qt::EditRole);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            const bool shift = k->modifiers() & Qt::ShiftModifier;
            const bool alt = k->modifiers() & Qt::AltModifier;
            // Only these keys are taken from the editor. Every other key, including plain arrows
            // and Escape, goes to the base filter.
            const bool ours = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Tab
                || k->key() == Qt::Key_Backtab || (shift && (k->key() == Qt::Key_Insert || k->key() == Qt::Key_Delete))
                || (alt && k->key() == Qt::Key_Down);
            if (ours) {
                auto* editor = qobject_cast<QWidget*>(object);
                // The key and modifiers are read out before the editor is committed and closed,
                // and handleKey later gets these copies.
                const int key = k->key();
                const Qt::KeyboardModifiers mods = k->modifiers();
                // Reset before commitData so a refusal left from an earlier commit cannot keep
                // this editor open. commitData reaches setModelData through the view within this
                // call, and that sets the flag again.
                m_refused = false;
                emit commitData(editor);
                // On refusal the key is eaten: the editor stays open with its text selected, and
                // the grid does not move.
                if (m_refused) {
                    if (auto* line = qobject_cast<QLineEdit*>(editor))
                        line->selectAll();
                    editor->setFocus();
                    return true;
                }
                // The editor is closed before handleKey, so the move sets the new current cell
                // after editing has ended.
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_grid->setFocus();
                m_grid->handleKey(key, mods);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TDBGrid* m_grid;
    // mutable because setModelData is const. It carries setModelData's result back to eventFilter.
    mutable bool m_refused = false;
};

// A function-local static that holds how ExportGrid opens a written file. By default it hands a
// local-file URL to the desktop, and setExportOpener replaces it.
std::function<bool(const QString&)>& opener()
{
    static std::function<bool(const QString&)> f = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return f;
}

} // namespace

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("DBGrid1"));
    // The delegate is parented to the grid, so the grid owns it.
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked);
    // The view does not walk cells on Tab; handleKey does it, reached through event().
    setTabKeyNavigation(false);
    horizontalHeader()->setSectionsMovable(true);
    // Each row is the font's line height plus 8 pixels tall.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
}

void TDBGrid::setReadOnlyGrid(bool ro)
{
    readOnlyGrid = ro;
    // Switching to read-only while a cell is open writes the typed value first and closes the
    // editor.
    if (ro && state() == QAbstractItemView::EditingState)
        commitEditor();
}

QString TDBGrid::fieldOf(int logicalColumn) const
{
    if (!model())
        return {};
    // When UserRole is invalid or empty, the display title is used, so a model without field names
    // is addressed by its titles.
    const QVariant f = model()->headerData(logicalColumn, Qt::Horizontal, Qt::UserRole);
    return f.isValid() && !f.toString().isEmpty() ? f.toString()
                                                   : model()->headerData(logicalColumn, Qt::Horizontal).toString();
}

int TDBGrid::columnOfField(const QString& field) const
{
    if (!model())
        return -1;
    // Linear scan over logical columns, ignoring letter case. When two columns share a field name,
    // the first one wins. -1 means no match or no model.
    for (int c = 0; c < model()->columnCount(); ++c)
        if (fieldOf(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString TDBGrid::currentField() const { return currentIndex().isValid() ? fieldOf(currentIndex().column()) : QString(); }

void TDBGrid::commitEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // When no widget is found for the current index, the focused widget inside the viewport is
    // taken as the editor.
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) {
        QWidget* f = QApplication::focusWidget();
        if (f && viewport()->isAncestorOf(f))
            editor = f;
    }
    if (editor) {
        // These are the view's own slots, called directly. commitData goes through the delegate's
        // setModelData, but here a refusal does not stop the close, unlike in the delegate's
        // filter.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

QList<int> TDBGrid::visibleColumns() const
{
    QList<int> cols;
    const QHeaderView* h = horizontalHeader();
    // Walks visual positions and converts each one to its logical index. The result is logical
    // column numbers in display order, with hidden sections left out.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            cols << logical;
    }
    return cols;
}

QList<int> TDBGrid::walkColumns(int row) const
{
    const QList<int> cols = visibleColumns();
    // Read-only grid, no model, or a row out of range: every visible column is walked.
    if (!model() || readOnlyGrid || row < 0 || row >= model()->rowCount())
        return cols;
    QList<int> editable;
    for (int c : cols)
        if (model()->flags(model()->index(row, c)) & Qt::ItemIsEditable)
            editable << c;
    // A row nothing may be typed into is walked cell by cell, to look at.
    return editable.isEmpty() ? cols : editable;
}

bool TDBGrid::hasEditableCell() const
{
    if (!model())
        return false;
    // With no current index, row 0 is checked. An empty model gives false through the bounds
    // check.
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    if (row >= model()->rowCount())
        return false;
    for (int c : visibleColumns())
        if (model()->flags(model()->index(row, c)) & Qt::ItemIsEditable)
            return true;
    return false;
}

int TDBGrid::firstEditableColumn(int row) const
{
    const QList<int> cols = walkColumns(row);
    // Example: walk columns [2, 5, 7] with PdtNo at logical 5 gives 5. If PdtNo is hidden, or
    // cannot be typed into in that row, the result is 2.
    const int pdt = columnOfField(QStringLiteral("PdtNo"));
    if (pdt >= 0 && cols.contains(pdt))
        return pdt;   // the drug column, wherever the layout put it
    return cols.isEmpty() ? -1 : cols.first();
}

void TDBGrid::ensureCurrentCell()
{
    if (!model() || model()->rowCount() == 0)
        return;
    QModelIndex cur = currentIndex();
    const int row = cur.isValid() ? cur.row() : 0;
    // A valid current cell in a visible column is kept. Only a missing or hidden current cell is
    // replaced.
    if (cur.isValid() && !horizontalHeader()->isSectionHidden(cur.column()))
        return;
    const int col = firstEditableColumn(row);
    if (col >= 0)
        setCurrentIndex(model()->index(row, col));
}

bool TDBGrid::appendAndStart()
{
    // Both hooks must be set and canAppend must return true. Each hook is checked for being set
    // before it is called.
    if (readOnlyGrid || !canAppend || !canAppend() || !appendRow || !model())
        return false;
    // An untouched row the grid was on is replaced by the new one: the new row is the last.
    appendRow();
    // appendRow may leave the model empty. Then nothing is made current and false is returned.
    if (model()->rowCount() == 0)
        return false;
    const int row = model()->rowCount() - 1;
    const int col = firstEditableColumn(row);
    if (col >= 0)
        setCurrentIndex(model()->index(row, col));
    return true;
}

bool TDBGrid::moveToNextCell(bool append)
{
    if (!model())
        return false;
    const int rows = model()->rowCount();
    // Empty grid: only Enter (append true) can start a row. Tab gets false and so leaves the grid.
    if (rows == 0)
        return append && appendAndStart();
    const QModelIndex cur = currentIndex();
    // No current cell: the first row's start column becomes current. This counts as a move even
    // when no column is found.
    if (!cur.isValid()) {
        const int col = firstEditableColumn(0);
        if (col >= 0)
            setCurrentIndex(model()->index(0, col));
        return true;
    }
    const QList<int> cols = walkColumns(cur.row());
    if (cols.isEmpty())
        return false;
    // The next walkable column to the right of the current one, in display order.
    const QHeaderView* h = horizontalHeader();
    // cols is in display order, so the first one with a greater visual index is the nearest to the
    // right. Example: with display order A B C and B current, C is chosen. With C current, nothing
    // is found and the next row starts.
    const int at = h->visualIndex(cur.column());
    for (int c : cols)
        if (h->visualIndex(c) > at) {
            setCurrentIndex(model()->index(cur.row(), c));
            return true;
        }
    // Going to the next row returns true even if that row has no walkable column; the current cell
    // then stays where it was.
    if (cur.row() + 1 < rows) {
        const QList<int> next = walkColumns(cur.row() + 1);
        if (!next.isEmpty())
            setCurrentIndex(model()->index(cur.row() + 1, next.first()));
        return true;
    }
    // The last cell of the last row.
    return append && appendAndStart();
}

bool TDBGrid::moveToPriorCell()
{
    if (!model() || model()->rowCount() == 0)
        return false;
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return false;
    const QList<int> cols = walkColumns(cur.row());
    const QHeaderView* h = horizontalHeader();
    const int at = h->visualIndex(cur.column());
    // Scans cols from the end, so the nearest column to the left in display order is taken.
    for (auto it = cols.crbegin(); it != cols.crend(); ++it)
        if (h->visualIndex(*it) < at) {
            setCurrentIndex(model()->index(cur.row(), *it));
            return true;
        }
    // Before a row's first cell, the previous row's last walkable cell becomes current. Before row
    // 0's first cell, false lets the caller move the focus out.
    if (cur.row() > 0) {
        const QList<int> prior = walkColumns(cur.row() - 1);
        if (!prior.isEmpty())
            setCurrentIndex(model()->index(cur.row() - 1, prior.last()));
        return true;
    }
    return false;
}

bool TDBGrid::handleKey(int key, Qt::KeyboardModifiers mods)
{
    const bool shift = mods & Qt::ShiftModifier;
    // Ctrl+Enter and Alt+Enter are not handled here and fall through to the later checks.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        // EnterPressed is true only while the hook and the move run, so code they call can tell an
        // Enter move from other changes. It is cleared on every path out.
        EnterPressed = true;
        const QString field = currentField();
        // The hook gets the current column's field and may consume the key. In that case the grid
        // does not move.
        if (onEnterInColumn && !field.isEmpty() && onEnterInColumn(field)) {
            EnterPressed = false;
            return true;
        }
        // Enter always reports handled, whether or not the move found a cell.
        moveToNextCell(true);
        EnterPressed = false;
        return true;
    }
    // Tab walks the same cells as Enter but never appends: past the last one it leaves the grid,
    // Shift+Tab before the first one leaves it backwards.
    // A grid nothing may be typed into (a list, an approved bill) is left at once.
    const bool typing = !readOnlyGrid && hasEditableCell();
    if (key == Qt::Key_Tab && !shift) {
        // With no leaveGrid hook, the base class's focus chain is called directly.
        if (!typing || !moveToNextCell(false)) {
            if (leaveGrid)
                leaveGrid();
            else
                QTableView::focusNextPrevChild(true);
        }
        EnterPressed = false;
        return true;
    }
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && shift)) {
        if (!typing || !moveToPriorCell())
            QTableView::focusNextPrevChild(false);
        EnterPressed = false;
        return true;
    }
    if (shift && key == Qt::Key_Insert) {
        // The row count is taken before onItemNew, so the drug cell is made current only if the
        // hook added a row.
        const int rows = model() ? model()->rowCount() : 0;
        if (onItemNew)
            onItemNew();
        // The new row is typed into at once: its drug cell is current.
        if (model() && model()->rowCount() > rows) {
            const QModelIndex cur = currentIndex();
            // The current row is used when there is one; otherwise the last row is taken as the
            // new one.
            const int row = cur.isValid() ? cur.row() : model()->rowCount() - 1;
            const int col = firstEditableColumn(row);
            if (col >= 0)
                setCurrentIndex(model()->index(row, col));
        }
        return true;
    }
    if (shift && key == Qt::Key_Delete) {
        if (onItemDel)
            onItemDel();
        return true;
    }
    if ((mods & Qt::AltModifier) && key == Qt::Key_Down) {
        // The picker hook gets the current field, which is empty when there is no current cell.
        if (onAltDown)
            onAltDown(currentField());
        return true;
    }
    // False lets keyPressEvent pass the key on to QTableView.
    return false;
}

void TDBGrid::keyPressEvent(QKeyEvent* e)
{
    if (handleKey(e->key(), e->modifiers())) {
        e->accept();
        return;
    }
    // Printable means the text's first character is printable and neither Ctrl nor Alt is held;
    // Shift is allowed.
    const bool printable = !e->text().isEmpty() && e->text().at(0).isPrint()
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // A read-only grid swallows F2 and printable keys, so the view's edit triggers never open an
    // editor.
    if (readOnlyGrid && (e->key() == Qt::Key_F2 || printable)) {
        e->accept();
        return;
    }
    // Typing into an empty grid starts its first row at the drug column; typing with no current
    // cell (or on a hidden one) starts at the row's first cell to type into.
    if (printable && model()) {
        // When an empty grid cannot append, the key is swallowed instead of reaching the view.
        if (model()->rowCount() == 0 && !appendAndStart()) {
            e->accept();
            return;
        }
        ensureCurrentCell();
    }
    // With AnyKeyPressed set, the view opens the current cell's editor and passes the key on to
    // it.
    QTableView::keyPressEvent(e);
}

void TDBGrid::focusOutEvent(QFocusEvent* e)
{
    QTableView::focusOutEvent(e);
}

bool TDBGrid::focusNextPrevChild(bool next)
{
    // Tab is the grid's own key (see handleKey); other focus moves go the usual way.
    return QTableView::focusNextPrevChild(next);
}

bool TDBGrid::event(QEvent* e)
{
    // Tab and Shift+Tab reach the grid's rule before the focus chain takes them.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Caught before QWidget::event, which would use Tab to move the focus. Ctrl+Tab and
        // Alt+Tab go on to the base class. The key is accepted whatever handleKey returns.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            handleKey(k->key(), k->modifiers());
            e->accept();
            return true;
        }
    }
    return QTableView::event(e);
}

// ---- layouts --------------------------------------------------------------------------------

namespace {
// Same field-name rule as TDBGrid::fieldOf, for any table view's model.
QString fieldName(const QAbstractItemModel* m, int c)
{
    const QVariant f = m->headerData(c, Qt::Horizontal, Qt::UserRole);
    return f.isValid() && !f.toString().isEmpty() ? f.toString() : m->headerData(c, Qt::Horizontal).toString();
}
} // namespace

void applyGridLayout(QTableView* grid, const QString& layoutText)
{
    QAbstractItemModel* m = grid->model();
    const QList<LayoutEntry> layout = parseLayout(layoutText);
    if (!m || layout.isEmpty())
        return;
    QHeaderView* h = grid->horizontalHeader();
    QList<ColumnPlacement> cols;
    QHash<QString, int> logicalOf;
    // Collects the current columns in display order with visibility and width. logicalOf maps a
    // field name to its logical index; a later duplicate name replaces an earlier one.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const QString name = fieldName(m, logical);
        cols << ColumnPlacement{name, !h->isSectionHidden(logical), h->sectionSize(logical)};
        logicalOf.insert(name, logical);
    }
    const QList<ColumnPlacement> placed = applyLayout(cols, layout);
    // The returned list is used as the new display order: entry v goes to visual position v.
    for (int v = 0; v < placed.size(); ++v) {
        // A field name missing from logicalOf gives logical 0.
        const int logical = logicalOf.value(placed[v].field);
        // Positions are filled from the left. Later moves only target higher positions, so they
        // never disturb sections already placed.
        h->moveSection(h->visualIndex(logical), v);
        h->setSectionHidden(logical, !placed[v].visible);
        // A width of 0 or less keeps the section's current size, and hidden columns are never
        // resized.
        if (placed[v].visible && placed[v].width > 0)
            h->resizeSection(logical, placed[v].width);
    }
}

QString gridLayoutText(const QTableView* grid)
{
    const QAbstractItemModel* m = grid->model();
    if (!m)
        return {};
    const QHeaderView* h = grid->horizontalHeader();
    QList<ColumnPlacement> cols;
    // The same display-order walk as applyGridLayout, so the saved text reads back in this order.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        cols << ColumnPlacement{fieldName(m, logical), !h->isSectionHidden(logical), h->sectionSize(logical)};
    }
    return layoutOf(cols);
}

void LoadGridLayout(const QSqlDatabase& db, QTableView* grid, const LayoutKey& key, const QString& builtIn)
{
    try {
        QStringList columns;
        // Field names in model order, for layoutOrDefault to compare against the stored layout.
        if (const QAbstractItemModel* m = grid->model())
            for (int c = 0; c < m->columnCount(); ++c)
                columns << fieldName(m, c);
        applyGridLayout(grid, layoutOrDefault(db, key, columns, builtIn));
    } catch (const std::exception& e) {
        // A std::exception from reading or applying the stored layout is logged with the key's
        // class number and form, and builtIn is applied instead.
        qWarning("layout %d %s: %s", key.classNo, qPrintable(key.form), e.what());
        applyGridLayout(grid, builtIn);
    }
}

void SaveGridLayout(const QSqlDatabase& db, const QTableView* grid, const LayoutKey& key)
{
    try {
        saveLayoutText(db, key, gridLayoutText(grid));
    } catch (const std::exception& e) {
        // The failure is only logged; the caller is not told that the save failed.
        qWarning("layout %d %s not saved: %s", key.classNo, qPrintable(key.form), e.what());
    }
}

void ShowChineseColumns(QTableView* grid)
{
    QAbstractItemModel* m = grid->model();
    if (!m)
        return;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString n = m->headerData(c, Qt::Horizontal).toString();
        // A column is shown only when its title's first character has a code point from 0x3400 to
        // 0x9FFF. An empty title hides it. Every column is set, so any earlier hiding is
        // overwritten.
        const bool chinese = !n.isEmpty() && n.at(0).unicode() >= 0x3400 && n.at(0).unicode() <= 0x9FFF;
        grid->setColumnHidden(c, !chinese);
    }
}

bool ExportGrid(QTableView* grid)
{
    QAbstractItemModel* m = grid ? grid->model() : nullptr;
    // A missing grid, model or row gives false with no cursor change and no message.
    if (!m || m->rowCount() == 0)
        return false;
    // The wait cursor is restored before any message is shown, on both the failure and the success
    // path.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QHeaderView* h = grid->horizontalHeader();
    QList<int> cols;
    // The visible logical columns in display order, as in TDBGrid::visibleColumns but for any
    // table view.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            cols << logical;
    }
    const QString path = exportFilePath();
    QString err;
    const bool written = writeXlsx(path, tableFromModel(*m, cols), &err);
    // The opener runs only after a successful write.
    const bool opened = written && opener()(path);
    QApplication::restoreOverrideCursor();
    if (!written) {
        qWarning("export: %s", qPrintable(err));
        ShowMsg(kExportFailedMsg, kExportFailedCaption, MsgIcon::Information);
        return false;
    }
    // Written: say where, whether or not a program shows it.
    ShowMsg(exportedMessage(path, opened), kExportedCaption, opened ? MsgIcon::Information : MsgIcon::Warning);
    // Returns whether the file was opened, so a file that was written but not shown gives false.
    return opened;
}

void setExportOpener(std::function<bool(const QString&)> o)
{
    // An empty function is ignored, so the opener cannot be cleared.
    if (o)
        opener() = std::move(o);
}
