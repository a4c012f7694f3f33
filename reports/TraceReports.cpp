// The trace code reports: one code's history ("追溯码查询") from the register's movements, and a
// batch's path ("批号流向") through every approved bill and counter sale, per store: where it came
// from and who got it, with the patient and prescription where the sale recorded them. What a
// recall asks is the second one.

#include "reports/DeclarationParts.h"
#include "reports/ReportDef.h"

namespace report {

namespace {

using parts::S;
using parts::col;
using parts::entry;

constexpr int kGspRight = 5;


// The bill kinds of the movements as the "单据" command names them.
const char* kBillTypeOfKind = "CASE F.BillKind WHEN '进货单' THEN '进货入库' WHEN '进货退货单' THEN '进货退货'"
                              " WHEN '销售单' THEN '往来销售' WHEN '销售退货单' THEN '销售退货' ELSE F.BillKind END";

// ---- 追溯码查询 ----
Query codeHistory(const Context& c)
{
    Query q;
    // The moment as "yyyy-MM-dd HH:mm:ss" on both engines.
    q << QStringLiteral("SELECT REPLACE(CAST(F.MoveTime AS VARCHAR(19)), 'T', ' ') AS MoveTime, F.BillDate AS BillDate, F.BillKind AS BillKind, %1 AS BillType,"
                        " F.BillNo AS BillNo, CASE WHEN F.Move > 0 THEN '入库' ELSE '出库' END AS MoveText,"
                        " F.TraceCode AS TraceCode, F.PdtNo AS PdtNo, P.PdtName AS PdtName, P.PdtSpec AS PdtSpec,"
                        " F.BatchNo AS BatchNo, T.StoreName AS StoreName,"
                        " CASE F.State WHEN 0 THEN '在库' WHEN 1 THEN '已销售' ELSE '已退供应商' END AS StateText,"
                        " CASE WHEN F.Backfill <> 0 THEN '销售时补录' ELSE '' END AS BackfillText, F.OperAcc AS OperAcc"
                        " FROM TF_TraceFlow F LEFT JOIN TF_Pdt P ON P.PdtNo = F.PdtNo LEFT JOIN TF_Store T ON T.StoreNo = F.StoreNo"
                        " WHERE 1=1")
             .arg(QString::fromUtf8(kBillTypeOfKind));
    const QString code = c.params.text.trimmed();
    if (!code.isEmpty())
        (q << QStringLiteral(" AND F.TraceCode = ")).bind(code);
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY F.TraceCode, F.ID");
    return q;
}

// ---- 批号流向 ----
// One source of rows: an approved bill family's lines of the drug and batch.
struct Source {
    const char* header;
    const char* items;
    const char* billType;    // as the "单据" command names it
    const char* storeColumn;
    const char* party;       // the party's name or the patient, an SQL expression over A and D
    const char* partyJoin;   // LEFT JOIN ... D, or empty
    const char* doctor;      // expression or ''
    const char* prescription;
    bool in;                 // into the store
};

const Source kSources[] = {
    {"T_Buy_Pick", "T_Buy_PickItem", "进货入库", "StoreNo", "D.ShortName", "LEFT JOIN TF_Provider D ON D.ProviderNo = A.ProviderNo",
     "''", "''", true},
    {"T_Buy_Back", "T_Buy_BackItem", "进货退货", "StoreNo", "D.ShortName", "LEFT JOIN TF_Provider D ON D.ProviderNo = A.ProviderNo",
     "''", "''", false},
    {"T_Sale_Pick", "T_Sale_PickItem", "往来销售", "StoreNo", "D.ShortName", "LEFT JOIN TF_Client D ON D.ClientNo = A.ClientNo",
     "''", "''", false},
    {"T_Sale_Back", "T_Sale_BackItem", "销售退货", "StoreNo", "D.ShortName", "LEFT JOIN TF_Client D ON D.ClientNo = A.ClientNo",
     "''", "''", true},
    {"T_Sale_Pos", "T_Sale_PosItem", "零售", "StoreNo", "A.IllName", "", "A.Doctor", "COALESCE(A.History, '') || ' ' || COALESCE(A.Content, '')", false},
    {"T_Sale_His", "T_Sale_HisItem", "门诊销售", "StoreNo", "A.IllName", "", "A.Doctor", "A.Conclusion", false},
    {"T_Store_In", "T_Store_InItem", "药品入库", "StoreNo", "''", "", "''", "''", true},
    {"T_Store_Out", "T_Store_OutItem", "药品出库", "StoreNo", "''", "", "''", "''", false},
    {"T_Store_Shift", "T_Store_ShiftItem", "调拨出库", "StoreNo_Out", "''", "", "''", "''", false},
    {"T_Store_Shift", "T_Store_ShiftItem", "调拨入库", "StoreNo_In", "''", "", "''", "''", true},
};

Query batchFlow(const Context& c)
{
    Query q;
    q << QStringLiteral("SELECT X.* FROM (");
    bool first = true;
    for (const Source& s : kSources) {
        if (!first)
            q << QStringLiteral(" UNION ALL ");
        first = false;
        const QString qty = QStringLiteral("B.Quantity");
        q << QStringLiteral("SELECT A.BillDate AS BillDate, '%1' AS BillType, A.BillNo AS BillNo, A.%2 AS StoreNo,"
                            " S.StoreName AS StoreName, %3 AS Party, %4 AS Doctor, %5 AS Prescription,"
                            " %6 AS InQty, %7 AS OutQty, B.UnitName AS UnitName,"
                            " (SELECT COUNT(*) FROM TF_TraceFlow T WHERE T.BillNo = A.BillNo AND T.PdtNo = B.PdtNo"
                            " AND T.BatchNo = B.BatchNo) AS Codes"
                            " FROM %8 A JOIN %9 B ON B.BillNo = A.BillNo %10 LEFT JOIN TF_Store S ON S.StoreNo = A.%2"
                            " WHERE A.IsAudit <> 0 AND B.PdtNo = ")
                 .arg(S(s.billType), QString::fromLatin1(s.storeColumn), QString::fromLatin1(s.party),
                      QString::fromLatin1(s.doctor), QString::fromLatin1(s.prescription),
                      s.in ? qty : QStringLiteral("0.0"), s.in ? QStringLiteral("0.0") : qty, QString::fromLatin1(s.header),
                      QString::fromLatin1(s.items))
                 .arg(QString::fromLatin1(s.partyJoin));
        q.bind(c.params.drug.trimmed()) << QStringLiteral(" AND B.BatchNo = ");
        q.bind(c.params.text.trimmed());
    }
    q << QStringLiteral(") X WHERE 1=1");
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY X.StoreNo, X.BillDate, X.BillNo");
    return q;
}

Declaration base(const char* caption, const char* cls)
{
    Declaration d;
    d.caption = S(caption);
    d.windowClass = QString::fromLatin1(cls);
    d.right = kGspRight;
    d.printTitle = S(caption);
    d.billCommand = true;
    return d;
}

} // namespace

QList<Declaration> traceReports()
{
    QList<Declaration> out;

    Declaration history = base("追溯码查询", "TfrmTraceCodeQuery");
    history.classNo = 821;
    history.textBox = S("追溯码");
    history.columns = {col("TraceCode", "追溯码", Fmt::Text, 170), col("MoveTime", "时间", Fmt::Text, 140),
                       col("BillKind", "单据类型", Fmt::Text, 90), col("BillNo", "单号", Fmt::Text, 130),
                       col("MoveText", "出入", Fmt::Text, 50), col("PdtNo", "药品编号", Fmt::Text, 90),
                       col("PdtName", "药品名称", Fmt::Text, 140), col("PdtSpec", "规格"), col("BatchNo", "批号"),
                       col("StoreName", "仓库"), col("StateText", "状态", Fmt::Text, 80),
                       col("BackfillText", "来源", Fmt::Text, 90), col("OperAcc", "操作员", Fmt::Text, 80)};
    history.catalogue = {entry("追溯码", "F.TraceCode"), entry("药品编号", "F.PdtNo"), entry("药品名称", "P.PdtName"),
                         entry("批号", "F.BatchNo"), entry("单号", "F.BillNo"), entry("单据类型", "F.BillKind"),
                         entry("仓库编号", "F.StoreNo"), entry("操作员", "F.OperAcc")};
    history.query = &codeHistory;
    out << history;

    Declaration flow = base("批号流向", "TfrmTraceBatchFlow");
    flow.classNo = 822;
    flow.drugBox = true;
    flow.textBox = S("批号");
    flow.columns = {col("BillDate", "日期", Fmt::Date, 90), col("BillType", "单据类型", Fmt::Text, 80),
                    col("BillNo", "单号", Fmt::Text, 130), col("StoreName", "仓库"), col("Party", "往来单位/患者", Fmt::Text, 140),
                    col("Doctor", "医生", Fmt::Text, 70), col("Prescription", "处方", Fmt::Text, 160),
                    col("InQty", "入库数量", Fmt::Qty, 80), col("OutQty", "出库数量", Fmt::Qty, 80),
                    col("UnitName", "单位", Fmt::Text, 50), col("Codes", "追溯码数", Fmt::Int, 70)};
    flow.catalogue = {entry("单据类型", "X.BillType"), entry("单号", "X.BillNo"), entry("仓库编号", "X.StoreNo"),
                      entry("仓库名称", "X.StoreName"), entry("往来单位/患者", "X.Party"), entry("医生", "X.Doctor")};
    flow.query = &batchFlow;
    flow.groupField = QStringLiteral("StoreName");
    flow.groupHeader = [](const QVariantMap& row) { return S("仓库：") + row.value(QStringLiteral("storename")).toString(); };
    flow.labelField = QStringLiteral("BillDate");
    flow.blankAfterGroup = true;
    out << flow;
    return out;
}

} // namespace report
