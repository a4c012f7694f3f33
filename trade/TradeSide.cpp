/*
 * Builds the three side descriptions, each once on first call, as function-local statics whose
 * references stay valid for the rest of the program. The buying and selling sides fill in their
 * own words and captions, then withTables copies the party column, the party table, the price list
 * and the receipt, order and return tables from the bills catalogue. The clinic side starts from a
 * copy of the selling side and then drops the party table and price list and changes the party and
 * unit price columns.
 */
#include "trade/TradeSide.h"

#include "bills/Catalogue.h"

namespace trade {

namespace {

// The side's tables from its kinds; words is the rest.
Side withTables(bills::Side side, Side words)
{
    // The catalogue's entries are copied into words field by field, so the returned Side keeps no
    // link to the catalogue.
    const bills::SideTables& t = bills::tablesOf(side);
    words.buying = side == bills::Side::Buy;
    words.partyColumn = t.partyColumn;
    words.partyTable = t.partyTable;
    words.priceListTable = t.priceList;
    // The Pick, Order and Back kinds are read through their pointers directly, so each side's
    // catalogue must hold all three.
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
    // A function-local static runs its initialising lambda once, and C++ makes that first run
    // thread-safe; later calls return the same object.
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
        // withTables is applied last, so the table and column fields always come from the
        // catalogue, never from w.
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
        return withTables(bills::Side::Sell, w);
    }();
    return s;
}

const Side& clinicSide()
{
    static const Side clinic = [] {
        // Reading saleSide() here builds the sales side first if it does not exist yet, so the
        // clinic keeps every sales word and changes only the fields below.
        Side s = saleSide();
        s.partyColumn = bills::of(bills::Side::Sell, bills::Role::Clinic)->party;
        // Clearing them gives the empty values that Side's field comments read as no party table
        // and no partner price list.
        s.partyTable.clear();
        s.priceListTable.clear();
        s.unitPriceColumn = QStringLiteral("SalePrice1");
        return s;
    }();
    return clinic;
}

} // namespace trade
