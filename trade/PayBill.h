#pragma once
// Money paid to suppliers and received from customers: the settlement ("进货结算单" /
// "销售结算单"), which pays the open amounts of approved receipts (deliveries) named row by row,
// and the prepayment ("进货预付款" / "销售预收款"), money paid (received) in advance, header only.
// Both live in one table per side (T_Buy_Pay / T_Sale_Pay, PayType 0 prepayment, 1 payment,
// 2 prepaid money applied) and change no stock: approving one only sets IsAudit, which makes it
// count in the open-amount views (v_Buy_Cope / v_Sale_Cope) and in the prepaid balance.
//
// A side's two bills are its catalogue rows and its words (trade::Side); the bill definitions,
// the copy of open receipts, the approval checks and the command-line kinds are written once.

#include "core/BillKinds.h"
#include "core/Money.h"
#include "framework/BillDef.h"
#include "bills/BillFamily.h"
#include "bills/BillJson.h"
#include "bills/Catalogue.h"
#include "trade/TradeSide.h"

#include <QStringList>
#include <optional>

namespace paybill {

// The side's settlement and prepayment in the catalogue.
const bills::BillKind& settlement(const trade::Side& side);
const bills::BillKind& prepayment(const trade::Side& side);

BillDef settleDef(const trade::Side& p);
BillDef preDef(const trade::Side& p);

// The receipts (deliveries) on the shown settlement.
QStringList pickedBills(BillSession& s);
// "引用进货单" / "引用销售单": the party's open receipts not yet on the bill, tick selection;
// nullopt when the bill cannot take rows or (with the message) has no party.
std::optional<SearchCatalogue> copeCatalogue(BillSession& s, const trade::Side& p);
// Appends one row per named bill that is an open one of the bill's party and not on the bill yet,
// with the view's amounts and PaySum proposed as the open amount. Returns the rows added.
int addOpenBills(BillSession& s, const trade::Side& p, const QStringList& billNos);

// The party's prepaid (advance) money not yet applied: approved prepayments, plus approved returns
// turned into prepaid money ("转预付" / "转预收"), less the items of approved PayType 2 settlements.
Money prepaidBalance(const QSqlDatabase& db, const trade::Side& p, const QString& party);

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
billkinds::Kind settleKind(const trade::Side& p);
billkinds::Kind preKind(const trade::Side& p);
void registerKinds(const trade::Side& p);

} // namespace paybill
