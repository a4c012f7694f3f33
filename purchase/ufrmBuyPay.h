#pragma once
// The 进货结算单 and 进货预付款 windows: the buy side's declaration on the settlement and
// prepayment windows of trade/ufrmPayBill.

#include "trade/ufrmPayBill.h"

class TfrmBuyPay : public TfrmPayBill {
    Q_OBJECT
public:
    explicit TfrmBuyPay(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr)
        : TfrmPayBill(trade::buySide(), db, parent)
    {
    }
};

class TfrmBuyPayPre : public TfrmPayPreBill {
    Q_OBJECT
public:
    explicit TfrmBuyPayPre(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr)
        : TfrmPayPreBill(trade::buySide(), db, parent)
    {
    }
};
