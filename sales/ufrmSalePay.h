#pragma once
// The 销售结算单 and 销售预收款 windows: the sale side's declaration on the settlement and
// prepayment windows of trade/ufrmPayBill.

#include "trade/ufrmPayBill.h"

class TfrmSalePay : public TfrmPayBill {
    Q_OBJECT
public:
    explicit TfrmSalePay(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr)
        : TfrmPayBill(trade::saleSide(), db, parent)
    {
    }
};

class TfrmSalePayPre : public TfrmPayPreBill {
    Q_OBJECT
public:
    explicit TfrmSalePayPre(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr)
        : TfrmPayPreBill(trade::saleSide(), db, parent)
    {
    }
};
