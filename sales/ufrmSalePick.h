#pragma once
// TfrmSalePick: the delivery window ("销售单"): its row of the sales bill windows, like the
// receipt's (use of a sales order, the sales price history, the stock view), plus the export to
// a bill exchange file.

#include "sales/udmSale.h"
#include "trade/ufrmTradeBill.h"

class TfrmSalePick : public TfrmTradeBill {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmSalePick(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    TdmSale& dm() { return *static_cast<TdmSale*>(module()); }
    QAction* mnuExport = nullptr;

protected:
    void UpdateCommands() override;

private:
    void exportBill();
};
