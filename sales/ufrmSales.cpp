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
#include "reports/ufrmBaseRpt.h"

void registerSalesWindows()
{
    WindowRegistry& r = WindowRegistry::instance();
    r.add<TfrmSaleOrder>(kSaleOrderKind);
    r.add<TfrmSalePick>(kSalePickKind);
    r.add<TfrmSaleBack>(kSaleBackKind);
    r.add<TfrmSalePay>(paybill::settlement(trade::saleSide()).name);
    r.add<TfrmSalePayPre>(paybill::prepayment(trade::saleSide()).name);
    r.add<TfrmSaleHis>(kSaleHisKind);
    r.add<TfrmIllDoc>(illdoc::kCaption);
    // "处方查找" is a report; its "明细" is the prescription's dialog.
    registerDetailDialog(cffind::kDetailCaption, [](const QSqlDatabase& db, const QVariantMap& row, QWidget* parent) {
        TfrmCFFindDlg dlg(db, row.value(QStringLiteral("BillNo")).toString(), parent);
        dlg.exec();
    });
}
