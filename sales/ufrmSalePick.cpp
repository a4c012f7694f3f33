#include "sales/ufrmSalePick.h"

#include "core/udmSys.h"
#include "purchase/udmBuy.h"
#include "purchase/ui_BillExtras.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

namespace {
QSqlDatabase business(const QSqlDatabase& db) { return db.isValid() ? db : dmSys ? dmSys->cnn() : QSqlDatabase(); }
} // namespace

TfrmSalePick::TfrmSalePick(const QSqlDatabase& db, QWidget* parent)
    : TfrmSalePick(std::make_unique<TdmSale>(business(db)), db, parent)
{
}

TfrmSalePick::TfrmSalePick(std::unique_ptr<TdmSale> dm, const QSqlDatabase& db, QWidget* parent)
    : TfrmBaseBill1(dm->salePickDef(), db, parent), m_dm(dm.release())
{
    m_dm->setParent(this);
    setObjectName(QStringLiteral("frmSalePick"));
    // The batch column offers and accepts only batches with stock in the bill's store.
    IssuesStock = true;
    InStockOnly = true;
    billui::addDaysLabel(this);
    setPrintFormats({QStringLiteral("格式一"), QStringLiteral("格式二"), QStringLiteral("格式三")});
    mnuUseOrder = billui::addCommand(this, "mnuUseOrder", QStringLiteral("引用订销单"), QStringLiteral("Ctrl+O"), true,
                                     [this] { useOrder(); });
    mnuPriceHis = billui::addCommand(this, "mnuPriceHis", billui::kBuyPriceCaption, QStringLiteral("Ctrl+D"), true,
                                         [this] {
                                             if (const auto r = TdmSale::priceHistory(bill()))
                                                 billui::showPriceHistory(billui::kSalePriceCommand, *r);
                                         });
    mnuStockView = billui::addCommand(this, "mnuStockView", billui::kStockStatusCaption, QStringLiteral("Ctrl+T"), true,
                                        [this] { billui::showStockStatus(billfamily::currentPdtNo(bill()), connection(), this); });
    mnuExport = billui::addCommand(this, "mnuExport", QStringLiteral("导出"), QString(), false, [this] { exportBill(); });
    UpdateCommands();
}

void TfrmSalePick::UpdateCommands()
{
    TfrmBaseBill1::UpdateCommands();
    if (!mnuExport)
        return;   // still being built
    billui::updateCommands(this, mnuUseOrder, mnuPriceHis, billui::kSalePriceCommand, mnuStockView);
    mnuExport->setEnabled(head().isActive() && !head().isEmpty());
}

void TfrmSalePick::commandTriggered(Cmd c)
{
    if (c == Cmd::Audit) {
        commitFocusedField();
        m_dm->audit(bill());
        UpdateCommands();
        return;
    }
    TfrmBaseBill1::commandTriggered(c);
}

void TfrmSalePick::MDataSet1RefreshLookUp()
{
    m_dm->refreshLookups();
    TfrmBaseBill1::MDataSet1RefreshLookUp();
}

void TfrmSalePick::useOrder()
{
    const auto catalogue = m_dm->useOrderCatalogue(bill());
    if (!catalogue)
        return;
    const QString order = billui::chooseBill(*catalogue, connection(), this);
    if (!order.isEmpty())
        m_dm->useOrder(bill(), order);
}

void TfrmSalePick::exportBill()
{
    if (!m_dm->canExport(bill()))
        return;
    const QString start = QDir(QCoreApplication::applicationDirPath())
                              .filePath(head().value(QStringLiteral("BillNo")).toString() + QStringLiteral(".") + kExchangeSuffix);
    QFileDialog dlg(this, kExportDialogTitle, start, kExchangeFilter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(kExchangeSuffix);
    // The overwrite question is the export's own.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    const QString path = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
    m_dm->exportBill(bill(), path);
}
