#pragma once
// TfrmSaleHis: the clinic sale window ("门诊销售"), its row of the sales bill windows plus the
// patient's and doctor's header, the sex chosen from its list, symptoms and diagnosis in boxes of
// several lines, the stock view; no copying, price history, import or export.

#include "sales/udmSaleHis.h"
#include "trade/ufrmTradeBill.h"

class TTextChoiceBox;
class TZtDBMemo;

class TfrmSaleHis : public TfrmTradeBill {
    Q_OBJECT
public:
    explicit TfrmSaleHis(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    TdmSaleHis& dm() { return *static_cast<TdmSaleHis*>(module()); }
    TTextChoiceBox* cbxSex = nullptr;
    TZtDBMemo* memShowing = nullptr;
    TZtDBMemo* memConclusion = nullptr;
    QAction* mnuDesign = nullptr;   // "设计报表"
};
