#pragma once
// TfrmTradeBill: the window of a trade bill of either side, built from a declaration: the bill,
// its data module's commands, the side's words, and which of the family's extras it shows (a
// choice box, copying rows from another bill, the price history, the stock view, the grid to
// Excel). A twin window of the other side is the same declaration with the other side's entries.

#include "framework/ufrmBaseBill1.h"
#include "bills/BillFamily.h"
#include "trade/TradeSide.h"

#include <functional>
#include <optional>

class TBillChoiceBox;

struct TradeBillWindow {
    QString objectName;            // "frmBuyOrder"
    const trade::Side* side = nullptr;
    bool excel = false;            // the grid goes to Excel
    bool daysLabel = false;        // "天" after the payment term
    bool issuesStock = false;      // goods leave the store: the batch column checks stock
    bool inStockOnly = false;      // the batch list shows batches with stock only
    bool typedBatchInStock = false;   // a typed batch must have stock although the list shows every one

    // A header column chosen from a fixed list ("IsStop", "RefundMode"); none when empty.
    QString choiceColumn, choiceLabel;
    billfamily::Choices choices;

    // Copying rows from another bill ("引用订购单", "引用进货单"): its command name ("mnuUseOrder",
    // "mnuUsePick"), caption, the selection and the copy. None when the caption is empty.
    const char* copyName = "mnuUseOrder";
    QString copyCaption;
    std::function<std::optional<SearchCatalogue>(BillSession&)> copyCatalogue;
    std::function<bool(BillSession&, const QString&)> copyRows;

    // The data module's commands.
    std::function<BillAudit::Result(BillSession&)> audit;
    std::function<void()> refreshLookups;
    std::function<std::optional<billfamily::PriceHistoryRequest>(BillSession&)> priceHistory;   // none: no command
};

class TfrmTradeBill : public TfrmBaseBill1 {
    Q_OBJECT
public:
    // module: the bill's data module, made a child of the window so that it outlives the session.
    TfrmTradeBill(const BillDef& def, TradeBillWindow w, QObject* module, const QSqlDatabase& db, QWidget* parent);

    // What the declaration asked for; null otherwise.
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
    QAction* copyCommand() const { return mnuUseOrder ? mnuUseOrder : mnuUsePick; }

private:
    void copyFromBill();

    TradeBillWindow m_w;
};
