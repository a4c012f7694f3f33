#pragma once
// The two sides of the trade: buying from suppliers and selling to customers. Their bills are
// one design with other tables and words; a side description carries what differs, so the
// shared rules, data pieces and windows are written once and read their side's entries.

#include <QString>

#include "bills/BillTexts.h"
#include "bills/Catalogue.h"
#include "bills/Choices.h"

namespace trade {

// One side of the trade: its words. The tables and the party's columns are the side's kinds'
// (bills::Catalogue), copied here for the shared rules that read them.
struct Side {
    bool buying = true;
    bills::Side catalogue = bills::Side::Buy;   // the side's kinds in bills::Catalogue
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

    // The finders' and selections' captions (trade/TradeSearch).
    QString partyNoCaption;         // "供应商编号" / "客户编号"
    QString partyShortCaption;      // "供应商简称" / "客户简称"
    QString termCaption;            // "付款期限" / "收款期限"
    QString orderDateCaption;       // "订货日期" / "预售日期"
    QString pickDateCaption;        // "进货日期" / "销售日期"
    QString pickStoreNoCaption;     // "进货仓库编号" / "销售仓库编号"
    QString pickStoreNameCaption;   // "进货仓库名称" / "销售仓库名称"
    QString clerkCaption;           // the open bills' clerk: "业务员" / "经办人"
    QString payTypeCaption;         // "付款类型" / "收款类型"
    QString payNowCaption;          // "本次付款金额" / "本次收款金额"

    // The settlement and the prepayment (trade/PayBill).
    QString partyEmpty;             // "供商名称不能为空!" / "客户名称不能为空!"
    QString payTypeLabel;           // "付款类型：" / "收款类型："
    billfamily::Choices payTypes;   // "应付款" 1, "预付转应付" 2 / "应收款" 1, "预收转应收" 2
    QString pickAmountTitle;        // "进货金额" / "销售金额"
    QString paidTitle;              // "已付金额" / "已收金额"
    QString copeTitle;              // "应付金额" / "应收金额"
    QString payTitle;               // "本次付款" / "本次收款"
    QString payNotPositive;         // "本次付款必须大于零!"
    QString pickNoun;               // "进货单" / "销售单"
    QString notOpen;                // the named receipt is not an open one of the party
    QString overpaid;               // %1 receipt, %2 its open amount
    QString prepaidShort;           // %1 the prepaid balance before this bill
    QString balanceLabel;           // "预付款余额：" / "预收款余额："
    QString preDateCaption;         // "预付日期" / "预收日期"
    QString preDateLabel;           // "预付日期："
    QString preDateEmpty;           // "预付日期不能为空!"
    QString paySumCaption;          // "付款金额" / "收款金额"
    QString preSumLabel;            // "付款金额："
    QString preSumNotPositive;      // "付款金额必须大于零!"
};

const Side& buySide();
const Side& saleSide();
// The clinic's sale to a patient: no party and no partner price list; a row is priced at its
// unit's retail price (SalePrice1); otherwise the sales side's words.
const Side& clinicSide();

} // namespace trade
