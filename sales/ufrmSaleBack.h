#pragma once
// TfrmSaleBack: the sales return window ("销售退货单") over a session of the return (TdmSale):
// the refund mode, copying a delivery ("引用销售单"), the sales price history and the stock view.

#include "framework/ufrmBaseBill1.h"
#include "sales/udmSale.h"

class TBillChoiceBox;

class TfrmSaleBack : public TfrmBaseBill1 {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmSaleBack(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    TdmSale& dm() { return *m_dm; }
    TBillChoiceBox* cbxRefundMode = nullptr;
    QAction *mnuUsePick = nullptr, *mnuPriceHis = nullptr, *mnuStockView = nullptr;

protected:
    void UpdateCommands() override;
    void commandTriggered(Cmd c) override;
    void MDataSet1RefreshLookUp() override;
    bool gridEnter(const QString& field) override;

private:
    TfrmSaleBack(std::unique_ptr<TdmSale> dm, const QSqlDatabase& db, QWidget* parent);
    void usePick();

    TdmSale* m_dm;
};
