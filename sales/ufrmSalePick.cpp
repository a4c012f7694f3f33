/*
 * Builds the delivery window from its row in the sales bill windows and adds the export command,
 * which is enabled only while the bill's header is open and holds a row.
 */
#include "sales/ufrmSalePick.h"

#include "bills/ui_BillExtras.h"
#include "sales/ufrmSales.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

TfrmSalePick::TfrmSalePick(const QSqlDatabase& db, QWidget* parent)
    : TfrmTradeBill(*findTradeBillWindow(salesBillWindows(), kSalePickKind), db, parent)
{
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
    // Export stops here when the module refuses this bill.
    if (!dm().canExport(bill()))
        return;
    // The save dialog opens in the program's folder, with the bill number and the exchange suffix
    // as the file name.
    const QString start = QDir(QCoreApplication::applicationDirPath())
                              .filePath(head().value(QStringLiteral("BillNo")).toString() + QStringLiteral(".") + kExchangeSuffix);
    QFileDialog dlg(this, kExportDialogTitle, start, kExchangeFilter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(kExchangeSuffix);
    // The overwrite question is the export's own.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog leaves the path empty, and the empty path still goes to exportBill.
    const QString path = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
    dm().exportBill(bill(), path);
}
