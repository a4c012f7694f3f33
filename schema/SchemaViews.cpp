// The views of the business store. Each is one SELECT per engine, built from the same text with
// the few pieces that differ; the result columns have the same types on both engines.

#include "schema/SchemaDef.h"
#include "schema/LineAmount.h"

#include "bills/Catalogue.h"

namespace schema {

namespace {

QString realType(Engine e) { return e == Engine::PostgreSQL ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL"); }

// Every unit of every drug, one row per drug and unit: the drug's own (base) unit with rate 1 and
// the drug's prices, then its further units. A further unit that repeats the base unit (in
// another case or with blanks around it) is left out, so a join on drug and unit never counts a
// line twice. Units of drugs that no longer exist are left out as well.
QString pdtUnit(Engine e)
{
    return QStringLiteral(
               "SELECT p.PdtNo AS PdtNo, p.UnitName AS UnitName, CAST(1 AS %1) AS Rate,"
               " p.SalePrice1 AS SalePrice1, p.SalePrice2 AS SalePrice2, p.SalePrice3 AS SalePrice3,"
               " p.SalePrice4 AS SalePrice4, p.BuyPrice AS BuyPrice"
               " FROM TF_Pdt p"
               " UNION ALL"
               " SELECT u.PdtNo, u.UnitName, u.Rate, u.SalePrice1, u.SalePrice2, u.SalePrice3, u.SalePrice4, u.BuyPrice"
               " FROM TF_PdtUnit u JOIN TF_Pdt p ON p.PdtNo = u.PdtNo"
               " WHERE UPPER(TRIM(u.UnitName)) <> UPPER(TRIM(COALESCE(p.UnitName, '')))")
        .arg(realType(e));
}

// One piece of the tree sort key per level: the code padded to three characters, so that
// siblings sort by code, followed by "<code>", so that "Belong LIKE '%<code>%'" finds an entry
// and everything below it and no piece is a prefix of another.
QString piece(const QString& code)
{
    return QStringLiteral("SUBSTR(%1 || '   ', 1, 3) || '<' || %1 || '>'").arg(code);
}

// A graded dictionary expanded to six levels. Every entry gets exactly one row, whatever the data:
// the chain of ancestors is followed upwards from each entry, at most five steps and never
// through an entry already on the chain, so a cycle cannot loop and an entry whose parent does
// not exist simply becomes a top-level entry (as the tree windows show it). Codes are matched
// trimmed and regardless of case, the way users see them.
//   L       depth, 1 for a top-level entry
//   L1..L6  codes of the entry's ancestors from the top, then its own; '' below its depth
//   Display the text shown in lookups: the name
//   Belong  sort key: a parent sorts before its children, siblings by code; a subtree is the set
//           of entries whose Belong starts with the subtree root's Belong
QString tree(Engine e, const QString& table, const QString& code, const QString& name)
{
    QString levels;
    QString cols;
    QString belong;
    for (int k = 1; k <= 6; ++k) {
        levels += QStringLiteral(", MAX(CASE WHEN a.Hop = t.TopHop - %1 THEN a.AncNo END) AS C%2").arg(k - 1).arg(k);
        cols += QStringLiteral(" CAST(COALESCE(l.C%1, '') AS VARCHAR(3)) AS L%1,").arg(k);
        const QString p = piece(QStringLiteral("l.C%1").arg(k));
        belong += k == 1 ? p : QStringLiteral(" || CASE WHEN l.TopHop >= %1 THEN %2 ELSE '' END").arg(k - 1).arg(p);
    }
    // Ordering by Belong must compare bytes on PostgreSQL too, as SQLite does; a language
    // collation would skip the punctuation and break the parent-before-child order.
    const QString collate = e == Engine::PostgreSQL ? QStringLiteral(" COLLATE \"C\"") : QString();
    return QStringLiteral(
               "WITH RECURSIVE anc (NodeID, AncNo, AncParent, Hop, Seen) AS ("
               " SELECT ID, %2, ParentNo, 0, ',' || CAST(ID AS TEXT) || ',' FROM %1"
               " UNION ALL"
               " SELECT a.NodeID, p.%2, p.ParentNo, a.Hop + 1, a.Seen || CAST(p.ID AS TEXT) || ','"
               " FROM anc a JOIN %1 p ON UPPER(TRIM(p.%2)) = UPPER(TRIM(a.AncParent))"
               " WHERE a.Hop < 5 AND a.Seen NOT LIKE ('%,' || CAST(p.ID AS TEXT) || ',%')"
               "),"
               " tops (NodeID, TopHop) AS (SELECT NodeID, MAX(Hop) FROM anc GROUP BY NodeID),"
               " lv AS (SELECT a.NodeID AS NodeID, t.TopHop AS TopHop%4"
               " FROM anc a JOIN tops t ON t.NodeID = a.NodeID GROUP BY a.NodeID, t.TopHop)"
               " SELECT d.ID AS ID, d.%2 AS %2, d.%3 AS %3, d.ParentNo AS ParentNo,%5"
               " CAST(l.TopHop + 1 AS INTEGER) AS L,"
               " CAST(COALESCE(d.%3, '') AS VARCHAR(20)) AS Display,"
               " CAST(%6 AS VARCHAR(48))%7 AS Belong"
               " FROM %1 d JOIN lv l ON l.NodeID = d.ID")
        .arg(table, code, name, levels, cols, belong, collate);
}

QStringList treeColumns(const QString& code, const QString& name)
{
    return {QStringLiteral("ID"), code, name, QStringLiteral("ParentNo"), QStringLiteral("L1"), QStringLiteral("L2"),
            QStringLiteral("L3"), QStringLiteral("L4"), QStringLiteral("L5"), QStringLiteral("L6"), QStringLiteral("L"),
            QStringLiteral("Display"), QStringLiteral("Belong")};
}

View treeView(const char* view, const char* table, const char* code, const char* name)
{
    const QString t = QString::fromLatin1(table), c = QString::fromLatin1(code), n = QString::fromLatin1(name);
    return {QString::fromLatin1(view), Store::Dat, tree(Engine::SQLite, t, c, n), tree(Engine::PostgreSQL, t, c, n),
            treeColumns(c, n)};
}

// What is still owed on each approved receipt (v_Buy_Cope) or delivery (v_Sale_Cope) that was not
// paid in cash, one row per bill:
//   BillAmt      the bill's amount, its lines' Quantity*Price*Agio/100 each rounded to the cent part
//   PaidAmt      PaySum of approved settlement items (PayType 1 or 2) of the same party naming it
//   BackAmt      value of the goods approved returns of the same party took back against it
//   PaidBackAmt  the part of BackAmt the partner settled other than against this bill: refunded in
//                cash (RefundMode 2) or turned into prepaid money (RefundMode 1)
//   CopeAmt      BillAmt - PaidAmt - BackAmt + PaidBackAmt
// So a return "冲应付"/"冲应收" (0) lowers the debt by its value, while "转预付"/"转预收" (1) and
// "退现款" (2) leave the bill's debt as it was: the money went to the prepaid balance or back in
// cash. Each sub-total is a sum of its own (a correlated sub-query per bill), never a join of
// rows, so several payments and several returns of one bill never multiply each other, and a
// query for a few bills reads only their rows; every amount is rounded to four decimals, so a bill paid in
// full shows exactly 0 (REAL sums on SQLite would leave 1e-17).
QString cope(Engine e, bool sale)
{
    const QString side = sale ? QStringLiteral("Sale") : QStringLiteral("Buy");
    const QString party = sale ? QStringLiteral("ClientNo") : QStringLiteral("ProviderNo");
    const bool pg = e == Engine::PostgreSQL;
    auto r = [pg](const QString& x) {
        return pg ? QStringLiteral("CAST(ROUND(CAST(%1 AS NUMERIC), 4) AS NUMERIC(19,4))").arg(x)
                  : QStringLiteral("ROUND(%1, 4)").arg(x);
    };
    const QString line = r(QStringLiteral("B.Quantity*B.Price*B.Agio/100"));
    // Sub-totals of one bill, each read through the index of its bill column; only the bills a
    // query asks for are summed.
    const QString returns = QStringLiteral(" FROM T_%1_BackItem B JOIN T_%1_Back A ON A.BillNo = B.BillNo"
                                           " WHERE B.PickBillNo = P.BillNo AND A.%2 = P.%2 AND A.IsAudit <> 0")
                                .arg(side, party);
    const QString sums =
        QStringLiteral("SELECT P.BillNo AS PickBillNo, P.%2 AS %2, P.EmpNo AS EmpNo, P.BillDate AS BillDate,"
                       " P.GatheringTerm AS GatheringTerm,"
                       " COALESCE((SELECT SUM(%3) FROM T_%1_PickItem B WHERE B.BillNo = P.BillNo), 0) AS BillAmt,"
                       " COALESCE((SELECT SUM(B.PaySum) FROM T_%1_PayItem B JOIN T_%1_Pay A ON A.BillNo = B.BillNo"
                       " WHERE B.PickBillNo = P.BillNo AND A.%2 = P.%2 AND A.IsAudit <> 0 AND A.PayType IN (1, 2)), 0) AS PaidAmt,"
                       " COALESCE((SELECT SUM(%3)%4), 0) AS BackAmt,"
                       " COALESCE((SELECT SUM(%3)%4 AND A.RefundMode IN (1, 2)), 0) AS PaidBackAmt"
                       " FROM T_%1_Pick P WHERE P.IsAudit <> 0 AND COALESCE(P.IsPaid, 0) = 0")
            .arg(side, party, line, returns);
    return QStringLiteral("SELECT S.PickBillNo AS PickBillNo, S.%1 AS %1, S.EmpNo AS EmpNo, S.BillDate AS BillDate,"
                          " S.GatheringTerm AS GatheringTerm, %2 AS BillAmt, %3 AS PaidAmt, %4 AS BackAmt, %5 AS PaidBackAmt,"
                          " %6 AS CopeAmt FROM (%7) S")
        .arg(party, r(QStringLiteral("S.BillAmt")), r(QStringLiteral("S.PaidAmt")), r(QStringLiteral("S.BackAmt")),
             r(QStringLiteral("S.PaidBackAmt")), r(QStringLiteral("S.BillAmt - S.PaidAmt - S.BackAmt + S.PaidBackAmt")), sums);
}

View copeView(bool sale)
{
    return {sale ? QStringLiteral("v_Sale_Cope") : QStringLiteral("v_Buy_Cope"), Store::Dat, cope(Engine::SQLite, sale),
            cope(Engine::PostgreSQL, sale),
            {QStringLiteral("PickBillNo"), sale ? QStringLiteral("ClientNo") : QStringLiteral("ProviderNo"), QStringLiteral("EmpNo"),
             QStringLiteral("BillDate"), QStringLiteral("GatheringTerm"), QStringLiteral("BillAmt"), QStringLiteral("PaidAmt"),
             QStringLiteral("BackAmt"), QStringLiteral("PaidBackAmt"), QStringLiteral("CopeAmt")}};
}

// The account of each partner, one row per bill that changes what is owed (v_Finance_CopeBuy,
// v_Finance_CopeSale), over exactly the amounts v_Buy_Cope / v_Sale_Cope hold, so a partner's
// balance (the sum of CopeAmt) is the sum of its bills' open amounts:
//   "进货入库"  a receipt not paid in cash raises the debt by its amount; one paid in cash
//               raises and pays it at once
//   "进货退货"  a return "冲应付" (RefundMode 0) pays the debt off by the value of the lines that
//               name an open-account receipt of the same partner
//   "进货退款"  a return refunded in cash or turned into prepaid money (1, 2): the goods and the
//               money cancel, the debt stays
//   "进货结算"  settlement items (PayType 1 or 2) paying receipts of the same partner
// Amounts are rounded per line (per item for payments) as v_Buy_Cope rounds them, and
// CopeAmt = ThisCopeAmt - ThisPaidAmt.
QString financeCope(Engine e, bool sale)
{
    const QString side = sale ? QStringLiteral("Sale") : QStringLiteral("Buy");
    const QString party = sale ? QStringLiteral("ClientNo") : QStringLiteral("ProviderNo");
    const bool pg = e == Engine::PostgreSQL;
    auto r = [pg](const QString& x) {
        return pg ? QStringLiteral("CAST(ROUND(CAST(%1 AS NUMERIC), 4) AS NUMERIC(19,4))").arg(x)
                  : QStringLiteral("ROUND(%1, 4)").arg(x);
    };
    const QString line = r(QStringLiteral("B.Quantity*B.Price*B.Agio/100"));
    const QString pick = sale ? QStringLiteral("往来销售") : QStringLiteral("进货入库");
    const QString back = sale ? QStringLiteral("销售退货") : QStringLiteral("进货退货");
    const QString refund = sale ? QStringLiteral("销售退款") : QStringLiteral("进货退款");
    const QString pay = sale ? QStringLiteral("销售结算") : QStringLiteral("进货结算");
    auto type = [](const QString& t) { return QStringLiteral("CAST('%1' AS VARCHAR(10))").arg(t); };
    // The open-account receipt (delivery) a return line or a settlement item names.
    const QString openPick = QStringLiteral(" JOIN T_%1_Pick P ON P.BillNo = B.PickBillNo AND P.%2 = A.%2 AND P.IsAudit <> 0"
                                            " AND COALESCE(P.IsPaid, 0) = 0")
                                 .arg(side, party);
    const QString picks =
        QStringLiteral("SELECT %3 AS BillType, A.BillNo AS BillNo, A.BillDate AS BillDate, A.%2 AS %2, A.EmpNo AS EmpNo,"
                       " A.StoreNo AS StoreNo, SUM(%4) AS C, CASE WHEN COALESCE(A.IsPaid, 0) <> 0 THEN SUM(%4) ELSE 0 END AS P"
                       " FROM T_%1_Pick A JOIN T_%1_PickItem B ON B.BillNo = A.BillNo WHERE A.IsAudit <> 0"
                       " GROUP BY A.BillNo, A.BillDate, A.%2, A.EmpNo, A.StoreNo, A.IsPaid")
            .arg(side, party, type(pick), line);
    const QString backs =
        QStringLiteral("SELECT CASE WHEN A.RefundMode IN (1, 2) THEN %3 ELSE %4 END AS BillType, A.BillNo AS BillNo,"
                       " A.BillDate AS BillDate, A.%2 AS %2, A.EmpNo AS EmpNo, A.StoreNo AS StoreNo,"
                       " CASE WHEN A.RefundMode IN (1, 2) THEN SUM(%5) ELSE 0 END AS C, SUM(%5) AS P"
                       " FROM T_%1_Back A JOIN T_%1_BackItem B ON B.BillNo = A.BillNo%6 WHERE A.IsAudit <> 0"
                       " GROUP BY A.BillNo, A.BillDate, A.%2, A.EmpNo, A.StoreNo, A.RefundMode")
            .arg(side, party, type(refund), type(back), line, openPick);
    const QString pays =
        QStringLiteral("SELECT %3 AS BillType, A.BillNo AS BillNo, A.BillDate AS BillDate, A.%2 AS %2, A.EmpNo AS EmpNo,"
                       " CAST('' AS VARCHAR(3)) AS StoreNo, 0 AS C, SUM(%4) AS P"
                       " FROM T_%1_Pay A JOIN T_%1_PayItem B ON B.BillNo = A.BillNo%5 WHERE A.IsAudit <> 0 AND A.PayType IN (1, 2)"
                       " GROUP BY A.BillNo, A.BillDate, A.%2, A.EmpNo")
            .arg(side, party, type(pay), r(QStringLiteral("B.PaySum")), openPick);
    return QStringLiteral("SELECT T.BillType AS BillType, T.BillNo AS BillNo, T.BillDate AS BillDate, T.%1 AS %1, T.EmpNo AS EmpNo,"
                          " T.StoreNo AS StoreNo, T.ThisCopeAmt AS ThisCopeAmt, T.ThisPaidAmt AS ThisPaidAmt,"
                          " T.ThisCopeAmt - T.ThisPaidAmt AS CopeAmt FROM (SELECT X.BillType AS BillType, X.BillNo AS BillNo,"
                          " X.BillDate AS BillDate, X.%1 AS %1, X.EmpNo AS EmpNo, X.StoreNo AS StoreNo, %2 AS ThisCopeAmt,"
                          " %3 AS ThisPaidAmt FROM (%4 UNION ALL %5 UNION ALL %6) X) T")
        .arg(party, r(QStringLiteral("X.C")), r(QStringLiteral("X.P")), picks, backs, pays);
}

View financeCopeView(bool sale)
{
    return {sale ? QStringLiteral("v_Finance_CopeSale") : QStringLiteral("v_Finance_CopeBuy"), Store::Dat, financeCope(Engine::SQLite, sale),
            financeCope(Engine::PostgreSQL, sale),
            {QStringLiteral("BillType"), QStringLiteral("BillNo"), QStringLiteral("BillDate"),
             sale ? QStringLiteral("ClientNo") : QStringLiteral("ProviderNo"), QStringLiteral("EmpNo"), QStringLiteral("StoreNo"),
             QStringLiteral("ThisCopeAmt"), QStringLiteral("ThisPaidAmt"), QStringLiteral("CopeAmt")}};
}

// ---- movement views the reports read ----
// Only approved bills count. Quantities stay in the line's unit (reports divide by the unit's
// rate); amounts are rounded to four decimals per line, as the bills show them, and carry the
// sign of the quantity. Together v_Buy_Item, v_Sale_Item and v_Store_Item hold every movement
// the stock engine applies to TF_PdtStockItem, so the stock at a past date is the current stock
// minus the movements dated since; and each line's amount is the one the engine moved the drug's
// value by (schema/LineAmount.h), so the same holds for the value.

QString billType(const QString& text)
{
    return QStringLiteral("CAST('%1' AS VARCHAR(10))").arg(text);
}

// One branch of an item view: header A joined to items B.
struct ItemBranch {
    QString type;
    QString header;
    QString items;
    QString party;     // party column expression or ''
    QString emp;       // A.EmpNo or ''
    QString store;     // A.StoreNo, A.StoreNo_Out ...
    QString qty;       // B.Quantity, -B.Quantity ...
    QString price;     // B.Price
    QString agio;      // B.Agio or 100
    QString cost;      // B.Cost (sales only)
};

// where: the rows taken, over header A ("A.IsAudit <> 0": the approved bills).
QString itemBranch(Engine e, const ItemBranch& b, const QString& partyAlias, bool withAgio, bool withCost,
                   const QString& where = QStringLiteral("A.IsAudit <> 0"))
{
    QString s = QStringLiteral("SELECT %1 AS BillType, A.BillNo AS BillNo, A.BillDate AS BillDate,").arg(billType(b.type));
    if (!partyAlias.isEmpty())
        s += QStringLiteral(" CAST(%1 AS VARCHAR(20)) AS %2,").arg(b.party, partyAlias);
    s += QStringLiteral(" CAST(%1 AS VARCHAR(15)) AS EmpNo, CAST(%2 AS VARCHAR(3)) AS StoreNo,"
                        " B.PdtNo AS PdtNo, B.UnitName AS UnitName, B.BatchNo AS BatchNo,"
                        " %3 AS Quantity, B.Price AS Price,")
             .arg(b.emp, b.store, b.qty);
    const QString agio = b.agio.isEmpty() ? QStringLiteral("100") : b.agio;
    if (withAgio)
        s += QStringLiteral(" %1 AS Agio,").arg(agio);
    s += QStringLiteral(" %1 AS Amt").arg(lineAmountSql(e, b.qty, QStringLiteral("B.Price"), agio));
    if (withCost)
        s += QStringLiteral(", B.Cost AS Cost, %1 AS CostAmt").arg(costAmountSql(e, b.qty, QStringLiteral("B.Cost")));
    s += QStringLiteral(" FROM %1 A JOIN %2 B ON B.BillNo = A.BillNo WHERE %3").arg(b.header, b.items, where);
    return s;
}

QString unionOf(const QStringList& branches) { return branches.join(QStringLiteral(" UNION ALL ")); }

// The three movement views and the bills each unites: one branch per leg of every kind of bill
// whose lines move stock (bills::Catalogue), in the catalogue's order; a transfer has two. The
// views, the kept sums per day and their postings are all made from this list.
struct MovementView {
    QString name;
    QString party;   // the partner column's name; "" for the stock bills, which carry no Agio either
    bool sale;       // carries the cost (Cost, CostAmt)
    std::vector<ItemBranch> branches;
};

// A column of header A, or '' when the kind has none.
QString headerColumn(const QString& column) { return column.isEmpty() ? QStringLiteral("''") : QStringLiteral("A.") + column; }

// The quantity of a leg's line as the view counts it.
QString legQuantity(const bills::BillKind& k, const bills::Leg& leg)
{
    if (k.lines == bills::Lines::Count)
        return QStringLiteral("B.Quantity-B.StockQty");
    return leg.sign < 0 ? QStringLiteral("-B.Quantity") : QStringLiteral("B.Quantity");
}

const std::vector<MovementView>& movementViews()
{
    static const std::vector<MovementView> all = [] {
        std::vector<MovementView> out;
        for (bills::Side side : {bills::Side::Buy, bills::Side::Sell, bills::Side::None}) {
            const bool trading = side != bills::Side::None;
            MovementView v{trading ? bills::tablesOf(side).itemView : QStringLiteral("v_Store_Item"), bills::tablesOf(side).partyColumn,
                           side == bills::Side::Sell, {}};
            for (const bills::BillKind& k : bills::catalogue())
                if (k.side == side)
                    for (const bills::Leg& leg : bills::legs(k))
                        v.branches.push_back({k.billType, k.header, k.items, trading ? headerColumn(k.party) : QString(),
                                              headerColumn(k.emp), QStringLiteral("A.") + leg.store, legQuantity(k, leg),
                                              QStringLiteral("B.Price"), k.agio ? QStringLiteral("B.Agio") : QString(),
                                              v.sale ? QStringLiteral("B.Cost") : QString()});
            out.push_back(v);
        }
        return out;
    }();
    return all;
}

QString branchOf(Engine e, const MovementView& v, const ItemBranch& b, const QString& where = QStringLiteral("A.IsAudit <> 0"))
{
    return itemBranch(e, b, v.party, !v.party.isEmpty(), v.sale, where);
}

QString movementSelect(Engine e, const QString& name)
{
    QStringList out;
    for (const MovementView& v : movementViews())
        if (v.name == name)
            for (const ItemBranch& b : v.branches)
                out << branchOf(e, v, b);
    return unionOf(out);
}

QString buyItem(Engine e) { return movementSelect(e, QStringLiteral("v_Buy_Item")); }
QString saleItem(Engine e) { return movementSelect(e, QStringLiteral("v_Sale_Item")); }
QString storeItem(Engine e) { return movementSelect(e, QStringLiteral("v_Store_Item")); }

// ---- the kept sums per day (TS_DaySum) ----
// The day of a bill date: midnight of its day, in the column's own form on each engine.
QString dayOf(Engine e, const QString& date)
{
    return e == Engine::PostgreSQL ? QStringLiteral("CAST(DATE_TRUNC('day', %1) AS TIMESTAMP(0))").arg(date)
                                   : QStringLiteral("SUBSTR(%1, 1, 10) || ' 00:00:00'").arg(date);
}

const char* const kDaySumKey = "BillDay, BillType, StoreNo, PartyNo, EmpNo, PdtNo, UnitName, Dir";
const char* const kDaySumSums = "Lines, Quantity, Amt, CostAmt";

// Lines L of one movement view (or one of its branches) grouped as TS_DaySum keeps them, in its
// column order; minus: every sum taken away. Lines without a date are in no period and left out.
QString daySumGroup(Engine e, const MovementView& v, const QString& lines, bool minus)
{
    const QString party = !v.party.isEmpty() ? QStringLiteral("COALESCE(L.%1, '')").arg(v.party) : QStringLiteral("''");
    const QString s = minus ? QStringLiteral("-") : QString();
    return QStringLiteral("SELECT %1 AS BillDay, L.BillType AS BillType, COALESCE(L.StoreNo, '') AS StoreNo, %2 AS PartyNo,"
                          " COALESCE(L.EmpNo, '') AS EmpNo, COALESCE(L.PdtNo, '') AS PdtNo, COALESCE(L.UnitName, '') AS UnitName,"
                          " CASE WHEN L.Quantity > 0 THEN 1 ELSE 0 END AS Dir, %3COUNT(*) AS Lines, %3SUM(L.Quantity) AS Quantity,"
                          " %3%4 AS Amt, %3%5 AS CostAmt FROM (%6) L WHERE L.BillDate IS NOT NULL GROUP BY 1, 2, 3, 4, 5, 6, 7, 8")
        .arg(dayOf(e, QStringLiteral("L.BillDate")), party, s, QStringLiteral("ROUND(SUM(L.Amt), 4)"),
             v.sale ? QStringLiteral("ROUND(SUM(L.CostAmt), 4)") : QStringLiteral("0"), lines);
}

// One row per bill line (orders, receipts or deliveries, returns, counter and clinic sales) or
// per payment, with the line's or the payment's amount; alias: the side's partner column.
QString flowLines(Engine e, const bills::BillKind& k, const QString& alias)
{
    return QStringLiteral("SELECT %1 AS BillType, A.BillNo AS BillNo, A.BillDate AS BillDate, CAST(%2 AS VARCHAR(20)) AS %7,"
                          " CAST(%3 AS VARCHAR(15)) AS EmpNo, %4 AS Amt FROM %5 A JOIN %6 B ON B.BillNo = A.BillNo WHERE A.IsAudit <> 0")
        .arg(billType(k.billType), headerColumn(k.party), headerColumn(k.emp),
             round4(e, QStringLiteral("%1B.Quantity*B.Price*B.Agio/100").arg(k.sign < 0 ? QStringLiteral("-") : QString())), k.header,
             k.items, alias);
}

QString flowPays(Engine e, const bills::BillKind& k, const QString& alias)
{
    const QString payTypes = k.pay == bills::PayFilter::Prepayment ? QStringLiteral("0") : QStringLiteral("1,2");
    return QStringLiteral("SELECT %1 AS BillType, A.BillNo AS BillNo, A.BillDate AS BillDate, CAST(%2 AS VARCHAR(20)) AS %6,"
                          " CAST(A.EmpNo AS VARCHAR(15)) AS EmpNo, %3 AS Amt FROM %4 A WHERE A.IsAudit <> 0 AND A.PayType IN (%5)")
        .arg(billType(k.billType), headerColumn(k.party), round4(e, QStringLiteral("A.PaySum")), k.header, payTypes, alias);
}

// The flow of one side: every kind of the side in the catalogue's order, a payment kind by its
// header alone.
QString flowOf(Engine e, bills::Side side)
{
    const bills::SideTables& t = bills::tablesOf(side);
    QStringList out;
    for (const bills::BillKind& k : bills::catalogue())
        if (bills::flowView(k) == t.flowView && !t.flowView.isEmpty())
            out << (k.pay == bills::PayFilter::None ? flowLines(e, k, t.partyColumn) : flowPays(e, k, t.partyColumn));
    return unionOf(out);
}

QString buyFlow(Engine e) { return flowOf(e, bills::Side::Buy); }
QString saleFlow(Engine e) { return flowOf(e, bills::Side::Sell); }

// A view of the business store: the branches name their columns as the view does.
View movementView(const char* name, QString (*make)(Engine), const QStringList& columns)
{
    return {QString::fromLatin1(name), Store::Dat, make(Engine::SQLite), make(Engine::PostgreSQL), columns};
}

QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* n : list)
        out << QString::fromLatin1(n);
    return out;
}

std::vector<View> build()
{
    std::vector<View> v;
    v.push_back({QStringLiteral("v_Pdt_Unit"), Store::Dat, pdtUnit(Engine::SQLite), pdtUnit(Engine::PostgreSQL),
                 {QStringLiteral("PdtNo"), QStringLiteral("UnitName"), QStringLiteral("Rate"), QStringLiteral("SalePrice1"),
                  QStringLiteral("SalePrice2"), QStringLiteral("SalePrice3"), QStringLiteral("SalePrice4"),
                  QStringLiteral("BuyPrice")}});
    v.push_back(treeView("v_TreeArea", "TDT_Area", "AreaNo", "AreaName"));
    v.push_back(treeView("v_TreeDept", "TDT_Dept", "DeptNo", "DeptName"));
    v.push_back(treeView("v_TreePdtCls", "TDT_PdtCls", "PdtClsNo", "PdtClsName"));
    v.push_back(copeView(false));
    v.push_back(copeView(true));
    v.push_back(financeCopeView(false));
    v.push_back(financeCopeView(true));
    v.push_back(movementView("v_Buy_Item", &buyItem,
                             names({"BillType", "BillNo", "BillDate", "ProviderNo", "EmpNo", "StoreNo", "PdtNo", "UnitName",
                                    "BatchNo", "Quantity", "Price", "Agio", "Amt"})));
    v.push_back(movementView("v_Sale_Item", &saleItem,
                             names({"BillType", "BillNo", "BillDate", "ClientNo", "EmpNo", "StoreNo", "PdtNo", "UnitName",
                                    "BatchNo", "Quantity", "Price", "Agio", "Amt", "Cost", "CostAmt"})));
    v.push_back(movementView("v_Store_Item", &storeItem,
                             names({"BillType", "BillNo", "BillDate", "EmpNo", "StoreNo", "PdtNo", "UnitName", "BatchNo",
                                    "Quantity", "Price", "Amt"})));
    v.push_back(movementView("v_Buy_Flow", &buyFlow,
                             names({"BillType", "BillNo", "BillDate", "ProviderNo", "EmpNo", "Amt"})));
    v.push_back(movementView("v_Sale_Flow", &saleFlow,
                             names({"BillType", "BillNo", "BillDate", "ClientNo", "EmpNo", "Amt"})));
    return v;
}

} // namespace

const std::vector<View>& views()
{
    static const std::vector<View> all = build();
    return all;
}

QString daySumLines(Engine engine)
{
    QStringList out;
    for (const MovementView& v : movementViews())
        out << daySumGroup(engine, v, QStringLiteral("SELECT * FROM %1").arg(v.name), false);
    return unionOf(out);
}

QString daySumFill(Engine engine)
{
    return QStringLiteral("INSERT INTO TS_DaySum (%1, %2) %3").arg(QString::fromLatin1(kDaySumKey), QString::fromLatin1(kDaySumSums),
                                                                daySumLines(engine));
}

QStringList daySumPosting(const QString& headerTable, bool approving, Engine engine)
{
    QStringList out;
    const QString key = QString::fromLatin1(kDaySumKey);
    for (const MovementView& v : movementViews())
        for (const ItemBranch& b : v.branches)
            if (headerTable.compare(b.header, Qt::CaseInsensitive) == 0)
                out << QStringLiteral("INSERT INTO TS_DaySum (%1, %2) %3 ON CONFLICT (%1) DO UPDATE SET"
                                      " Lines = TS_DaySum.Lines + excluded.Lines, Quantity = TS_DaySum.Quantity + excluded.Quantity,"
                                      " Amt = ROUND(TS_DaySum.Amt + excluded.Amt, 4), CostAmt = ROUND(TS_DaySum.CostAmt + excluded.CostAmt, 4)")
                           .arg(key, QString::fromLatin1(kDaySumSums),
                                daySumGroup(engine, v, branchOf(engine, v, b, QStringLiteral("A.BillNo = ?")), !approving));
    // A withdrawal leaves the groups that held only its lines at no line at all: they go.
    if (!out.isEmpty() && !approving)
        out << QStringLiteral("DELETE FROM TS_DaySum WHERE BillDay IN (SELECT %1 FROM %2 A WHERE A.BillNo = ?) AND Lines = 0")
                   .arg(dayOf(engine, QStringLiteral("A.BillDate")), headerTable);
    return out;
}

QStringList movementTypes(const QString& view)
{
    QStringList out;
    for (const MovementView& v : movementViews())
        if (view.compare(v.name, Qt::CaseInsensitive) == 0)
            for (const ItemBranch& b : v.branches)
                if (!out.contains(b.type))
                    out << b.type;
    return out;
}

} // namespace schema
