#pragma once
// Makes the sales windows reachable by their command names ("订销单", "销售单", "销售退货单", "销售结算单", "销售预收款",
// "门诊销售", "电子病历") and registers "处方信息", the detail dialog of the report "处方查找".
void registerSalesWindows();
