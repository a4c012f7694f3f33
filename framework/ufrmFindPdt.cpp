/*
 * A modal drug picker that writes the chosen product number into a column of a caller's RowSet.
 * pick stores the target, resets the finder, sets the text without a search, searches once, then
 * runs exec; it returns whether setValue accepted the value. Typing narrows through DrugFinder.
 * The grid's layout is reloaded under its layout key whenever the rows are loaded again, and it is
 * saved after "定制" and on every close. "新增" and "更改" close the window and hand the same target and
 * column to callbacks registered for every instance through setDrugDialogs.
 */
#include "framework/ufrmFindPdt.h"

#include "core/Failure.h"
#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/ufrmPrintCustom.h"
#include "framework/RowSet.h"
#include "framework/ui_GridTools.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// These function-local statics are shared by all pickers and stay empty until setDrugDialogs fills
// them; an empty one makes its button a plain cancel.
std::function<void(RowSet*, const QString&)>& newDrug()
{
    static std::function<void(RowSet*, const QString&)> f;
    return f;
}
std::function<void(RowSet*, const QString&)>& editDrug()
{
    static std::function<void(RowSet*, const QString&)> f;
    return f;
}
// The finder's own columns when none are stored for class 991.
const QString kPdtFinderLayout = QStringLiteral(
    "药品编号[80]药品名称[160]规格[90]核算单位[60]数量[60]药品通用名[120]生产厂家[160]药品类别[80]");
// The layout is stored under DrugFinder's layout class and the name "TfrmFindPdt".
const LayoutKey kPdtFinderLayoutKey{DrugFinder::kLayoutClass, QStringLiteral("TfrmFindPdt")};
} // namespace

// Each call replaces both callbacks for every picker, including pickers that already exist.
void TfrmFindPdt::setDrugDialogs(std::function<void(RowSet*, const QString&)> newPdt,
                                 std::function<void(RowSet*, const QString&)> editPdt)
{
    newDrug() = std::move(newPdt);
    editDrug() = std::move(editPdt);
}

TfrmFindPdt::TfrmFindPdt(const QSqlDatabase& db, QWidget* parent) : QDialog(parent), m_db(db), m_finder(db)
{
    setObjectName(QStringLiteral("frmFindPdt"));
    setWindowTitle(QStringLiteral("选择药品"));
    resize(720, 440);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("药品资料含"), this));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("edtText"));
    top->addWidget(m_text, 1);
    v->addLayout(top);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(&m_finder.rows());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    v->addWidget(m_grid, 1);
    auto* b = new QHBoxLayout;
    auto button = [&](const char* name, const QString& text) {
        auto* p = new QPushButton(text, this);
        p->setObjectName(QString::fromLatin1(name));
        b->addWidget(p);
        return p;
    };
    QPushButton* btnNew = button("btnNew", QStringLiteral("新增"));
    QPushButton* btnEdit = button("btnModify", QStringLiteral("更改"));
    QPushButton* btnCustom = button("btnCustom", QStringLiteral("定制"));
    b->addStretch(1);
    m_ok = button("btnOK", QStringLiteral("确定"));
    m_ok->setDefault(true);
    QPushButton* btnCancel = button("btnCancel", QStringLiteral("取消"));
    v->addLayout(b);

    connect(m_text, &QLineEdit::textChanged, this, &TfrmFindPdt::search);
    connect(m_ok, &QPushButton::clicked, this, &TfrmFindPdt::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { accept(); });
    connect(btnNew, &QPushButton::clicked, this, [this] {
        // The callback gets this pick's target and column. Since accept is not reached, pick
        // returns false.
        RowSet* t = m_target;
        const QString c = m_column;
        reject();
        if (newDrug())
            newDrug()(t, c);
    });
    connect(btnEdit, &QPushButton::clicked, this, [this] {
        RowSet* t = m_target;
        const QString c = m_column;
        reject();
        if (editDrug())
            editDrug()(t, c);
    });
    connect(btnCustom, &QPushButton::clicked, this, [this] {
        // The layout is saved only when the column chooser reports a change.
        if (ChooseGridColumns(m_grid))
            SaveGridLayout(m_db, m_grid, kPdtFinderLayoutKey);
    });
    // Enter in the grid is caught by eventFilter and picks the current row.
    m_grid->installEventFilter(this);
}

// m_finder is destroyed before the QWidget base deletes the grid, so the grid drops the model
// first.
TfrmFindPdt::~TfrmFindPdt() { m_grid->setModel(nullptr); }

void TfrmFindPdt::search()
{
    try {
        // The first search after opening always sets up the columns. Later ones do this only when
        // setText caused a new load, as the loads counter shows.
        const bool requery = !m_finder.rows().isOpen();
        const int before = m_finder.rows().loads();
        m_finder.setText(m_text->text());
        if (requery || m_finder.rows().loads() != before) {
            ShowChineseColumns(m_grid);
            LoadGridLayout(m_db, m_grid, kPdtFinderLayoutKey, kPdtFinderLayout);
        }
    } catch (const DbError& e) {
        ShowMsg(failure::describe(e, QStringLiteral("ufrmFindPdt")), QStringLiteral("错误"), MsgIcon::Error);
    }
    // This runs after a failure too, so OK always follows canConfirm.
    m_ok->setEnabled(m_finder.canConfirm());
    if (m_finder.canConfirm() && !m_grid->currentIndex().isValid())
        m_grid->setCurrentIndex(m_finder.rows().index(0, 0));
}

bool TfrmFindPdt::pick(RowSet* target, const QString& column, const QString& text, bool fromButton)
{
    m_target = target;
    m_column = column;
    m_picked = false;
    // Each pick starts from a reset finder, so the previous pick's rows are not reused.
    m_finder.reset();
    {
        // The blocker stops textChanged from starting a search here; the single search comes right
        // after.
        const QSignalBlocker b(m_text);
        m_text->setText(text);
    }
    search();
    // Opened from a button, focus goes to the grid, so Enter picks at once; opened from typed
    // text, focus goes to the text box so typing can continue.
    if (fromButton)
        m_grid->setFocus();
    else
        m_text->setFocus();
    exec();
    return m_picked;
}

void TfrmFindPdt::accept()
{
    // With nothing to confirm or no target, the window stays open.
    if (!m_finder.canConfirm() || !m_target)
        return;
    const QModelIndex cur = m_grid->currentIndex();
    const QString pdt = m_finder.pdtNoOf(cur.isValid() ? cur.row() : 0);
    // The window closes even when setValue refuses the number; pick then returns false.
    m_picked = m_target->setValue(m_column, pdt);
    QDialog::accept();
}

// Accept, reject and closing the window all end here, so the layout is saved whichever way it
// closes.
void TfrmFindPdt::done(int r)
{
    // The layout the user left is kept for next time.
    SaveGridLayout(m_db, m_grid, kPdtFinderLayoutKey);
    QDialog::done(r);
}

bool TfrmFindPdt::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_grid && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter in the grid picks the current row. In the text box, Enter reaches the default OK
        // button, which also runs accept.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
