/*
 * Adds a stock command to the drug list: an action on the window, in the action menu and on a
 * text-only toolbar button, with Ctrl+T active while focus is anywhere in the window. showStock
 * opens a modal stock view for the current row's PdtNo.
 */
#include "masterdata/ufrmPdt.h"

#include "stock/ufrmPdtStockView.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

TfrmPdt::TfrmPdt(const QSqlDatabase& db, QWidget* parent) : TfrmMasterList(md::Kind::Pdt, db, parent)
{
    mnuStock = new QAction(QStringLiteral("库存状况"), this);
    mnuStock->setObjectName(QStringLiteral("mnuStock"));
    mnuStock->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    mnuStock->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(mnuStock);
    mnuAct->addAction(mnuStock);
    connect(mnuStock, &QAction::triggered, this, &TfrmPdt::showStock);
    if (auto* bar = findChild<QToolBar*>(QStringLiteral("ToolBar1"))) {
        btnStock = new QToolButton(bar);
        btnStock->setObjectName(QStringLiteral("btnStock"));
        btnStock->setDefaultAction(mnuStock);
        btnStock->setToolButtonStyle(Qt::ToolButtonTextOnly);
        btnStock->setFocusPolicy(Qt::NoFocus);
        // actions().value(4) is null when the bar has fewer than five actions, and the button then
        // goes at the end.
        bar->insertWidget(bar->actions().value(4), btnStock);
    }
}

void TfrmPdt::showStock()
{
    RowSet& s = list();
    // An empty list or a blank drug number shows nothing.
    if (s.isEmpty())
        return;
    const QString pdtNo = s.value(QStringLiteral("PdtNo")).toString();
    if (pdtNo.trimmed().isEmpty())
        return;
    TfrmPdtStockView view(connection(), this);
    view.LoadPdtStock(pdtNo);
    view.exec();
}
