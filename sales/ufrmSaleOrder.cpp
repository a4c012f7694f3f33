/*
 * Builds the sales order window over a TdmSale made here, with a declaration that routes approval,
 * price history and lookup refresh to that module. The delegating constructor makes the module
 * before the base class is given it.
 */
#include "sales/ufrmSaleOrder.h"

namespace {
TradeBillWindow windowOf(TdmSale* dm)
{
    TradeBillWindow w;
    w.objectName = QStringLiteral("frmSaleOrder");
    w.side = &trade::saleSide();
    w.excel = true;
    w.daysLabel = true;
    w.choiceColumn = QStringLiteral("IsStop");
    w.choiceLabel = QStringLiteral("中止订单：");
    w.choices = billfamily::stopChoices();
    w.priceHistory = &TdmSale::priceHistory;
    w.audit = [dm](BillSession& s) { return dm->audit(s); };
    w.refreshLookups = [dm] { dm->refreshLookups(); };
    return w;
}
} // namespace

TfrmSaleOrder::TfrmSaleOrder(const QSqlDatabase& db, QWidget* parent) : TfrmSaleOrder(new TdmSale(business(db)), db, parent) {}

TfrmSaleOrder::TfrmSaleOrder(TdmSale* dm, const QSqlDatabase& db, QWidget* parent)
    : TfrmTradeBill(dm->saleOrderDef(), windowOf(dm), dm, db, parent), m_dm(dm)
{
}
