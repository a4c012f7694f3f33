/*
 * A search dialog with a text box, two optional date rows, a grid over the SearchSession's rows,
 * and OK and Cancel buttons. Edits to the text and the dates are passed to the session, which
 * decides what to query and what to narrow. After each change, updateState enables OK from
 * canConfirm and makes the first row current. m_loading stops the changes this code makes to the
 * editors from reaching the session. OpenSearch runs the base query, and accept stores the key of
 * the current row in resultKey.
 */
#include "framework/ufrmFind.h"

#include "core/Failure.h"
#include "core/DbError.h"
#include "core/MessageSink.h"
#include "framework/ui_GridTools.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmSearchBase::TfrmSearchBase(SearchSession::Mode mode, const SearchCatalogue& catalogue, const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_session(std::make_unique<SearchSession>(mode, catalogue, db))
{
    m_loading = true;   // setting the dates below asks for nothing yet
    setWindowTitle(kFindCaption);
    resize(640, 420);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_label = new QLabel(catalogue.label, this);
    m_label->setObjectName(QStringLiteral("lblLabel"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("edtText"));
    top->addWidget(m_label);
    top->addWidget(m_text, 1);
    v->addLayout(top);

    // Both rows are always built, and a row whose filter is not set is only hidden. This means
    // fromDate, toDate and datesChanged always find four editors; an invalid catalogue date shows
    // as today.
    auto dateRow = [&](const DateFilter& f, QWidget** row, QDateEdit** from, QDateEdit** to, int n) {
        *row = new QWidget(this);
        (*row)->setObjectName(QStringLiteral("pnlDate%1").arg(n));
        auto* h = new QHBoxLayout(*row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(f.caption, *row));
        *from = new QDateEdit(*row);
        (*from)->setObjectName(QStringLiteral("dtpFrom%1").arg(n));
        *to = new QDateEdit(*row);
        (*to)->setObjectName(QStringLiteral("dtpTo%1").arg(n));
        for (QDateEdit* e : {*from, *to}) {
            e->setCalendarPopup(true);
            e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        }
        (*from)->setDate(f.from.isValid() ? f.from : QDate::currentDate());
        (*to)->setDate(f.to.isValid() ? f.to : QDate::currentDate());
        h->addWidget(*from);
        h->addWidget(new QLabel(QStringLiteral("至"), *row));
        h->addWidget(*to);
        h->addStretch(1);
        (*row)->setVisible(f.isSet());
        v->addWidget(*row);
        // Setting the dates above happens before these connections exist, and m_loading is also
        // set, so building the rows runs no query.
        connect(*from, &QDateEdit::dateChanged, this, [this] { datesChanged(); });
        connect(*to, &QDateEdit::dateChanged, this, [this] { datesChanged(); });
    };
    dateRow(catalogue.date1, &m_dateRow1, &m_from1, &m_to1, 1);
    dateRow(catalogue.date2, &m_dateRow2, &m_from2, &m_to2, 2);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    // The grid shows the session's model directly; the destructor detaches it again.
    m_grid->setModel(&m_session->rows());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    v->addWidget(m_grid, 1);

    m_buttons = new QWidget(this);
    auto* b = new QHBoxLayout(m_buttons);
    b->setContentsMargins(0, 0, 0, 0);
    b->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("确定"), m_buttons);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), m_buttons);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    b->addWidget(m_ok);
    b->addWidget(m_cancel);
    v->addWidget(m_buttons);

    connect(m_text, &QLineEdit::textChanged, this, [this] { textChanged(); });
    connect(m_ok, &QPushButton::clicked, this, &TfrmSearchBase::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { accept(); });
    // Every reload of the session's rows refreshes the OK button and the current row.
    connect(&m_session->rows(), &QAbstractItemModel::modelReset, this, [this] { updateState(); });
    m_loading = false;
}

TfrmSearchBase::~TfrmSearchBase()
{
    // m_session is destroyed after this body but before the QWidget base deletes the grid, so the
    // model is detached first.
    m_grid->setModel(nullptr);
}

bool TfrmSearchBase::runSafely(const std::function<void()>& query)
{
    // The wait cursor is restored on both the success path and the DbError path.
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        query();
        QApplication::restoreOverrideCursor();
        return true;
    } catch (const DbError& e) {
        QApplication::restoreOverrideCursor();
        ShowMsg(failure::describe(e, QStringLiteral("ufrmFind")), QStringLiteral("错误"), MsgIcon::Error);
        // After a failed query the rows are emptied, so the grid does not keep showing the
        // previous result.
        m_session->rows().clear();
        return false;
    }
}

bool TfrmSearchBase::OpenSearch(const QString& text)
{
    // The earlier result is cleared, so a cancelled window reports no confirmation and an empty
    // key.
    m_confirmed = false;
    m_key.clear();
    // The text is set with m_loading on, so textChanged does not narrow; open below receives the
    // same text itself.
    m_loading = true;
    m_text->setText(text);
    m_loading = false;
    const bool ok = runSafely([&] { m_session->open(text); });
    showColumns();
    updateState();
    return ok;
}

void TfrmSearchBase::showColumns()
{
    ShowChineseColumns(m_grid);
    m_grid->resizeColumnsToContents();
}

void TfrmSearchBase::updateState()
{
    m_ok->setEnabled(m_session->canConfirm());
    // A freshly loaded list gets row 0 as its current row, so Enter or OK confirms the first
    // match.
    if (m_session->rows().rowCount() > 0 && !m_grid->currentIndex().isValid())
        m_grid->setCurrentIndex(m_session->rows().index(0, 0));
}

void TfrmSearchBase::textChanged()
{
    if (m_loading)
        return;
    m_session->setText(m_text->text());
    updateState();
}

void TfrmSearchBase::datesChanged()
{
    if (m_loading)
        return;
    // The filters are copied from the catalogue to keep their other settings, and only the four
    // dates are replaced, including those of a hidden row.
    DateFilter d1 = m_session->catalogue().date1;
    DateFilter d2 = m_session->catalogue().date2;
    d1.from = m_from1->date();
    d1.to = m_to1->date();
    d2.from = m_from2->date();
    d2.to = m_to2->date();
    runSafely([&] { m_session->setDates(d1, d2); });
    showColumns();
    updateState();
}

void TfrmSearchBase::accept()
{
    if (!m_session->canConfirm())
        return;
    const QModelIndex cur = m_grid->currentIndex();
    // With no current row, row 0 is taken; canConfirm above has already allowed the confirmation.
    m_key = m_session->keyOf(cur.isValid() ? cur.row() : 0);
    m_confirmed = true;
    QDialog::accept();
}

void TfrmSearchBase::keyPressEvent(QKeyEvent* e)
{
    // Up and down move in the list while typing in the search box.
    if (m_text->hasFocus() && (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up)) {
        const int rows = m_session->rows().rowCount();
        if (rows > 0) {
            // With no current row, r starts at 0, so Down moves to row 1 and Up to row 0.
            int r = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
            // The move is clamped to the list. For example, with 5 rows and row 4 current, Down
            // gives qBound(0, 5, 4) = 4 and the row stays put.
            r = qBound(0, r + (e->key() == Qt::Key_Down ? 1 : -1), rows - 1);
            // The current column is kept; an invalid index has column -1, and that case falls back
            // to column 0.
            m_grid->setCurrentIndex(m_session->rows().index(r, m_grid->currentIndex().column() < 0 ? 0 : m_grid->currentIndex().column()));
        }
        // Up and Down are consumed even when the list is empty, so the text box never handles
        // them.
        return;
    }
    QDialog::keyPressEvent(e);
}

TfrmFind::TfrmFind(const SearchCatalogue& catalogue, const QSqlDatabase& db, QWidget* parent)
    : TfrmSearchBase(SearchSession::Mode::Find, catalogue, db, parent)
{
    setObjectName(QStringLiteral("frmFind"));
}
