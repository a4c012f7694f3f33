#pragma once
// The sales windows: the bill windows as rows ("订销单", "销售单", "销售退货单", "门诊销售"), the
// settlement and prepayment ("销售结算单", "销售预收款") and "电子病历", reachable by their command
// names; and "处方信息", the detail dialog of the report "处方查找".

#include "trade/ufrmTradeBill.h"

// The sales bill windows, a row each.
const QList<TradeBillWindow>& salesBillWindows();

void registerSalesWindows();
