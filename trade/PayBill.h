#pragma once
// Money paid to suppliers and received from customers: the settlement ("进货结算单" /
// "销售结算单"), which pays the open amounts of approved receipts (deliveries) named row by row,
// and the prepayment ("进货预付款" / "销售预收款"), money paid (received) in advance, header only.
// Both live in one table per side (T_Buy_Pay / T_Sale_Pay, PayType 0 prepayment, 1 payment,
// 2 prepaid money applied) and change no stock: approving one only sets IsAudit, which makes it
// count in the open-amount views (v_Buy_Cope / v_Sale_Cope) and in the prepaid balance.
//
// A side's bills are one declaration (PaySide) with its tables and words; the bill definitions,
// the copy of open receipts, the approval checks and the command-line kinds are written once.

#include "core/BillKinds.h"
#include "core/Money.h"
#include "framework/BillDef.h"
#include "bills/BillFamily.h"
#include "bills/BillJson.h"
#include "trade/TradeSide.h"

#include <QStringList>
#include <optional>

namespace paybill {

struct PaySide {
    const trade::Side* side = nullptr;
    QString header, items, view;        // T_Buy_Pay, T_Buy_PayItem, v_Buy_Cope
    int right = 0;                      // 23 / 33
    QString partyLabel, partyEmpty;     // "供商名称：", "供商名称不能为空!"

    // The settlement.
    QString settleKind;                 // "进货结算单"
    int settleClass = 0;                // 205
    QString settleObject;               // "frmBuyPay"
    QString typeLabel;                  // "付款类型："
    billfamily::Choices types;          // "应付款" 1, "预付转应付" 2
    QString pickTitle, billAmtTitle, paidTitle, copeTitle, payTitle;   // grid titles
    QString payNotPositive;             // "本次付款必须大于零!"
    QString pickNoun;                   // "进货单"
    QString notOpen;                    // the named receipt is not an open one of the party
    QString overpaid;                   // %1 receipt, %2 its open amount
    QString prepaidShort;               // %1 the prepaid balance before this bill
    QString balanceLabel;               // "预付款余额："

    // The prepayment.
    QString preKind;                    // "进货预付款"
    int preClass = 0;                   // 206
    QString preObject;                  // "frmBuyPayPre"
    QString preDateLabel, preDateEmpty; // "预付日期：", "预付日期不能为空!"
    QString preSumLabel, preSumNotPositive;   // "付款金额：", "付款金额必须大于零!"
};

const PaySide& buyPay();
const PaySide& salePay();

BillDef settleDef(const PaySide& p);
BillDef preDef(const PaySide& p);

// The receipts (deliveries) on the shown settlement.
QStringList pickedBills(BillSession& s);
// "引用进货单" / "引用销售单": the party's open receipts not yet on the bill, tick selection;
// nullopt when the bill cannot take rows or (with the message) has no party.
std::optional<SearchCatalogue> copeCatalogue(BillSession& s, const PaySide& p);
// Appends one row per named bill that is an open one of the bill's party and not on the bill yet,
// with the view's amounts and PaySum proposed as the open amount. Returns the rows added.
int addOpenBills(BillSession& s, const PaySide& p, const QStringList& billNos);

// The party's prepaid (advance) money not yet applied: approved prepayments, plus approved returns
// turned into prepaid money ("转预付" / "转预收"), less the items of approved PayType 2 settlements.
Money prepaidBalance(const QSqlDatabase& db, const PaySide& p, const QString& party);

// The bills that name a receipt (delivery) of the side in their rows' PickBillNo and, approved,
// hold back its withdrawal: the side's settlements and its returns. The receipt's and the
// delivery's declarations carry them (BillDef::referencedBy).
QList<BillReference> pickReferences(const trade::Side& side);

// Approving or withdrawing either bill (right 3, saved first, IsAudit only). Approving a
// settlement refuses, inside the writing transaction, a row paying more than is still open on its
// bill (also when another settlement paid it meanwhile), and a PayType 2 bill applying more
// prepaid money than the party has.
BillAudit::Result audit(BillSession& s, std::optional<bool> wanted = std::nullopt);

// The command-line kinds of the side's two bills. A settlement's items name PickBillNo and may
// give PaySum; the other item amounts come from the view, as in the window.
billkinds::Kind settleKind(const PaySide& p);
billkinds::Kind preKind(const PaySide& p);
void registerKinds(const PaySide& p);

} // namespace paybill
