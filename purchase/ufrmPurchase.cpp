/*
 * Declares the purchase bill windows as one static table and registers them together with the buy
 * side's pay windows. Each row gives a command name, object name, side, a module built from a
 * definition method and, for the receipt and return, the catalogue and copy methods, plus the
 * window's flags. Only the receipt row has a make function, which opens a TfrmBuyPick with its
 * import and export. registerPurchaseWindows passes the table to the trade bill registry and
 * registers the settlement and prepayment windows for the buy side.
 */
#include "purchase/ufrmPurchase.h"

#include "purchase/udmBuyBack.h"
#include "purchase/udmBuyOrder.h"
#include "purchase/ufrmBuyPick.h"
#include "trace/ui_TraceBill.h"
#include "trade/ufrmPayBill.h"

const QList<TradeBillWindow>& purchaseBillWindows()
{
    const trade::Side* buy = &trade::buySide();
    // A function-local static, built once on the first call; every later call returns the same
    // list, so TfrmBuyPick can look its own row up by kBuyPickKind.
    static const QList<TradeBillWindow> rows{
        {.command = kBuyOrderKind, .objectName = QStringLiteral("frmBuyOrder"), .side = buy,
         .module = tradeModule(&TdmBuyOrder::buyOrderDef), .excel = true, .daysLabel = true, .choice = stopChoice(),
         .priceHistory = &TdmBuyOrder::priceHistory},
        {.command = kBuyPickKind, .objectName = QStringLiteral("frmBuyPick"), .side = buy,
         .module = tradeModule(&TdmBuy::buyPickDef, &TdmBuy::useOrderCatalogue, &TdmBuy::useOrder), .daysLabel = true,
         .copyName = "mnuUseOrder", .copyCaption = QStringLiteral("引用订购单"), .priceHistory = &TdmBuy::priceHistory,
         .traceCodes = &traceui::addCodeCommand,
         .make = [](const QSqlDatabase& db, QWidget* parent) -> TfrmTradeBill* { return new TfrmBuyPick(db, parent); }},
        // Goods go back out of stock: the batch column offers and accepts batches with stock only.
        {.command = kBuyBackKind, .objectName = QStringLiteral("frmBuyBack"), .side = buy,
         .module = tradeModule(&TdmBuyBack::buyBackDef, &TdmBuyBack::usePickCatalogue, &TdmBuyBack::usePick),
         .issuesStock = true, .inStockOnly = true, .choice = refundChoice(billfamily::buyRefundChoices()),
         .copyName = "mnuUsePick", .copyCaption = buy->usePickCaption, .priceHistory = &TdmBuyBack::priceHistory,
         .traceCodes = &traceui::addCodeCommand},
    };
    return rows;
}

void registerPurchaseWindows()
{
    registerTradeBillWindows(purchaseBillWindows());
    // The settlement and prepayment windows are not rows here; they come from the pay window
    // registry for the buy side.
    registerPayWindows(trade::buySide());
}
