/*
 * Shows one column of values read from a SELECT, lets the user narrow it by typing and pick one
 * row. A QStandardItemModel holds the values, a case-insensitive QSortFilterProxyModel filters
 * them and the QTableView shows the proxy, so every index used for the current row or the chosen
 * value is a proxy index. prepare must run before each showing: it empties the model, the filter
 * and the last choice, then refills. updateState keeps the OK button, the current row and the
 * column width in step with the filtered row count after every change.
 */
#include "core/ufrmSelectDlg.h"

#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/ufrmShowChild.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <memory>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TfrmSelectDlg::TfrmSelectDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSelectDlg"));
    setWindowTitle(QStringLiteral("选择"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_model = new QStandardItemModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdSelect"));
    m_grid->setModel(m_proxy);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    // With both headers hidden and no horizontal scroll bar, updateState sizes the single column
    // to fit the grid's width.
    m_grid->horizontalHeader()->hide();
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("edtFilter"));
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // As default button, OK receives Enter typed in the filter box, so Enter takes the highlighted
    // row.
    m_ok->setDefault(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_filter, 1);
    bottom->addWidget(m_ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(300, 360);

    connect(m_filter, &QLineEdit::textChanged, this, &TfrmSelectDlg::applyFilter);
    connect(m_grid, &QTableView::doubleClicked, this, &TfrmSelectDlg::onOk);
    connect(m_ok, &QPushButton::clicked, this, &TfrmSelectDlg::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Typing narrows the list while the arrow keys move in it, so Enter takes the row highlighted.
    m_filter->installEventFilter(this);
}

// Up, Down, PageUp and PageDown typed in the filter box are sent to the grid and consumed, so the
// current row moves while focus stays in the box. Every other key, and every other object, goes on
// to QDialog's handling.
bool TfrmSelectDlg::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_filter && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // With Alt held the key stays with the line edit.
            if (k->modifiers() & Qt::AltModifier)
                break;
            QApplication::sendEvent(m_grid, e);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// The old rows, filter text and last choice are dropped before the query runs, so a query that
// fails leaves an empty list rather than stale values.
void TfrmSelectDlg::prepare(const QSqlDatabase& db, const QString& select, const QString& field, const QVariantList& binds)
{
    m_chosen.clear();
    m_model->clear();
    // Signals are blocked so that clearing the box does not run applyFilter; the proxy filter is
    // reset directly instead.
    m_filter->blockSignals(true);
    m_filter->clear();
    m_filter->blockSignals(false);
    m_proxy->setFilterFixedString(QString());
    QSqlQuery q = sql::exec(db, select, binds);
    while (q.next())
        m_model->appendRow(new QStandardItem(sql::value(q.record(), field).toString()));
    // Sets one column even when the query returned no rows, so column 0 exists for updateState to
    // size.
    m_model->setColumnCount(1);
    updateState();
}

void TfrmSelectDlg::applyFilter()
{
    // Contains, either case; blanks alone do not filter.
    const QString t = m_filter->text();
    // Text that is all blanks clears the filter; any other text is used with its blanks, so " ab"
    // matches only values containing " ab".
    m_proxy->setFilterFixedString(t.trimmed().isEmpty() ? QString() : t);
    updateState();
}

void TfrmSelectDlg::updateState()
{
    // rows is the filtered count. Example for the width: a 300-pixel grid with a 1-pixel frame and
    // 5 rows gives 300 - 2 - 20 = 278; with 1 row, 298; never less than 20.
    const int rows = m_proxy->rowCount();
    m_ok->setEnabled(rows > 0);
    // Makes the first filtered row current when none is, so OK and Enter always have a row to
    // take.
    if (rows > 0 && !m_grid->currentIndex().isValid())
        m_grid->setCurrentIndex(m_proxy->index(0, 0));
    // Room for the scroll bar once there is something to scroll.
    m_grid->setColumnWidth(0, qMax(20, m_grid->width() - 2 * m_grid->frameWidth() - (rows >= 2 ? 20 : 0)));
}

void TfrmSelectDlg::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    updateState();
}

void TfrmSelectDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    updateState();
    // Focus goes to the filter box so the user can type at once.
    m_filter->setFocus();
}

void TfrmSelectDlg::onOk()
{
    // Guards an empty filtered list; otherwise takes the current row, or the first filtered row if
    // none is current.
    if (m_proxy->rowCount() == 0)
        return;
    QModelIndex i = m_grid->currentIndex();
    if (!i.isValid())
        i = m_proxy->index(0, 0);
    m_chosen = m_proxy->data(i).toString();
    accept();
}

// Reuses the form registered as TfrmSelectDlg if there is one, else builds a dialog owned by the
// unique_ptr and deleted on return. A DbError from prepare is shown as an error and gives no
// value, as does cancelling.
std::optional<QString> PickValue(const QSqlDatabase& db, const QString& select, const QString& field, const QVariantList& binds)
{
    QPointer<TfrmSelectDlg> shared = qobject_cast<TfrmSelectDlg*>(FindForm(QStringLiteral("TfrmSelectDlg")));
    std::unique_ptr<TfrmSelectDlg> own;
    TfrmSelectDlg* dlg = shared.data();
    if (!dlg) {
        own = std::make_unique<TfrmSelectDlg>();
        dlg = own.get();
    }
    try {
        dlg->prepare(db, select, field, binds);
    } catch (const DbError& e) {
        ShowMsg(e.message(), QStringLiteral("错误"), MsgIcon::Error);
        return std::nullopt;
    }
    // A shared dialog left showing is hidden first so that exec opens it anew as a modal dialog.
    if (dlg->isVisible())
        dlg->hide();
    if (dlg->exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg->chosen();
}
