#pragma once
// The purchase order ("订购单") and purchase return ("进货退货单") as bill kinds the command line
// reaches by name.

#include "bills/BillJson.h"

namespace purchase {
// Registers both kinds with billkinds (core/BillKinds.h). Call once at start.
void registerOrderBackKinds();
billjson::Options buyOrderJsonOptions();
billjson::Options buyBackJsonOptions();
} // namespace purchase
