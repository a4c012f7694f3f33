#pragma once
// Makes the sales windows reachable by their command names ("订销单", "销售单", "销售退货单").
void registerSalesWindows();
