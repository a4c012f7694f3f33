#include "sales/ufrmSales.h"

#include "core/ufrmShowChild.h"
#include "sales/CFFind.h"
#include "sales/IllDoc.h"
#include "sales/ufrmCFFind.h"
#include "sales/ufrmIllDoc.h"
#include "sales/ufrmSaleBack.h"
#include "sales/ufrmSaleHis.h"
#include "sales/ufrmSaleOrder.h"
#include "sales/ufrmSalePay.h"
#include "sales/ufrmSalePick.h"

void registerSalesWindows()
{
    WindowRegistry& r = WindowRegistry::instance();
    r.add<TfrmSaleOrder>(kSaleOrderKind);
    r.add<TfrmSalePick>(kSalePickKind);
    r.add<TfrmSaleBack>(kSaleBackKind);
    r.add<TfrmSalePay>(paybill::salePay().settleKind);
    r.add<TfrmSalePayPre>(paybill::salePay().preKind);
    r.add<TfrmSaleHis>(kSaleHisKind);
    r.add<TfrmIllDoc>(illdoc::kCaption);
    r.add<TfrmCFFind>(cffind::kCaption);
}
