#pragma once
// The sales bills the command line reaches by name: "订销单", "销售单", "销售退货单", "门诊销售".

#include "bills/BillJson.h"

namespace sales {
// Registers the sales bill kinds with billkinds (core/BillKinds.h). Call once at start.
void registerBillKinds();
billjson::Options saleOrderJsonOptions();
billjson::Options salePickJsonOptions();
billjson::Options saleBackJsonOptions();
billjson::Options saleHisJsonOptions();
} // namespace sales
