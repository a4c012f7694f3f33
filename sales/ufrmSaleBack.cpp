#include "sales/ufrmSaleBack.h"

#include "trace/ui_TraceBill.h"

namespace {
TradeBillWindow windowOf(TdmSale* dm)
{
    TradeBillWindow w;
    w.objectName = QStringLiteral("frmSaleBack");
    w.side = &trade::saleSide();
    // Goods may come back into a batch the store no longer holds: the list shows every batch, but
    // a typed batch must have stock, as on a delivery.
    w.issuesStock = true;
    w.typedBatchInStock = true;
    w.choiceColumn = QStringLiteral("RefundMode");
    w.choiceLabel = QStringLiteral("退货方式：");
    w.choices = billfamily::saleRefundChoices();
    w.copyName = "mnuUsePick";
    w.copyCaption = w.side->usePickCaption;
    w.copyCatalogue = [dm](BillSession& s) { return dm->usePickCatalogue(s); };
    w.copyRows = [dm](BillSession& s, const QString& no) { return dm->usePick(s, no); };
    w.priceHistory = &TdmSale::priceHistory;
    w.audit = [dm](BillSession& s) { return dm->audit(s); };
    w.refreshLookups = [dm] { dm->refreshLookups(); };
    return w;
}
} // namespace

TfrmSaleBack::TfrmSaleBack(const QSqlDatabase& db, QWidget* parent) : TfrmSaleBack(new TdmSale(business(db)), db, parent) {}

TfrmSaleBack::TfrmSaleBack(TdmSale* dm, const QSqlDatabase& db, QWidget* parent)
    : TfrmTradeBill(dm->saleBackDef(), windowOf(dm), dm, db, parent), m_dm(dm)
{
    traceui::addCodeCommand(this);
}
