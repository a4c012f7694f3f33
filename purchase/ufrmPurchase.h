#pragma once
// Makes the purchase windows reachable by their command names ("订购单", "进货单", "进货退货单", "进货结算单", "进货预付款").
void registerPurchaseWindows();
