#include "trade/TradeSide.h"

#include "bills/Catalogue.h"

namespace trade {

namespace {

// The side's tables from its kinds; words is the rest.
Side withTables(bills::Side side, Side words)
{
    const bills::SideTables& t = bills::tablesOf(side);
    words.buying = side == bills::Side::Buy;
    words.catalogue = side;
    words.partyColumn = t.partyColumn;
    words.partyTable = t.partyTable;
    words.priceListTable = t.priceList;
    const bills::BillKind* pick = bills::of(side, bills::Role::Pick);
    const bills::BillKind* order = bills::of(side, bills::Role::Order);
    const bills::BillKind* back = bills::of(side, bills::Role::Back);
    words.pickHeader = pick->header;
    words.pickItems = pick->items;
    words.orderHeader = order->header;
    words.orderItems = order->items;
    words.backHeader = back->header;
    words.backItems = back->items;
    words.backKind = back->name;
    return words;
}

} // namespace

const Side& buySide()
{
    static const Side s = [] {
        Side w;
        w.partyMissing = QStringLiteral("供应商不存在: ");
        w.unitPriceColumn = QStringLiteral("BuyPrice");
        w.priceRight = 25;
        w.priceCommand = QStringLiteral("查历史进价");
        w.usePickCaption = QStringLiteral("引用进货单");
        w.noPartyMessage = QStringLiteral("您没有选择供应商，不能做此操作！");
        w.priceListFailed = QStringLiteral("审核已完成，但供应商价格表未能更新!");
        w.orderDateLabel = QStringLiteral("订货日期：");
        w.partyLabel = QStringLiteral("供商名称：");
        w.termLabel = QStringLiteral("付款期限：");
        w.orderNoLabel = QStringLiteral("订购单编号");
        w.pickNoLabel = QStringLiteral("进货单编号");
        w.partyNoCaption = QStringLiteral("供应商编号");
        w.partyShortCaption = QStringLiteral("供应商简称");
        w.termCaption = QStringLiteral("付款期限");
        w.orderDateCaption = QStringLiteral("订货日期");
        w.pickDateCaption = QStringLiteral("进货日期");
        w.pickStoreNoCaption = QStringLiteral("进货仓库编号");
        w.pickStoreNameCaption = QStringLiteral("进货仓库名称");
        w.clerkCaption = QStringLiteral("业务员");
        w.payTypeCaption = QStringLiteral("付款类型");
        w.payNowCaption = QStringLiteral("本次付款金额");
        w.partyEmpty = QStringLiteral("供商名称不能为空!");
        w.payTypeLabel = QStringLiteral("付款类型：");
        w.payTypes = {{QStringLiteral("应付款"), 1}, {QStringLiteral("预付转应付"), 2}};
        w.pickAmountTitle = QStringLiteral("进货金额");
        w.paidTitle = QStringLiteral("已付金额");
        w.copeTitle = QStringLiteral("应付金额");
        w.payTitle = QStringLiteral("本次付款");
        w.payNotPositive = QStringLiteral("本次付款必须大于零!");
        w.pickNoun = QStringLiteral("进货单");
        w.notOpen = QStringLiteral("不是该供应商未付清的进货单: ");
        w.overpaid = QStringLiteral("进货单%1的本次付款超过应付金额%2!");
        w.prepaidShort = QStringLiteral("预付款余额不足，余额只有%1!");
        w.balanceLabel = QStringLiteral("预付款余额：");
        w.preDateCaption = QStringLiteral("预付日期");
        w.preDateLabel = QStringLiteral("预付日期：");
        w.preDateEmpty = QStringLiteral("预付日期不能为空!");
        w.paySumCaption = QStringLiteral("付款金额");
        w.preSumLabel = QStringLiteral("付款金额：");
        w.preSumNotPositive = QStringLiteral("付款金额必须大于零!");
        return withTables(bills::Side::Buy, w);
    }();
    return s;
}

const Side& saleSide()
{
    static const Side s = [] {
        Side w;
        w.partyMissing = QStringLiteral("客户不存在: ");
        w.unitPriceColumn = QStringLiteral("SalePrice2");
        w.priceRight = 35;
        w.priceCommand = QStringLiteral("查历史售价");
        w.usePickCaption = QStringLiteral("引用销售单");
        w.noPartyMessage = QStringLiteral("您没有选择客户，不能做此操作！");
        w.priceListFailed = QStringLiteral("审核已完成，但客户价格表未能更新!");
        w.orderDateLabel = QStringLiteral("预售日期：");
        w.partyLabel = QStringLiteral("客户名称：");
        w.termLabel = QStringLiteral("收款期限：");
        w.orderNoLabel = QStringLiteral("订销单编号");
        w.pickNoLabel = QStringLiteral("销售单编号");
        w.partyNoCaption = QStringLiteral("客户编号");
        w.partyShortCaption = QStringLiteral("客户简称");
        w.termCaption = QStringLiteral("收款期限");
        w.orderDateCaption = QStringLiteral("预售日期");
        w.pickDateCaption = QStringLiteral("销售日期");
        w.pickStoreNoCaption = QStringLiteral("销售仓库编号");
        w.pickStoreNameCaption = QStringLiteral("销售仓库名称");
        w.clerkCaption = QStringLiteral("经办人");
        w.payTypeCaption = QStringLiteral("收款类型");
        w.payNowCaption = QStringLiteral("本次收款金额");
        w.partyEmpty = QStringLiteral("客户名称不能为空!");
        w.payTypeLabel = QStringLiteral("收款类型：");
        w.payTypes = {{QStringLiteral("应收款"), 1}, {QStringLiteral("预收转应收"), 2}};
        w.pickAmountTitle = QStringLiteral("销售金额");
        w.paidTitle = QStringLiteral("已收金额");
        w.copeTitle = QStringLiteral("应收金额");
        w.payTitle = QStringLiteral("本次收款");
        w.payNotPositive = QStringLiteral("本次收款必须大于零!");
        w.pickNoun = QStringLiteral("销售单");
        w.notOpen = QStringLiteral("不是该客户未收清的销售单: ");
        w.overpaid = QStringLiteral("销售单%1的本次收款超过应收金额%2!");
        w.prepaidShort = QStringLiteral("预收款余额不足，余额只有%1!");
        w.balanceLabel = QStringLiteral("预收款余额：");
        w.preDateCaption = QStringLiteral("预收日期");
        w.preDateLabel = QStringLiteral("预收日期：");
        w.preDateEmpty = QStringLiteral("预收日期不能为空!");
        w.paySumCaption = QStringLiteral("收款金额");
        w.preSumLabel = QStringLiteral("收款金额：");
        w.preSumNotPositive = QStringLiteral("收款金额必须大于零!");
        return withTables(bills::Side::Sell, w);
    }();
    return s;
}

const Side& clinicSide()
{
    static const Side clinic = [] {
        Side s = saleSide();
        s.partyColumn = bills::of(bills::Side::Sell, bills::Role::Clinic)->party;
        s.partyTable.clear();
        s.priceListTable.clear();
        s.unitPriceColumn = QStringLiteral("SalePrice1");
        return s;
    }();
    return clinic;
}

} // namespace trade
