#pragma once
// Tests that are one test on either side of the trade: each runs per engine and per side, over
// the sales tests' books (they hold suppliers and customers alike). A side case names the bills
// and parties of its side and the words the side shows; where the sides really differ, the
// case carries the difference.

#include "tests/sales/SaleFixture.h"
#include "trade/TradeSearch.h"

#include <tuple>

namespace medi::test {

struct SideCase {
    const char* name;
    Kind order, pick, back;
    QString party, otherParty;
    QString partyColumn;
    QString noPartyMessage;
    QString pickHeader, pickItems, orderItems;
    std::function<SearchCatalogue(const QString&)> selectOrder;
    // The module's commands of the receipt or delivery.
    std::function<std::optional<SearchCatalogue>(Bill&)> useOrderCatalogue;
    std::function<bool(Bill&, const QString&)> useOrder;
    bool proposesBatch;   // a delivery row takes the first expiring batch in stock
    int priceRight;       // the price history's right
    std::function<std::optional<billfamily::PriceHistoryRequest>(BillSession&)> priceHistory;
    QString priceListTable;       // the partner's last prices
    QString priceListFailed;      // the approval stands, the price list was not refreshed
    double goodsIn;               // +1: the receipt brings goods in; -1: the delivery takes them out
    // The header checks' words.
    QString dateEmpty, partyEmpty, storeEmpty;
};

inline const QList<SideCase>& sideCases()
{
    static const QList<SideCase> cases = {
        {"Buy", Kind::BuyOrder, Kind::Receipt, Kind::BuyBack, QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("ProviderNo"),
         QStringLiteral("您没有选择供应商，不能做此操作！"), QStringLiteral("T_Buy_Pick"), QStringLiteral("T_Buy_PickItem"), QStringLiteral("T_Buy_OrderItem"),
         [](const QString& p) { return SelectBuyOrder(p); },
         [](Bill& b) { return b.sale<TdmBuy>().useOrderCatalogue(*b.s); },
         [](Bill& b, const QString& no) { return b.sale<TdmBuy>().useOrder(*b.s, no); }, false, 25, &TdmBuy::priceHistory,
         QStringLiteral("TF_PdtPriceProvider"), QStringLiteral("审核已完成，但供应商价格表未能更新!"), 1,
         QStringLiteral("进货日期不能为空!"), QStringLiteral("供商名称不能为空!"), QStringLiteral("进货仓库不能为空!")},
        {"Sale", Kind::SaleOrder, Kind::Delivery, Kind::SaleBack, QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("ClientNo"),
         QStringLiteral("您没有选择客户，不能做此操作！"), QStringLiteral("T_Sale_Pick"), QStringLiteral("T_Sale_PickItem"), QStringLiteral("T_Sale_OrderItem"),
         [](const QString& p) { return SelectSaleOrder(p); },
         [](Bill& b) { return b.sale().useOrderCatalogue(*b.s); },
         [](Bill& b, const QString& no) { return b.sale().useOrder(*b.s, no); }, true, 35, &TdmSale::priceHistory,
         QStringLiteral("TF_PdtPriceClient"), QStringLiteral("审核已完成，但客户价格表未能更新!"), -1,
         QStringLiteral("销售日期不能为空!"), QStringLiteral("客户名称不能为空!"), QStringLiteral("销售仓库不能为空!")},
    };
    return cases;
}

using SideParam = std::tuple<schema::Engine, const SideCase*>;

class DbSideTest : public DbEngineFixture, public ::testing::WithParamInterface<SideParam> {
protected:
    schema::Engine engine() const override { return std::get<0>(GetParam()); }
    const SideCase& side() const { return *std::get<1>(GetParam()); }
};

using SideTest = SaleTestOn<DbSideTest>;

inline std::vector<const SideCase*> sidePointers()
{
    std::vector<const SideCase*> out;
    for (const SideCase& c : sideCases())
        out.push_back(&c);
    return out;
}

inline std::string sideEngineName(const ::testing::TestParamInfo<SideParam>& info)
{
    return std::string(std::get<1>(info.param)->name) + (std::get<0>(info.param) == schema::Engine::SQLite ? "_SQLite" : "_PostgreSQL");
}

} // namespace medi::test

#define MEDI_INSTANTIATE_SIDE_TEST(Fixture)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Sides, Fixture,                                                                      \
                             ::testing::Combine(::testing::ValuesIn(::medi::test::engines()),                     \
                                                ::testing::ValuesIn(::medi::test::sidePointers())),               \
                             ::medi::test::sideEngineName)
