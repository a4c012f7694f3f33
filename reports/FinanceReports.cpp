// Payables and receivables: the balance summary per partner and the account of one partner, read
// from v_Finance_CopeBuy / v_Finance_CopeSale (one row per bill that changes what is owed). The
// payables and receivables windows are twins, each one declaration made from the side description.

#include "reports/ReportDef.h"
#include "trade/TradeSide.h"

namespace report {

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }
QString L(const char* t) { return QString::fromLatin1(t); }

Column col(const char* field, const char* title, Fmt f = Fmt::Text, int width = 90, bool sum = false)
{
    return {L(field), S(title), f, width, sum};
}

Column col(const QString& field, const QString& title, Fmt f = Fmt::Text, int width = 90, bool sum = false)
{
    return {field, title, f, width, sum};
}

// What the account reports of one side call things.
struct Account {
    const trade::Side& side;
    QString view;      // v_Finance_CopeBuy / v_Finance_CopeSale
    QString partner;   // 供应商 / 客户
    QString owe;       // 应付 / 应收
    QString paid;      // 已付 / 已收
    QString cls;       // TfrmFinanceRptCopeBuy / TfrmFinanceRptCopeSale
    int right;
    int layout;        // 511 / 521
};

Account accountOf(const trade::Side& s)
{
    if (s.buying)
        return {s, L("v_Finance_CopeBuy"), S("供应商"), S("应付"), S("已付"), L("TfrmFinanceRptCopeBuy"), 52, 511};
    return {s, L("v_Finance_CopeSale"), S("客户"), S("应收"), S("已收"), L("TfrmFinanceRptCopeSale"), 51, 521};
}

// ---- 应付款汇总表 / 应收款汇总表 ----
// Rows dated before the period count as the opening, rows in the period as its amounts; a partner
// is listed once it has any row before the period's end.
Query summaryQuery(const Account& a, const Context& c)
{
    const QString party = a.side.partyColumn;
    Query q;
    q << QStringLiteral("SELECT G.K AS %1, B.ShortName AS ShortName, G.OpenAmt AS OpenAmt, G.ThisCopeAmt AS ThisCopeAmt,"
                        " G.ThisPaidAmt AS ThisPaidAmt, G.CloseAmt AS CloseAmt, B.FullName AS FullName, B.Addr AS Addr,"
                        " B.Postalcode AS Postalcode, B.Artificial AS Artificial, B.LinkMan AS LinkMan, B.Phone AS Phone, B.Fax AS Fax,"
                        " B.Email AS Email, B.TaxPayNo AS TaxPayNo, B.Bank AS Bank, B.ACC AS ACC FROM ("
                        "SELECT A.%1 AS K, SUM(A.O) AS OpenAmt, SUM(A.C) AS ThisCopeAmt, SUM(A.P) AS ThisPaidAmt,"
                        " SUM(A.O + A.C - A.P) AS CloseAmt FROM (SELECT %1, EmpNo, CopeAmt AS O, 0 AS C, 0 AS P FROM %2"
                        " WHERE BillDate < ")
             .arg(party, a.view);
    q.bind(c.begin) << QStringLiteral(" UNION ALL SELECT %1, EmpNo, 0, ThisCopeAmt, ThisPaidAmt FROM %2 WHERE BillDate >= ")
                           .arg(party, a.view);
    q.bind(c.begin) << QStringLiteral(" AND BillDate < ");
    q.bind(c.end) << QStringLiteral(") A LEFT JOIN %1 B ON B.%2 = A.%2 LEFT JOIN TF_Emp D ON D.EmpNo = A.EmpNo WHERE A.%2 <> ''")
                         .arg(a.side.partyTable, party);
    q.andCond(c.filter);
    q << QStringLiteral(" GROUP BY A.%2) G LEFT JOIN %1 B ON B.%2 = G.K ORDER BY G.K").arg(a.side.partyTable, party);
    return q;
}

Declaration summary(const Account& a)
{
    Declaration d;
    d.caption = a.owe + S("款汇总表");
    d.windowClass = a.cls;
    d.classNo = a.layout;
    d.right = a.right;
    d.period = true;
    const QString party = a.side.partyColumn;
    auto e = [&a](const char* caption, const char* expr) {
        return CatalogueEntry{a.partner + S(caption), L(expr), CondKind::C, {}};
    };
    d.catalogue = {CatalogueEntry{a.partner + S("编号"), L("A.") + party, CondKind::C, {}}, e("简称", "B.ShortName"),
                   e("法人", "B.Artificial"), e("联系人", "B.LinkMan"), e("银行帐号", "B.ACC"), e("税务登记号", "B.TaxPayNo"),
                   CatalogueEntry{S("业务员编号"), L("A.EmpNo"), CondKind::C, {}},
                   CatalogueEntry{S("业务员姓名"), L("D.EmpName"), CondKind::C, {}}};
    d.columns = {col(party, a.partner + S("编号")), col(L("ShortName"), a.partner + S("简称"), Fmt::Text, 120),
                 col(L("OpenAmt"), S("期初") + a.owe + S("金额"), Fmt::Money, 100, true),
                 col(L("ThisCopeAmt"), S("本期") + a.owe + S("金额"), Fmt::Money, 100, true),
                 col(L("ThisPaidAmt"), S("本期") + a.paid + S("金额"), Fmt::Money, 100, true),
                 col(L("CloseAmt"), S("期末") + a.owe + S("金额"), Fmt::Money, 100, true),
                 col(L("FullName"), a.partner + S("全称"), Fmt::Text, 180), col("Addr", "地址", Fmt::Text, 160),
                 col("Postalcode", "邮编", Fmt::Text, 60), col("Artificial", "法人"), col("LinkMan", "联系人"),
                 col("Phone", "电话", Fmt::Text, 100), col("Fax", "传真", Fmt::Text, 100), col("Email", "电子邮箱", Fmt::Text, 120),
                 col("TaxPayNo", "税务登记号", Fmt::Text, 120), col("Bank", "开户银行", Fmt::Text, 120), col("ACC", "银行帐号", Fmt::Text, 120)};
    d.labelField = party;
    d.total = true;
    d.detailTarget = a.owe + S("款明细表");
    d.detailKeyField = party;
    d.detailKey = d.catalogue[0];
    d.query = [a](const Context& c) { return summaryQuery(a, c); };
    return d;
}

// ---- 应付款明细表 / 应收款明细表 ----
// The partner's opening balance, each bill of the period with its own net amount, and the closing
// balance; the salesman (and for receivables the store) joined for the filter.
void accountSource(Query& q, const Account& a, const Context& c)
{
    q << QStringLiteral(" FROM %1 A LEFT JOIN TF_Emp D ON D.EmpNo = A.EmpNo").arg(a.view);
    if (!a.side.buying)
        q << QStringLiteral(" LEFT JOIN TF_Store C ON C.StoreNo = A.StoreNo");
    (q << QStringLiteral(" WHERE A.%1 = ").arg(a.side.partyColumn)).bind(c.params.party.trimmed());
}

Query accountQuery(const Account& a, const Context& c)
{
    Query q;
    auto marker = [&](int kind, const char* label, const QVariant& before) {
        q << QStringLiteral("SELECT %1 AS Kind, CAST('%2' AS VARCHAR(10)) AS BillType, CAST('' AS VARCHAR(20)) AS BillNo,"
                            " NULL AS BillDate, NULL AS ThisCopeAmt, NULL AS ThisPaidAmt,"
                            " SUM(A.ThisCopeAmt - A.ThisPaidAmt) AS Balance")
                 .arg(QString::number(kind), S(label));
        accountSource(q, a, c);
        (q << QStringLiteral(" AND A.BillDate < ")).bind(before);
        q.andCond(c.filter);
    };
    marker(1, "期初余额", c.begin);
    q << QStringLiteral(" UNION ALL SELECT 2, A.BillType, A.BillNo, A.BillDate, SUM(A.ThisCopeAmt), SUM(A.ThisPaidAmt),"
                        " SUM(A.ThisCopeAmt - A.ThisPaidAmt)");
    accountSource(q, a, c);
    (q << QStringLiteral(" AND A.BillDate >= ")).bind(c.begin) << QStringLiteral(" AND A.BillDate < ");
    q.bind(c.end);
    q.andCond(c.filter);
    q << QStringLiteral(" GROUP BY A.BillType, A.BillNo, A.BillDate UNION ALL ");
    marker(3, "期末结存", c.end);
    q << QStringLiteral(" ORDER BY Kind, BillDate, BillNo");
    return q;
}

Declaration account(const Account& a)
{
    Declaration d;
    d.caption = a.owe + S("款明细表");
    d.windowClass = a.cls + L("Detail");
    d.classNo = a.layout + 1;
    d.right = a.right;
    d.period = true;
    d.partyBox = a.side.buying ? Declaration::Party::Provider : Declaration::Party::Client;
    if (!a.side.buying)
        d.catalogue << CatalogueEntry{S("仓库编号"), L("A.StoreNo"), CondKind::C, {}}
                    << CatalogueEntry{S("仓库名称"), L("C.StoreName"), CondKind::C, {}};
    d.catalogue << CatalogueEntry{S("业务员编号"), L("A.EmpNo"), CondKind::C, {}}
                << CatalogueEntry{S("业务员姓名"), L("D.EmpName"), CondKind::C, {}};
    d.columns = {col("BillType", "单据类型"), col("BillNo", "单号", Fmt::Text, 120), col("BillDate", "日期", Fmt::Date),
                 col(L("ThisCopeAmt"), a.owe + S("金额"), Fmt::Money, 100), col(L("ThisPaidAmt"), a.paid + S("金额"), Fmt::Money, 100),
                 col("Balance", "余额", Fmt::Money, 100)};
    d.kindField = L("Kind");
    d.kindOf = [](int k) { return k == 1 ? RowKind::Opening : k == 3 ? RowKind::Closing : RowKind::Data; };
    d.labelField = L("Label");   // the marker rows carry their own texts in "单据类型"
    d.billCommand = true;
    d.query = [a](const Context& c) { return accountQuery(a, c); };
    return d;
}

QList<Declaration> sideReports(const trade::Side& s)
{
    const Account a = accountOf(s);
    return {summary(a), account(a)};
}

} // namespace

QList<Declaration> financeReports() { return sideReports(trade::buySide()) + sideReports(trade::saleSide()); }

} // namespace report
