#include "sales/ufrmSales.h"

#include "core/ufrmShowChild.h"
#include "reports/ufrmBaseRpt.h"
#include "sales/CFFind.h"
#include "sales/IllDoc.h"
#include "sales/ufrmCFFind.h"
#include "sales/ufrmIllDoc.h"
#include "sales/ufrmSaleHis.h"
#include "sales/ufrmSalePick.h"
#include "trace/ui_TraceBill.h"
#include "trade/ufrmPayBill.h"

const QList<TradeBillWindow>& salesBillWindows()
{
    const trade::Side* sale = &trade::saleSide();
    static const QList<TradeBillWindow> rows{
        {.command = kSaleOrderKind, .objectName = QStringLiteral("frmSaleOrder"), .side = sale,
         .module = tradeModule(&TdmSale::saleOrderDef), .excel = true, .daysLabel = true, .choice = stopChoice(),
         .priceHistory = &TdmSale::priceHistory},
        // The batch column offers and accepts only batches with stock in the bill's store.
        {.command = kSalePickKind, .objectName = QStringLiteral("frmSalePick"), .side = sale,
         .module = tradeModule(&TdmSale::salePickDef, &TdmSale::useOrderCatalogue, &TdmSale::useOrder), .daysLabel = true,
         .issuesStock = true, .inStockOnly = true, .copyName = "mnuUseOrder", .copyCaption = QStringLiteral("引用订销单"),
         .priceHistory = &TdmSale::priceHistory, .traceCodes = &traceui::addCodeCommand,
         .make = [](const QSqlDatabase& db, QWidget* parent) -> TfrmTradeBill* { return new TfrmSalePick(db, parent); }},
        // Goods may come back into a batch the store no longer holds: the list shows every batch,
        // but a typed batch must have stock, as on a delivery.
        {.command = kSaleBackKind, .objectName = QStringLiteral("frmSaleBack"), .side = sale,
         .module = tradeModule(&TdmSale::saleBackDef, &TdmSale::usePickCatalogue, &TdmSale::usePick), .issuesStock = true,
         .typedBatchInStock = true, .choice = refundChoice(billfamily::saleRefundChoices()), .copyName = "mnuUsePick",
         .copyCaption = sale->usePickCaption, .priceHistory = &TdmSale::priceHistory,
         .traceCodes = &traceui::addCodeCommand},
        // As the delivery: the batch column offers and accepts batches with stock in the store.
        {.command = kSaleHisKind, .objectName = QStringLiteral("frmSaleHis"), .side = &trade::clinicSide(),
         .module = tradeModule(&TdmSaleHis::saleHisDef), .issuesStock = true, .inStockOnly = true,
         .make = [](const QSqlDatabase& db, QWidget* parent) -> TfrmTradeBill* { return new TfrmSaleHis(db, parent); }},
    };
    return rows;
}

void registerSalesWindows()
{
    registerTradeBillWindows(salesBillWindows());
    registerPayWindows(trade::saleSide());
    WindowRegistry::instance().add<TfrmIllDoc>(illdoc::kCaption);
    // "处方查找" is a report; its "明细" is the prescription's dialog.
    registerDetailDialog(cffind::kDetailCaption, [](const QSqlDatabase& db, const QVariantMap& row, QWidget* parent) {
        TfrmCFFindDlg dlg(db, row.value(QStringLiteral("BillNo")).toString(), parent);
        dlg.exec();
    });
}
