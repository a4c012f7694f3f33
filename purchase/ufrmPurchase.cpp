#include "purchase/ufrmPurchase.h"

#include "core/ufrmShowChild.h"
#include "purchase/ufrmBuyPick.h"

void registerPurchaseWindows()
{
    WindowRegistry& r = WindowRegistry::instance();
    r.add<TfrmBuyPick>(kBuyPickKind);
}
