// Purchase and sales statistics: totals and grouped details by partner, drug and salesman, the
// year reports and gross profit. Every report of the buying side has a twin on the selling side,
// and both are built once from the side's words and its kinds (bills::Catalogue).
//
// The line reports read v_Buy_Item / v_Sale_Item A with the partner B, the drug C, the salesman D
// and the store E as left joins, the aliases the filter catalogues name. Quantities in base units
// divide by the stock engine's unit rate (stock::UnitRateSql), so they count what the postings moved.
//
// The totals, the gross profit and the year reports read the bill tables themselves, one branch
// per bill kind the line view unites, each summed on its own before the branches are added up:
// the same lines, the same per-line rounding, without carrying every line through the view; or,
// when the filter allows, the lines' sums per day kept by the postings (TS_DaySum). The base
// quantity divides each drug and unit's summed quantity by the rate once.

#include "reports/DeclarationParts.h"
#include "reports/ReportDef.h"
#include "bills/Catalogue.h"
#include "stock/uPublic_Stock.h"

#include <QRegularExpression>

namespace report {

namespace {

using parts::S;
using parts::col;
using parts::entry;

QString L(const char* t) { return QString::fromLatin1(t); }

// What the statistics of one side read and call things.
struct Words {
    bool buying;
    const bills::SideTables& tables;   // the partner's column and table, the line and open-bill views
    const bills::BillKind& order;      // 订购单 / 订销单
    const bills::BillKind& pick;       // 进货单 / 销售单
    QString partner;     // 供应商 / 客户
    QString trade;       // 进货 / 销售
    QString cls;         // TfrmBuyRpt / TfrmSaleRpt
    int right;
    int layout;          // 211 / 311: the first layout class of the side
    QString byPartner;   // 供应商供货 / 客户销售: the partner reports' captions
    QString unpaid;      // 未付款 / 未收款: the open bills' caption before the bill's name
    QString term;        // 付款期限 / 收款期限
    QString paid;        // 已付金额 / 已收金额
};

Words wordsOf(bills::Side side)
{
    const bills::SideTables& t = bills::tablesOf(side);
    const bills::BillKind& order = *bills::of(side, bills::Role::Order);
    const bills::BillKind& pick = *bills::of(side, bills::Role::Pick);
    if (side == bills::Side::Buy)
        return {true, t, order, pick, S("供应商"), S("进货"), L("TfrmBuyRpt"), 63, 211, S("供应商供货"), S("未付款"), S("付款期限"),
                S("已付金额")};
    return {false, t, order, pick, S("客户"), S("销售"), L("TfrmSaleRpt"), 62, 311, S("客户销售"), S("未收款"), S("收款期限"),
            S("已收金额")};
}

// One kind of bill the side's line view counts (a branch of the view): its header H and items
// I, and whether its quantities count negative (returns). The clinic's sale has no party and no
// salesman.
struct Branch {
    QString type;
    QString header, items;
    bool minus;
    bool named;
};

QList<Branch> branchesOf(const Words& w)
{
    QList<Branch> out;
    for (const bills::BillKind& k : bills::catalogue())
        if (bills::movementView(k) == w.tables.itemView)
            out << Branch{k.billType, k.header, k.items, k.sign < 0, !k.party.isEmpty()};
    return out;
}

// The "单据类型" list of the line reports: the bill types of the branches that name a partner.
QString billTypesOf(const Words& w)
{
    QStringList out;
    for (const Branch& b : branchesOf(w))
        if (b.named)
            out << b.type;
    return out.join(QLatin1Char(';'));
}

// The approved lines of one branch with the columns of the line view, under the same names: the
// filter's conditions and the sums read them alike. Amounts are rounded per line as the bills
// show them; the engines fold this into the query around it, so only the columns read are made.
QString branchLines(const Words& w, const Branch& b, const Dialect& d)
{
    const QString qty = b.minus ? L("(-I.Quantity)") : L("I.Quantity");
    const QString party = b.named ? L("H.") + w.tables.partyColumn : L("''");
    QString s = QStringLiteral("(SELECT CAST('%1' AS VARCHAR(10)) AS BillType, H.BillNo AS BillNo, H.BillDate AS BillDate,"
                               " CAST(%2 AS VARCHAR(20)) AS %3, CAST(%4 AS VARCHAR(15)) AS EmpNo, H.StoreNo AS StoreNo,"
                               " I.PdtNo AS PdtNo, I.UnitName AS UnitName, I.BatchNo AS BatchNo, %5 AS Quantity, I.Price AS Price,"
                               " I.Agio AS Agio, %6 AS Amt")
                    .arg(b.type, party, w.tables.partyColumn, b.named ? L("H.EmpNo") : L("''"), qty,
                         d.round(QStringLiteral("%1*I.Price*I.Agio/100").arg(qty), 4));
    if (!w.buying)
        s += QStringLiteral(", I.Cost AS Cost, %1 AS CostAmt").arg(d.round(QStringLiteral("%1*I.Cost").arg(qty), 4));
    s += QStringLiteral(" FROM %1 H JOIN %2 I ON I.BillNo = H.BillNo WHERE H.IsAudit <> 0)").arg(b.header, b.items);
    return s;
}

QList<CatalogueEntry> empEntries()
{
    return {entry("业务员职务", "D.Duty"), entry("业务员性别", "D.Sex"), entry("业务员教育程度", "D.EduLevel"),
            entry("业务员出生日期", "D.Birthday", CondKind::D), entry("业务员入职日期", "D.JoinDate", CondKind::D)};
}

// The line reports' filter: bill type (unless left out), store, partner, salesman, drug, bill.
QList<CatalogueEntry> lineCatalogue(const Words& w, bool withType, bool withBillNo, bool withEmp)
{
    QList<CatalogueEntry> c;
    if (withType)
        c << CatalogueEntry{S("单据类型"), L("A.BillType"), CondKind::LS, billTypesOf(w)};
    c << entry("仓库编号", "A.StoreNo") << entry("仓库名称", "E.StoreName")
      << CatalogueEntry{w.partner + S("编号"), L("A.") + w.tables.partyColumn, CondKind::C, {}}
      << CatalogueEntry{w.partner + S("简称"), L("B.ShortName"), CondKind::C, {}}
      << entry("业务员编号", "A.EmpNo") << entry("业务员姓名", "D.EmpName") << drugCodeEntry(L("A.PdtNo"))
      << entry("药品名称", "C.PdtName") << entry("规格", "C.PdtSpec") << entry("批号", "A.BatchNo");
    if (withBillNo)
        c << entry("单号", "A.BillNo");
    c << entry("数量", "A.Quantity", CondKind::N) << entry("单价", "A.Price", CondKind::N) << entry("折扣", "A.Agio", CondKind::N)
      << entry("生产厂家", "C.Manufacturer");
    if (withEmp)
        c << empEntries();
    return c;
}

// Which of the joined tables a line query reads.
enum Joins { JoinNone = 0, JoinPartner = 1, JoinDrug = 2, JoinEmp = 4, JoinStore = 8, JoinAll = 15 };

// FROM the line view with its joins, the period, the store and the bracketed filter. The totals
// name the partner, drug or salesman after summing, so per line they join only what the filter
// (or their own expression) reads: every join left out is a lookup less on every line.
void lineSource(Query& q, const Words& w, const Context& c, const QVariant& begin, const QVariant& end, int joins = JoinAll,
                const QString& lines = {})
{
    auto filterReads = [&c](const char* alias) {
        return c.filter.text.contains(QRegularExpression(QStringLiteral("\\b%1\\.").arg(QLatin1String(alias))));
    };
    q << QStringLiteral(" FROM %1 A").arg(lines.isEmpty() ? w.tables.itemView : lines);
    if ((joins & JoinPartner) || filterReads("B"))
        q << QStringLiteral(" LEFT JOIN %1 B ON B.%2 = A.%2").arg(w.tables.partyTable, w.tables.partyColumn);
    if ((joins & JoinDrug) || filterReads("C"))
        q << QStringLiteral(" LEFT JOIN TF_Pdt C ON C.PdtNo = A.PdtNo");
    if ((joins & JoinEmp) || filterReads("D"))
        q << QStringLiteral(" LEFT JOIN TF_Emp D ON D.EmpNo = A.EmpNo");
    if ((joins & JoinStore) || filterReads("E"))
        q << QStringLiteral(" LEFT JOIN TF_Store E ON E.StoreNo = A.StoreNo");
    q << QStringLiteral(" WHERE A.BillDate >= ");
    q.bind(begin) << QStringLiteral(" AND A.BillDate < ");
    q.bind(end);
    if (!c.params.store.trimmed().isEmpty())
        (q << QStringLiteral(" AND A.StoreNo = ")).bind(c.params.store.trimmed());
    q.andCond(c.filter);
}

QString baseQty() { return QStringLiteral("A.Quantity/NULLIF(%1, 0)").arg(stock::UnitRateSql(L("A"), L("C"))); }

// The lines of the period summed per key, branch by branch: "SELECT <select> FROM <lines> ...
// GROUP BY <groupBy>" for each kind of bill, united. The filter and its values go into every
// branch. Read the result as a derived table and add the branches' rows up per key.
// When the filter names only what the kept day sums (TS_DaySum) keep (bill type, store, partner,
// salesman, drug and the joined names), they are the one source instead: the same lines already
// summed per day, under the line view's column names.
void summedLines(Query& q, const Words& w, const Context& c, const QVariant& begin, const QVariant& end, const QString& select,
                 const QString& groupBy, int joins = JoinNone)
{
    QStringList sources;
    if (parts::readsOnly(c.filter, {L("BillType"), L("StoreNo"), w.tables.partyColumn, L("EmpNo"), L("PdtNo")}))
        sources << QStringLiteral("(SELECT K.BillDay AS BillDate, K.BillType AS BillType, K.StoreNo AS StoreNo, K.PartyNo AS %1,"
                                  " K.EmpNo AS EmpNo, K.PdtNo AS PdtNo, K.UnitName AS UnitName, K.Quantity AS Quantity, K.Amt AS Amt,"
                                  " K.CostAmt AS CostAmt FROM TS_DaySum K WHERE K.BillType IN (%2))")
                       .arg(w.tables.partyColumn, parts::typeList(w.tables.itemView));
    else
        for (const Branch& b : branchesOf(w))
            sources << branchLines(w, b, c.dialect);
    bool first = true;
    for (const QString& lines : sources) {
        if (!first)
            q << QStringLiteral(" UNION ALL ");
        first = false;
        q << QStringLiteral("SELECT ") << select;
        lineSource(q, w, c, begin, end, joins, lines);
        q << QStringLiteral(" GROUP BY ") << groupBy;
    }
}

// Per drug (K): the amounts and the quantity in base units (Q), from each branch's sums per drug
// and unit (S), every such sum divided by its unit's rate once (the rate's own lookup is named U).
void drugSums(Query& q, const Words& w, const Context& c, bool withCost)
{
    q << QStringLiteral("SELECT S.PdtNo AS K, SUM(S.Q/NULLIF(%1, 0)) AS Q, SUM(S.Amt) AS Amt%2 FROM (")
             .arg(stock::UnitRateSql(L("S"), L("C")), withCost ? L(", SUM(S.CostAmt) AS CostAmt") : QString());
    summedLines(q, w, c, c.begin, c.end,
                QStringLiteral("A.PdtNo AS PdtNo, A.UnitName AS UnitName, SUM(A.Quantity) AS Q, SUM(A.Amt) AS Amt%1")
                    .arg(withCost ? L(", SUM(A.CostAmt) AS CostAmt") : QString()),
                L("A.PdtNo, A.UnitName"));
    q << QStringLiteral(") S LEFT JOIN TF_Pdt C ON C.PdtNo = S.PdtNo GROUP BY S.PdtNo");
}

Declaration base(const Words& w, const QString& caption, const char* cls, int layoutOffset)
{
    Declaration d;
    d.caption = caption;
    d.windowClass = w.cls + L(cls);
    d.classNo = layoutOffset < 0 ? 0 : w.layout + layoutOffset;
    d.right = w.right;
    d.period = true;
    d.storeBox = false;
    return d;
}

// ---- totals ----
enum class By { Partner, Drug, Emp };

QString byCaption(const Words& w, By by, bool detail)
{
    const QString kind = detail ? S("明细表") : S("汇总表");
    switch (by) {
    case By::Partner: return w.byPartner + kind;
    case By::Drug: return S("药品") + w.trade + kind;
    case By::Emp: return S("业务员") + w.trade + kind;
    }
    return {};
}

const char* byClass(By by, bool detail)
{
    if (by == By::Partner)
        return detail ? "ProviderDetail" : "ProviderTotal";
    if (by == By::Drug)
        return detail ? "PdtDetail" : "PdtTotal";
    return detail ? "EmpDetail" : "EmpTotal";
}

QList<Column> partnerColumns(const Words& w)
{
    return {Column{w.tables.partyColumn, w.partner + S("编号"), Fmt::Text, 90, false},
            Column{L("ShortName"), w.partner + S("简称"), Fmt::Text, 120, false},
            col("Amt", "金额", Fmt::Money, 100, true),
            Column{L("FullName"), w.partner + S("全称"), Fmt::Text, 180, false},
            col("Addr", "联系地址", Fmt::Text, 160), col("Postalcode", "邮编", Fmt::Text, 60), col("Artificial", "法人"),
            col("LinkMan", "联系人"), col("Phone", "电话", Fmt::Text, 100), col("Fax", "传真", Fmt::Text, 100),
            col("Email", "电子邮箱", Fmt::Text, 120), col("TaxPayNo", "税务登记号", Fmt::Text, 120),
            col("Bank", "开户银行", Fmt::Text, 120), col("ACC", "银行帐号", Fmt::Text, 120)};
}

QList<Column> empColumns()
{
    return {col("Duty", "业务员职务"), col("Sex", "业务员性别", Fmt::Text, 70), col("EduLevel", "业务员教育程度"),
            col("Birthday", "业务员出生日期", Fmt::Date), col("JoinDate", "业务员入职日期", Fmt::Date)};
}

Query totalQuery(const Words& w, By by, const Context& c)
{
    // Summed per key first, named afterwards.
    Query q;
    const QString party = w.tables.partyColumn;
    switch (by) {
    case By::Partner:
        q << QStringLiteral("SELECT G.K AS %1, B.ShortName AS ShortName, G.Amt AS Amt, B.FullName AS FullName, B.Addr AS Addr,"
                            " B.Postalcode AS Postalcode, B.Artificial AS Artificial, B.LinkMan AS LinkMan, B.Phone AS Phone,"
                            " B.Fax AS Fax, B.Email AS Email, B.TaxPayNo AS TaxPayNo, B.Bank AS Bank, B.ACC AS ACC FROM (")
                 .arg(party);
        break;
    case By::Drug:
        q << QStringLiteral("SELECT G.K AS PdtNo, C.PdtName AS PdtName, C.PdtSpec AS PdtSpec, C.UnitName AS UnitName,"
                            " C.Manufacturer AS Manufacturer, G.Q AS Quantity, G.Amt AS Amt FROM (");
        break;
    case By::Emp:
        q << QStringLiteral("SELECT G.K AS EmpNo, D.EmpName AS EmpName, G.Amt AS Amt, D.Duty AS Duty, D.Sex AS Sex,"
                            " D.EduLevel AS EduLevel, D.Birthday AS Birthday, D.JoinDate AS JoinDate FROM (");
        break;
    }
    if (by == By::Drug) {
        drugSums(q, w, c, false);
    } else {
        const QString key = by == By::Partner ? L("A.") + party : L("A.EmpNo");
        q << QStringLiteral("SELECT U.K AS K, SUM(U.Amt) AS Amt FROM (");
        summedLines(q, w, c, c.begin, c.end, key + L(" AS K, SUM(A.Amt) AS Amt"), key);
        q << QStringLiteral(") U GROUP BY U.K");
    }
    q << QStringLiteral(") G");
    switch (by) {
    case By::Partner: q << QStringLiteral(" LEFT JOIN %1 B ON B.%2 = G.K").arg(w.tables.partyTable, party); break;
    case By::Drug: q << QStringLiteral(" LEFT JOIN TF_Pdt C ON C.PdtNo = G.K"); break;
    case By::Emp: q << QStringLiteral(" LEFT JOIN TF_Emp D ON D.EmpNo = G.K"); break;
    }
    q << QStringLiteral(" ORDER BY G.K");
    return q;
}

Declaration total(const Words& w, By by)
{
    Declaration d = base(w, byCaption(w, by, false), byClass(by, false), by == By::Partner ? 0 : by == By::Drug ? 2 : 4);
    d.catalogue = lineCatalogue(w, true, true, by == By::Emp);
    d.total = true;
    d.detailTarget = byCaption(w, by, true);
    switch (by) {
    case By::Partner:
        d.columns = partnerColumns(w);
        d.labelField = w.tables.partyColumn;
        d.detailKeyField = w.tables.partyColumn;
        d.detailKey = d.catalogue[3];
        break;
    case By::Drug:
        d.columns = {col("PdtNo", "药品编号", Fmt::Text, 100), col("PdtName", "药品名称", Fmt::Text, 160), col("PdtSpec", "规格"),
                     col("UnitName", "单位", Fmt::Text, 50), col("Manufacturer", "生产厂家", Fmt::Text, 160),
                     col("Quantity", "数量", Fmt::Qty, 90, true), col("Amt", "金额", Fmt::Money, 100, true)};
        d.labelField = L("PdtNo");
        d.detailKeyField = L("PdtNo");
        d.detailKey = drugCodeEntry(L("A.PdtNo"));
        break;
    case By::Emp:
        d.columns = QList<Column>{col("EmpNo", "业务员编号"), col("EmpName", "业务员姓名"), col("Amt", "金额", Fmt::Money, 100, true)}
                    + empColumns();
        d.labelField = L("EmpNo");
        d.detailKeyField = L("EmpNo");
        d.detailKey = entry("业务员编号", "A.EmpNo");
        break;
    }
    d.query = [w, by](const Context& c) { return totalQuery(w, by, c); };
    return d;
}

// ---- grouped details ----
// One row per line, grouped by the key; the engine adds the header, "小计", the blank line and "合计".
QString groupKey(const Words& w, By by)
{
    return by == By::Partner ? L("A.") + w.tables.partyColumn : by == By::Drug ? L("A.PdtNo") : L("A.EmpNo");
}

Query detailQuery(const Words& w, By by, bool profit, const Context& c)
{
    Query q;
    q << QStringLiteral("SELECT %1 AS GroupKey, B.ShortName AS GShortName, D.EmpName AS GEmpName, C.PdtName AS GPdtName,"
                        " C.PdtSpec AS GPdtSpec, C.UnitName AS GUnit, A.BillType AS BillType, A.BillNo AS BillNo,"
                        " A.BillDate AS BillDate, A.PdtNo AS PdtNo, C.PdtName AS PdtName, C.PdtSpec AS PdtSpec,"
                        " C.Manufacturer AS Manufacturer, A.UnitName AS UnitName, A.BatchNo AS BatchNo, A.Quantity AS Quantity,"
                        " %2 AS BaseQty, A.Price AS Price, A.Agio AS Agio, A.Amt AS Amt")
             .arg(groupKey(w, by), baseQty());
    if (profit)
        q << QStringLiteral(", A.Cost AS Cost, A.CostAmt AS CostAmt, A.Amt - A.CostAmt AS Profit, A.ClientNo AS ClientNo,"
                            " B.ShortName AS ShortName, B.FullName AS FullName, B.Artificial AS Artificial, B.LinkMan AS LinkMan,"
                            " B.Phone AS Phone, B.Fax AS Fax, B.Email AS Email, B.Addr AS Addr");
    lineSource(q, w, c, c.begin, c.end);
    q << QStringLiteral(" ORDER BY %1, A.BillDate, A.BillNo").arg(groupKey(w, by));
    return q;
}

Declaration detail(const Words& w, By by, bool profit = false)
{
    Declaration d = profit ? base(w, S("销售毛利明细表"), "ProfitDetail", 12)
                           : base(w, byCaption(w, by, true), byClass(by, true), by == By::Partner ? 1 : by == By::Drug ? 3 : 5);
    d.catalogue = lineCatalogue(w, true, true, by == By::Emp);
    d.columns = {col("BillType", "单据类型"), col("BillNo", "单号", Fmt::Text, 120), col("BillDate", "日期"),
                 col("PdtNo", "药品编号"), col("PdtName", "药品名称", Fmt::Text, 160), col("PdtSpec", "规格"),
                 col("Manufacturer", "生产厂家", Fmt::Text, 160), col("UnitName", "单位", Fmt::Text, 50), col("BatchNo", "批号"),
                 col("Quantity", "数量", Fmt::Qty)};
    if (by == By::Drug)
        d.columns << col("BaseQty", "基本单位数量", Fmt::Qty, 90, true);
    d.columns << col("Price", "单价", Fmt::Money) << col("Agio", "折扣", Fmt::Qty, 60);
    if (profit) {
        d.columns << col("Amt", "销售金额", Fmt::Money, 100, true) << col("Cost", "成本价", Fmt::Money)
                  << col("CostAmt", "销售成本", Fmt::Money, 100, true) << col("Profit", "毛利", Fmt::Money, 100, true)
                  << col("ClientNo", "客户编号") << col("ShortName", "客户简称", Fmt::Text, 120)
                  << col("FullName", "客户全称", Fmt::Text, 180) << col("Artificial", "法人") << col("LinkMan", "联系人")
                  << col("Phone", "电话", Fmt::Text, 100) << col("Fax", "传真", Fmt::Text, 100)
                  << col("Email", "电子邮箱", Fmt::Text, 120) << col("Addr", "地址", Fmt::Text, 160);
    } else {
        d.columns << col("Amt", "金额", Fmt::Money, 100, true);
    }
    d.labelField = L("BillType");
    d.groupField = L("GroupKey");
    d.groupHeader = [by](const QVariantMap& r) {
        auto v = [&r](const char* f) { return r.value(L(f).toLower()).toString(); };
        switch (by) {
        case By::Partner: return v("GShortName");
        case By::Emp: return v("GEmpName") + S("(编号:") + v("GroupKey") + L(")");
        case By::Drug: return v("GPdtName") + L(".") + v("GPdtSpec") + S("  单位：") + v("GUnit");
        }
        return QString();
    };
    d.subtotals = true;
    d.blankAfterGroup = true;
    d.total = true;
    d.billCommand = true;
    d.query = [w, by, profit](const Context& c) { return detailQuery(w, by, profit, c); };
    return d;
}

// ---- year reports ----
// Twelve months of the year (Params::year, else the current year): the year's lines summed per
// month in one pass, each month shown (0 when nothing was traded), and "合计" from the engine.
Query yearQuery(const Words& w, const Context& c)
{
    const int year = c.params.year > 0 ? c.params.year : c.params.today.year();
    Query q;
    q << QStringLiteral("SELECT CAST(%1 AS VARCHAR(4)) AS YearText, M.MonthNo AS MonthNo, COALESCE(G.Amt, 0) AS Amt FROM (")
             .arg(year);
    for (int m = 1; m <= 12; ++m)
        q << (m > 1 ? QStringLiteral(" UNION ALL SELECT %1").arg(m) : QStringLiteral("SELECT 1 AS MonthNo"));
    q << QStringLiteral(") M LEFT JOIN (SELECT U.M AS M, SUM(U.Amt) AS Amt FROM (");
    const QString month = c.dialect.monthOf(L("A.BillDate"));
    summedLines(q, w, c, c.date(QDate(year, 1, 1)), c.date(QDate(year + 1, 1, 1)), month + L(" AS M, SUM(A.Amt) AS Amt"), month);
    q << QStringLiteral(") U GROUP BY U.M) G ON G.M = M.MonthNo ORDER BY M.MonthNo");
    return q;
}

Declaration yearReport(const Words& w)
{
    Declaration d = base(w, w.trade + S("年度报表"), "YearReport", -1);
    d.period = false;
    d.yearBox = true;
    d.catalogue = lineCatalogue(w, false, false, false);
    d.columns = {col("YearText", "年份", Fmt::Text, 70), col("MonthNo", "月份", Fmt::Int, 60),
                 Column{L("Amt"), w.trade + S("金额"), Fmt::Money, 120, true}};
    d.labelField = L("YearText");
    d.total = true;
    const QString suffix = S("年度") + w.trade + S("报表");
    d.title = [suffix](const Params& p) {
        return QString::number(p.year > 0 ? p.year : p.today.year()) + suffix;
    };
    d.query = [w](const Context& c) { return yearQuery(w, c); };
    return d;
}

// ---- gross profit by drug ----
Query profitQuery(const Words& w, const Context& c)
{
    Query q;
    q << QStringLiteral("SELECT G.K AS PdtNo, C.PdtName AS PdtName, C.PdtSpec AS PdtSpec, C.UnitName AS UnitName,"
                        " C.Manufacturer AS Manufacturer, G.Q AS Quantity, G.Amt AS Amt, G.CostAmt AS CostAmt,"
                        " G.Amt - G.CostAmt AS Profit FROM (");
    drugSums(q, w, c, true);
    q << QStringLiteral(") G LEFT JOIN TF_Pdt C ON C.PdtNo = G.K ORDER BY G.K");
    return q;
}

Declaration profitSummary(const Words& w)
{
    Declaration d = base(w, S("销售毛利汇总表"), "Profit", 11);
    d.catalogue = lineCatalogue(w, false, true, false);
    d.columns = {col("PdtNo", "药品编号", Fmt::Text, 100), col("PdtName", "药品名称", Fmt::Text, 160), col("PdtSpec", "规格"),
                 col("UnitName", "单位", Fmt::Text, 50), col("Manufacturer", "生产厂家", Fmt::Text, 160),
                 col("Quantity", "数量", Fmt::Qty, 90, true), col("Amt", "销售金额", Fmt::Money, 100, true),
                 col("CostAmt", "成本", Fmt::Money, 100, true), col("Profit", "毛利", Fmt::Money, 100, true)};
    d.labelField = L("PdtNo");
    d.total = true;
    d.detailTarget = S("销售毛利明细表");
    d.detailKeyField = L("PdtNo");
    d.detailKey = drugCodeEntry(L("A.PdtNo"));
    d.query = [w](const Context& c) { return profitQuery(w, c); };
    return d;
}

// ---- order execution, unpaid bills, per-bill profit ----
// Reports of one bill kind: one row per bill, their filter naming the bill's items G; the items
// serve only the filter (EXISTS), so a bill shows once whatever its lines.
CatalogueEntry payModeEntry()
{
    return entry("结算方式", "A.PayModeNo", CondKind::LKC, "SELECT PayModeNo AS KeyField,PayModeName AS ListField FROM TD_PayMode");
}

QList<CatalogueEntry> partnerEntries(const Words& w)
{
    return {CatalogueEntry{w.partner + S("编号"), L("A.") + w.tables.partyColumn, CondKind::C, {}},
            CatalogueEntry{w.partner + S("简称"), L("B.ShortName"), CondKind::C, {}}, entry("业务员编号", "A.EmpNo"),
            entry("业务员姓名", "D.EmpName")};
}

QList<CatalogueEntry> billCatalogue(const Words& w, bool order)
{
    QList<CatalogueEntry> c;
    if (!order)
        c << entry("仓库编号", "A.StoreNo") << entry("仓库名称", "E.StoreName");
    c << partnerEntries(w) << entry("药品编号", "G.PdtNo") << entry("药品名称", "C.PdtName") << entry("规格", "C.PdtSpec");
    if (!order)   // order lines carry no batch
        c << entry("批号", "G.BatchNo");
    c << entry("单号", "A.BillNo") << entry("数量", "G.Quantity", CondKind::N) << entry("单价", "G.Price", CondKind::N)
      << entry("折扣", "G.Agio", CondKind::N) << entry("生产厂家", "C.Manufacturer");
    if (order)
        c << entry("交货地点", "A.DeliveryAddr") << entry("交货日期", "A.DeliveryDate", CondKind::D);
    c << entry("备注", "A.Memo") << payModeEntry();
    if (order)
        c << entry("中止", "A.IsStop", CondKind::LSN, "正常|0;中止|1");
    return c;
}

// The bill header A with its partner B, salesman D, store E (when it has one) and pay mode M.
void billJoins(Query& q, const Words& w, bool store)
{
    q << QStringLiteral(" LEFT JOIN %1 B ON B.%2 = A.%2 LEFT JOIN TF_Emp D ON D.EmpNo = A.EmpNo"
                        " LEFT JOIN TD_PayMode M ON M.PayModeNo = A.PayModeNo")
             .arg(w.tables.partyTable, w.tables.partyColumn);
    if (store)
        q << QStringLiteral(" LEFT JOIN TF_Store E ON E.StoreNo = A.StoreNo");
}

// Audited bills dated in the period, the store, and the filter over the bill's items.
void billConds(Query& q, const Context& c, const QString& items, bool store)
{
    q << QStringLiteral(" WHERE A.IsAudit <> 0 AND A.BillDate >= ");
    q.bind(c.begin) << QStringLiteral(" AND A.BillDate < ");
    q.bind(c.end);
    if (store && !c.params.store.trimmed().isEmpty())
        (q << QStringLiteral(" AND A.StoreNo = ")).bind(c.params.store.trimmed());
    if (!c.filter.isEmpty()) {
        q << QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 G LEFT JOIN TF_Pdt C ON C.PdtNo = G.PdtNo WHERE G.BillNo = A.BillNo").arg(items);
        q.andCond(c.filter);
        q << QStringLiteral(")");
    }
}

QString lineAmt(const char* alias) { return QStringLiteral("%1.Quantity*%1.Price*%1.Agio/100").arg(L(alias)); }

Query orderQuery(const Words& w, const Context& c)
{
    const QString rateG = stock::UnitRateSql(L("G"), L("C")), rateI = stock::UnitRateSql(L("I"), L("C"));
    Query q;
    q << QStringLiteral("SELECT A.BillNo AS BillNo, A.BillDate AS BillDate, A.EmpNo AS EmpNo, D.EmpName AS EmpName, A.%1 AS %1,"
                        " B.ShortName AS ShortName, A.DeliveryAddr AS DeliveryAddr, A.DeliveryDate AS DeliveryDate,"
                        " M.PayModeName AS PayModeName, O.Amt AS OrderAmt, COALESCE(P.Amt, 0) AS PickAmt,"
                        " CASE WHEN O.Q - COALESCE(P.Q, 0) > 0.0000005 THEN '%2' ELSE '%3' END AS ExecState,"
                        " CASE WHEN COALESCE(A.IsStop, 0) <> 0 THEN '%4' ELSE '' END AS StopState, A.Memo AS Memo FROM %5 A")
             .arg(w.tables.partyColumn, S("未完成"), S("已完成"), S("被中止"), w.order.header);
    // What was ordered, and what audited receipts (deliveries) naming the order took, in base units.
    q << QStringLiteral(" JOIN (SELECT G.BillNo AS BillNo, SUM(G.Quantity/NULLIF(%1, 0)) AS Q, SUM(%2) AS Amt FROM %3 G"
                        " LEFT JOIN TF_Pdt C ON C.PdtNo = G.PdtNo GROUP BY G.BillNo) O ON O.BillNo = A.BillNo"
                        " LEFT JOIN (SELECT I.OrderBillNo AS OrderBillNo, SUM(I.Quantity/NULLIF(%4, 0)) AS Q, SUM(%5) AS Amt"
                        " FROM %6 I JOIN %7 H ON H.BillNo = I.BillNo LEFT JOIN TF_Pdt C ON C.PdtNo = I.PdtNo"
                        " WHERE H.IsAudit <> 0 AND I.OrderBillNo <> '' GROUP BY I.OrderBillNo) P ON P.OrderBillNo = A.BillNo")
             .arg(rateG, lineAmt("G"), w.order.items, rateI, lineAmt("I"), w.pick.items, w.pick.header);
    billJoins(q, w, false);
    billConds(q, c, w.order.items, false);
    q << QStringLiteral(" ORDER BY A.BillNo");
    return q;
}

Declaration orderList(const Words& w)
{
    Declaration d = base(w, w.order.name + S("清单"), "OrderList", 6);
    d.catalogue = billCatalogue(w, true);
    d.columns = {col("BillNo", "单号", Fmt::Text, 120), col("BillDate", "日期"), col("EmpNo", "业务员编号"), col("EmpName", "业务员姓名"),
                 Column{w.tables.partyColumn, w.partner + S("编号"), Fmt::Text, 90, false},
                 Column{L("ShortName"), w.partner + S("简称"), Fmt::Text, 120, false}, col("DeliveryAddr", "交货地点", Fmt::Text, 140),
                 col("DeliveryDate", "交货日期", Fmt::Date), col("PayModeName", "结算方式"), col("OrderAmt", "订单金额", Fmt::Money),
                 col("PickAmt", "已提金额", Fmt::Money), col("ExecState", "执行状态", Fmt::Text, 70), col("StopState", "状态", Fmt::Text, 60),
                 col("Memo", "备注", Fmt::Text, 160)};
    d.billCommand = true;
    d.billType = w.order.billType;
    d.query = [w](const Context& c) { return orderQuery(w, c); };
    return d;
}

Query unpaidQuery(const Words& w, const Context& c)
{
    Query q;
    q << QStringLiteral("SELECT A.BillNo AS BillNo, A.BillDate AS BillDate, A.StoreNo AS StoreNo, E.StoreName AS StoreName,"
                        " A.EmpNo AS EmpNo, D.EmpName AS EmpName, A.%1 AS %1, B.ShortName AS ShortName, M.PayModeName AS PayModeName,"
                        " %2 AS DueDate, V.BillAmt AS BillAmt, V.PaidAmt AS PaidAmt, V.BackAmt AS BackAmt,"
                        " V.PaidBackAmt AS PaidBackAmt, V.CopeAmt AS CopeAmt, A.Memo AS Memo FROM %3 A JOIN %4 V ON V.PickBillNo = A.BillNo")
             .arg(w.tables.partyColumn, c.dialect.addDays(L("A.BillDate"), L("COALESCE(A.GatheringTerm, 0)")), w.pick.header,
                  w.tables.copeView);
    billJoins(q, w, true);
    billConds(q, c, w.pick.items, true);
    q << QStringLiteral(" AND V.CopeAmt > 0 ORDER BY A.BillNo");
    return q;
}

Declaration unpaidBills(const Words& w)
{
    Declaration d = base(w, w.unpaid + w.pick.name, "ArrBill", 7);
    d.storeBox = true;
    d.catalogue = billCatalogue(w, false);
    d.columns = {col("BillNo", "单号", Fmt::Text, 120), col("BillDate", "日期"),
                 Column{L("StoreNo"), w.trade + S("仓库编号"), Fmt::Text, 90, false}, col("StoreName", "仓库名称"),
                 col("EmpNo", "业务员编号"), col("EmpName", "业务员姓名"),
                 Column{w.tables.partyColumn, w.partner + S("编号"), Fmt::Text, 90, false},
                 Column{L("ShortName"), w.partner + S("简称"), Fmt::Text, 120, false}, col("PayModeName", "结算方式"),
                 Column{L("DueDate"), w.term, Fmt::Date, 90, false}, Column{L("BillAmt"), w.trade + S("金额"), Fmt::Money, 90, true},
                 Column{L("PaidAmt"), w.paid, Fmt::Money, 90, true},
                 col("BackAmt", "退货金额", Fmt::Money, 90, true), col("PaidBackAmt", "退货退款", Fmt::Money, 90, true),
                 col("CopeAmt", "欠款金额", Fmt::Money, 90, true), col("Memo", "备注", Fmt::Text, 160)};
    d.billCommand = true;
    d.billType = w.pick.billType;
    d.query = [w](const Context& c) { return unpaidQuery(w, c); };
    return d;
}

// 业务员业绩统计表: the receivable rows of v_Sale_Cope with the lines of deliveries paid on the
// spot (each its own bill amount, paid at once, no returns).
Query empValueQuery(const Context& c)
{
    Query q;
    q << QStringLiteral("SELECT G.K AS EmpNo, D.EmpName AS EmpName, G.BillAmt AS BillAmt, G.BackAmt AS BackAmt, G.PaidAmt AS PaidAmt,"
                        " G.PaidBackAmt AS PaidBackAmt, G.BillAmt - G.PaidAmt - G.BackAmt + G.PaidBackAmt AS ArrAmt, D.Duty AS Duty,"
                        " D.Sex AS Sex, D.EduLevel AS EduLevel, D.Birthday AS Birthday, D.JoinDate AS JoinDate FROM ("
                        "SELECT A.EmpNo AS K, SUM(A.BillAmt) AS BillAmt, SUM(A.PaidAmt) AS PaidAmt, SUM(A.BackAmt) AS BackAmt,"
                        " SUM(A.PaidBackAmt) AS PaidBackAmt FROM (SELECT EmpNo, BillDate, BillAmt, PaidAmt, BackAmt, PaidBackAmt"
                        " FROM v_Sale_Cope UNION ALL SELECT P.EmpNo, P.BillDate, %1, %1, 0, 0 FROM T_Sale_Pick P"
                        " JOIN T_Sale_PickItem I ON I.BillNo = P.BillNo WHERE P.IsAudit <> 0 AND COALESCE(P.IsPaid, 0) <> 0) A"
                        " LEFT JOIN TF_Emp D ON D.EmpNo = A.EmpNo WHERE A.BillDate >= ")
             .arg(lineAmt("I"));
    q.bind(c.begin) << QStringLiteral(" AND A.BillDate < ");
    q.bind(c.end);
    q.andCond(c.filter);
    q << QStringLiteral(" GROUP BY A.EmpNo) G LEFT JOIN TF_Emp D ON D.EmpNo = G.K ORDER BY G.K");
    return q;
}

Declaration empValue(const Words& w)
{
    Declaration d = base(w, S("业务员业绩统计表"), "EmpValue", 10);
    d.catalogue = QList<CatalogueEntry>{entry("业务员编号", "A.EmpNo"), entry("业务员姓名", "D.EmpName")} + empEntries();
    d.columns = QList<Column>{col("EmpNo", "业务员编号"), col("EmpName", "业务员姓名"), col("BillAmt", "销售金额", Fmt::Money, 90, true),
                              col("BackAmt", "退货金额", Fmt::Money, 90, true), col("PaidAmt", "收回金额", Fmt::Money, 90, true),
                              col("PaidBackAmt", "退款金额", Fmt::Money, 90, true), col("ArrAmt", "欠款金额", Fmt::Money, 90, true)}
                + empColumns();
    d.labelField = L("EmpNo");
    d.total = true;
    d.query = [](const Context& c) { return empValueQuery(c); };
    return d;
}

Query profitBillQuery(const Words& w, const Context& c)
{
    Query q;
    q << QStringLiteral("SELECT A.BillNo AS BillNo, A.BillDate AS BillDate, A.StoreNo AS StoreNo, E.StoreName AS StoreName,"
                        " A.EmpNo AS EmpNo, D.EmpName AS EmpName, A.ClientNo AS ClientNo, B.ShortName AS ShortName,"
                        " M.PayModeName AS PayModeName, A.GatheringTerm AS GatheringTerm, S.Amt AS Amt, S.Profit AS Profit"
                        " FROM T_Sale_Pick A JOIN (SELECT I.BillNo AS BillNo, SUM(%1) AS Amt, SUM(%1 - I.Quantity*I.Cost) AS Profit"
                        " FROM T_Sale_PickItem I GROUP BY I.BillNo) S ON S.BillNo = A.BillNo")
             .arg(lineAmt("I"));
    billJoins(q, w, true);
    billConds(q, c, L("T_Sale_PickItem"), true);
    q << QStringLiteral(" ORDER BY A.BillNo");
    return q;
}

Declaration profitBill(const Words& w)
{
    Declaration d = base(w, S("销售单毛利表"), "ProfitBill", 13);
    d.storeBox = true;
    d.catalogue = billCatalogue(w, false);
    d.columns = {col("BillNo", "销售单号", Fmt::Text, 120), col("BillDate", "日期"), col("StoreNo", "仓库编号"),
                 col("StoreName", "仓库名称"), col("EmpNo", "业务员编号"), col("EmpName", "业务员姓名"), col("ClientNo", "客户编号"),
                 col("ShortName", "客户简称", Fmt::Text, 120), col("PayModeName", "结算方式"),
                 col("GatheringTerm", "收款期限(天)", Fmt::Int, 90), col("Amt", "销售金额", Fmt::Money, 90, true),
                 col("Profit", "销售毛利", Fmt::Money, 90, true)};
    d.total = true;
    d.labelField = L("BillNo");
    d.billCommand = true;
    d.billType = S("往来销售");
    d.query = [w](const Context& c) { return profitBillQuery(w, c); };
    return d;
}

QList<Declaration> sideStats(bills::Side side)
{
    const Words w = wordsOf(side);
    QList<Declaration> out;
    for (By by : {By::Partner, By::Drug, By::Emp})
        out << total(w, by) << detail(w, by);
    out << orderList(w) << unpaidBills(w) << yearReport(w);
    if (!w.buying)
        out << empValue(w) << profitSummary(w) << detail(w, By::Drug, true) << profitBill(w);
    return out;
}

} // namespace

QList<Declaration> tradeStats() { return sideStats(bills::Side::Buy) + sideStats(bills::Side::Sell); }

} // namespace report
