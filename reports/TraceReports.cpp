// The trace code reports: one code's history ("追溯码查询") from the register's movements, and a
// batch's path ("批号流向") through every approved bill and counter sale, per store: where it came
// from and who got it, with the patient and prescription where the sale recorded them. What a
// recall asks is the second one.

#include "reports/DeclarationParts.h"
#include "reports/ReportDef.h"

#include "bills/Catalogue.h"

namespace report {

namespace {

using parts::S;
using parts::col;
using parts::entry;

QString L(const char* t) { return QString::fromLatin1(t); }

constexpr int kGspRight = 5;


// The bill kinds of the movements as the "单据" command names them: a receipt's, delivery's or
// return's by its bill type; any other by its kind.
QString billTypeOfKind()
{
    QString s = QStringLiteral("CASE F.BillKind");
    for (const bills::BillKind& k : bills::catalogue())
        if (k.side != bills::Side::None && (k.role == bills::Role::Pick || k.role == bills::Role::Back))
            s += QStringLiteral(" WHEN '%1' THEN '%2'").arg(k.name, k.billType);
    return s + QStringLiteral(" ELSE F.BillKind END");
}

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
             .arg(billTypeOfKind());
    const QString code = c.params.text.trimmed();
    if (!code.isEmpty())
        (q << QStringLiteral(" AND F.TraceCode = ")).bind(code);
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY F.TraceCode, F.ID");
    return q;
}

// ---- 批号流向 ----
// One source of rows: an approved bill kind's lines of the drug and batch in one of its stores.
struct Source {
    QString header;
    QString items;
    QString billType;      // as the "单据" command names it
    QString storeColumn;
    QString party;         // the party's name or the patient, an SQL expression over A and D
    QString partyJoin;     // LEFT JOIN ... D, or empty
    QString doctor;        // expression or ''
    QString prescription;
    bool in;               // into the store
};

// Every kind whose goods come or go (a count only corrects the books), one source per store it
// moves. The counter's and the clinic's sales name the patient, the doctor and the prescription;
// the transfer's two legs are told apart.
QList<Source> sources()
{
    QList<Source> out;
    for (const bills::BillKind& k : bills::catalogue()) {
        if (k.lines != bills::Lines::Goods && k.lines != bills::Lines::Transfer)
            continue;
        for (const bills::Leg& leg : bills::legs(k)) {
            Source s{k.header, k.items, k.billType, leg.store, L("''"), QString(), L("''"), L("''"), bills::intoStore(k, leg)};
            if (k.role == bills::Role::Counter || k.role == bills::Role::Clinic) {
                s.party = L("A.IllName");
                s.doctor = L("A.Doctor");
                s.prescription = k.role == bills::Role::Counter ? L("COALESCE(A.History, '') || ' ' || COALESCE(A.Content, '')")
                                                                : L("A.Conclusion");
                if (k.role == bills::Role::Counter)
                    s.billType = S("零售");
            } else if (k.side != bills::Side::None) {
                const bills::SideTables& t = bills::tablesOf(k.side);
                s.party = L("D.ShortName");
                s.partyJoin = QStringLiteral("LEFT JOIN %1 D ON D.%2 = A.%2").arg(t.partyTable, t.partyColumn);
            }
            if (k.lines == bills::Lines::Transfer)
                s.billType = leg.sign < 0 ? S("调拨出库") : S("调拨入库");
            out << s;
        }
    }
    return out;
}

Query batchFlow(const Context& c)
{
    Query q;
    q << QStringLiteral("SELECT X.* FROM (");
    bool first = true;
    for (const Source& s : sources()) {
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
                 .arg(s.billType, s.storeColumn, s.party, s.doctor, s.prescription, s.in ? qty : QStringLiteral("0.0"),
                      s.in ? QStringLiteral("0.0") : qty, s.header, s.items)
                 .arg(s.partyJoin);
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
