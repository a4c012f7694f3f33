// The stock reports, alerts and flow ledgers, each one declaration.
//
// The stock summary and the stock ledger work backwards from the stock where the books keep it:
// the stock at a date is the stock now minus every movement dated on or after it. Movements are
// the rows of v_Buy_Item, v_Sale_Item and v_Store_Item (or their sums per day, TS_DaySum) brought
// to the drug's base unit and to the stock's sign (receipts and stock-ins positive, sales positive
// in their view and so negated here). Quantities are kept per store and batch, so that holds for
// every choice of store and filter. Value is kept per drug only (TF_Pdt.Amount, moved by exactly
// the movements' amounts): over every store without a filter the summary's amounts work back from
// it; for one store or a filter there is no kept value to start from, and the opening value is the
// movements before the period, summed forwards from the first bill.

#include "bills/Catalogue.h"
#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/uPublic_Var.h"
#include "reports/DeclarationParts.h"
#include "reports/ReportDef.h"
#include "stock/StockView.h"
#include "stock/uPublic_Stock.h"

#include <QSqlQuery>

namespace report {

namespace {

using parts::S;
using parts::col;
using parts::entry;


CatalogueEntry drugCode() { return drugCodeEntry(QStringLiteral("A.PdtNo")); }

const QList<CatalogueEntry>& stockCatalogue()
{
    static const QList<CatalogueEntry> c{drugCode(), entry("药品名称", "B.PdtName"),
                                         entry("药品规格", "B.PdtSpec"), entry("生产厂家", "B.Manufacturer"),
                                         entry("批号", "A.BatchNo")};
    return c;
}

const QList<CatalogueEntry>& limitCatalogue()
{
    static const QList<CatalogueEntry> c{entry("药品编号", "PdtNo"), entry("药品名称", "PdtName"), entry("药品规格", "PdtSpec"),
                                         entry("生产厂家", "Manufacturer")};
    return c;
}

// " AND A.StoreNo = ?" when a store is chosen.
void storeCond(Query& q, const Context& c, const char* column = "A.StoreNo")
{
    if (!c.params.store.trimmed().isEmpty())
        (q << QStringLiteral(" AND %1 = ").arg(QString::fromLatin1(column))).bind(c.params.store.trimmed());
}

// The store choice and the filter of every row source, right after its own conditions, so the
// database reads only the rows they keep. Sources are aliased A (the row) and B (its drug), the
// aliases the filter catalogue names.
void rowConds(Query& q, const Context& c)
{
    q << QStringLiteral(" AND A.PdtNo <> ''");
    storeCond(q, c);
    q.andCond(c.filter);
}

// The drug's columns, joined per row only where the filter may name them (it names the row A and
// its drug B); the reports join the drugs again once their rows are summed.
QString drugJoinFor(const Context& c)
{
    return c.filter.isEmpty() ? QString() : QStringLiteral(" JOIN TF_Pdt B ON B.PdtNo = A.PdtNo");
}

// The current stock per drug B, in base units. For every store and no filter that is the drug's
// own total (TF_Pdt.Quantity, which the stock engine moves in the same transaction as the stock
// rows, by the sum of their rounded quantities, so it stays their sum): nothing to join. Otherwise
// the stock rows the store and filter keep, summed per drug as S.
bool drugTotals(const Context& c) { return c.params.store.trimmed().isEmpty() && c.filter.isEmpty(); }

QString stockQty(const Context& c) { return drugTotals(c) ? QStringLiteral("B.Quantity") : QStringLiteral("COALESCE(S.Q, 0)"); }

// The join of S, if any; returns the condition of a drug that has stock rows at all. Drugs without
// stock rows stay out as before: a drug never stocked and never moved has no line (a drug with
// stock has rows; only those at 0 are looked up).
QString joinStock(Query& q, const Context& c)
{
    if (drugTotals(c))
        return QStringLiteral("(B.Quantity <> 0 OR EXISTS (SELECT 1 FROM TF_PdtStockItem S WHERE S.PdtNo = B.PdtNo))");
    q << QStringLiteral(" LEFT JOIN (SELECT A.PdtNo AS PdtNo, SUM(A.Quantity) AS Q FROM TF_PdtStockItem A%1 WHERE 1=1")
             .arg(drugJoinFor(c));
    rowConds(q, c);
    q << QStringLiteral(" GROUP BY A.PdtNo) S ON S.PdtNo = B.PdtNo");
    return QStringLiteral("S.PdtNo IS NOT NULL");
}

// Whether the kept day sums hold all the filter asks of a movement.
bool fromDaySums(const Context& c) { return parts::readsOnly(c.filter, {QStringLiteral("PdtNo"), QStringLiteral("StoreNo")}); }

// The movements since the period's start, summed per drug, unit and Span: PdtNo, Span, Q (base
// unit, stock sign) and Amt (stock sign: purchase and stock amounts, the sales' cost).
//   Span 0   dated on or after the period's end
//   Span 1   in the period, the lines of positive quantity; -1 the others
//   Span 2   before the period's start, read only with fromFirst (every movement since the first
//            bill: the opening value where no kept value can be worked back from)
// so a group's lines all move stock the same way and a report still tells what came in from what
// went out. The lines are summed in their own unit and converted once per group by the stock
// engine's rule (stock::UnitRateSql: the drug's unit, else its TF_PdtUnit rate, letter case and
// blanks ignored): the sum of a unit's quantities divided by its rate is the sum of the divided
// quantities, and the rate is looked up per group instead of per line. Amounts are the views' own,
// rounded per line as the bills show them and as the stock engine moved the drug's value, then
// summed. Groups whose unit is no unit of the drug drop out, as the postings refused such rows.
// The movements are read from the kept day sums (TS_DaySum) when the filter names nothing they do
// not keep (the batch): the same lines summed per day, drug, unit and direction, one source for
// every kind of bill, the sales told apart so that their sums take the stock's sign. The views
// serve the rest.
// lines: the stock-signed lines since the period's start (PdtNo, UnitName, BillDate, Quantity),
// already kept by the store and filter, to read instead of the views (the ledger's, which has them
// at hand); their amounts are 0.
void movements(Query& q, const Context& c, const QString& lines = QString(), bool fromFirst = false)
{
    struct Src {
        QString from;
        const char* sign;
        const char* amt;
    };
    const bool kept = lines.isEmpty() && fromDaySums(c);
    const QString sale = QStringLiteral("A.BillType IN (%1)").arg(parts::typeList(QStringLiteral("v_Sale_Item")));
    const QList<Src> srcs = !lines.isEmpty() ? QList<Src>{{lines, "", "0"}}
                          : kept             ? QList<Src>{{QStringLiteral("TS_DaySum"), "", ""}}
                                             : QList<Src>{{QStringLiteral("v_Buy_Item"), "", "A.Amt"},
                                                          {QStringLiteral("v_Sale_Item"), "-", "A.CostAmt"},
                                                          {QStringLiteral("v_Store_Item"), "", "A.Amt"}};
    const QString rate = stock::UnitRateSql(QStringLiteral("L"), QStringLiteral("B"));
    const QString date = kept ? QStringLiteral("A.BillDay") : QStringLiteral("A.BillDate");
    bool first = true;
    for (const Src& s : srcs) {
        if (!first)
            q << QStringLiteral(" UNION ALL ");
        first = false;
        q << QStringLiteral("SELECT G.PdtNo AS PdtNo, G.Span AS Span, %1G.Quantity/G.Rate AS Q, %1G.Amt AS Amt FROM ("
                            "SELECT L.PdtNo AS PdtNo, L.Span AS Span, L.Quantity AS Quantity, L.Amt AS Amt, %2 AS Rate FROM ("
                            "SELECT A.PdtNo AS PdtNo, A.UnitName AS UnitName, CASE WHEN %3 >= ")
                 .arg(QString::fromLatin1(s.sign), rate, date);
        q.bind(c.end) << QStringLiteral(" THEN 0");
        if (fromFirst) {
            q << QStringLiteral(" WHEN %1 < ").arg(date);
            q.bind(c.begin) << QStringLiteral(" THEN 2");
        }
        if (kept)
            // Grouped by whether the lines are sales as well, so a group never mixes the stock's signs.
            q << QStringLiteral(" WHEN A.Dir = 1 THEN 1 ELSE -1 END AS Span, CASE WHEN %1 THEN 1 ELSE 0 END AS Sale,"
                                " SUM(CASE WHEN %1 THEN -A.Quantity ELSE A.Quantity END) AS Quantity,"
                                " SUM(CASE WHEN %1 THEN -A.CostAmt ELSE A.Amt END) AS Amt FROM TS_DaySum A")
                     .arg(sale);
        else
            q << QStringLiteral(" WHEN A.Quantity > 0 THEN 1 ELSE -1 END AS Span, SUM(A.Quantity) AS Quantity,"
                                " SUM(%1) AS Amt FROM %2 A")
                     .arg(QString::fromLatin1(s.amt), s.from);
        if (lines.isEmpty()) {
            q << drugJoinFor(c);
            if (fromFirst) {
                // A line without a date is in no period.
                q << QStringLiteral(" WHERE %1 IS NOT NULL").arg(date);
            } else {
                q << QStringLiteral(" WHERE %1 >= ").arg(date);
                q.bind(c.begin);
            }
            rowConds(q, c);
        }
        q << (kept ? QStringLiteral(" GROUP BY 1, 2, 3, 4") : QStringLiteral(" GROUP BY 1, 2, 3"))
          << QStringLiteral(") L JOIN TF_Pdt B ON B.PdtNo = L.PdtNo) G WHERE G.Rate > 0");
    }
    // The groups' rows stay a table of their own: merged into drugBalances' sums, each of which
    // names Q, the rate's lookup would run once per sum instead of once per group.
    q << c.dialect.keepApart();
}

// From the drugs' side, every drug with stock rows or movements since the period's start, with M
// its movements summed: those since the period's start (Q, Amt: taken back from the current
// stock for the opening), those after the period (AfterQty, AfterAmt: for the closing), those in
// the period, coming in (InQty, InAmt) and going out (OutQty, OutAmt), and with fromFirst the
// value moved before the period (BeforeAmt). The drug is B, its stock stockQty(c). Read in drug
// order through the drugs' key, the rows need no sort and no second join for the names.
// alsoJoin comes right after the drugs.
void drugBalances(Query& q, const Context& c, const QString& alsoJoin = QString(), const QString& lines = QString(),
                  bool fromFirst = false)
{
    q << QStringLiteral(" FROM TF_Pdt B") << alsoJoin;
    const QString stocked = joinStock(q, c);
    q << QStringLiteral(
        " LEFT JOIN (SELECT V.PdtNo AS PdtNo, SUM(CASE WHEN V.Span <> 2 THEN V.Q ELSE 0 END) AS Q,"
        " SUM(CASE WHEN V.Span <> 2 THEN V.Amt ELSE 0 END) AS Amt, SUM(CASE WHEN V.Span = 2 THEN V.Amt ELSE 0 END) AS BeforeAmt,"
        " SUM(CASE WHEN V.Span = 0 THEN V.Q ELSE 0 END) AS AfterQty, SUM(CASE WHEN V.Span = 0 THEN V.Amt ELSE 0 END) AS AfterAmt,"
        " SUM(CASE WHEN V.Span IN (1, -1) AND V.Q > 0 THEN V.Q ELSE 0 END) AS InQty,"
        " SUM(CASE WHEN V.Span IN (1, -1) AND V.Q > 0 THEN V.Amt ELSE 0 END) AS InAmt,"
        " SUM(CASE WHEN V.Span IN (1, -1) AND V.Q < 0 THEN -V.Q ELSE 0 END) AS OutQty,"
        " SUM(CASE WHEN V.Span IN (1, -1) AND V.Q < 0 THEN -V.Amt ELSE 0 END) AS OutAmt FROM (");
    movements(q, c, lines, fromFirst);
    q << QStringLiteral(") V GROUP BY V.PdtNo) M ON M.PdtNo = B.PdtNo WHERE B.PdtNo <> '' AND (M.PdtNo IS NOT NULL OR %1)").arg(stocked);
}

// ---- 库存汇总表 ----
// Every store without a filter: the drug's kept quantity and value (TF_Pdt.Quantity, Amount) less
// what moved since, so the period that ends today closes at them exactly. A store or a filter:
// the stock rows' quantity less what moved since, and the value the movements before the period
// brought (0 before the first bill), carried through the period's.
Query stockSum(const Context& c)
{
    const bool kept = drugTotals(c);
    const QString qty = stockQty(c);
    const QString openAmt = kept ? QStringLiteral("B.Amount - COALESCE(M.Amt, 0)") : QStringLiteral("COALESCE(M.BeforeAmt, 0)");
    const QString closeAmt = kept ? QStringLiteral("B.Amount - COALESCE(M.AfterAmt, 0)")
                                  : QStringLiteral("COALESCE(M.BeforeAmt, 0) + COALESCE(M.InAmt, 0) - COALESCE(M.OutAmt, 0)");
    Query q;
    q << QStringLiteral(
             "SELECT B.PdtNo AS PdtNo, B.PdtName AS PdtName, B.PdtSpec AS PdtSpec, B.UnitName AS UnitName,"
             " B.Manufacturer AS Manufacturer, %1 - COALESCE(M.Q, 0) AS OpenQty, %2 AS OpenAmt,"
             " COALESCE(M.InQty, 0) AS InQty, COALESCE(M.InAmt, 0) AS InAmt, COALESCE(M.OutQty, 0) AS OutQty,"
             " COALESCE(M.OutAmt, 0) AS OutAmt, %1 - COALESCE(M.AfterQty, 0) AS CloseQty, %3 AS CloseAmt")
             .arg(qty, openAmt, closeAmt);
    drugBalances(q, c, QString(), QString(), !kept);
    q << QStringLiteral(" ORDER BY B.PdtNo");
    return q;
}

// ---- 库存明细表 ----
// The period's lines are read once: X holds every line since the period's start, kept by the
// store and filter, in the stock's sign and with the name the ledger shows (the supplier, the
// client, the store). The opening (Kind 2) and closing (Kind 4) balance rows per drug come from
// the current stock minus X's lines, all of them and those after the end; X's lines in the period
// are the ledger's own (Kind 3). A query that names X twice has it computed once on both engines.
Query stockLedger(const Context& c)
{
    struct Src {
        const char* view;
        const char* sign;
        const char* name;
        const char* nameJoin;
    };
    const Src srcs[] = {
        {"v_Buy_Item", "", "D.ShortName", " LEFT JOIN TF_Provider D ON D.ProviderNo = A.ProviderNo"},
        {"v_Sale_Item", "-", "D.ShortName", " LEFT JOIN TF_Client D ON D.ClientNo = A.ClientNo"},
        {"v_Store_Item", "", "E.StoreName", " LEFT JOIN TF_Store E ON E.StoreNo = A.StoreNo"},
    };
    Query q;
    q << QStringLiteral("WITH X AS (");
    bool first = true;
    for (const Src& s : srcs) {
        if (!first)
            q << QStringLiteral(" UNION ALL ");
        first = false;
        q << QStringLiteral("SELECT A.PdtNo AS PdtNo, A.BillType AS BillType, A.BillNo AS BillNo, A.BillDate AS BillDate,"
                            " A.BatchNo AS BatchNo, A.UnitName AS UnitName, %1A.Quantity AS Quantity, %2 AS Name FROM %3 A%4%5"
                            " WHERE A.BillDate >= ")
                 .arg(QString::fromLatin1(s.sign), QString::fromLatin1(s.name), QString::fromLatin1(s.view),
                      drugJoinFor(c), QString::fromLatin1(s.nameJoin));
        q.bind(c.begin);
        rowConds(q, c);
    }
    q << QStringLiteral(") SELECT K.Kind AS Kind, B.PdtNo AS PdtNo, B.PdtName AS PdtName, B.PdtSpec AS PdtSpec,"
                        " B.UnitName AS BaseUnit, '' AS BillType, '' AS BillNo, NULL AS BillDate, '' AS BatchNo,"
                        " B.UnitName AS UnitName, %1 - CASE WHEN K.Kind = 2 THEN COALESCE(M.Q, 0) ELSE COALESCE(M.AfterQty, 0) END"
                        " AS Quantity, '' AS Name")
             .arg(stockQty(c));
    drugBalances(q, c, QStringLiteral(" CROSS JOIN (SELECT 2 AS Kind UNION ALL SELECT 4) K"), QStringLiteral("X"));
    q << QStringLiteral(" UNION ALL SELECT 3, A.PdtNo, B.PdtName, B.PdtSpec, B.UnitName, A.BillType, A.BillNo, A.BillDate,"
                        " A.BatchNo, A.UnitName, A.Quantity, A.Name FROM X A JOIN TF_Pdt B ON B.PdtNo = A.PdtNo WHERE A.BillDate < ");
    q.bind(c.end) << QStringLiteral(" ORDER BY 2, 1, 8, 7");
    return q;
}

RowKind ledgerKind(int k)
{
    return k == 2 ? RowKind::Opening : k == 4 ? RowKind::Closing : RowKind::Data;
}

QString drugHeader(const QVariantMap& raw)
{
    return raw.value(QStringLiteral("pdtname")).toString() + QLatin1Char('.') + raw.value(QStringLiteral("pdtspec")).toString()
         + S("  单位：") + raw.value(QStringLiteral("baseunit")).toString();
}

// ---- 药品货位表 ----
// All stores up to ten; more: the chosen ones, else the workstation's (the store choice).
QList<stockview::StoreInfo> placeStores(const Context& c)
{
    return stockview::shownStores(c.db, c.params.stores, CurrentStoreNo);
}

QList<Column> placeColumns(const Context& c)
{
    QList<Column> cols{col("PdtNo", "药品编号", Fmt::Text, 120), col("PdtName", "药品名称", Fmt::Text, 250),
                       col("PdtSpec", "规格", Fmt::Text, 120), col("UnitName", "核算单位", Fmt::Text, 80),
                       col("Manufacturer", "生产厂家", Fmt::Text, 250)};
    const QList<stockview::StoreInfo> stores = placeStores(c);
    for (int k = 0; k < stores.size(); ++k)
        cols << Column{QStringLiteral("Quantity%1").arg(k), stores[k].storeName, Fmt::Qty, 90, false};
    cols << col("Total", "总计", Fmt::Qty, 100);
    return cols;
}

Query stockPlace(const Context& c)
{
    const QList<stockview::StoreInfo> stores = placeStores(c);
    Query q;
    q << QStringLiteral("SELECT B.PdtNo AS PdtNo, B.PdtName AS PdtName, B.PdtSpec AS PdtSpec, B.UnitName AS UnitName,"
                        " B.Manufacturer AS Manufacturer");
    for (int k = 0; k < stores.size(); ++k) {
        q << QStringLiteral(", SUM(CASE WHEN A.StoreNo = ");
        q.bind(stores[k].storeNo) << QStringLiteral(" THEN A.Quantity ELSE 0 END) AS Quantity%1").arg(k);
    }
    q << QStringLiteral(", SUM(A.Quantity) AS Total FROM TF_PdtStockItem A JOIN TF_Pdt B ON B.PdtNo = A.PdtNo"
                        " WHERE A.Quantity <> 0 AND A.StoreNo IN (");
    for (int k = 0; k < stores.size(); ++k) {
        if (k)
            q << QStringLiteral(", ");
        q.bind(stores[k].storeNo);
    }
    if (stores.isEmpty())
        q << QStringLiteral("NULL");
    q << QStringLiteral(")");
    q.andCond(c.filter);
    q << QStringLiteral(" GROUP BY B.PdtNo, B.PdtName, B.PdtSpec, B.UnitName, B.Manufacturer ORDER BY B.PdtNo");
    return q;
}

// ---- 库存利润预测 ----
Query storeProfit(const Context& c)
{
    Query q;
    q << QStringLiteral(
        "SELECT A.StoreNo AS StoreNo, B.StoreName AS StoreName, SUM(A.Quantity*C.Cost) AS StockCost,"
        " SUM(A.Quantity*(C.SalePrice1-C.Cost)) AS Profit1, SUM(A.Quantity*(C.SalePrice2-C.Cost)) AS Profit2,"
        " SUM(A.Quantity*(C.SalePrice3-C.Cost)) AS Profit3, SUM(A.Quantity*(C.SalePrice4-C.Cost)) AS Profit4,"
        " SUM(A.Quantity*((C.SalePrice1+C.SalePrice2+C.SalePrice3+C.SalePrice4)/4-C.Cost)) AS ProfitAvg"
        " FROM TF_PdtStockItem A LEFT JOIN TF_Store B ON B.StoreNo = A.StoreNo JOIN TF_Pdt C ON C.PdtNo = A.PdtNo"
        " WHERE A.StoreNo <> ''");
    q.andCond(c.filter);
    q << QStringLiteral(" GROUP BY A.StoreNo, B.StoreName ORDER BY A.StoreNo, B.StoreName");
    return q;
}

// ---- 缺货 / 积压 ----
Query limitList(const Context& c, bool lower)
{
    Query q;
    q << QStringLiteral("SELECT PdtNo, PdtName, PdtSpec, UnitName, Manufacturer, Quantity, LowerLimit, UpperLimit, CYC FROM TF_Pdt WHERE ")
      << (lower ? QStringLiteral("Quantity < LowerLimit AND LowerLimit > 0") : QStringLiteral("Quantity > UpperLimit AND UpperLimit > 0"));
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY PdtNo");
    return q;
}

QList<Column> limitColumns(bool lower)
{
    return {col("PdtNo", "药品编号", Fmt::Text, 100), col("PdtName", "药品名称", Fmt::Text, 180), col("PdtSpec", "规格"),
            col("UnitName", "核算单位", Fmt::Text, 70), col("Manufacturer", "生产厂家", Fmt::Text, 160),
            col("Quantity", "库存数量", Fmt::Qty),
            lower ? col("LowerLimit", "最低库存", Fmt::Qty) : col("UpperLimit", "最高库存", Fmt::Qty),
            col("CYC", "销售周期", Fmt::Int, 70)};
}

} // namespace

// ---- 过期 / 催销 ----
// Only batches with an eight-digit expiry take part: an empty or malformed date says nothing
// about expiry and must not sort before every real date. Also the GSP expiry push list.
Query validityList(const Context& c, bool expired)
{
    const Dialect& d = c.dialect;
    const QString today = c.params.today.toString(QStringLiteral("yyyyMMdd"));
    Query q;
    q << QStringLiteral("SELECT A.StoreNo AS StoreNo, E.StoreName AS StoreName, A.PdtNo AS PdtNo, B.PdtName AS PdtName,"
                        " B.PdtSpec AS PdtSpec, A.BatchNo AS BatchNo, B.UnitName AS UnitName, B.Manufacturer AS Manufacturer,"
                        " A.Quantity AS Quantity, A.AbateDate AS AbateDate, B.CYC AS CYC"
                        " FROM TF_PdtStockItem A JOIN TF_Pdt B ON B.PdtNo = A.PdtNo LEFT JOIN TF_Store E ON E.StoreNo = A.StoreNo"
                        " WHERE ");
    // The date range first: the expiry index serves it, and the digit test reads only the batches
    // it keeps.
    if (expired) {
        q << QStringLiteral("A.AbateDate < ");
        q.bind(today);
    } else {
        q << QStringLiteral("A.AbateDate > ");
        // PostgreSQL cannot add days to a parameter of unknown type: the date is cast first.
        const QString todayParam = d.engine() == schema::Engine::PostgreSQL ? QStringLiteral("CAST(? AS TIMESTAMP)") : QStringLiteral("?");
        q.bind(today) << QStringLiteral(" AND A.AbateDate < ") << d.yyyymmdd(d.addDays(todayParam, QStringLiteral("B.CYC")));
        q.binds << c.date(c.params.today);
    }
    q << QStringLiteral(" AND A.Quantity > 0 AND ") << d.isDigits(QStringLiteral("A.AbateDate"), 8);
    storeCond(q, c);
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY A.PdtNo, A.StoreNo, A.BatchNo");
    return q;
}

namespace {

QList<Column> validityColumns()
{
    return {col("StoreNo", "仓库编号", Fmt::Text, 70), col("StoreName", "仓库名称"), col("PdtNo", "药品编号", Fmt::Text, 100),
            col("PdtName", "药品名称", Fmt::Text, 180), col("PdtSpec", "规格"), col("BatchNo", "批号"),
            col("UnitName", "核算单位", Fmt::Text, 70), col("Manufacturer", "生产厂家", Fmt::Text, 160),
            col("Quantity", "库存数量", Fmt::Qty), col("AbateDate", "有效期"), col("CYC", "销售周期", Fmt::Int, 70)};
}

// ---- 流水帐 ----
// One branch of a flow ledger: one row per bill of the source, its amount summed.
struct FlowSrc {
    QString view;        // v_Buy_Flow, v_Sale_Flow, v_Store_Item
    QString nameExpr;    // D.ShortName or B.StoreName
    QString joins;       // the name's table
};

FlowSrc partyFlow(bills::Side side)
{
    const bills::SideTables& t = bills::tablesOf(side);
    return {t.flowView, QStringLiteral("D.ShortName"), QStringLiteral("LEFT JOIN %1 D ON D.%2 = A.%2").arg(t.partyTable, t.partyColumn)};
}

FlowSrc storeFlow()
{
    return {QStringLiteral("v_Store_Item"), QStringLiteral("B.StoreName"), QStringLiteral("LEFT JOIN TF_Store B ON B.StoreNo = A.StoreNo")};
}

Query flowLedger(const Context& c, const QList<FlowSrc>& srcs, const QString& order)
{
    Query q;
    bool first = true;
    for (const FlowSrc& s : srcs) {
        if (!first)
            q << QStringLiteral(" UNION ALL ");
        first = false;
        q << QStringLiteral("SELECT 1 AS Kind, A.BillType AS BillType, A.BillNo AS BillNo, A.BillDate AS BillDate, SUM(A.Amt) AS Amt,"
                            " %1 AS Name, C.EmpName AS EmpName FROM %2 A LEFT JOIN TF_Emp C ON C.EmpNo = A.EmpNo %3"
                            " WHERE A.BillDate >= ")
                 .arg(s.nameExpr, s.view, s.joins);
        q.bind(c.begin) << QStringLiteral(" AND A.BillDate < ");
        q.bind(c.end);
        q.andCond(c.filter);
        q << QStringLiteral(" GROUP BY A.BillType, A.BillNo, A.BillDate, %1, C.EmpName").arg(s.nameExpr);
    }
    q << QStringLiteral(" ORDER BY ") << order;
    return q;
}

QList<Column> flowColumns(const QString& nameTitle)
{
    return {col("BillType", "单据类型"), col("BillNo", "单号", Fmt::Text, 130), col("BillDate", "日期", Fmt::Date),
            col("Amt", "金额", Fmt::Money, 100, true), Column{QStringLiteral("Name"), nameTitle, Fmt::Text, 150}, col("EmpName", "经办人")};
}

QList<CatalogueEntry> flowCatalogue(const char* types)
{
    return {entry("单据类型", "A.BillType", CondKind::LS, types), entry("经办人编号", "A.EmpNo"), entry("经办人姓名", "C.EmpName")};
}

Declaration flowDecl(const QString& caption, const char* cls, int classNo, QList<Column> cols, QList<CatalogueEntry> cat,
                     std::function<Query(const Context&)> query)
{
    Declaration d;
    d.caption = caption;
    d.windowClass = QString::fromLatin1(cls);
    d.classNo = classNo;
    d.right = 53;
    d.period = true;
    d.columns = std::move(cols);
    d.catalogue = std::move(cat);
    d.query = std::move(query);
    d.labelField = QStringLiteral("BillType");
    d.total = true;
    d.billCommand = true;
    return d;
}

// A partner's ledger over its side's flow view, and what it calls things.
struct PartyLedger {
    bills::Side side;
    const char* partner;   // 供应商 / 客户
    const char* cls;
    int classNo;
    const char* types;     // the "单据类型" list
};

const PartyLedger kBuyLedger{bills::Side::Buy, "供应商", "TfrmStoreRptFlowProvider", 414, "进货订单;进货入库;进货退货;进货结算;进货预付"};
const PartyLedger kSaleLedger{bills::Side::Sell, "客户", "TfrmStoreRptFlowClient", 413,
                              "销售订单;往来销售;销售退货;销售结算;销售预收;前台零售"};

Declaration partyLedger(const PartyLedger& l)
{
    const FlowSrc src = partyFlow(l.side);
    const QString partner = S(l.partner);
    QList<CatalogueEntry> cat = flowCatalogue(l.types);
    cat << CatalogueEntry{partner + S("编号"), QStringLiteral("A.") + bills::tablesOf(l.side).partyColumn, CondKind::C, {}}
        << CatalogueEntry{partner + S("简称"), QStringLiteral("D.ShortName"), CondKind::C, {}};
    return flowDecl(partner + S("流水帐"), l.cls, l.classNo, flowColumns(partner + S("简称")), cat,
                    [src](const Context& c) { return flowLedger(c, {src}, QStringLiteral("Kind, Name, BillDate, BillNo")); });
}

Declaration base(const char* caption, const char* cls, int classNo, int right = 61)
{
    Declaration d;
    d.caption = S(caption);
    d.windowClass = QString::fromLatin1(cls);
    d.classNo = classNo;
    d.right = right;
    return d;
}

} // namespace

QList<Declaration> stockReports()
{
    QList<Declaration> out;

    Declaration sum = base("库存汇总表", "TfrmStoreRptStockSum", 421);
    sum.period = true;
    sum.storeBox = true;
    sum.columns = {col("PdtNo", "药品编号", Fmt::Text, 100), col("PdtName", "药品名称", Fmt::Text, 180),
                   col("PdtSpec", "规格"), col("UnitName", "核算单位", Fmt::Text, 70),
                   col("Manufacturer", "生产厂家", Fmt::Text, 160),
                   col("OpenQty", "上期结存数量", Fmt::Qty), col("OpenAmt", "上期结存金额", Fmt::Money, 100),
                   col("InQty", "本期收入数量", Fmt::Qty), col("InAmt", "本期收入金额", Fmt::Money, 100),
                   col("OutQty", "本期发出数量", Fmt::Qty), col("OutAmt", "本期发出金额", Fmt::Money, 100),
                   col("CloseQty", "本期结存数量", Fmt::Qty), col("CloseAmt", "本期结存金额", Fmt::Money, 100)};
    sum.catalogue = stockCatalogue();
    sum.query = &stockSum;
    sum.detailTarget = S("库存明细表");
    sum.detailKeyField = QStringLiteral("PdtNo");
    sum.detailKey = drugCode();
    sum.extraCommands = {S("库存状况")};
    out << sum;

    Declaration ledger = base("库存明细表", "TfrmStoreRptStockDetail", 422);
    ledger.period = true;
    ledger.storeBox = true;
    ledger.columns = {col("BillType", "单据类型", Fmt::Text, 220), col("BillNo", "单号", Fmt::Text, 130),
                      col("BillDate", "日期", Fmt::Date), col("BatchNo", "批号"), col("UnitName", "单位", Fmt::Text, 60),
                      col("Quantity", "数量", Fmt::Qty), col("Name", "名称", Fmt::Text, 150)};
    ledger.catalogue = stockCatalogue();
    ledger.query = &stockLedger;
    ledger.kindField = QStringLiteral("Kind");
    ledger.kindOf = &ledgerKind;
    ledger.labelField = QStringLiteral("BillType");
    ledger.groupField = QStringLiteral("PdtNo");
    ledger.groupHeader = &drugHeader;
    ledger.blankAfterGroup = true;
    ledger.billCommand = true;
    out << ledger;

    Declaration place = base("药品货位表", "TfrmStoreRptStockPlace", 0);
    place.catalogue = stockCatalogue();
    place.dynamicColumns = &placeColumns;
    place.query = &stockPlace;
    place.extraCommands = {S("库存状况")};
    place.storeChoice = true;
    out << place;

    Declaration profit = base("库存利润预测", "TfrmStoreRptStoreProfit", 423);
    profit.columns = {col("StoreNo", "仓库编号", Fmt::Text, 80), col("StoreName", "仓库名称", Fmt::Text, 120),
                      col("StockCost", "库存成本", Fmt::Money, 110, true), col("Profit1", "零售利润预测", Fmt::Money, 110, true),
                      col("Profit2", "批发利润预测", Fmt::Money, 110, true), col("Profit3", "会员销售利润预测", Fmt::Money, 120, true),
                      col("Profit4", "特价销售利润预测", Fmt::Money, 120, true), col("ProfitAvg", "平均利润预测", Fmt::Money, 110, true)};
    profit.catalogue = {entry("仓库编号", "A.StoreNo"), entry("仓库名称", "B.StoreName"), entry("药品编号", "A.PdtNo"),
                        entry("药品名称", "C.PdtName"), entry("规格", "C.PdtSpec"), entry("生产厂家", "C.Manufacturer"),
                        entry("批号", "A.BatchNo")};
    profit.query = &storeProfit;
    profit.labelField = QStringLiteral("StoreName");
    profit.total = true;
    out << profit;

    for (bool lower : {true, false}) {
        Declaration d = lower ? base("缺货药品清单", "TfrmStoreRptWarnLower", 431) : base("积压药品清单", "TfrmStoreRptWarnUpper", 432);
        d.columns = limitColumns(lower);
        d.catalogue = limitCatalogue();
        d.query = [lower](const Context& c) { return limitList(c, lower); };
        d.extraCommands = lower ? QStringList{S("转订购单"), S("库存状况")} : QStringList{S("库存状况")};
        out << d;
    }
    for (bool expired : {true, false}) {
        Declaration d = expired ? base("过期药品清单", "TfrmStoreRptWarnValidity", 433) : base("催销药品清单", "TfrmStoreRptWarnCYC", 434);
        d.storeBox = true;
        d.columns = validityColumns();
        d.catalogue = stockCatalogue();
        d.query = [expired](const Context& c) { return validityList(c, expired); };
        out << d;
    }

    QList<CatalogueEntry> periodCat = flowCatalogue(
        "进货订单;进货入库;进货退货;进货结算;进货预付;销售订单;往来销售;销售退货;销售结算;销售预收;前台零售;药品入库;药品出库;盘盈盘亏");
    out << flowDecl(S("期间流水帐"), "TfrmStoreRptFlow", 411, flowColumns(S("名称")), periodCat, [](const Context& c) {
        return flowLedger(c, {partyFlow(bills::Side::Buy), partyFlow(bills::Side::Sell), storeFlow()},
                          QStringLiteral("Kind, BillDate, BillNo"));
    });
    QList<CatalogueEntry> storeCat = flowCatalogue("药品入库;药品出库;盘盈盘亏");
    storeCat << entry("仓库编号", "A.StoreNo") << entry("仓库名称", "B.StoreName");
    out << flowDecl(S("仓库流水帐"), "TfrmStoreRptFlowStore", 412, flowColumns(S("仓库")), storeCat, [](const Context& c) {
        return flowLedger(c, {storeFlow()}, QStringLiteral("Kind, Name, BillDate, BillNo"));
    });
    out << partyLedger(kSaleLedger) << partyLedger(kBuyLedger);
    return out;
}

} // namespace report
