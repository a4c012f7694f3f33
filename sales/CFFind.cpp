/*
 * Reads a counter sale's prescription: content returns the text stored for a bill number, or an
 * empty string when it is null, and drugsQuery gives SQL taking that bill number.
 */
#include "sales/CFFind.h"

#include "core/Sql.h"

namespace cffind {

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
