/*
 * The advanced mode of the search dialog. It adds "查找" and "高级" in front of OK and Cancel and
 * keeps the grid hidden until a search returns rows. Changes to the text or the dates only update
 * the session and hide the grid again. "高级" runs the filter window over the catalogue's conditions
 * and searches with what it returns.
 */
#include "framework/ufrmFindAdvanced.h"

#include "framework/ufrmFilter.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

TfrmFindAdvanced::TfrmFindAdvanced(const SearchCatalogue& catalogue, const QSqlDatabase& db, QWidget* parent)
    : TfrmSearchBase(SearchSession::Mode::Advanced, catalogue, db, parent), m_db(db)
{
    setObjectName(QStringLiteral("frmFindAdvanced"));
    // The base class builds m_buttons with a QHBoxLayout. Both buttons are inserted at index 0, so
    // the order ends as 查找, 高级, stretch, 确定, 取消.
    auto* row = qobject_cast<QHBoxLayout*>(m_buttons->layout());
    m_find = new QPushButton(QStringLiteral("查找"), m_buttons);
    m_find->setObjectName(QStringLiteral("btnFind"));
    m_advanced = new QPushButton(QStringLiteral("高级"), m_buttons);
    m_advanced->setObjectName(QStringLiteral("btnAdvanced"));
    row->insertWidget(0, m_advanced);
    row->insertWidget(0, m_find);
    m_advanced->setEnabled(!catalogue.conditions.isEmpty());
    // "查找" becomes the default button, so Enter searches instead of confirming.
    m_ok->setDefault(false);
    m_find->setDefault(true);
    connect(m_find, &QPushButton::clicked, this, &TfrmFindAdvanced::find);
    connect(m_advanced, &QPushButton::clicked, this, &TfrmFindAdvanced::advanced);
    showGrid(false);
}

void TfrmFindAdvanced::showGrid(bool on)
{
    m_grid->setVisible(on);
    if (on) {
        showColumns();
        if (isVisible())
            resize(width(), width() * 3 / 4);
    } else if (isVisible()) {
        adjustSize();
    }
    updateState();
}

void TfrmFindAdvanced::showEvent(QShowEvent* e)
{
    TfrmSearchBase::showEvent(e);
    // The window shrinks to fit when it is first shown without its grid.
    if (!m_grid->isVisible())
        adjustSize();
}

void TfrmFindAdvanced::textChanged()
{
    if (m_loading)
        return;
    m_session->setText(m_text->text());
    showGrid(false);
}

void TfrmFindAdvanced::datesChanged()
{
    if (m_loading)
        return;
    DateFilter d1 = m_session->catalogue().date1;
    DateFilter d2 = m_session->catalogue().date2;
    d1.from = m_from1->date();
    d1.to = m_to1->date();
    d2.from = m_from2->date();
    d2.to = m_to2->date();
    m_session->setDates(d1, d2);
    showGrid(false);
}

void TfrmFindAdvanced::find()
{
    bool found = false;
    // If the query throws, found stays false and the grid stays hidden.
    runSafely([&] { found = m_session->search(); });
    showGrid(found);
}

void TfrmFindAdvanced::advanced()
{
    // The filter window starts from the session's current conditions, so opening "高级" again
    // continues the previous conditions.
    TfrmFilter filter(m_session->catalogue().conditions, m_session->conditions(), m_db, this);
    if (filter.exec() != QDialog::Accepted)
        return;
    bool found = false;
    runSafely([&] { found = m_session->searchConditions(filter.conditions()); });
    showGrid(found);
}
