// Payables and receivables: the balance summary per partner and the account of one partner, read
// from v_Finance_CopeBuy / v_Finance_CopeSale (one row per bill that changes what is owed). The
// payables and receivables windows are twins, each one declaration made from the side description.

#include "bills/Catalogue.h"
#include "core/Money.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "reports/DeclarationParts.h"
#include "reports/ReportDef.h"

#include <QSqlQuery>

namespace report {

namespace {

using parts::S;
using parts::col;

// Latin-1 text for the ASCII column names, SQL fragments and class names; S is used for the
// Chinese texts.
QString L(const char* t) { return QString::fromLatin1(t); }

// A QString overload for captions built from the side's words, such as a.partner + "编号"; fixed
// texts go through the char overload from parts.
Column col(const QString& field, const QString& title, Fmt f = Fmt::Text, int width = 90, bool sum = false)
{
    return {field, title, f, width, sum};
}

// What the account reports of one side read and call things.
struct Account {
    const bills::SideTables& tables;   // the partner's column and table, the account and open-bill views
    const bills::BillKind& pick;       // 进货单 / 销售单: the bills that fall due
    const bills::BillKind& settle;     // 进货结算单 / 销售结算单
    const bills::BillKind& prepay;     // 进货预付款 / 销售预收款
    QString view;      // v_Finance_CopeBuy / v_Finance_CopeSale
    QString partner;   // 供应商 / 客户
    QString owe;       // 应付 / 应收
    QString paid;      // 已付 / 已收
    QString pre;       // 预付 / 预收
    QString trade;     // 进货 / 销售
    QString term;      // 付款期限 / 收款期限
    QString cls;       // TfrmFinanceRptCopeBuy / TfrmFinanceRptCopeSale
    QString sideCls;   // Buy / Sale: in the other windows' classes
    QString partyCls;  // Provider / Client: in the ageing window's class
    // The partner picker that the account report shows.
    Declaration::Party partyBox;
    bool byStore;      // the account lists each bill's store (receivables)
    // The right all five of the side's reports require: 52 for payables, 51 for receivables.
    int right;
    int layout;        // 511 / 521
};

// Fills Account positionally, so the values must stay in field order. The buy side gets provider
// words, no store column, right 52 and layout 511. The sell side gets client words, the store
// column, right 51 and layout 521. Both take the view from the side's tables.
Account accountOf(bills::Side side)
{
    const bills::SideTables& t = bills::tablesOf(side);
    const bills::BillKind& pick = *bills::of(side, bills::Role::Pick);
    const bills::BillKind& settle = *bills::of(side, bills::Role::Settlement);
    const bills::BillKind& prepay = *bills::of(side, bills::Role::Prepayment);
    if (side == bills::Side::Buy)
        return {t, pick, settle, prepay, t.accountView, S("供应商"), S("应付"), S("已付"), S("预付"), S("进货"), S("付款期限"),
                L("TfrmFinanceRptCopeBuy"), L("Buy"), L("Provider"), Declaration::Party::Provider, false, 52, 511};
    return {t, pick, settle, prepay, t.accountView, S("客户"), S("应收"), S("已收"), S("预收"), S("销售"), S("收款期限"),
            L("TfrmFinanceRptCopeSale"), L("Sale"), L("Client"), Declaration::Party::Client, true, 51, 521};
}

// ---- 应付款汇总表 / 应收款汇总表 ----
// Rows dated before the period count as the opening, rows in the period as its amounts; a partner
// is listed once it has any row before the period's end.
Query summaryQuery(const Account& a, const Context& c)
{
    const QString party = a.tables.partyColumn;
    Query q;
    // The inner union gives each row dated before begin as opening O (its CopeAmt), and each row
    // in [begin, end) as period C and P. Grouped per partner, CloseAmt = O + C - P; for example,
    // opening 500, owed 200 and paid 300 in the period close at 400.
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
    // B and D are joined inside the grouping so the catalogue's B. and D. entries can filter the
    // rows; rows with an empty partner number are dropped.
    q.bind(c.end) << QStringLiteral(") A LEFT JOIN %1 B ON B.%2 = A.%2 LEFT JOIN TF_Emp D ON D.EmpNo = A.EmpNo WHERE A.%2 <> ''")
                         .arg(a.tables.partyTable, party);
    q.andCond(c.filter);
    // B is joined again outside to list the partner's details once per group, ordered by partner
    // number.
    q << QStringLiteral(" GROUP BY A.%2) G LEFT JOIN %1 B ON B.%2 = G.K ORDER BY G.K").arg(a.tables.partyTable, party);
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
    const QString party = a.tables.partyColumn;
    auto e = [&a](const char* caption, const char* expr) {
        return CatalogueEntry{a.partner + S(caption), L(expr), CondKind::C, {}};
    };
    // The first entry is the partner number; detailKey reuses it to open the account report.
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
    // The detail target names the account report by its caption, so it must match the caption
    // built in account().
    d.detailTarget = a.owe + S("款明细表");
    d.detailKeyField = party;
    d.detailKey = d.catalogue[0];
    // The Account is copied into the lambda, but its tables and bill kinds are references to the
    // side's descriptions.
    d.query = [a](const Context& c) { return summaryQuery(a, c); };
    return d;
}

// ---- 应付款明细表 / 应收款明细表 ----
// The partner's opening balance, each bill of the period with its own net amount, and the closing
// balance; the salesman (and for receivables the store) joined for the filter.
void accountSource(Query& q, const Account& a, const Context& c)
{
    // The store join exists only for receivables, matching the store entries that account() adds
    // to its catalogue.
    q << QStringLiteral(" FROM %1 A LEFT JOIN TF_Emp D ON D.EmpNo = A.EmpNo").arg(a.view);
    if (a.byStore)
        q << QStringLiteral(" LEFT JOIN TF_Store C ON C.StoreNo = A.StoreNo");
    (q << QStringLiteral(" WHERE A.%1 = ").arg(a.tables.partyColumn)).bind(c.params.party.trimmed());
}

Query accountQuery(const Account& a, const Context& c)
{
    Query q;
    // One marker row without a bill; its Balance is the net of every row before the given date.
    // Kind 1 uses begin (opening) and kind 3 uses end (closing). With 500 net before the period
    // and +200 / -300 in it, the markers show 500 and 400.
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
    // Kind 2 gives one row per bill in the period; its Balance is that bill's own net, not a
    // running balance.
    q << QStringLiteral(" UNION ALL SELECT 2, A.BillType, A.BillNo, A.BillDate, SUM(A.ThisCopeAmt), SUM(A.ThisPaidAmt),"
                        " SUM(A.ThisCopeAmt - A.ThisPaidAmt)");
    accountSource(q, a, c);
    (q << QStringLiteral(" AND A.BillDate >= ")).bind(c.begin) << QStringLiteral(" AND A.BillDate < ");
    q.bind(c.end);
    q.andCond(c.filter);
    q << QStringLiteral(" GROUP BY A.BillType, A.BillNo, A.BillDate UNION ALL ");
    marker(3, "期末结存", c.end);
    // Kind puts the opening marker first and the closing marker last, with the bills sorted by
    // date and number between them.
    q << QStringLiteral(" ORDER BY Kind, BillDate, BillNo");
    return q;
}

Declaration account(const Account& a)
{
    Declaration d;
    d.caption = a.owe + S("款明细表");
    d.windowClass = a.cls + L("Detail");
    // The account report's class is the layout plus 1: 512 or 522.
    d.classNo = a.layout + 1;
    d.right = a.right;
    d.period = true;
    d.partyBox = a.partyBox;
    if (a.byStore)
        d.catalogue << CatalogueEntry{S("仓库编号"), L("A.StoreNo"), CondKind::C, {}}
                    << CatalogueEntry{S("仓库名称"), L("C.StoreName"), CondKind::C, {}};
    d.catalogue << CatalogueEntry{S("业务员编号"), L("A.EmpNo"), CondKind::C, {}}
                << CatalogueEntry{S("业务员姓名"), L("D.EmpName"), CondKind::C, {}};
    d.columns = {col("BillType", "单据类型"), col("BillNo", "单号", Fmt::Text, 120), col("BillDate", "日期", Fmt::Date),
                 col(L("ThisCopeAmt"), a.owe + S("金额"), Fmt::Money, 100), col(L("ThisPaidAmt"), a.paid + S("金额"), Fmt::Money, 100),
                 col("Balance", "余额", Fmt::Money, 100)};
    d.kindField = L("Kind");
    // Kinds 1 and 3 are the markers; every other kind is a bill row.
    d.kindOf = [](int k) { return k == 1 ? RowKind::Opening : k == 3 ? RowKind::Closing : RowKind::Data; };
    d.labelField = L("Label");   // the marker rows carry their own texts in "单据类型"
    d.billCommand = true;
    d.query = [a](const Context& c) { return accountQuery(a, c); };
    return d;
}

// ---- 超期应付款 / 超期应收款 ----
// Open bills whose due date (BillDate + GatheringTerm days) is before today; one due today is not
// yet overdue. Computed when the window opens and on refresh; no period, no filter.
Query overdueQuery(const Account& a, const Context& c)
{
    const QString party = a.tables.partyColumn;
    Query q;
    // The due date comes from the dialect's addDays; a null term counts as 0 days, so such a bill
    // falls due on its own date. Only bills with CopeAmt > 0, still owing, are listed.
    q << QStringLiteral("SELECT V.PickBillNo AS PickBillNo, V.BillDate AS BillDate, %1 AS DueDate, V.BillAmt AS BillAmt,"
                        " V.CopeAmt AS CopeAmt, V.%2 AS %2, B.ShortName AS ShortName, B.FullName AS FullName,"
                        " B.Artificial AS Artificial, B.LinkMan AS LinkMan, B.Addr AS Addr, B.Postalcode AS Postalcode,"
                        " V.EmpNo AS EmpNo, D.EmpName AS EmpName FROM %3 V LEFT JOIN %4 B ON B.%2 = V.%2"
                        " LEFT JOIN TF_Emp D ON D.EmpNo = V.EmpNo WHERE V.CopeAmt > 0 AND %1 < ")
             .arg(c.dialect.addDays(L("V.BillDate"), L("COALESCE(V.GatheringTerm, 0)")), party,
                  a.tables.copeView, a.tables.partyTable);
    // Compared with a strict <, so a bill due today is not yet listed.
    q.bind(c.date(c.params.today));
    q << QStringLiteral(" ORDER BY V.PickBillNo");
    return q;
}

Declaration overdue(const Account& a)
{
    Declaration d;
    d.caption = S("超期") + a.owe + S("款");
    d.windowClass = L("TfrmFinanceRptWarn") + a.sideCls + L("Arr");
    d.classNo = a.layout + 3;
    d.right = a.right;
    const QString trade = a.trade;
    d.columns = {col(L("PickBillNo"), trade + S("单号"), Fmt::Text, 120), col(L("BillDate"), trade + S("日期"), Fmt::Date),
                 col(L("DueDate"), a.term, Fmt::Date), col(L("BillAmt"), trade + S("金额"), Fmt::Money),
                 col("CopeAmt", "欠款金额", Fmt::Money), col(a.tables.partyColumn, a.partner + S("编号")),
                 col(L("ShortName"), a.partner + S("简称"), Fmt::Text, 120), col(L("FullName"), a.partner + S("全称"), Fmt::Text, 180),
                 col(L("Artificial"), a.partner + S("法人")), col(L("LinkMan"), a.partner + S("联系人")),
                 col(L("Addr"), a.partner + S("地址"), Fmt::Text, 160), col(L("Postalcode"), a.partner + S("邮编"), Fmt::Text, 60),
                 col("EmpNo", "业务员编号"), col("EmpName", "业务员姓名")};
    d.billCommand = true;
    // The bill command opens the side's pick bill (进货单 / 销售单) by the PickBillNo column.
    d.billType = a.pick.billType;
    d.billNoField = L("PickBillNo");
    d.query = [a](const Context& c) { return overdueQuery(a, c); };
    return d;
}

// ---- 预付款汇总表 / 预收款汇总表 ----
// Money paid in advance (PayType 0) and what settlements applying it (PayType 2) used, per
// partner; no period and no total. The filter applies to the listed rows, its values bound.
Query prepaidQuery(const Account& a, const Context& c)
{
    const QString party = a.tables.partyColumn;
    Query q;
    // S unions audited prepayments (PayType 0, PaySum > 0) from the prepayment header with audited
    // settlements that apply prepayment (PayType 2), summing their item PaySum > 0. Balance =
    // PrePaid - Used; 1000 paid ahead with 600 applied leaves 400. The X wrapper lets the filter
    // name the output columns.
    q << QStringLiteral("SELECT X.* FROM (SELECT G.K AS %2, B.ShortName AS ShortName, G.PrePaid AS PrePaidAmt, G.Used AS UsedAmt,"
                        " G.PrePaid - G.Used AS Balance, B.FullName AS FullName, B.Artificial AS Artificial, B.LinkMan AS LinkMan,"
                        " B.Addr AS Addr, B.Postalcode AS Postalcode FROM (SELECT S.K AS K, SUM(S.PrePaid) AS PrePaid,"
                        " SUM(S.Used) AS Used FROM (SELECT A.%2 AS K, A.PaySum AS PrePaid, 0 AS Used FROM %1 A"
                        " WHERE A.IsAudit <> 0 AND A.PayType = 0 AND A.PaySum > 0 UNION ALL SELECT A.%2, 0, B.PaySum FROM %4 A"
                        " JOIN %5 B ON B.BillNo = A.BillNo WHERE A.IsAudit <> 0 AND A.PayType = 2 AND B.PaySum > 0) S"
                        " GROUP BY S.K) G LEFT JOIN %3 B ON B.%2 = G.K) X WHERE 1=1")
             .arg(a.prepay.header, party, a.tables.partyTable, a.settle.header, a.settle.items);
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY X.%1").arg(party);
    return q;
}

Declaration prepaid(const Account& a)
{
    Declaration d;
    d.caption = a.pre + S("款汇总表");
    d.windowClass = L("TfrmFinanceRptPrePaid") + a.sideCls;
    d.classNo = a.layout + 2;
    d.right = a.right;
    const QString party = a.tables.partyColumn;
    // These expressions are X's bare column names, not A./B. ones, because the filter is applied
    // outside the subquery.
    d.catalogue = {CatalogueEntry{a.partner + S("编号"), party, CondKind::C, {}},
                   CatalogueEntry{a.partner + S("简称"), L("ShortName"), CondKind::C, {}},
                   CatalogueEntry{a.partner + S("法人"), L("Artificial"), CondKind::C, {}},
                   CatalogueEntry{a.partner + S("联系人"), L("LinkMan"), CondKind::C, {}}};
    const QString pre = a.pre;
    d.columns = {col(party, a.partner + S("编号 ")), col(L("ShortName"), a.partner + S("简称"), Fmt::Text, 120),
                 col(L("PrePaidAmt"), pre + S("总金额"), Fmt::Money, 100), col(L("UsedAmt"), S("转") + a.owe + S("金额"), Fmt::Money, 100),
                 col("Balance", "余额", Fmt::Money, 100), col(L("FullName"), a.partner + S("全称"), Fmt::Text, 180),
                 col("Artificial", "法人"), col("LinkMan", "联系人"), col("Addr", "地址", Fmt::Text, 160),
                 col("Postalcode", "邮编", Fmt::Text, 60)};
    d.query = [a](const Context& c) { return prepaidQuery(a, c); };
    return d;
}

// ---- 应付款帐龄分析 / 应收款帐龄分析 ----
// With D the cut-off date, a band "Old_B to Old_E days" holds the ticked partners' account rows
// dated from D - Old_E to D - Old_B, both inclusive. Each partner's row has one column per band
// and "合计" over the bands; a row older than every band counts in the total owed but in no band.
// "比例(%)" divides each band's sum by the total owed, and shows 100 as its "合计".
const QString kAgeNoDebt = QStringLiteral("没有欠款！");

// The cut-off is the period's end when set, otherwise today.
QDate cutOff(const Params& p) { return p.to.isValid() ? p.to : p.today; }

// Bands given in the parameters win; otherwise the stored TS_CopeGroup bands are read.
QList<AgeBand> bandsOf(const Context& c) { return c.params.bands.isEmpty() ? storedBands(c.db) : c.params.bands; }

// Binds each ticked partner, trimmed, as a comma-separated list for an IN (...).
void partyList(Query& q, const Context& c)
{
    for (int i = 0; i < c.params.parties.size(); ++i) {
        if (i)
            q << QStringLiteral(", ");
        q.bind(c.params.parties[i].trimmed());
    }
}

// What the ticked partners owe at the cut-off, over every row dated up to it.
Money totalOwed(const Account& a, const Context& c)
{
    Query q;
    q << QStringLiteral("SELECT SUM(CopeAmt) FROM %1 WHERE %2 IN (").arg(a.view, a.tables.partyColumn);
    partyList(q, c);
    q << QStringLiteral(") AND BillDate < ");
    // BillDate < cut-off + 1 day includes every row dated on the cut-off itself.
    q.bind(c.date(cutOff(c.params).addDays(1)));
    return Money::fromVariant(sql::scalar(c.db, q.text, q.binds));
}

std::optional<QString> ageCheck(const Account& a, const Context& c)
{
    const int n = c.params.parties.size();
    // Checks run in this order: 1 to 10 partners, at least one band, a non-zero total owed. The
    // first failing check's message is returned, and nullopt lets the report run.
    if (n < 1 || n > 10)
        return S("必须选中1个以上,10个以下") + a.partner + S("！");
    if (bandsOf(c).isEmpty())
        return S("没有帐龄分组！");
    if (totalOwed(a, c).isZero())
        return kAgeNoDebt;
    return std::nullopt;
}

Query ageQuery(const Account& a, const Context& c)
{
    const QList<AgeBand> bands = bandsOf(c);
    const QDate d = cutOff(c.params);
    const QString party = a.tables.partyColumn;
    // One SELECT per band j, with its sum in Grp j and 0 in every other Grp. With cut-off D and a
    // band from 31 to 60 days, rows dated D-60 through D-31 fall in it (>= D-60 and < D-30).
    auto bandRows = [&](Query& q) {
        for (int j = 0; j < bands.size(); ++j) {
            if (j)
                q << QStringLiteral(" UNION ALL ");
            q << QStringLiteral("SELECT A.%1 AS K").arg(party);
            for (int k = 0; k < bands.size(); ++k)
                q << (k == j ? QStringLiteral(", SUM(A.CopeAmt) AS Grp%1") : QStringLiteral(", 0 AS Grp%1")).arg(k);
            q << QStringLiteral(", SUM(A.CopeAmt) AS GrpAll FROM %1 A WHERE A.%2 IN (").arg(a.view, party);
            partyList(q, c);
            q << QStringLiteral(") AND A.BillDate >= ");
            q.bind(c.date(d.addDays(-bands[j].oldE))) << QStringLiteral(" AND A.BillDate < ");
            q.bind(c.date(d.addDays(-bands[j].oldB + 1))) << QStringLiteral(" GROUP BY A.%1").arg(party);
        }
    };
    // Adds one GrpSum column per band, with the factor text appended to each sum.
    auto sums = [&](Query& q, const QString& factor) {
        for (int k = 0; k < bands.size(); ++k)
            q << QStringLiteral(", COALESCE(SUM(U.Grp%1), 0)%2 AS GrpSum%1").arg(QString::number(k), factor);
    };
    Query q;
    // Tracing the three kinds: Total gives the partner rows (kind 1) and 合计 (kind 2); Ratio gives
    // the partner rows and 比例 (kind 3); Both gives 合计 and 比例 only. The kind 1 block ends in UNION
    // ALL for whichever part follows, and Both adds its own UNION ALL between kinds 2 and 3.
    if (c.params.ageKind != AgeKind::Both) {
        q << QStringLiteral("SELECT 1 AS Kind, U.K AS PartyNo, B.ShortName AS Name");
        sums(q, QString());
        q << QStringLiteral(", COALESCE(SUM(U.GrpAll), 0) AS GrpAllSum FROM (");
        bandRows(q);
        q << QStringLiteral(") U LEFT JOIN %1 B ON B.%2 = U.K GROUP BY U.K, B.ShortName UNION ALL ").arg(a.tables.partyTable, party);
    }
    if (c.params.ageKind != AgeKind::Ratio) {
        q << QStringLiteral("SELECT 2 AS Kind, '' AS PartyNo, '%1' AS Name").arg(S("合计"));
        sums(q, QString());
        q << QStringLiteral(", COALESCE(SUM(U.GrpAll), 0) AS GrpAllSum FROM (");
        bandRows(q);
        q << QStringLiteral(") U");
    }
    if (c.params.ageKind != AgeKind::Total) {
        if (c.params.ageKind == AgeKind::Both)
            q << QStringLiteral(" UNION ALL ");
        // 100 / the total owed, as an exact decimal text: no bound value to type on PostgreSQL.
        const QString factor = QStringLiteral("*%1").arg(QString::number(100.0 / totalOwed(a, c).toDouble(), 'g', 17));
        q << QStringLiteral("SELECT 3 AS Kind, '' AS PartyNo, '%1' AS Name").arg(S("比例(%)"));
        sums(q, factor);
        q << QStringLiteral(", 100 AS GrpAllSum FROM (");
        bandRows(q);
        q << QStringLiteral(") U");
    }
    // Partner rows come first, by number, followed by the total rows.
    q << QStringLiteral(" ORDER BY Kind, PartyNo");
    return q;
}

Declaration ageing(const Account& a)
{
    Declaration d;
    d.caption = a.owe + S("款帐龄分析");
    d.windowClass = L("TfrmFinanceRptCopeOld") + a.partyCls;
    d.right = a.right;
    // The columns follow the bands in effect at run time: the name, one GrpSum per band under its
    // title, then 合计, all in Rate format.
    d.dynamicColumns = [name = a.partner + S("名称")](const Context& c) {
        QList<Column> cols{col(L("Name"), name, Fmt::Text, 150)};
        const QList<AgeBand> bands = bandsOf(c);
        for (int k = 0; k < bands.size(); ++k)
            cols << col(QStringLiteral("GrpSum%1").arg(k), bands[k].title, Fmt::Rate, 85);
        cols << col(L("GrpAllSum"), S("合计"), Fmt::Rate, 85);
        return cols;
    };
    d.kindField = L("Kind");
    // Only the partner rows (kind 1) are data; 合计 and 比例 are total rows.
    d.kindOf = [](int k) { return k == 1 ? RowKind::Data : RowKind::Total; };
    d.check = [a](const Context& c) { return ageCheck(a, c); };
    // No layout, filter, detail or bills: the result has only these.
    d.commands = {S("预览"), S("打印"), L("Excel"), S("刷新"), S("关闭")};
    d.query = [a](const Context& c) { return ageQuery(a, c); };
    return d;
}

QList<Declaration> sideReports(bills::Side side)
{
    const Account a = accountOf(side);
    // Five reports per side, in this order: summary, account, overdue, prepaid, ageing.
    return {summary(a), account(a), overdue(a), prepaid(a), ageing(a)};
}

} // namespace

QList<AgeBand> storedBands(const QSqlDatabase& db)
{
    QList<AgeBand> out;
    // Each TS_CopeGroup row becomes a band: title, Old_B, Old_E.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT TitleName, Old_B, Old_E FROM TS_CopeGroup"));
    while (q.next())
        out << AgeBand{q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt()};
    return out;
}

void saveBands(const QSqlDatabase& db, const QList<AgeBand>& bands)
{
    // The delete and the inserts commit together at the end; at most kMaxAgeBands are kept, each
    // title cut to 16 characters.
    WriteTransaction tx(db);
    sql::exec(db, QStringLiteral("DELETE FROM TS_CopeGroup"));
    for (const AgeBand& b : bands.mid(0, kMaxAgeBands))
        sql::exec(db, QStringLiteral("INSERT INTO TS_CopeGroup (TitleName, Old_B, Old_E) VALUES (?,?,?)"),
                  {b.title.left(16), b.oldB, b.oldE});
    tx.commit();
}

// Returns (partner number, short name) pairs ordered by number; a blank areaNo returns every
// partner of the side.
QList<QPair<QString, QString>> partnersOfRegion(const QSqlDatabase& db, bool buying, const QString& areaNo)
{
    const bills::SideTables& s = bills::tablesOf(buying ? bills::Side::Buy : bills::Side::Sell);
    const Dialect d = Dialect::of(db);
    QString text = QStringLiteral("SELECT B.%1, B.ShortName FROM %2 B").arg(s.partyColumn, s.partyTable);
    QVariantList binds;
    if (!areaNo.trimmed().isEmpty()) {
        // The region and every region below it: their Belong holds "<region>".
        text += QStringLiteral(" JOIN v_TreeArea T ON T.AreaNo = B.AreaNo WHERE ") + d.like(QStringLiteral("T.Belong"));
        // Matches a Belong that contains "<areaNo>", so partners of the region and of every region
        // below it are listed.
        binds << Dialect::likeContains(QLatin1Char('<') + areaNo.trimmed() + QLatin1Char('>'));
    }
    text += QStringLiteral(" ORDER BY B.%1").arg(s.partyColumn);
    QList<QPair<QString, QString>> out;
    QSqlQuery q = sql::exec(db, text, binds);
    while (q.next())
        out << qMakePair(q.value(0).toString(), q.value(1).toString());
    return out;
}

// "0-30, 31-60" gives bands "0-30天" (0, 30) and "31-60天" (31, 60). It returns nullopt when a part
// lacks exactly two ends, an end is not an integer, the start is negative, the end precedes the
// start, or no part is left; "-5-10" splits into three ends and fails.
std::optional<QList<AgeBand>> parseBands(const QString& text)
{
    QList<AgeBand> out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = part.trimmed().split(QLatin1Char('-'));
        bool okB = false, okE = false;
        if (ends.size() != 2)
            return std::nullopt;
        const int b = ends[0].trimmed().toInt(&okB), e = ends[1].trimmed().toInt(&okE);
        if (!okB || !okE || b < 0 || e < b)
            return std::nullopt;
        out << AgeBand{QStringLiteral("%1-%2天").arg(b).arg(e), b, e};
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

// Ten declarations: the buy side's five, then the sell side's five.
QList<Declaration> financeReports() { return sideReports(bills::Side::Buy) + sideReports(bills::Side::Sell); }

} // namespace report
