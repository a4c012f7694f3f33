// "处方查找": the counter sales for which a prescription was registered (a patient and a doctor
// on the sale), one line per drug row of the sale. "明细" opens the prescription's own dialog
// ("处方信息", registered by the sales windows) on the row's sale.

#include "reports/DeclarationParts.h"
#include "reports/ReportDef.h"

namespace report {

namespace {

using parts::S;
using parts::col;
using parts::entry;


// A patient or a doctor of blanks is none.
Query prescriptions(const Context& c)
{
    Query q;
    q << QStringLiteral("SELECT A.BillNo AS BillNo, A.BillDate AS BillDate, A.IllName AS IllName, A.Sex AS Sex,"
                        " A.History AS History, A.Doctor AS Doctor"
                        " FROM (T_Sale_Pos A INNER JOIN T_Sale_PosItem B ON A.BillNo = B.BillNo)"
                        " INNER JOIN TF_Pdt C ON B.PdtNo = C.PdtNo WHERE A.BillDate >= ");
    q.bind(c.begin) << QStringLiteral(" AND A.BillDate < ");
    q.bind(c.end) << QStringLiteral(" AND A.IllName IS NOT NULL AND A.Doctor IS NOT NULL"
                                    " AND TRIM(A.IllName) <> '' AND TRIM(A.Doctor) <> ''");
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY A.BillNo, B.ID");
    return q;
}

} // namespace

Declaration prescriptionSearch()
{
    Declaration d;
    d.caption = S("处方查找");
    d.windowClass = QStringLiteral("TfrmCFFind");
    d.classNo = 215;
    d.period = true;
    d.columns = {col("BillNo", "单号", Fmt::Text, 130), col("BillDate", "日期", Fmt::Date), col("IllName", "病人姓名"),
                 col("Sex", "性别", Fmt::Text, 50),      col("History", "医院名称", Fmt::Text, 150), col("Doctor", "医生姓名")};
    d.catalogue = {entry("单据编号", "A.BillNo"),
                   entry("病人姓名", "A.IllName"),
                   {S("性别"), QStringLiteral("A.Sex"), CondKind::LS, S("男;女")},
                   entry("医院名称", "A.History"),
                   entry("医生姓名", "A.Doctor"),
                   entry("药品编号", "C.PdtNo"),
                   entry("药品名称", "C.PdtName"),
                   entry("规格", "C.PdtSpec"),
                   entry("批号", "B.BatchNo"),
                   entry("生产厂家", "C.Manufacturer")};
    d.query = &prescriptions;
    d.detailDialog = S("处方信息");
    return d;
}

} // namespace report
