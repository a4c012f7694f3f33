/*
 * Lets the user tick rows of a search session's list and hands back the ticked keys. A click on
 * the tick column, or Space on the grid, toggles that row's tick in the session's row model.
 * accept() copies the session's ticked keys into m_keys and sets m_confirmed before the dialog
 * closes.
 */
#include "framework/ufrmFindSelect.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

TfrmFindSelect::TfrmFindSelect(const SearchCatalogue& catalogue, const QSqlDatabase& db, QWidget* parent)
    : TfrmSearchBase(SearchSession::Mode::Select, catalogue, db, parent)
{
    setObjectName(QStringLiteral("frmFindSelect"));
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == m_session->rows().columnIndex(m_session->catalogue().tickColumn))
            toggle(i.row());
    });
}

void TfrmFindSelect::toggle(int row) { m_session->rows().toggleTick(row); }

bool TfrmFindSelect::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_grid && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
        if (m_grid->currentIndex().isValid())
            toggle(m_grid->currentIndex().row());
        // Space is consumed even when the grid has no current cell, so the grid never handles it
        // itself.
        return true;
    }
    return TfrmSearchBase::eventFilter(o, e);
}

void TfrmFindSelect::accept()
{
    m_keys = m_session->tickedKeys();
    m_confirmed = true;
    QDialog::accept();
}
