#pragma once
// TfrmSaleHis: the clinic sale window ("门诊销售"), declared on the trade bill window: the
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

    TdmSaleHis& dm() { return *m_dm; }
    TTextChoiceBox* cbxSex = nullptr;
    TZtDBMemo* memShowing = nullptr;
    TZtDBMemo* memConclusion = nullptr;
    QAction* mnuDesign = nullptr;   // "设计报表"

private:
    TfrmSaleHis(TdmSaleHis* dm, const QSqlDatabase& db, QWidget* parent);

    TdmSaleHis* m_dm;   // a child of the window, so it outlives the bill session
};
