/*
 * Builds the purchase return window on the trade bill window from a TdmBuyBack module. windowOf
 * fills a TradeBillWindow whose callbacks forward to that module: the refund mode choice, copying
 * rows from a receipt, the price history, approval and lookup refresh. The public constructor
 * makes the module on the business connection and delegates to the private one, which then adds
 * the trace-code command.
 */
#include "purchase/ufrmBuyBack.h"

#include "trace/ui_TraceBill.h"

namespace {
TradeBillWindow windowOf(TdmBuyBack* dm)
{
    TradeBillWindow w;
    w.objectName = QStringLiteral("frmBuyBack");
    w.side = &trade::buySide();
    // Goods go back out of stock: the batch column offers and accepts batches with stock only.
    w.issuesStock = true;
    w.inStockOnly = true;
    w.choiceColumn = QStringLiteral("RefundMode");
    w.choiceLabel = QStringLiteral("退货方式：");
    w.choices = billfamily::buyRefundChoices();
    w.copyName = "mnuUsePick";
    w.copyCaption = w.side->usePickCaption;
    // Both copy callbacks capture dm, so they stay valid only while the module lives.
    w.copyCatalogue = [dm](BillSession& s) { return dm->usePickCatalogue(s); };
    w.copyRows = [dm](BillSession& s, const QString& no) { return dm->usePick(s, no); };
    w.priceHistory = &TdmBuyBack::priceHistory;
    w.audit = [dm](BillSession& s) { return dm->audit(s); };
    w.refreshLookups = [dm] { dm->refreshLookups(); };
    return w;
}
} // namespace

TfrmBuyBack::TfrmBuyBack(const QSqlDatabase& db, QWidget* parent) : TfrmBuyBack(new TdmBuyBack(business(db)), db, parent) {}

// The module must exist before the base is built, because the base takes its definition from
// dm->buyBackDef().
TfrmBuyBack::TfrmBuyBack(TdmBuyBack* dm, const QSqlDatabase& db, QWidget* parent)
    : TfrmTradeBill(dm->buyBackDef(), windowOf(dm), dm, db, parent), m_dm(dm)
{
    traceui::addCodeCommand(this);
}
