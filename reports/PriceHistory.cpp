// The two price histories: at what prices one drug was bought from a supplier (or from all), or
// sold to a customer (or to all), over a period. One declaration per trade side.

#include "reports/ReportDef.h"
#include "trade/TradeSide.h"

namespace report {

namespace {

Column col(const char* field, const char* title, Fmt f = Fmt::Text, int width = 80)
{
    return {QString::fromLatin1(field), QString::fromUtf8(title), f, width, false};
}

Query priceQuery(const trade::Side& s, const Context& c)
{
    Query q;
    const QString net = QStringLiteral("(B.Price*B.Agio/100)");
    q << QStringLiteral("SELECT A.BillDate AS BillDate, B.UnitName AS UnitName, B.Quantity AS Quantity, B.Price AS Price,"
                        " B.Agio AS Agio, B.Quantity*B.Price*B.Agio/100 AS Amt, D.%1 AS %1, D.ShortName AS ShortName,"
                        " D.FullName AS FullName")
             .arg(s.partyColumn);
    if (s.buying) {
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
             .arg(s.pickHeader, s.pickItems, s.partyTable, s.partyColumn);
    q.bind(c.begin) << QStringLiteral(" AND A.BillDate < ");
    q.bind(c.end) << QStringLiteral(" AND B.PdtNo = ");
    q.bind(c.params.drug.trimmed());
    if (!c.params.allParties)
        (q << QStringLiteral(" AND A.%1 = ").arg(s.partyColumn)).bind(c.params.party.trimmed());
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY A.BillDate DESC, A.BillNo DESC");
    return q;
}

Declaration priceHistory(const trade::Side& s)
{
    Declaration d;
    d.caption = s.priceCommand;
    d.windowClass = s.buying ? QStringLiteral("TfrmBuyPrice") : QStringLiteral("TfrmSalePrice");
    d.classNo = s.buying ? 201 : 301;
    d.right = s.priceRight;
    d.period = true;
    d.defaultDays = 365;
    d.partyBox = s.buying ? Declaration::Party::Provider : Declaration::Party::Client;
    d.drugBox = true;
    d.printTitle = s.buying ? QStringLiteral("历史进货价格") : QStringLiteral("历史销售价格");
    d.columns = {s.buying ? col("BillDate", "进货日期", Fmt::Date, 90) : col("BillDate", "销售日期", Fmt::Date, 90),
                 col("Quantity", "数量", Fmt::Qty), col("UnitName", "单位", Fmt::Text, 50), col("Price", "单价", Fmt::Money),
                 col("Agio", "折扣", Fmt::Qty, 60), col("Amt", "金额", Fmt::Money, 90)};
    if (s.buying) {
        d.columns << Column{s.partyColumn, QStringLiteral("供商编号"), Fmt::Text, 80, false} << col("ShortName", "供商简称", Fmt::Text, 120)
                  << col("FullName", "供商全称", Fmt::Text, 180) << col("SalePrice1", "零售价", Fmt::Money)
                  << col("Rate1", "零售利润率", Fmt::Rate) << col("SalePrice2", "批发价", Fmt::Money)
                  << col("Rate2", "批发利润率", Fmt::Rate) << col("SalePrice3", "会员价", Fmt::Money)
                  << col("Rate3", "会员利润率", Fmt::Rate) << col("SalePrice4", "特价", Fmt::Money)
                  << col("Rate4", "特价利润率", Fmt::Rate);
    } else {
        d.columns << Column{s.partyColumn, QStringLiteral("客户编号"), Fmt::Text, 80, false} << col("ShortName", "客户简称", Fmt::Text, 120)
                  << col("FullName", "客户全称", Fmt::Text, 180) << col("Cost", "成本价", Fmt::Money)
                  << col("Rate", "利润率", Fmt::Rate);
    }
    d.query = [&s](const Context& c) { return priceQuery(s, c); };
    return d;
}

} // namespace

QList<Declaration> priceHistories() { return {priceHistory(trade::buySide()), priceHistory(trade::saleSide())}; }

} // namespace report
