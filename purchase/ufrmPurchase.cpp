#include "purchase/ufrmPurchase.h"

#include "core/ufrmShowChild.h"
#include "purchase/ufrmBuyBack.h"
#include "purchase/ufrmBuyOrder.h"
#include "purchase/ufrmBuyPay.h"
#include "purchase/ufrmBuyPick.h"

void registerPurchaseWindows()
{
    WindowRegistry& r = WindowRegistry::instance();
    r.add<TfrmBuyPick>(kBuyPickKind);
    r.add<TfrmBuyOrder>(kBuyOrderKind);
    r.add<TfrmBuyBack>(kBuyBackKind);
    r.add<TfrmBuyPay>(paybill::settlement(trade::buySide()).name);
    r.add<TfrmBuyPayPre>(paybill::prepayment(trade::buySide()).name);
}
