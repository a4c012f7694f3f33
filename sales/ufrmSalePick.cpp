#include "sales/ufrmSalePick.h"

#include "trace/ui_TraceBill.h"

#include "bills/ui_BillExtras.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

namespace {
TradeBillWindow windowOf(TdmSale* dm)
{
    TradeBillWindow w;
    w.objectName = QStringLiteral("frmSalePick");
    w.side = &trade::saleSide();
    // The batch column offers and accepts only batches with stock in the bill's store.
    w.issuesStock = true;
    w.inStockOnly = true;
    w.daysLabel = true;
    w.copyName = "mnuUseOrder";
    w.copyCaption = QStringLiteral("引用订销单");
    w.copyCatalogue = [dm](BillSession& s) { return dm->useOrderCatalogue(s); };
    w.copyRows = [dm](BillSession& s, const QString& no) { return dm->useOrder(s, no); };
    w.audit = [dm](BillSession& s) { return dm->audit(s); };
    w.refreshLookups = [dm] { dm->refreshLookups(); };
    w.priceHistory = &TdmSale::priceHistory;
    return w;
}
} // namespace

TfrmSalePick::TfrmSalePick(const QSqlDatabase& db, QWidget* parent) : TfrmSalePick(new TdmSale(business(db)), db, parent) {}

TfrmSalePick::TfrmSalePick(TdmSale* dm, const QSqlDatabase& db, QWidget* parent)
    : TfrmTradeBill(dm->salePickDef(), windowOf(dm), dm, db, parent), m_dm(dm)
{
    traceui::addCodeCommand(this);
    mnuExport = billui::addCommand(this, "mnuExport", QStringLiteral("导出"), QString(), false, [this] { exportBill(); });
    UpdateCommands();
}

void TfrmSalePick::UpdateCommands()
{
    TfrmTradeBill::UpdateCommands();
    if (mnuExport)
        mnuExport->setEnabled(head().isActive() && !head().isEmpty());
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
