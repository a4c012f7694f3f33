#pragma once
// TfrmBuyOrder: the purchase order window ("订购单") over a session of the order (TdmBuyOrder):
// the stop flag, the purchase price history, the stock view and the grid's export.

#include "framework/ufrmBaseBill1.h"
#include "purchase/udmBuyOrder.h"

class TBillChoiceBox;

class TfrmBuyOrder : public TfrmBaseBill1 {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmBuyOrder(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    TdmBuyOrder& dm() { return *m_dm; }
    TBillChoiceBox* cbxIsStop = nullptr;
    QAction *mnuPriceHis = nullptr, *mnuStockView = nullptr;

protected:
    void UpdateCommands() override;
    void commandTriggered(Cmd c) override;
    void MDataSet1RefreshLookUp() override;

private:
    TfrmBuyOrder(std::unique_ptr<TdmBuyOrder> dm, const QSqlDatabase& db, QWidget* parent);

    TdmBuyOrder* m_dm;   // a child of the window, so it outlives the bill session
};
