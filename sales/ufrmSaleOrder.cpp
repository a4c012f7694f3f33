#include "sales/ufrmSaleOrder.h"

#include "core/udmSys.h"
#include "framework/ui_GridTools.h"
#include "purchase/ui_BillExtras.h"

namespace {
QSqlDatabase business(const QSqlDatabase& db) { return db.isValid() ? db : dmSys ? dmSys->cnn() : QSqlDatabase(); }
} // namespace

TfrmSaleOrder::TfrmSaleOrder(const QSqlDatabase& db, QWidget* parent)
    : TfrmSaleOrder(std::make_unique<TdmSale>(business(db)), db, parent)
{
}

TfrmSaleOrder::TfrmSaleOrder(std::unique_ptr<TdmSale> dm, const QSqlDatabase& db, QWidget* parent)
    : TfrmBaseBill1(dm->saleOrderDef(), db, parent), m_dm(dm.release())
{
    m_dm->setParent(this);
    setObjectName(QStringLiteral("frmSaleOrder"));
    // The order's grid goes to Excel.
    HiddenCommands.remove(Cmd::Excel);
    billui::addDaysLabel(this);
    setPrintFormats({QStringLiteral("格式一"), QStringLiteral("格式二")});
    cbxIsStop = billui::addChoice(this, QStringLiteral("IsStop"), QStringLiteral("中止订单："), billfamily::stopChoices());
    mnuPriceHis = billui::addCommand(this, "mnuPriceHis", billui::kBuyPriceCaption, QStringLiteral("Ctrl+D"), true,
                                         [this] {
                                             if (const auto r = TdmSale::priceHistory(bill()))
                                                 billui::showPriceHistory(billui::kSalePriceCommand, *r);
                                         });
    mnuStockView = billui::addCommand(this, "mnuStockView", billui::kStockStatusCaption, QStringLiteral("Ctrl+T"), true,
                                        [this] { billui::showStockStatus(billfamily::currentPdtNo(bill()), connection(), this); });
    billui::addToolButton(this, "btnExcel", commandAction(Cmd::Excel), QStringLiteral("Excel"));
    UpdateCommands();
}

void TfrmSaleOrder::UpdateCommands()
{
    TfrmBaseBill1::UpdateCommands();
    if (!mnuStockView)
        return;   // still being built
    billui::updateCommands(this, nullptr, mnuPriceHis, billui::kSalePriceCommand, mnuStockView);
}

void TfrmSaleOrder::commandTriggered(Cmd c)
{
    if (c == Cmd::Audit) {
        commitFocusedField();
        m_dm->audit(bill());
        UpdateCommands();
        return;
    }
    if (c == Cmd::Excel) {
        ExportGrid(DBGrid1);
        return;
    }
    TfrmBaseBill1::commandTriggered(c);
}

void TfrmSaleOrder::MDataSet1RefreshLookUp()
{
    m_dm->refreshLookups();
    TfrmBaseBill1::MDataSet1RefreshLookUp();
}
