#pragma once
// TfrmBuyBack: the purchase return window ("进货退货单") over a session of the bill (TdmBuyBack), declared on the
// trade bill window: the refund mode, copying a receipt, the price history and the stock view.

#include "purchase/udmBuyBack.h"
#include "trade/ufrmTradeBill.h"

class TfrmBuyBack : public TfrmTradeBill {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmBuyBack(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    TdmBuyBack& dm() { return *m_dm; }

private:
    TfrmBuyBack(TdmBuyBack* dm, const QSqlDatabase& db, QWidget* parent);

    TdmBuyBack* m_dm;   // a child of the window, so it outlives the bill session
};
