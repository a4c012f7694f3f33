/*
 * A modal drug picker over PdtFinderModel: the catalogue loads at construction, and choose
 * refreshes the stock, applies the filter text, runs exec and returns m_chosen. take and editDrug
 * are the places that set m_chosen and accept. The new and edit dialogs are callbacks kept in
 * function-local statics shared by every picker, and updateState turns their buttons on or off to
 * match. done saves the grid's column layout on every close.
 */
#include "pos/ufrmFindPdtPos.h"

#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/uPublic_Var.h"
#include "core/ufrmPrintCustom.h"
#include "pos/PdtFinder.h"
#include "pos/uPublic_Pos.h"
#include "pos/ufrmPosGrid.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Empty until setDrugDialogs installs a function; an empty function turns its button off.
TfrmFindPdtPos::NewDrug& newDrug()
{
    static TfrmFindPdtPos::NewDrug f;
    return f;
}
TfrmFindPdtPos::EditDrug& editDrugDialog()
{
    static TfrmFindPdtPos::EditDrug f;
    return f;
}
} // namespace

// Replaces both callbacks at once for every picker; an open picker reflects the change at its next
// updateState.
void TfrmFindPdtPos::setDrugDialogs(NewDrug n, EditDrug e)
{
    newDrug() = std::move(n);
    editDrugDialog() = std::move(e);
}

TfrmFindPdtPos::TfrmFindPdtPos(const QSqlDatabase& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TfrmFindPdtPos"));
    setWindowTitle(QStringLiteral("选择药品"));
    m_model = new PdtFinderModel(this);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("药品资料含"), this));
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("edtFilter"));
    row->addWidget(m_filter, 1);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdPdt"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    m_new = new QPushButton(QStringLiteral("新增"), this);
    m_new->setObjectName(QStringLiteral("btnNew"));

    m_edit = new QPushButton(QStringLiteral("更改"), this);
    m_edit->setObjectName(QStringLiteral("btnEdit"));
    // Ctrl+N and Ctrl+M press the buttons at once (a button's own shortcut clicks it only after
    // its pressed look has been shown, when the next key may already have arrived).
    for (const auto& [button, key] : {std::pair{m_new, QKeySequence(Qt::CTRL | Qt::Key_N)},
                                      std::pair{m_edit, QKeySequence(Qt::CTRL | Qt::Key_M)}}) {
        auto* a = new QAction(this);
        a->setShortcut(key);
        // WindowShortcut lets the keys work wherever the focus is in this dialog.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, button, [b = button] {
            // A disabled button ignores the key, e.g. Ctrl+M on an empty list does nothing because
            // updateState turned 更改 off.
            if (b->isEnabled())
                b->click();
        });
        addAction(a);
    }
    auto* custom = new QPushButton(QStringLiteral("定制"), this);
    custom->setObjectName(QStringLiteral("btnCustom"));
    // No button takes Enter for itself; the event filter sends Enter to take instead.
    for (QPushButton* b : {m_ok, cancel, m_new, m_edit, custom})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_new);
    buttons->addWidget(m_edit);
    buttons->addWidget(custom);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* v = new QVBoxLayout(this);
    v->addLayout(row);
    v->addWidget(m_grid, 1);
    v->addLayout(buttons);
    resize(900, 520);

    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_model->setFilterText(t);
        updateState();
    });
    connect(m_ok, &QPushButton::clicked, this, [this] { take(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { take(); });
    connect(m_new, &QPushButton::clicked, this, [this] { editDrug(true); });
    connect(m_edit, &QPushButton::clicked, this, [this] { editDrug(false); });
    connect(custom, &QPushButton::clicked, this, [this] {
        // The layout is saved only when ChooseGridColumns returns true.
        if (ChooseGridColumns(m_grid))
            posui::saveLayout(m_db, m_grid, pos::kFindPdtPosClass);
    });
    m_filter->installEventFilter(this);
    m_grid->installEventFilter(this);

    reload();
    posui::loadLayout(m_db, m_grid, pos::kFindPdtPosClass);
}

void TfrmFindPdtPos::reload()
{
    // A load error is shown, not thrown; updateState still runs, so an empty model leaves 确定 and
    // 更改 off.
    try {
        m_model->load(m_db);
    } catch (const DbError& e) {
        ShowMsg(e.message(), QStringLiteral("错误"), MsgIcon::Error);
    }
    updateState();
}

void TfrmFindPdtPos::updateState()
{
    m_ok->setEnabled(m_model->rowCount() > 0);
    m_new->setEnabled(bool(newDrug()));
    m_edit->setEnabled(bool(editDrugDialog()) && m_model->rowCount() > 0);
    // A valid current row is kept; otherwise the first row becomes current so Enter has something
    // to take.
    if (m_model->rowCount() > 0 && !m_grid->currentIndex().isValid())
        m_grid->setCurrentIndex(m_model->index(0, 0));
}

QString TfrmFindPdtPos::choose(const QString& text)
{
    // Cleared so a cancelled run, or chosen() afterwards, gives no drug from an earlier run.
    m_chosen.clear();
    // The catalogue is read once, its stock each time the picker opens: sales move it all day.
    try {
        m_model->loadQuantities(m_db);
    } catch (const DbError& e) {
        ShowMsg(e.message(), QStringLiteral("错误"), MsgIcon::Error);
    }
    m_filter->setText(text.trimmed());
    // setText emits no textChanged when the text is unchanged, so the filter is applied here as
    // well.
    m_model->setFilterText(text.trimmed());
    updateState();
    if (exec() != QDialog::Accepted)
        return {};
    return m_chosen;
}

void TfrmFindPdtPos::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    m_filter->setFocus();
    m_filter->selectAll();
}

void TfrmFindPdtPos::done(int r)
{
    // Runs for accept and reject alike, Esc included.
    posui::saveLayout(m_db, m_grid, pos::kFindPdtPosClass);
    QDialog::done(r);
}

bool TfrmFindPdtPos::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter in the text box or the grid takes the current drug.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            take();
            return true;
        }
        // Up and down in the text box walk the list, so the hands stay on the keys.
        if (watched == m_filter && (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up || k->key() == Qt::Key_PageDown
                                    || k->key() == Qt::Key_PageUp)) {
            // Forwarded synchronously, so the grid moves its current row as if it had the key.
            QApplication::sendEvent(m_grid, e);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmFindPdtPos::take()
{
    const QModelIndex i = m_grid->currentIndex();
    // Nothing current means no choice, and the dialog stays open.
    if (m_model->rowCount() == 0 || !i.isValid())
        return;
    // The grid shows the model directly, so view rows are model rows.
    m_chosen = m_model->pdtNoAt(i.row());
    accept();
}

void TfrmFindPdtPos::editDrug(bool isNew)
{
    // Without the installed callback or the drug-editing right the call returns silently.
    if ((isNew ? !newDrug() : !editDrugDialog()) || !pos::canEditDrugs(CurrentRights))
        return;
    const QModelIndex i = m_grid->currentIndex();
    const QString current = isNew || !i.isValid() ? QString() : m_model->pdtNoAt(i.row());
    // Editing needs a current drug; an empty number stops here.
    if (!isNew && current.isEmpty())
        return;
    // The callback runs with this picker as parent and returns the saved drug's number, or empty
    // when nothing was saved.
    const QString saved = isNew ? newDrug()(this) : editDrugDialog()(this, current);
    if (saved.isEmpty())
        return;
    // The catalogue is read again so the saved drug is current, and its number becomes choose's
    // result.
    reload();
    m_chosen = saved;
    accept();
}
