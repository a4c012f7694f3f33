/*
 * Builds the purchase receipt window from its row in purchaseBillWindows and adds import and
 * export of the exchange file. The two commands join the action menu after the base is built, and
 * UpdateCommands enables them from the header's state. Import first makes sure a new bill is being
 * edited, then hands the chosen file to TdmBuy::importBill. Export checks trade::canExport and
 * suggests the bill number as the file name in the exchange folder.
 */
#include "purchase/ufrmBuyPick.h"

#include "core/udmSys.h"
#include "bills/ui_BillExtras.h"
#include "purchase/ufrmPurchase.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>

namespace {
// Uses the system module's data folder, or the current directory when dmSys is null.
QString exchangeFolder() { return dmSys ? dmSys->dataDir() : QDir::currentPath(); }

} // namespace

TfrmBuyPick::TfrmBuyPick(const QSqlDatabase& db, QWidget* parent)
    : TfrmTradeBill(*findTradeBillWindow(purchaseBillWindows(), kBuyPickKind), db, parent)
{
    mnuAct->addSeparator();
    mnuImport = billui::addCommand(this, "mnuImport", QStringLiteral("导入"), QStringLiteral("Ctrl+I"), false, [this] { importBill(); });
    mnuExport = billui::addCommand(this, "mnuExport", QStringLiteral("导出"), QString(), false, [this] { exportBill(); });
    UpdateCommands();
}

void TfrmBuyPick::UpdateCommands()
{
    TfrmTradeBill::UpdateCommands();
    if (!mnuExport)
        return;   // still being built
    // Import needs an open, editable header; export needs an open header with a row.
    mnuImport->setEnabled(head().isActive() && !head().isReadOnly());
    mnuExport->setEnabled(head().isActive() && !head().isEmpty());
}

void TfrmBuyPick::importBill()
{
    RowSet& h = head();
    // onNew is true only when the current header row is a freshly inserted one; otherwise a new
    // bill is started, and if that fails nothing is imported.
    const bool onNew = !h.isEmpty() && h.rowStatus(h.current()) == RowSet::RowStatus::Inserted;
    if (!onNew && !MDataSet1->New(connection()))
        return;
    dm().importBill(bill(), chooseImportFile());
    UpdateCommands();
}

void TfrmBuyPick::exportBill()
{
    if (!trade::canExport(bill()))
        return;
    const QString suggested =
        QDir(exchangeFolder()).filePath(head().value(QStringLiteral("BillNo")).toString() + QStringLiteral(".") + kExchangeSuffix);
    dm().exportBill(bill(), chooseExportFile(suggested));
}

QString TfrmBuyPick::chooseExportFile(const QString& suggested)
{
    // The overwrite question is the export's own.
    return QFileDialog::getSaveFileName(this, kExportDialogTitle, suggested, kExchangeFilter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString TfrmBuyPick::chooseImportFile()
{
    return QFileDialog::getOpenFileName(this, kImportDialogTitle, exchangeFolder(), kExchangeFilter);
}
