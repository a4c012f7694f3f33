#pragma once
// The purchase windows: the bill windows as rows ("订购单", "进货单", "进货退货单") and the
// settlement and prepayment ("进货结算单", "进货预付款"), reachable by their command names.

#include "trade/ufrmTradeBill.h"

// The purchase bill windows, a row each.
const QList<TradeBillWindow>& purchaseBillWindows();

void registerPurchaseWindows();
