// medictl report 处方查找 (called by cmd_report.cpp): the prescription search as the back office lists it, as JSON. Read-only,
// like `stock`: no account needed.

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/Sql.h"
#include "core/udmSys.h"
#include "sales/CFFind.h"
#include "trade/BillJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

namespace {
// Prints the message when given, then the usage line; returns 2.
int usage(const QString& extra = QString())
{
    if (!extra.isEmpty())
        std::fprintf(stderr, "%s\n", extra.toUtf8().constData());
    std::fputs("用法: medictl report 处方查找 --from yyyy-MM-dd --to yyyy-MM-dd\n", stderr);
    return 2;
}
} // namespace

// The first argument must be the report's caption, and both --from and --to are required; neither
// has a default.
int cmdPrescriptions(const QString& dataDir, const QStringList& args)
{
    if (args.isEmpty() || args.first() != cffind::kCaption)
        return usage(args.isEmpty() ? QString() : QStringLiteral("未知的报表: ") + args.first());
    QDate from, to;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // A --from or --to with no value after it is rejected as an unknown argument.
        if ((a == QLatin1String("--from") || a == QLatin1String("--to")) && i + 1 < args.size()) {
            const QDate d = QDate::fromString(args[++i], QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid())
                return usage(QStringLiteral("日期格式错误: ") + args[i]);
            (a == QLatin1String("--from") ? from : to) = d;
        } else {
            return usage(QStringLiteral("未知的参数: ") + a);
        }
    }
    if (!from.isValid() || !to.isValid())
        return usage();

    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return 2;
    QJsonArray rows;
    try {
        const SqlCondition q = cffind::listQuery(from, to, {}, sys.cnn());
        QSqlQuery r = sql::exec(sys.cnn(), q.text, q.binds);
        const QSqlRecord rec = r.record();
        while (r.next()) {
            QJsonObject o;
            // The shown columns under their titles, and the prescription text.
            for (int c = 0; c < rec.count(); ++c) {
                const QString name = rec.fieldName(c);
                if (name.compare(QLatin1String("BillNo"), Qt::CaseInsensitive) == 0)
                    continue;
                o.insert(name.compare(QLatin1String("Content"), Qt::CaseInsensitive) == 0 ? QStringLiteral("处方内容") : name,
                         billjson::toJson(r.value(c)));
            }
            rows.append(o);
        }
    } catch (const DbError& e) {
        // Exits 2 with nothing on standard output, since the rows are written only after all of
        // them are read.
        std::fprintf(stderr, "%s\n", failure::describe(e, QStringLiteral("report")).toUtf8().constData());
        return 2;
    }
    // The whole array is written at once, e.g. [] when no prescription falls in the range.
    const QByteArray s = QJsonDocument(rows).toJson(QJsonDocument::Indented);
    std::fwrite(s.constData(), 1, size_t(s.size()), stdout);
    return 0;
}
