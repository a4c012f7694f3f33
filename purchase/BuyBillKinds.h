#pragma once
// The purchase bills the command line reaches by name ("进货单").

#include "bills/BillJson.h"

namespace purchase {
// Registers the purchase bill kinds with billkinds (core/BillKinds.h). Call once at start.
void registerBillKinds();
// How the command line fills a receipt from JSON.
billjson::Options buyPickJsonOptions();
}
