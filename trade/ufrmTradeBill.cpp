/*
 * Implements TfrmTradeBill and the registration of trade bill windows. The public constructor asks
 * the row's factory for a data module on the business connection and hands it to the private
 * constructor. The private constructor passes the module's bill definition to TfrmBaseBill1, keeps
 * the rest, and adds the extras the row asks for. Approval, lookup refresh and copying rows go to
 * the module, and UpdateCommands refreshes the added commands. registerTradeBillWindows registers
 * one factory per row, keyed by its command; a row's own make function replaces the plain window.
 */
#include "trade/ufrmTradeBill.h"

#include "core/udmSys.h"
#include "core/ufrmShowChild.h"
#include "framework/ui_GridTools.h"
#include "bills/ui_BillExtras.h"

QSqlDatabase TfrmTradeBill::business(const QSqlDatabase& db)
{
    // A valid given connection wins; otherwise the system data module's connection is used when
    // dmSys exists, and an invalid default connection when it does not.
    return db.isValid() ? db : dmSys ? dmSys->cnn() : QSqlDatabase();
}

TradeBillChoice stopChoice() { return {QStringLiteral("IsStop"), QStringLiteral("中止订单："), billfamily::stopChoices()}; }

TradeBillChoice refundChoice(const billfamily::Choices& modes) { return {QStringLiteral("RefundMode"), QStringLiteral("退货方式："), modes}; }

// The module is made in the delegation because the base constructor needs its def before any
// member exists.
TfrmTradeBill::TfrmTradeBill(const TradeBillWindow& row, const QSqlDatabase& db, QWidget* parent)
    : TfrmTradeBill(row, row.module(business(db)), db, parent)
{
}

TfrmTradeBill::TfrmTradeBill(const TradeBillWindow& row, TradeBillModule m, const QSqlDatabase& db, QWidget* parent)
    : TfrmBaseBill1(std::move(m.def), db, parent), m_w(row), m_m(std::move(m))
{
    // With the window as the Qt parent, the module is deleted together with the window.
    m_m.object->setParent(this);
    setObjectName(m_w.objectName);
    IssuesStock = m_w.issuesStock;
    InStockOnly = m_w.inStockOnly;
    if (m_w.excel)
        HiddenCommands.remove(Cmd::Excel);
    if (m_w.daysLabel)
        billui::addDaysLabel(this);
    if (m_w.choice) {
        TBillChoiceBox* box = billui::addChoice(this, m_w.choice->column, m_w.choice->label, m_w.choice->choices);
        (m_w.choice->column == QLatin1String("IsStop") ? cbxIsStop : cbxRefundMode) = box;
    }
    if (!m_w.copyCaption.isEmpty()) {
        QAction* a = billui::addCommand(this, m_w.copyName, m_w.copyCaption, QStringLiteral("Ctrl+O"), true, [this] { copyFromBill(); });
        (QLatin1String(m_w.copyName) == QLatin1String("mnuUsePick") ? mnuUsePick : mnuUseOrder) = a;
    }
    // The command is "查历史进价" on both sides; the sales side opens the sales price history.
    // A bill without a price history (the clinic sale) has no such command.
    if (m_w.priceHistory) {
        mnuPriceHis = billui::addCommand(this, "mnuPriceHis", billui::kBuyPriceCaption, QStringLiteral("Ctrl+D"), true, [this] {
            // An empty request shows nothing.
            if (const auto r = m_w.priceHistory(bill()))
                billui::showPriceHistory(m_w.side->priceCommand, *r);
        });
    }
    mnuStockView = billui::addCommand(this, "mnuStockView", billui::kStockStatusCaption, QStringLiteral("Ctrl+T"), true,
                                      [this] {
                                          const QString pdt = billfamily::currentPdtNo(bill());
                                          if (!pdt.isEmpty())
                                              showStock(pdt);
                                      });
    if (m_w.excel)
        billui::addToolButton(this, "btnExcel", commandAction(Cmd::Excel), QStringLiteral("Excel"));
    UpdateCommands();
    // The trace command is added last, after the commands have been updated once.
    if (m_w.traceCodes)
        m_w.traceCodes(this);
}

void TfrmTradeBill::UpdateCommands()
{
    TfrmBaseBill1::UpdateCommands();
    // mnuStockView is the last command the constructor adds, so once it is set the copy and price
    // history commands exist too, or the row has none.
    if (!mnuStockView)
        return;   // still being built
    billui::updateCommands(this, copyCommand(), mnuPriceHis, m_w.side->priceCommand, mnuStockView);
}

void TfrmTradeBill::commandTriggered(Cmd c)
{
    if (c == Cmd::Audit) {
        commitFocusedField();
        m_m.audit(bill());
        UpdateCommands();
        return;
    }
    // A row without Excel falls through to the base handling.
    if (c == Cmd::Excel && m_w.excel) {
        ExportGrid(DBGrid1);
        return;
    }
    TfrmBaseBill1::commandTriggered(c);
}

void TfrmTradeBill::MDataSet1RefreshLookUp()
{
    // The module's lookups are refreshed before the base refresh runs.
    m_m.refreshLookups();
    TfrmBaseBill1::MDataSet1RefreshLookUp();
}

bool TfrmTradeBill::gridEnter(const QString& field)
{
    if (!m_w.typedBatchInStock)
        return TfrmBaseBill1::gridEnter(field);
    // A typed batch must have stock in the store; the list it opens then shows the batches with
    // stock.
    InStockOnly = true;
    const bool consumed = TfrmBaseBill1::gridEnter(field);
    InStockOnly = m_w.inStockOnly;
    return consumed;
}

void TfrmTradeBill::showStock(const QString& pdtNo) { billui::showStockStatus(pdtNo, connection(), this); }

void TfrmTradeBill::copyFromBill()
{
    const auto catalogue = m_m.copyCatalogue(bill());
    if (!catalogue)
        return;
    // An empty choice means the selection was cancelled.
    const QString chosen = billui::chooseBill(*catalogue, connection(), this);
    if (!chosen.isEmpty())
        m_m.copyRows(bill(), chosen);
}

const TradeBillWindow* findTradeBillWindow(const QList<TradeBillWindow>& rows, const QString& command)
{
    for (const TradeBillWindow& w : rows)
        if (w.command == command)
            return &w;
    return nullptr;
}

void registerTradeBillWindows(const QList<TradeBillWindow>& rows)
{
    for (const TradeBillWindow& w : rows) {
        // Each factory keeps a pointer to its list element; with no make function it opens a plain
        // window on the system connection.
        const TradeBillWindow* row = &w;
        WindowRegistry::instance().add(w.command, [row]() -> QWidget* {
            return row->make ? row->make(QSqlDatabase(), nullptr) : new TfrmTradeBill(*row);
        });
    }
}
