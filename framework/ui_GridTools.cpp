#include "framework/ui_GridTools.h"

#include "core/MessageSink.h"
#include "framework/GridExport.h"
#include "framework/GridLayout.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QUrl>

namespace {

// Cell editors hand Enter, Tab and the item keys to the grid's rule instead of the view's own.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            const bool shift = k->modifiers() & Qt::ShiftModifier;
            const bool alt = k->modifiers() & Qt::AltModifier;
            const bool ours = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Tab
                || k->key() == Qt::Key_Backtab || (shift && (k->key() == Qt::Key_Insert || k->key() == Qt::Key_Delete))
                || (alt && k->key() == Qt::Key_Down);
            if (ours) {
                auto* editor = qobject_cast<QWidget*>(object);
                const int key = k->key();
                const Qt::KeyboardModifiers mods = k->modifiers();
                emit commitData(editor);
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
};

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
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(false);
    horizontalHeader()->setSectionsMovable(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
}

void TDBGrid::setReadOnlyGrid(bool ro)
{
    readOnlyGrid = ro;
    if (ro && state() == QAbstractItemView::EditingState)
        commitEditor();
}

QString TDBGrid::fieldOf(int logicalColumn) const
{
    if (!model())
        return {};
    const QVariant f = model()->headerData(logicalColumn, Qt::Horizontal, Qt::UserRole);
    return f.isValid() && !f.toString().isEmpty() ? f.toString()
                                                   : model()->headerData(logicalColumn, Qt::Horizontal).toString();
}

int TDBGrid::columnOfField(const QString& field) const
{
    if (!model())
        return -1;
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
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) {
        QWidget* f = QApplication::focusWidget();
        if (f && viewport()->isAncestorOf(f))
            editor = f;
    }
    if (editor) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TDBGrid::moveToNextCell()
{
    if (!model())
        return;
    const QHeaderView* h = horizontalHeader();
    QModelIndex cur = currentIndex();
    const int rows = model()->rowCount();
    // Visible columns in display order.
    QList<int> cols;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            cols << logical;
    }
    if (cols.isEmpty())
        return;
    if (rows == 0) {
        if (canAppend && canAppend() && appendRow) {
            appendRow();
            if (model()->rowCount() > 0)
                setCurrentIndex(model()->index(0, cols.first()));
        }
        return;
    }
    if (!cur.isValid()) {
        setCurrentIndex(model()->index(0, cols.first()));
        return;
    }
    const int at = int(cols.indexOf(cur.column()));
    if (at >= 0 && at + 1 < cols.size()) {
        setCurrentIndex(model()->index(cur.row(), cols[at + 1]));
        return;
    }
    if (cur.row() + 1 < rows) {
        setCurrentIndex(model()->index(cur.row() + 1, cols.first()));
        return;
    }
    // The last cell of the last row.
    if (!readOnlyGrid && canAppend && canAppend() && appendRow) {
        appendRow();
        if (model()->rowCount() > rows)
            setCurrentIndex(model()->index(model()->rowCount() - 1, cols.first()));
    }
}

bool TDBGrid::handleKey(int key, Qt::KeyboardModifiers mods)
{
    const bool shift = mods & Qt::ShiftModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        EnterPressed = true;
        const QString field = currentField();
        if (onEnterInColumn && !field.isEmpty() && onEnterInColumn(field)) {
            EnterPressed = false;
            return true;
        }
        moveToNextCell();
        EnterPressed = false;
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (!EnterPressed && leaveGrid)
            leaveGrid();
        EnterPressed = false;
        return true;
    }
    if (shift && key == Qt::Key_Insert) {
        if (onItemNew)
            onItemNew();
        return true;
    }
    if (shift && key == Qt::Key_Delete) {
        if (onItemDel)
            onItemDel();
        return true;
    }
    if ((mods & Qt::AltModifier) && key == Qt::Key_Down) {
        if (onAltDown)
            onAltDown(currentField());
        return true;
    }
    return false;
}

void TDBGrid::keyPressEvent(QKeyEvent* e)
{
    if (handleKey(e->key(), e->modifiers())) {
        e->accept();
        return;
    }
    if (readOnlyGrid && (e->key() == Qt::Key_F2 || (!e->text().isEmpty() && e->text().at(0).isPrint()))) {
        e->accept();
        return;
    }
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

// ---- layouts --------------------------------------------------------------------------------

namespace {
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
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const QString name = fieldName(m, logical);
        cols << ColumnPlacement{name, !h->isSectionHidden(logical), h->sectionSize(logical)};
        logicalOf.insert(name, logical);
    }
    const QList<ColumnPlacement> placed = applyLayout(cols, layout);
    for (int v = 0; v < placed.size(); ++v) {
        const int logical = logicalOf.value(placed[v].field);
        h->moveSection(h->visualIndex(logical), v);
        h->setSectionHidden(logical, !placed[v].visible);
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
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        cols << ColumnPlacement{fieldName(m, logical), !h->isSectionHidden(logical), h->sectionSize(logical)};
    }
    return layoutOf(cols);
}

void LoadGridLayout(const QSqlDatabase& db, QTableView* grid, int classNo, const QString& builtIn)
{
    try {
        applyGridLayout(grid, layoutOrDefault(db, classNo, builtIn));
    } catch (const std::exception& e) {
        qWarning("layout %d: %s", classNo, e.what());
        applyGridLayout(grid, builtIn);
    }
}

void SaveGridLayout(const QSqlDatabase& db, const QTableView* grid, int classNo)
{
    try {
        saveLayoutText(db, classNo, gridLayoutText(grid));
    } catch (const std::exception& e) {
        qWarning("layout %d not saved: %s", classNo, e.what());
    }
}

void ShowChineseColumns(QTableView* grid)
{
    QAbstractItemModel* m = grid->model();
    if (!m)
        return;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString n = m->headerData(c, Qt::Horizontal).toString();
        const bool chinese = !n.isEmpty() && n.at(0).unicode() >= 0x3400 && n.at(0).unicode() <= 0x9FFF;
        grid->setColumnHidden(c, !chinese);
    }
}

bool ExportGrid(QTableView* grid)
{
    QAbstractItemModel* m = grid ? grid->model() : nullptr;
    if (!m || m->rowCount() == 0)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QHeaderView* h = grid->horizontalHeader();
    QList<int> cols;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            cols << logical;
    }
    const QString path = exportFilePath();
    QString err;
    const bool ok = writeXlsx(path, tableFromModel(*m, cols), &err) && opener()(path);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        qWarning("export: %s", qPrintable(err));
        ShowMsg(kExportFailedMsg, kExportFailedCaption, MsgIcon::Information);
    }
    return ok;
}

void setExportOpener(std::function<bool(const QString&)> o)
{
    if (o)
        opener() = std::move(o);
}
