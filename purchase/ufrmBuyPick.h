#pragma once
// TfrmBuyPick: the purchase receipt window ("进货单", class 203): its row of the purchase bill
// windows (use of an order, the price history, the stock view) plus the receipt's own commands,
// the exchange file's import and export.

#include "purchase/udmBuy.h"
#include "trade/ufrmTradeBill.h"

class QAction;

class TfrmBuyPick : public TfrmTradeBill {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmBuyPick(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    TdmBuy& dm() { return *static_cast<TdmBuy*>(module()); }

    QAction* mnuImport = nullptr;      // "导入" Ctrl+I
    QAction* mnuExport = nullptr;      // "导出"

protected:
    void UpdateCommands() override;

    // The file dialogs; an empty name is a cancelled dialog.
    virtual QString chooseExportFile(const QString& suggested);
    virtual QString chooseImportFile();

private:
    void importBill();
    void exportBill();
};
