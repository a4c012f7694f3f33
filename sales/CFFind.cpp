#include "sales/CFFind.h"

#include "core/Dialect.h"
#include "core/Sql.h"

namespace cffind {

QList<CatalogueEntry> filterCatalogue()
{
    auto c = [](const char* caption, const char* expr) {
        return CatalogueEntry{QString::fromUtf8(caption), QString::fromLatin1(expr), CondKind::C, {}};
    };
    return {c("单据编号", "A.BillNo"),
            c("病人姓名", "A.IllName"),
            {QStringLiteral("性别"), QStringLiteral("A.Sex"), CondKind::LS, QStringLiteral("男;女")},
            c("医院名称", "A.History"),
            c("医生姓名", "A.Doctor"),
            c("药品编号", "C.PdtNo"),
            c("药品名称", "C.PdtName"),
            c("规格", "C.PdtSpec"),
            c("批号", "B.BatchNo"),
            c("生产厂家", "C.Manufacturer")};
}

SqlCondition listQuery(const QDate& from, const QDate& to, const SqlCondition& filter, const QSqlDatabase& db)
{
    const Dialect& d = Dialect::of(db);
    SqlCondition own{QStringLiteral("A.BillDate >= ? AND A.BillDate < ?"
                                    " AND A.IllName IS NOT NULL AND A.Doctor IS NOT NULL"
                                    " AND TRIM(A.IllName)<>'' AND TRIM(A.Doctor)<>''"),
                     {d.dateValue(from), d.dateValue(to.addDays(1))}};
    const SqlCondition where = joinFilter(own, filter);
    return {QStringLiteral("SELECT A.BillNo AS 单号, A.BillDate AS 日期, A.IllName AS 病人姓名, A.Sex AS 性别,"
                           " A.History AS 医院名称, A.Doctor AS 医生姓名, A.BillNo, A.Content"
                           " FROM (T_Sale_Pos A INNER JOIN T_Sale_PosItem B ON A.BillNo=B.BillNo)"
                           " INNER JOIN TF_Pdt C ON B.PdtNo=C.PdtNo WHERE ")
                + where.text + QStringLiteral(" ORDER BY A.BillNo, B.ID"),
            where.binds};
}

QString content(const QSqlDatabase& db, const QString& billNo)
{
    const QVariant v = sql::scalar(db, QStringLiteral("SELECT Content FROM T_Sale_Pos WHERE BillNo=?"), {billNo});
    return v.isNull() ? QString() : v.toString();
}

QString drugsQuery()
{
    return QStringLiteral("SELECT B.PdtName AS 药品名称, B.PdtSpec AS 规格, A.UnitName AS 单位, A.Quantity AS 数量,"
                          " A.BatchNo AS 批号 FROM T_Sale_PosItem A LEFT JOIN TF_Pdt B ON A.PdtNo=B.PdtNo"
                          " WHERE A.BillNo=? ORDER BY A.PdtNo, A.ID");
}

} // namespace cffind
