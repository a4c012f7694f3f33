/*
 * Builds the purchase order window on the trade bill window: windowOf sets Excel export, the days
 * label, the IsStop choice, price history, approval and lookup refresh, each forwarding to the
 * TdmBuyOrder that the public constructor creates.
 */
#include "purchase/ufrmBuyOrder.h"

namespace {
TradeBillWindow windowOf(TdmBuyOrder* dm)
{
    TradeBillWindow w;
    w.objectName = QStringLiteral("frmBuyOrder");
    w.side = &trade::buySide();
    w.excel = true;
    w.daysLabel = true;
    w.choiceColumn = QStringLiteral("IsStop");
    w.choiceLabel = QStringLiteral("中止订单：");
    w.choices = billfamily::stopChoices();
    w.priceHistory = &TdmBuyOrder::priceHistory;
    w.audit = [dm](BillSession& s) { return dm->audit(s); };
    w.refreshLookups = [dm] { dm->refreshLookups(); };
    return w;
}
} // namespace

TfrmBuyOrder::TfrmBuyOrder(const QSqlDatabase& db, QWidget* parent) : TfrmBuyOrder(new TdmBuyOrder(business(db)), db, parent) {}

TfrmBuyOrder::TfrmBuyOrder(TdmBuyOrder* dm, const QSqlDatabase& db, QWidget* parent)
    : TfrmTradeBill(dm->buyOrderDef(), windowOf(dm), dm, db, parent), m_dm(dm)
{
}
