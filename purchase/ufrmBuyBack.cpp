#include "purchase/ufrmBuyBack.h"

#include "core/udmSys.h"
#include "purchase/ui_BillExtras.h"

namespace {
QSqlDatabase business(const QSqlDatabase& db) { return db.isValid() ? db : dmSys ? dmSys->cnn() : QSqlDatabase(); }
} // namespace

TfrmBuyBack::TfrmBuyBack(const QSqlDatabase& db, QWidget* parent)
    : TfrmBuyBack(std::make_unique<TdmBuyBack>(business(db)), db, parent)
{
}

TfrmBuyBack::TfrmBuyBack(std::unique_ptr<TdmBuyBack> dm, const QSqlDatabase& db, QWidget* parent)
    : TfrmBaseBill1(dm->buyBackDef(), db, parent), m_dm(dm.release())
{
    m_dm->setParent(this);
    setObjectName(QStringLiteral("frmBuyBack"));
    // Goods go back out of stock: the batch column offers and accepts batches with stock only.
    IssuesStock = true;
    InStockOnly = true;
    setPrintFormats({QStringLiteral("格式一"), QStringLiteral("格式二")});
    cbxRefundMode = billui::addChoice(this, QStringLiteral("RefundMode"), QStringLiteral("退货方式："), billfamily::buyRefundChoices());
    mnuUsePick = billui::addCommand(this, "mnuUsePick", QStringLiteral("引用进货单"), QStringLiteral("Ctrl+O"), true,
                                    [this] { usePick(); });
    mnuPriceHis = billui::addCommand(this, "mnuPriceHis", billui::kBuyPriceCaption, QStringLiteral("Ctrl+D"), true,
                                         [this] {
                                             if (const auto r = TdmBuyBack::priceHistory(bill()))
                                                 billui::showPriceHistory(billui::kBuyPriceCaption, *r);
                                         });
    mnuStockView = billui::addCommand(this, "mnuStockView", billui::kStockStatusCaption, QStringLiteral("Ctrl+T"), true,
                                        [this] { billui::showStockStatus(billfamily::currentPdtNo(bill()), connection(), this); });
    UpdateCommands();
}

void TfrmBuyBack::UpdateCommands()
{
    TfrmBaseBill1::UpdateCommands();
    if (!mnuStockView)
        return;   // still being built
    billui::updateCommands(this, mnuUsePick, mnuPriceHis, billui::kBuyPriceCaption, mnuStockView);
}

void TfrmBuyBack::commandTriggered(Cmd c)
{
    if (c == Cmd::Audit) {
        commitFocusedField();
        m_dm->audit(bill());
        UpdateCommands();
        return;
    }
    TfrmBaseBill1::commandTriggered(c);
}

void TfrmBuyBack::MDataSet1RefreshLookUp()
{
    m_dm->buy().refreshLookups();
    TfrmBaseBill1::MDataSet1RefreshLookUp();
}

void TfrmBuyBack::usePick()
{
    const auto catalogue = m_dm->usePickCatalogue(bill());
    if (!catalogue)
        return;
    const QString pick = billui::chooseBill(*catalogue, connection(), this);
    if (!pick.isEmpty())
        m_dm->usePick(bill(), pick);
}
