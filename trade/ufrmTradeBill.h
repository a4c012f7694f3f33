#pragma once
// TfrmTradeBill: the window of a trade bill of either side, built from its row (TradeBillWindow):
// the command it opens under, the bill's data module, the side's words, and which of the
// family's extras it shows (a choice box, copying rows from another bill, the price history,
// the stock view, the grid to Excel). Each side declares its bill windows as rows
// (purchase/ufrmPurchase.cpp, sales/ufrmSales.cpp) and registers them with one loop
// (registerTradeBillWindows); the twin of a window is the same row with the other side's entries.

#include "framework/ufrmBaseBill1.h"
#include "bills/BillFamily.h"
#include "trade/TradeSide.h"

#include <QList>
#include <functional>
#include <optional>

class TBillChoiceBox;
class TfrmTradeBill;

// What the window asks of the bill's data module, bound to one module the window owns.
struct TradeBillModule {
    QObject* object = nullptr;   // made a child of the window, so it outlives the bill session
    BillDef def;                 // the bill, handed to the window's session
    std::function<BillAudit::Result(BillSession&)> audit;
    std::function<void()> refreshLookups;
    // Copying rows from another bill: the selection and the copy; none without a copy command.
    std::function<std::optional<SearchCatalogue>(BillSession&)> copyCatalogue;
    std::function<bool(BillSession&, const QString&)> copyRows;
};
using TradeModuleFactory = std::function<TradeBillModule(const QSqlDatabase&)>;

// A fresh data module of type Module on the connection, bound by its member functions: the
// bill's declaration, and (with a copy command) the selection of a bill to copy and the copy.
template <class Module>
TradeModuleFactory tradeModule(BillDef (Module::*def)(), std::optional<SearchCatalogue> (Module::*copyCatalogue)(BillSession&) = nullptr,
                               bool (Module::*copyRows)(BillSession&, const QString&) = nullptr)
{
    return [=](const QSqlDatabase& db) {
        auto* dm = new Module(db);
        TradeBillModule m;
        m.object = dm;
        m.def = (dm->*def)();
        m.audit = [dm](BillSession& s) { return dm->audit(s); };
        m.refreshLookups = [dm] { dm->refreshLookups(); };
        if (copyCatalogue && copyRows) {
            m.copyCatalogue = [dm, copyCatalogue](BillSession& s) { return (dm->*copyCatalogue)(s); };
            m.copyRows = [dm, copyRows](BillSession& s, const QString& no) { return (dm->*copyRows)(s, no); };
        }
        return m;
    };
}

// A header column chosen from a fixed list ("IsStop", "RefundMode").
struct TradeBillChoice {
    QString column, label;
    billfamily::Choices choices;
};
// The order's stop flag ("中止订单："), the same on both sides.
TradeBillChoice stopChoice();
// The return's refund mode ("退货方式：") from the side's modes.
TradeBillChoice refundChoice(const billfamily::Choices& modes);

// One bill window: a row of its side's table.
struct TradeBillWindow {
    QString command{};             // the command that opens it, the bill's kind: "订购单"
    QString objectName{};          // "frmBuyOrder"; the command table names the window "T" + this
    const trade::Side* side = nullptr;
    TradeModuleFactory module{};
    bool excel = false;            // the grid goes to Excel
    bool daysLabel = false;        // "天" after the payment term
    bool issuesStock = false;      // goods leave the store: the batch column checks stock
    bool inStockOnly = false;      // the batch list shows batches with stock only
    bool typedBatchInStock = false;   // a typed batch must have stock although the list shows every one
    std::optional<TradeBillChoice> choice{};
    // Copying rows from another bill ("引用订购单", "引用进货单"): its command name ("mnuUseOrder",
    // "mnuUsePick") and caption; the module binds the selection and the copy. None when the
    // caption is empty.
    const char* copyName = "mnuUseOrder";
    QString copyCaption{};
    // "查历史进价" / "查历史售价": what it asks for; none: no such command.
    std::optional<billfamily::PriceHistoryRequest> (*priceHistory)(BillSession&) = nullptr;
    // The rows' trace codes (Ctrl+K), added by the trace library (traceui::addCodeCommand); none:
    // no such command.
    QAction* (*traceCodes)(TfrmBaseBill1*) = nullptr;
    // A window with commands of its own (the receipt's and the delivery's exchange file); none:
    // the trade bill window itself.
    std::function<TfrmTradeBill*(const QSqlDatabase&, QWidget*)> make{};
};

class TfrmTradeBill : public TfrmBaseBill1 {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmTradeBill(const TradeBillWindow& row, const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    // What the row asked for; null otherwise.
    TBillChoiceBox* cbxIsStop = nullptr;
    TBillChoiceBox* cbxRefundMode = nullptr;
    QAction* mnuUseOrder = nullptr;
    QAction* mnuUsePick = nullptr;
    QAction* mnuPriceHis = nullptr;
    QAction* mnuStockView = nullptr;

    // The business connection: the given one, else the system's.
    static QSqlDatabase business(const QSqlDatabase& db);

protected:
    void UpdateCommands() override;
    void commandTriggered(Cmd c) override;
    void MDataSet1RefreshLookUp() override;
    bool gridEnter(const QString& field) override;

    // "库存状况": the stock view of a drug (modal).
    virtual void showStock(const QString& pdtNo);

    const TradeBillWindow& declaration() const { return m_w; }
    // The bill's data module (the row's module type).
    QObject* module() const { return m_m.object; }
    QAction* copyCommand() const { return mnuUseOrder ? mnuUseOrder : mnuUsePick; }

private:
    TfrmTradeBill(const TradeBillWindow& row, TradeBillModule m, const QSqlDatabase& db, QWidget* parent);
    void copyFromBill();

    TradeBillWindow m_w;
    TradeBillModule m_m;
};

// The row of a command in a side's table; nullptr when it has none.
const TradeBillWindow* findTradeBillWindow(const QList<TradeBillWindow>& rows, const QString& command);

// Makes each row's window reachable by its command (on the system's connection). The rows must
// outlive the registry (a side's static table).
void registerTradeBillWindows(const QList<TradeBillWindow>& rows);
