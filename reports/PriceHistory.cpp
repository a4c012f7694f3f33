// The two price histories: at what prices one drug was bought from a supplier (or from all), or
// sold to a customer (or to all), over a period. One declaration per trade side.

#include "bills/Catalogue.h"
#include "reports/ReportDef.h"
#include "trade/TradeSide.h"

namespace report {

namespace {

Column col(const char* field, const char* title, Fmt f = Fmt::Text, int width = 80)
{
    return {QString::fromLatin1(field), QString::fromUtf8(title), f, width, false};
}

// One side's history: the receipts (deliveries) it reads and what it calls things.
struct History {
    const trade::Side& words;   // the command and its right
    bills::Side side;
    const char* cls;
    int classNo;
    Declaration::Party party;
    const char* title;          // 历史进货价格 / 历史销售价格
    const char* dateTitle;      // 进货日期 / 销售日期
    const char* partner;        // 供商 / 客户
    bool margins;               // the drug's sale prices and their margins (buying); else the line's cost and margin
};

Query priceQuery(const History& h, const Context& c)
{
    const bills::SideTables& t = bills::tablesOf(h.side);
    const bills::BillKind& pick = *bills::of(h.side, bills::Role::Pick);
    Query q;
    const QString net = QStringLiteral("(B.Price*B.Agio/100)");
    q << QStringLiteral("SELECT A.BillDate AS BillDate, B.UnitName AS UnitName, B.Quantity AS Quantity, B.Price AS Price,"
                        " B.Agio AS Agio, B.Quantity*B.Price*B.Agio/100 AS Amt, D.%1 AS %1, D.ShortName AS ShortName,"
                        " D.FullName AS FullName")
             .arg(t.partyColumn);
    if (h.margins) {
        // Margins of the drug's four current sale prices over the discounted purchase price; a
        // free line (price 0) has no margin.
        for (int n = 1; n <= 4; ++n)
            q << QStringLiteral(", C.SalePrice%1 AS SalePrice%1, (C.SalePrice%1-%2)/NULLIF(%2,0)*100 AS Rate%1").arg(n).arg(net);
    } else {
        // A line without a captured cost has no margin.
        q << QStringLiteral(", B.Cost AS Cost, (%1-B.Cost)/NULLIF(B.Cost,0)*100 AS Rate").arg(net);
    }
    q << QStringLiteral(" FROM %1 A JOIN %2 B ON B.BillNo = A.BillNo JOIN TF_Pdt C ON C.PdtNo = B.PdtNo"
                        " JOIN %3 D ON D.%4 = A.%4 WHERE A.IsAudit <> 0 AND A.BillDate >= ")
             .arg(pick.header, pick.items, t.partyTable, t.partyColumn);
    q.bind(c.begin) << QStringLiteral(" AND A.BillDate < ");
    q.bind(c.end) << QStringLiteral(" AND B.PdtNo = ");
    q.bind(c.params.drug.trimmed());
    if (!c.params.allParties)
        (q << QStringLiteral(" AND A.%1 = ").arg(t.partyColumn)).bind(c.params.party.trimmed());
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY A.BillDate DESC, A.BillNo DESC");
    return q;
}

Declaration priceHistory(const History& h)
{
    const QString partner = QString::fromUtf8(h.partner);
    Declaration d;
    d.caption = h.words.priceCommand;
    d.windowClass = QString::fromLatin1(h.cls);
    d.classNo = h.classNo;
    d.right = h.words.priceRight;
    d.period = true;
    d.defaultDays = 365;
    d.partyBox = h.party;
    d.drugBox = true;
    d.printTitle = QString::fromUtf8(h.title);
    d.columns = {col("BillDate", h.dateTitle, Fmt::Date, 90),
                 col("Quantity", "数量", Fmt::Qty), col("UnitName", "单位", Fmt::Text, 50), col("Price", "单价", Fmt::Money),
                 col("Agio", "折扣", Fmt::Qty, 60), col("Amt", "金额", Fmt::Money, 90)};
    d.columns << Column{bills::tablesOf(h.side).partyColumn, partner + QStringLiteral("编号"), Fmt::Text, 80, false}
              << Column{QStringLiteral("ShortName"), partner + QStringLiteral("简称"), Fmt::Text, 120, false}
              << Column{QStringLiteral("FullName"), partner + QStringLiteral("全称"), Fmt::Text, 180, false};
    if (h.margins)
        d.columns << col("SalePrice1", "零售价", Fmt::Money) << col("Rate1", "零售利润率", Fmt::Rate) << col("SalePrice2", "批发价", Fmt::Money)
                  << col("Rate2", "批发利润率", Fmt::Rate) << col("SalePrice3", "会员价", Fmt::Money)
                  << col("Rate3", "会员利润率", Fmt::Rate) << col("SalePrice4", "特价", Fmt::Money)
                  << col("Rate4", "特价利润率", Fmt::Rate);
    else
        d.columns << col("Cost", "成本价", Fmt::Money) << col("Rate", "利润率", Fmt::Rate);
    d.query = [h](const Context& c) { return priceQuery(h, c); };
    return d;
}

const History kBuyHistory{trade::buySide(), bills::Side::Buy, "TfrmBuyPrice", 201, Declaration::Party::Provider, "历史进货价格", "进货日期",
                          "供商", true};
const History kSaleHistory{trade::saleSide(), bills::Side::Sell, "TfrmSalePrice", 301, Declaration::Party::Client, "历史销售价格", "销售日期",
                           "客户", false};

} // namespace

QList<Declaration> priceHistories() { return {priceHistory(kBuyHistory), priceHistory(kSaleHistory)}; }

} // namespace report
