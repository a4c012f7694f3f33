#pragma once
// TfrmBuyPick: the purchase receipt window ("进货单", class 203). A declaration over the
// one-grid bill window: the bill itself (fields, rules, checks, postings) is TdmBuy's; this
// adds the receipt's own commands and their keys.

#include "framework/ufrmBaseBill1.h"
#include "purchase/udmBuy.h"

#include <memory>

class QAction;

class TfrmBuyPick : public TfrmBaseBill1 {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmBuyPick(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);
    ~TfrmBuyPick() override;

    TdmBuy& dm() { return *m_dm; }

    QAction* mnuUseOrder = nullptr;    // "引用订购单" Ctrl+O
    QAction* mnuPriceHis = nullptr;    // "查历史进价" Ctrl+D
    QAction* mnuStockView = nullptr;   // "库存状况" Ctrl+T
    QAction* mnuImport = nullptr;      // "导入" Ctrl+I
    QAction* mnuExport = nullptr;      // "导出"
    QAction* mnuDesign = nullptr;      // "设计报表"

protected:
    void UpdateCommands() override;
    void commandTriggered(Cmd c) override;
    void MDataSet1RefreshLookUp() override;

    // The file dialogs; an empty name is a cancelled dialog.
    virtual QString chooseExportFile(const QString& suggested);
    virtual QString chooseImportFile();
    // Opens the stock view of a drug (modal).
    virtual void showStock(const QString& pdtNo);

private:
    TfrmBuyPick(std::unique_ptr<TdmBuy> dm, QWidget* parent);
    QAction* addCommand(const char* name, const QString& caption, const QString& key, bool toolButton);
    void useOrder();
    void priceHistory();
    void stockStatus();
    void importBill();
    void exportBill();

    std::unique_ptr<TdmBuy> m_dm;
};
