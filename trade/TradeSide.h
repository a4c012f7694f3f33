#pragma once
// The two sides of the trade: buying from suppliers and selling to customers. Their bills are
// one design with other tables and words; a side description carries what differs, so the
// shared rules, data pieces and windows are written once and read their side's entries.

#include <QString>

#include "bills/BillTexts.h"

namespace trade {

// One side of the trade. Table and column names are constants of this library.
struct Side {
    bool buying = true;
    QString partyColumn;       // ProviderNo / ClientNo; empty: the bill has no party
    QString partyTable;        // TF_Provider / TF_Client
    QString partyMissing;      // "供应商不存在: " / "客户不存在: ", followed by the code
    QString priceListTable;    // the partner's last prices: TF_PdtPriceProvider / TF_PdtPriceClient; empty: none
    QString unitPriceColumn;   // the default price of a unit in v_Pdt_Unit: BuyPrice / SalePrice2
    QString pickHeader, pickItems;     // receipt / delivery
    QString orderHeader, orderItems;   // purchase order / sales order
    QString backHeader, backItems;     // purchase return / sales return
    int priceRight = 0;        // the price history: 25 / 35
    QString priceCommand;      // the price history's command: "查历史进价" / "查历史售价"
    QString usePickCaption;    // the return's copy command: "引用进货单" / "引用销售单"
    QString noPartyMessage;    // "您没有选择供应商，不能做此操作！" / "您没有选择客户，不能做此操作！"
    QString priceListFailed;   // the approval stands but the partner's price list was not refreshed
    // The order's header captions: its date, the party, the payment term.
    QString orderDateLabel;    // "订货日期：" / "预售日期："
    QString partyLabel;        // "供商名称：" / "客户名称："
    QString termLabel;         // "付款期限：" / "收款期限："
    // The rows' captions of the bill a row was copied from: the order of a receipt (delivery),
    // the receipt (delivery) of a return.
    QString orderNoLabel;      // "订购单编号" / "订销单编号"
    QString pickNoLabel;       // "进货单编号" / "销售单编号"
    QString backKind;          // the return as messages name it: "进货退货单" / "销售退货单"
};

const Side& buySide();
const Side& saleSide();
// The clinic's sale to a patient: no party and no partner price list; a row is priced at its
// unit's retail price (SalePrice1); otherwise the sales side's words.
const Side& clinicSide();

} // namespace trade
