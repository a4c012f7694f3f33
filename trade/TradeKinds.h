#pragma once
// What the trade bills' command-line kinds (bills/CommandKinds) add to every bill's input: the
// side's party and the clerk must exist, the pay mode where the bill has one.

#include "bills/CommandKinds.h"
#include "trade/TradeSide.h"

namespace trade {

billjson::Options jsonOptions(const Side& side);
billjson::Reference payModeReference();

} // namespace trade
