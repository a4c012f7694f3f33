/*
 * Adds the trade bills' existence checks to the base JSON options: jsonOptions replaces their
 * reference list with the side's party and the clerk, and payModeReference stays separate for the
 * bills that carry a pay mode.
 */
#include "trade/TradeKinds.h"

namespace trade {

billjson::Options jsonOptions(const Side& side)
{
    billjson::Options o = bills::baseJsonOptions();
    o.references = {{side.partyColumn, side.partyTable, side.partyColumn, side.partyMissing},
                    {QStringLiteral("EmpNo"), QStringLiteral("TF_Emp"), QStringLiteral("EmpNo"), QStringLiteral("业务员不存在: ")}};
    return o;
}

billjson::Reference payModeReference()
{
    return {QStringLiteral("PayModeNo"), QStringLiteral("TD_PayMode"), QStringLiteral("PayModeNo"), QStringLiteral("结算方式不存在: ")};
}

} // namespace trade
