/*
 * Registers the purchase order and the purchase return as bill kinds. Each gets its JSON fill
 * options and a header column with its choices: IsStop for the order, RefundMode for the return.
 */
#include "purchase/BuyOrderBackKinds.h"

#include "purchase/udmBuyBack.h"
#include "purchase/udmBuyOrder.h"
#include "trade/TradeKinds.h"

namespace purchase {

billjson::Options buyOrderJsonOptions()
{
    billjson::Options o = trade::jsonOptions(trade::buySide());
    // Both start from the buy side's options, but only the order adds the pay-mode reference.
    o.references << trade::payModeReference();
    o.itemOrder = {QStringLiteral("PdtNo"), QStringLiteral("UnitName")};
    return o;
}

billjson::Options buyBackJsonOptions()
{
    billjson::Options o = trade::jsonOptions(trade::buySide());
    // The return's item order includes the batch; the order's lists only the drug and the unit.
    o.itemOrder = {QStringLiteral("PdtNo"), QStringLiteral("UnitName"), QStringLiteral("BatchNo")};
    return o;
}

void registerOrderBackKinds()
{
    billkinds::add(bills::kind({kBuyOrderKind, kBuyOrderRight, &buyOrderJsonOptions,
                                QStringLiteral("IsStop"), &billfamily::stopChoices()},
                               &TdmBuyOrder::buyOrder));
    billkinds::add(bills::kind({kBuyBackKind, kBuyBackRight, &buyBackJsonOptions,
                                QStringLiteral("RefundMode"), &billfamily::buyRefundChoices()},
                               &TdmBuyBack::buyBack));
}

} // namespace purchase
