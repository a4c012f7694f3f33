#pragma once
// Makes the purchase windows reachable by their command names ("订购单", "进货单", "进货退货单").
void registerPurchaseWindows();
