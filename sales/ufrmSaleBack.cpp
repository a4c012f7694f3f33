#include "sales/ufrmSaleBack.h"

#include "core/udmSys.h"
#include "purchase/ui_BillExtras.h"

namespace {
QSqlDatabase business(const QSqlDatabase& db) { return db.isValid() ? db : dmSys ? dmSys->cnn() : QSqlDatabase(); }
} // namespace

TfrmSaleBack::TfrmSaleBack(const QSqlDatabase& db, QWidget* parent)
    : TfrmSaleBack(std::make_unique<TdmSale>(business(db)), db, parent)
{
}

TfrmSaleBack::TfrmSaleBack(std::unique_ptr<TdmSale> dm, const QSqlDatabase& db, QWidget* parent)
    : TfrmBaseBill1(dm->saleBackDef(), db, parent), m_dm(dm.release())
{
    m_dm->setParent(this);
    setObjectName(QStringLiteral("frmSaleBack"));
    // Goods may come back into a batch the store no longer holds: the list shows every batch.
    IssuesStock = true;
    InStockOnly = false;
    setPrintFormats({QStringLiteral("格式一"), QStringLiteral("格式二")});
    cbxRefundMode = billui::addChoice(this, QStringLiteral("RefundMode"), QStringLiteral("退货方式："), billfamily::saleRefundChoices());
    mnuUsePick = billui::addCommand(this, "mnuUsePick", QStringLiteral("引用销售单"), QStringLiteral("Ctrl+O"), true,
                                    [this] { usePick(); });
    mnuPriceHis = billui::addCommand(this, "mnuPriceHis", billui::kBuyPriceCaption, QStringLiteral("Ctrl+D"), true,
                                         [this] {
                                             if (const auto r = TdmSale::priceHistory(bill()))
                                                 billui::showPriceHistory(billui::kSalePriceCommand, *r);
                                         });
    mnuStockView = billui::addCommand(this, "mnuStockView", billui::kStockStatusCaption, QStringLiteral("Ctrl+T"), true,
                                        [this] { billui::showStockStatus(billfamily::currentPdtNo(bill()), connection(), this); });
    UpdateCommands();
}

void TfrmSaleBack::UpdateCommands()
{
    TfrmBaseBill1::UpdateCommands();
    if (!mnuStockView)
        return;   // still being built
    billui::updateCommands(this, mnuUsePick, mnuPriceHis, billui::kSalePriceCommand, mnuStockView);
}

void TfrmSaleBack::commandTriggered(Cmd c)
{
    if (c == Cmd::Audit) {
        commitFocusedField();
        m_dm->audit(bill());
        UpdateCommands();
        return;
    }
    TfrmBaseBill1::commandTriggered(c);
}

void TfrmSaleBack::MDataSet1RefreshLookUp()
{
    m_dm->refreshLookups();
    TfrmBaseBill1::MDataSet1RefreshLookUp();
}

bool TfrmSaleBack::gridEnter(const QString& field)
{
    // A typed batch must have stock in the store, as on a delivery; the list it opens then shows
    // the batches with stock.
    InStockOnly = true;
    const bool consumed = TfrmBaseBill1::gridEnter(field);
    InStockOnly = false;
    return consumed;
}

void TfrmSaleBack::usePick()
{
    const auto catalogue = m_dm->usePickCatalogue(bill());
    if (!catalogue)
        return;
    const QString pick = billui::chooseBill(*catalogue, connection(), this);
    if (!pick.isEmpty())
        m_dm->usePick(bill(), pick);
}
