/*
 * Registers the purchase receipt as a bill kind reached by name, together with the buy side's
 * order, return and payment kinds. It also builds the receipt's JSON fill options.
 */
#include "purchase/BuyBillKinds.h"

#include "purchase/BuyOrderBackKinds.h"
#include "purchase/udmBuy.h"
#include "trade/PayBill.h"
#include "trade/TradeKinds.h"

namespace purchase {

billjson::Options buyPickJsonOptions()
{
    billjson::Options o = trade::jsonOptions(trade::buySide());
    o.ignoredHeader << QStringLiteral("Sel");
    // The checker's code must exist in TF_Emp as an EmpNo; otherwise it is reported with this
    // prefix.
    o.references << billjson::Reference{QStringLiteral("EmpNo_Check"), QStringLiteral("TF_Emp"), QStringLiteral("EmpNo"),
                                        QStringLiteral("验收人不存在: ")}
                 << trade::payModeReference();
    o.itemOrder = {QStringLiteral("PdtNo"), QStringLiteral("UnitName"), QStringLiteral("BatchNo")};
    return o;
}

void registerBillKinds()
{
    billkinds::add(bills::kind({kBuyPickKind, kBuyPickRight, &buyPickJsonOptions}, &TdmBuy::buyPick));
    registerOrderBackKinds();
    paybill::registerKinds(trade::buySide());
}

} // namespace purchase
