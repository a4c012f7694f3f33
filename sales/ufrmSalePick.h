#pragma once
// TfrmSalePick: the delivery window ("销售单"), declared on the trade bill window like the
// receipt (use of a sales order, the sales price history, the stock view) plus the export to a
// bill exchange file.

#include "sales/udmSale.h"
#include "trade/ufrmTradeBill.h"

class TfrmSalePick : public TfrmTradeBill {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmSalePick(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    TdmSale& dm() { return *m_dm; }
    QAction* mnuExport = nullptr;

protected:
    void UpdateCommands() override;

private:
    TfrmSalePick(TdmSale* dm, const QSqlDatabase& db, QWidget* parent);
    void exportBill();

    TdmSale* m_dm;   // a child of the window, so it outlives the bill session
};
