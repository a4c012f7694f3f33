#pragma once
// TfrmSaleOrder: the sales order window ("订销单") over a session of the bill (TdmSale), declared on the
// trade bill window: the stop flag, the sales price history, the stock view and the grid to Excel.

#include "sales/udmSale.h"
#include "trade/ufrmTradeBill.h"

class TfrmSaleOrder : public TfrmTradeBill {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmSaleOrder(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    TdmSale& dm() { return *m_dm; }

private:
    TfrmSaleOrder(TdmSale* dm, const QSqlDatabase& db, QWidget* parent);

    TdmSale* m_dm;   // a child of the window, so it outlives the bill session
};
