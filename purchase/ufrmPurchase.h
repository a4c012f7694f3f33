#pragma once
// Makes the purchase windows reachable by their command names ("进货单").
void registerPurchaseWindows();
