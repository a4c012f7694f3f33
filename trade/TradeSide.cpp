#include "trade/TradeSide.h"

namespace trade {

const Side& buySide()
{
    static const Side s{true,
                        QStringLiteral("ProviderNo"),
                        QStringLiteral("TF_Provider"),
                        QStringLiteral("供应商不存在: "),
                        QStringLiteral("TF_PdtPriceProvider"),
                        QStringLiteral("BuyPrice"),
                        QStringLiteral("T_Buy_Pick"),
                        QStringLiteral("T_Buy_PickItem"),
                        QStringLiteral("T_Buy_Order"),
                        QStringLiteral("T_Buy_OrderItem"),
                        QStringLiteral("T_Buy_Back"),
                        QStringLiteral("T_Buy_BackItem"),
                        25,
                        QStringLiteral("查历史进价"),
                        QStringLiteral("引用进货单"),
                        QStringLiteral("您没有选择供应商，不能做此操作！"),
                        QStringLiteral("审核已完成，但供应商价格表未能更新!"),
                        QStringLiteral("订货日期："),
                        QStringLiteral("供商名称："),
                        QStringLiteral("付款期限："),
                        QStringLiteral("订购单编号"),
                        QStringLiteral("进货单编号"),
                        QStringLiteral("进货退货单")};
    return s;
}

const Side& saleSide()
{
    static const Side s{false,
                        QStringLiteral("ClientNo"),
                        QStringLiteral("TF_Client"),
                        QStringLiteral("客户不存在: "),
                        QStringLiteral("TF_PdtPriceClient"),
                        QStringLiteral("SalePrice2"),
                        QStringLiteral("T_Sale_Pick"),
                        QStringLiteral("T_Sale_PickItem"),
                        QStringLiteral("T_Sale_Order"),
                        QStringLiteral("T_Sale_OrderItem"),
                        QStringLiteral("T_Sale_Back"),
                        QStringLiteral("T_Sale_BackItem"),
                        35,
                        QStringLiteral("查历史售价"),
                        QStringLiteral("引用销售单"),
                        QStringLiteral("您没有选择客户，不能做此操作！"),
                        QStringLiteral("审核已完成，但客户价格表未能更新!"),
                        QStringLiteral("预售日期："),
                        QStringLiteral("客户名称："),
                        QStringLiteral("收款期限："),
                        QStringLiteral("订销单编号"),
                        QStringLiteral("销售单编号"),
                        QStringLiteral("销售退货单")};
    return s;
}

const Side& clinicSide()
{
    static const Side clinic = [] {
        Side s = saleSide();
        s.partyColumn.clear();
        s.partyTable.clear();
        s.priceListTable.clear();
        s.unitPriceColumn = QStringLiteral("SalePrice1");
        return s;
    }();
    return clinic;
}

} // namespace trade
