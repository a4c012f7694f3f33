#pragma once
// The settlement and prepayment windows of either side, each built from the side's words and
// catalogue rows (trade/PayBill): TfrmPayBill shows the settlement's rows ("引用进货单" /
// "引用销售单" adds the ticked open bills; only 本次付款 is typed), its payment type and the
// party's prepaid balance; TfrmPayPreBill is the header-only prepayment. A side registers both
// with registerPayWindows.

#include "framework/ufrmBaseBill1.h"
#include "trade/PayBill.h"

class QLabel;
class TBillChoiceBox;

class TfrmPayBill : public TfrmBaseBill1 {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmPayBill(const trade::Side& side, const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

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
    explicit TfrmPayPreBill(const trade::Side& side, const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

protected:
    void commandTriggered(Cmd c) override;
};

// Makes the side's settlement and prepayment windows reachable by their commands (the names of
// its settlement and prepayment kinds).
void registerPayWindows(const trade::Side& side);
