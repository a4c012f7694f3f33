#pragma once
// TfrmSalePick: the delivery window ("销售单"), a declaration over a session of the delivery
// (TdmSale) with the delivery's own commands: use of a sales order, the sales price history,
// the stock view and the export to a bill exchange file.

#include "framework/ufrmBaseBill1.h"
#include "sales/udmSale.h"

class TfrmSalePick : public TfrmBaseBill1 {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmSalePick(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    TdmSale& dm() { return *m_dm; }
    QAction *mnuUseOrder = nullptr, *mnuPriceHis = nullptr, *mnuStockView = nullptr, *mnuExport = nullptr;

protected:
    void UpdateCommands() override;
    void commandTriggered(Cmd c) override;
    void MDataSet1RefreshLookUp() override;

private:
    TfrmSalePick(std::unique_ptr<TdmSale> dm, const QSqlDatabase& db, QWidget* parent);
    void useOrder();
    void exportBill();

    TdmSale* m_dm;   // a child of the window, so it outlives the bill session
};
