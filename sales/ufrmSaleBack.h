#pragma once
// TfrmSaleBack: the sales return window ("销售退货单") over a session of the bill (TdmSale), declared on the
// trade bill window: the refund mode, copying a delivery, the sales price history and the stock view.

#include "sales/udmSale.h"
#include "trade/ufrmTradeBill.h"

class TfrmSaleBack : public TfrmTradeBill {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmSaleBack(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    TdmSale& dm() { return *m_dm; }

private:
    TfrmSaleBack(TdmSale* dm, const QSqlDatabase& db, QWidget* parent);

    TdmSale* m_dm;   // a child of the window, so it outlives the bill session
};
