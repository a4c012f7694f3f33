// The views of the business store. Each is one SELECT per engine, built from the same text with
// the few pieces that differ; the result columns have the same types on both engines.

#include "schema/SchemaDef.h"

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
    return v;
}

} // namespace

const std::vector<View>& views()
{
    static const std::vector<View> all = build();
    return all;
}

} // namespace schema
