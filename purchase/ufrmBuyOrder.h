#pragma once
// TfrmBuyOrder: the purchase order window ("订购单") over a session of the bill (TdmBuyOrder), declared on the
// trade bill window: the stop flag, the price history, the stock view and the grid to Excel.

#include "purchase/udmBuyOrder.h"
#include "trade/ufrmTradeBill.h"

class TfrmBuyOrder : public TfrmTradeBill {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmBuyOrder(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    TdmBuyOrder& dm() { return *m_dm; }

private:
    TfrmBuyOrder(TdmBuyOrder* dm, const QSqlDatabase& db, QWidget* parent);

    TdmBuyOrder* m_dm;   // a child of the window, so it outlives the bill session
};
