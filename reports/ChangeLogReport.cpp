// "操作日志": the change log read back, newest first, with the period and the filter's operator,
// workstation, program, action, table and key. Reading it needs right 4, the right that manages
// the operators (the administrator holds it), since the log shows who did what.

#include "reports/ReportDef.h"

namespace report {

namespace {

constexpr int kChangeLogRight = 4;
constexpr int kChangeLogClass = 905;

Column col(const char* field, const char* title, int width = 90)
{
    return {QString::fromLatin1(field), QString::fromUtf8(title), Fmt::Text, width, false};
}

CatalogueEntry entry(const char* caption, const char* expr, CondKind k = CondKind::C)
{
    return {QString::fromUtf8(caption), QString::fromLatin1(expr), k, QString()};
}

Query changeLog(const Context& c)
{
    // The time to the second, the same text on both engines.
    const QString time = c.dialect.isPg() ? QStringLiteral("to_char(A.LogTime, 'YYYY-MM-DD HH24:MI:SS')") : QStringLiteral("A.LogTime");
    Query q;
    q << QStringLiteral("SELECT A.ID AS ID, %1 AS LogTime, A.OperAcc AS OperAcc, A.Workstation AS Workstation,"
                        " A.Program AS Program, A.Action AS Action, A.TableName AS TableName, A.KeyValue AS KeyValue,"
                        " A.Changes AS Changes FROM TS_ChangeLog A WHERE A.LogTime >= ").arg(time);
    q.bind(c.begin) << QStringLiteral(" AND A.LogTime < ");
    q.bind(c.end);
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY A.ID DESC");
    return q;
}

} // namespace

QList<Declaration> changeLogReports()
{
    Declaration d;
    d.caption = QStringLiteral("操作日志");
    d.windowClass = QStringLiteral("TfrmSysRptChangeLog");
    d.classNo = kChangeLogClass;
    d.right = kChangeLogRight;
    d.period = true;
    d.columns = {col("ID", "序号", 60),          col("LogTime", "时间", 140),   col("OperAcc", "操作员", 80),
                 col("Workstation", "工作站", 100), col("Program", "程序", 90),    col("Action", "操作", 70),
                 col("TableName", "数据表", 120),   col("KeyValue", "编号", 120), col("Changes", "改动内容", 420)};
    d.catalogue = {entry("操作员", "A.OperAcc"),   entry("工作站", "A.Workstation"), entry("程序", "A.Program"),
                   entry("操作", "A.Action"),      entry("数据表", "A.TableName"),   entry("编号", "A.KeyValue"),
                   entry("改动内容", "A.Changes"), entry("时间", "A.LogTime", CondKind::D)};
    d.query = &changeLog;
    return {d};
}

} // namespace report
