/*
 * Stores and restores a table view's column order, visibility and widths under a class number and
 * the grid's object name, and offers a modal dialog for picking one row from a filtered list.
 * Every layout function takes a column's field name from the model's horizontal header UserRole,
 * both when it collects placements and when it matches stored entries back to logical columns.
 * Loading swallows a DbError and leaves the grid as it was, while saving turns one into false. The
 * pick dialog stores each row's source index on its items, so the choice still points into the
 * caller's rows after the proxy has filtered them.
 */
#include "pos/ufrmPosGrid.h"

#include "core/DbError.h"
#include "framework/GridLayout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace posui {

namespace {
// Walks the header in visual order rather than logical order, so the list follows what the user
// sees after moving sections; each entry holds the field name, whether the column is shown and its
// current width.
QList<ColumnPlacement> placements(QTableView* grid)
{
    QList<ColumnPlacement> out;
    QHeaderView* h = grid->horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        out << ColumnPlacement{grid->model()->headerData(logical, Qt::Horizontal, Qt::UserRole).toString(),
                               !grid->isColumnHidden(logical), grid->columnWidth(logical)};
    }
    return out;
}
} // namespace

void applyLayoutText(QTableView* grid, const QString& text)
{
    const QList<LayoutEntry> entries = parseLayout(text);
    // An empty parse result, or a grid without a model, leaves the current arrangement untouched.
    if (entries.isEmpty() || !grid->model())
        return;
    const QList<ColumnPlacement> placed = applyLayout(placements(grid), entries);
    QHeaderView* h = grid->horizontalHeader();
    for (int visual = 0; visual < placed.size(); ++visual) {
        // Finds the logical column whose header UserRole matches the entry's field; when several
        // columns match, the last one is kept.
        int logical = -1;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal, Qt::UserRole).toString() == placed[visual].field)
                logical = c;
        // An entry whose field has no column in this model is skipped.
        if (logical < 0)
            continue;
        // Entries are handled in ascending visual order, so each move fixes position visual and
        // only shifts columns at or after it.
        h->moveSection(h->visualIndex(logical), visual);
        grid->setColumnHidden(logical, !placed[visual].visible);
        // A hidden column, or a width of zero or less, keeps the width the column already has.
        if (placed[visual].visible && placed[visual].width > 0)
            grid->setColumnWidth(logical, placed[visual].width);
    }
}

// The text form of the current placements, the counterpart of applyLayoutText.
QString layoutText(QTableView* grid) { return layoutOf(placements(grid)); }

// The counter's class numbers are its own; its grids keep their layouts under their names.
void loadLayout(const QSqlDatabase& db, QTableView* grid, int classNo)
{
    try {
        // The grid's objectName is part of the key, so a grid must keep the same objectName
        // between saving and loading to find its layout again.
        applyLayoutText(grid, loadLayoutText(db, {classNo, grid->objectName()}));
    } catch (const DbError&) {
        // A layout that cannot be read leaves the grid as it is.
    }
}

bool saveLayout(const QSqlDatabase& db, QTableView* grid, int classNo)
{
    try {
        saveLayoutText(db, {classNo, grid->objectName()}, layoutText(grid));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool isAltF4Close(const QEvent* e)
{
    // Qt marks events from the window system as spontaneous, so a close() called by code is never
    // taken for Alt+F4; the modifier is queried live because a close event carries no key state.
    return e->spontaneous() && (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
}

} // namespace posui

TfrmPosPick::TfrmPosPick(const QString& caption, const QStringList& headers, const QList<QStringList>& rows, int filterColumn,
                         QWidget* parent, const QList<bool>& greyed)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPosPick"));
    setWindowTitle(caption);
    // A row shorter than headers leaves its trailing cells empty, and extra cells beyond the
    // header count are dropped.
    m_model = new QStandardItemModel(int(rows.size()), int(headers.size()), this);
    m_model->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < headers.size() && c < rows[r].size(); ++c) {
            auto* it = new QStandardItem(rows[r][c]);
            // The source row index is kept in UserRole+1 of every item; takeCurrent reads it back
            // so the result indexes rows, not proxy rows.
            it->setData(r, Qt::UserRole + 1);
            it->setEditable(false);
            // QList::value gives false past its end, so greyed may be shorter than rows or empty.
            if (greyed.value(r))
                it->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            m_model->setItem(r, c, it);
        }
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterKeyColumn(filterColumn);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(headers.value(filterColumn) + QStringLiteral(" 包含内容"), this));
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("edtFilter"));
    row->addWidget(m_filter, 1);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdPick"));
    m_grid->setModel(m_proxy);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->resizeColumnsToContents();
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    // Neither button is auto-default, so Enter is left to the event filter, which takes the
    // current row.
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* v = new QVBoxLayout(this);
    v->addLayout(row);
    v->addWidget(m_grid, 1);
    v->addLayout(buttons);
    resize(640, 360);

    // OK is enabled only while the filtered list has rows; when rows exist but none is current,
    // the first becomes current.
    auto update = [this, ok] {
        ok->setEnabled(m_proxy->rowCount() > 0);
        if (m_proxy->rowCount() > 0 && !m_grid->currentIndex().isValid())
            m_grid->setCurrentIndex(m_proxy->index(0, 0));
    };
    connect(m_filter, &QLineEdit::textChanged, this, [this, update](const QString& t) {
        // Trimmed so stray spaces around the typed text do not narrow the list.
        m_proxy->setFilterFixedString(t.trimmed());
        update();
    });
    connect(ok, &QPushButton::clicked, this, [this] { takeCurrent(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { takeCurrent(); });
    m_filter->installEventFilter(this);
    m_grid->installEventFilter(this);
    update();
    m_grid->setFocus();
}

bool TfrmPosPick::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            takeCurrent();
            return true;
        }
        // Up and Down typed in the filter box are passed to the grid, so the highlight moves while
        // the focus stays in the filter.
        if (watched == m_filter && (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up)) {
            QApplication::sendEvent(m_grid, e);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmPosPick::takeCurrent()
{
    const QModelIndex i = m_grid->currentIndex();
    // With no current row, as when the filter leaves nothing, the dialog stays open.
    if (!i.isValid())
        return;
    // Example: with ten rows and a filter leaving rows 4 and 7, taking the second visible row
    // gives 7.
    m_chosen = m_proxy->data(m_proxy->index(i.row(), 0), Qt::UserRole + 1).toInt();
    accept();
}

std::optional<int> TfrmPosPick::pick(QWidget* parent, const QString& caption, const QStringList& headers,
                                     const QList<QStringList>& rows, int filterColumn, const QList<bool>& greyed)
{
    TfrmPosPick dlg(caption, headers, rows, filterColumn, parent, greyed);
    // Cancel, Esc or closing the window gives nothing; otherwise the index stored by takeCurrent.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.chosen();
}
