#pragma once
// The settlement and prepayment windows of either side, each built from the side's words and
// catalogue rows (trade/PayBill): TfrmPayBill shows the settlement's rows ("引用进货单" /
// "引用销售单" adds the ticked open bills; only 本次付款 is typed), its payment type and the
// party's prepaid balance; TfrmPayPreBill is the header-only prepayment.

#include "framework/ufrmBaseBill1.h"
#include "trade/PayBill.h"

class QLabel;
class TBillChoiceBox;

class TfrmPayBill : public TfrmBaseBill1 {
    Q_OBJECT
public:
    TfrmPayBill(const trade::Side& side, const QSqlDatabase& db, QWidget* parent);

    TBillChoiceBox* cbxPayType = nullptr;
    QAction* mnuUsePick = nullptr;
    QLabel* lblBalance = nullptr;   // the party's prepaid balance

protected:
    void UpdateCommands() override;
    void commandTriggered(Cmd c) override;

private:
    void useOpenBills();
    void showBalance();

    const trade::Side& m_side;
    QString m_balanceParty;
};

class TfrmPayPreBill : public TfrmBaseBill1 {
    Q_OBJECT
public:
    TfrmPayPreBill(const trade::Side& side, const QSqlDatabase& db, QWidget* parent);

protected:
    void commandTriggered(Cmd c) override;
};
