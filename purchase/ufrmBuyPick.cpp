#include "purchase/ufrmBuyPick.h"

#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/udmSys.h"
#include "framework/ufrmFindAdvanced.h"
#include "framework/ui_DBControls.h"
#include "stock/ufrmPdtStockView.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {
QSqlDatabase business(const QSqlDatabase& db)
{
    if (db.isValid())
        return db;
    return dmSys ? dmSys->cnn() : QSqlDatabase();
}

QString exchangeFolder()
{
    return dmSys ? dmSys->dataDir() : QDir::currentPath();
}
} // namespace

TfrmBuyPick::TfrmBuyPick(const QSqlDatabase& db, QWidget* parent)
    : TfrmBuyPick(std::make_unique<TdmBuy>(business(db)), parent)
{
}

TfrmBuyPick::TfrmBuyPick(std::unique_ptr<TdmBuy> dm, QWidget* parent)
    : TfrmBaseBill1(dm->buyPickDef(), dm->database(), parent), m_dm(std::move(dm))
{
    setObjectName(QStringLiteral("frmBuyPick"));
    setPrintFormats({QStringLiteral("格式一"), QStringLiteral("格式二")});

    mnuAct->addSeparator();
    mnuUseOrder = addCommand("mnuUseOrder", QStringLiteral("引用订购单"), QStringLiteral("Ctrl+O"), true);
    mnuPriceHis = addCommand("mnuPriceHis", QStringLiteral("查历史进价"), QStringLiteral("Ctrl+D"), true);
    mnuStockView = addCommand("mnuStockView", QStringLiteral("库存状况"), QStringLiteral("Ctrl+T"), true);
    mnuAct->addSeparator();
    mnuImport = addCommand("mnuImport", QStringLiteral("导入"), QStringLiteral("Ctrl+I"), false);
    mnuExport = addCommand("mnuExport", QStringLiteral("导出"), QString(), false);
    mnuDesign = addCommand("mnuDesign", QStringLiteral("设计报表"), QString(), false);
    connect(mnuUseOrder, &QAction::triggered, this, [this] { useOrder(); });
    connect(mnuPriceHis, &QAction::triggered, this, [this] { priceHistory(); });
    connect(mnuStockView, &QAction::triggered, this, [this] { stockStatus(); });
    connect(mnuImport, &QAction::triggered, this, [this] { importBill(); });
    connect(mnuExport, &QAction::triggered, this, [this] { exportBill(); });

    // "付款期限：" ... "天"
    if (QWidget* term = headerEditor(QStringLiteral("GatheringTerm"))) {
        if (auto* g = qobject_cast<QGridLayout*>(Panel15->layout())) {
            int row = 0, col = 0, rs = 0, cs = 0;
            g->getItemPosition(g->indexOf(term), &row, &col, &rs, &cs);
            term->setMaximumWidth(60);
            g->addWidget(term, row, col, Qt::AlignLeft);
            auto* days = new QLabel(QStringLiteral("天"), Panel15);
            days->setObjectName(QStringLiteral("lblDays"));
            days->setContentsMargins(66, 0, 0, 0);
            g->addWidget(days, row, col, Qt::AlignLeft);
        }
    }
    UpdateCommands();
}

TfrmBuyPick::~TfrmBuyPick() = default;

QAction* TfrmBuyPick::addCommand(const char* name, const QString& caption, const QString& key, bool toolButton)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        a->setShortcut(QKeySequence(key));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    addAction(a);
    mnuAct->addAction(a);
    if (toolButton) {
        if (auto* bar = findChild<QToolBar*>(QStringLiteral("ToolBar2"))) {
            auto* b = new QToolButton(bar);
            b->setObjectName(QStringLiteral("btn") + QString::fromLatin1(name).mid(3));
            b->setDefaultAction(a);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setFocusPolicy(Qt::NoFocus);
            bar->insertWidget(bar->actions().value(bar->actions().size() - 1), b);
        }
    }
    return a;
}

void TfrmBuyPick::UpdateCommands()
{
    TfrmBaseBill1::UpdateCommands();
    if (!m_dm || !mnuDesign)
        return;   // still being built
    BillSession& s = bill();
    const bool editable = TdmBuy::editable(s) && items().canEdit();
    const bool shown = head().isActive() && !head().isEmpty();
    mnuUseOrder->setEnabled(editable);
    mnuStockView->setEnabled(!TdmBuy::currentPdtNo(s).isEmpty());
    mnuImport->setEnabled(head().isActive() && !head().isReadOnly());
    mnuExport->setEnabled(shown);
    // The price history window and the print designer come with their own parts of the system.
    mnuPriceHis->setEnabled(false);
    mnuDesign->setEnabled(false);
}

void TfrmBuyPick::commandTriggered(Cmd c)
{
    if (c == Cmd::Audit) {
        commitFocusedField();
        m_dm->audit(bill());
        UpdateCommands();
        return;
    }
    TfrmBaseBill1::commandTriggered(c);
}

void TfrmBuyPick::MDataSet1RefreshLookUp()
{
    if (m_dm)
        m_dm->refreshLookups();
    TfrmBaseBill1::MDataSet1RefreshLookUp();
}

void TfrmBuyPick::useOrder()
{
    commitFocusedField();
    const std::optional<SearchCatalogue> cat = m_dm->useOrderCatalogue(bill());
    if (!cat)
        return;
    TfrmFindAdvanced f(*cat, connection(), this);
    if (!f.OpenSearch(QString()) || f.exec() != QDialog::Accepted || !f.confirmed())
        return;
    try {
        m_dm->useOrder(bill(), f.resultKey());
    } catch (const DbError& e) {
        ShowMsg(e.message() + QLatin1Char('\n') + e.detail(), QStringLiteral("错误"), MsgIcon::Error);
    }
}

void TfrmBuyPick::priceHistory()
{
    TdmBuy::priceHistoryAllowed();
}

void TfrmBuyPick::stockStatus()
{
    commitFocusedField();
    const QString pdt = TdmBuy::currentPdtNo(bill());
    if (pdt.isEmpty())
        return;
    showStock(pdt);
}

void TfrmBuyPick::showStock(const QString& pdtNo)
{
    TfrmPdtStockView v(connection(), this);
    v.LoadPdtStock(pdtNo);
    v.exec();
}

void TfrmBuyPick::importBill()
{
    commitFocusedField();
    RowSet& h = head();
    const bool onNew = !h.isEmpty() && h.rowStatus(h.current()) == RowSet::RowStatus::Inserted;
    if (!onNew && !MDataSet1->New(connection()))
        return;
    m_dm->importBill(bill(), chooseImportFile());
    UpdateCommands();
}

void TfrmBuyPick::exportBill()
{
    commitFocusedField();
    RowSet& h = head();
    if (h.isEmpty())
        return;
    if (MDataSet1->hasPendingChanges() || h.rowStatus(h.current()) == RowSet::RowStatus::Inserted) {
        ShowMsg(kMsgSaveBeforeExport, kCaptionReminder);
        return;
    }
    const QString suggested = QDir(exchangeFolder()).filePath(h.value(QStringLiteral("BillNo")).toString() + QStringLiteral(".dbb"));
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
