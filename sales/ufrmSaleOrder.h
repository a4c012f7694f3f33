#pragma once
// TfrmSaleOrder: the sales order window ("订销单") over a session of the order (TdmSale): the
// stop flag, the sales price history, the stock view and the grid's export.

#include "framework/ufrmBaseBill1.h"
#include "sales/udmSale.h"

class TBillChoiceBox;

class TfrmSaleOrder : public TfrmBaseBill1 {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmSaleOrder(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    TdmSale& dm() { return *m_dm; }
    TBillChoiceBox* cbxIsStop = nullptr;
    QAction *mnuPriceHis = nullptr, *mnuStockView = nullptr;

protected:
    void UpdateCommands() override;
    void commandTriggered(Cmd c) override;
    void MDataSet1RefreshLookUp() override;

private:
    TfrmSaleOrder(std::unique_ptr<TdmSale> dm, const QSqlDatabase& db, QWidget* parent);

    TdmSale* m_dm;
};
