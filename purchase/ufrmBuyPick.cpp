#include "purchase/ufrmBuyPick.h"

#include "trace/ui_TraceBill.h"

#include "core/udmSys.h"
#include "bills/ui_BillExtras.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>

namespace {
QString exchangeFolder() { return dmSys ? dmSys->dataDir() : QDir::currentPath(); }

TradeBillWindow windowOf(TdmBuy* dm)
{
    TradeBillWindow w;
    w.objectName = QStringLiteral("frmBuyPick");
    w.side = &trade::buySide();
    w.daysLabel = true;
    w.copyName = "mnuUseOrder";
    w.copyCaption = QStringLiteral("引用订购单");
    w.copyCatalogue = [dm](BillSession& s) { return dm->useOrderCatalogue(s); };
    w.copyRows = [dm](BillSession& s, const QString& no) { return dm->useOrder(s, no); };
    w.audit = [dm](BillSession& s) { return dm->audit(s); };
    w.refreshLookups = [dm] { dm->refreshLookups(); };
    w.priceHistory = &TdmBuy::priceHistory;
    return w;
}
} // namespace

TfrmBuyPick::TfrmBuyPick(const QSqlDatabase& db, QWidget* parent) : TfrmBuyPick(new TdmBuy(business(db)), db, parent) {}

TfrmBuyPick::TfrmBuyPick(TdmBuy* dm, const QSqlDatabase& db, QWidget* parent)
    : TfrmTradeBill(dm->buyPickDef(), windowOf(dm), dm, business(db), parent), m_dm(dm)
{
    traceui::addCodeCommand(this);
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
    mnuImport->setEnabled(head().isActive() && !head().isReadOnly());
    mnuExport->setEnabled(head().isActive() && !head().isEmpty());
}

void TfrmBuyPick::importBill()
{
    RowSet& h = head();
    const bool onNew = !h.isEmpty() && h.rowStatus(h.current()) == RowSet::RowStatus::Inserted;
    if (!onNew && !MDataSet1->New(connection()))
        return;
    m_dm->importBill(bill(), chooseImportFile());
    UpdateCommands();
}

void TfrmBuyPick::exportBill()
{
    if (!trade::canExport(bill()))
        return;
    const QString suggested =
        QDir(exchangeFolder()).filePath(head().value(QStringLiteral("BillNo")).toString() + QStringLiteral(".") + kExchangeSuffix);
    m_dm->exportBill(bill(), chooseExportFile(suggested));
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
