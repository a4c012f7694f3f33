#pragma once
// TfrmBuyBack: the purchase return window ("进货退货单") over a session of the return
// (TdmBuyBack): the refund mode, copying a receipt ("引用进货单"), the purchase price history
// and the stock view.

#include "framework/ufrmBaseBill1.h"
#include "purchase/udmBuyBack.h"

class TBillChoiceBox;

class TfrmBuyBack : public TfrmBaseBill1 {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmBuyBack(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    TdmBuyBack& dm() { return *m_dm; }
    TBillChoiceBox* cbxRefundMode = nullptr;
    QAction *mnuUsePick = nullptr, *mnuPriceHis = nullptr, *mnuStockView = nullptr;

protected:
    void UpdateCommands() override;
    void commandTriggered(Cmd c) override;
    void MDataSet1RefreshLookUp() override;

private:
    TfrmBuyBack(std::unique_ptr<TdmBuyBack> dm, const QSqlDatabase& db, QWidget* parent);
    void usePick();

    TdmBuyBack* m_dm;
};
