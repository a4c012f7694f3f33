// medictl report: runs any report by its caption as the report window runs it, with the
// operator's right, and prints its rows as JSON (or CSV with the visible titles).

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "core/udmSetup.h"
#include "core/udmSys.h"
#include "gsp/GspMaintenance.h"
#include "gsp/TempReadings.h"
#include "reports/ReportDef.h"
#include "stock/StockView.h"

#include "apps/medictl/CliSecret.h"
#include "apps/medictl/CliJson.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

// Runs a report declared in report::all() from the command line: cmdReport turns the options into
// report::Params, fills in the window's default period, logs in, checks the report's right, runs
// it and writes the result to stdout as indented JSON or as CSV. The trace show and batch commands
// call cmdReport with fixed argument lists. gspReadings and cmdGsp handle the gsp subcommands that
// import logger readings and add maintenance records, and cmdGsp also routes approve to
// cmdGspApprove. Bad arguments go through usage(), a failed connection or login gives 2, refusals
// and failures give 1, success 0.
const char* const kReportUsage =
    "用法: medictl --user ACCOUNT report NAME [--from yyyy-MM-dd] [--to yyyy-MM-dd] [--store NO] [--party NO]\n"
    "                                  [--drug PDTNO] [--code CODE] [--batch BATCHNO] [--all] [--year YYYY] [--filter '字段 运算符 值' ...] [--csv]\n"
    "帐龄分析: medictl --user ACCOUNT report 应付款帐龄分析|应收款帐龄分析 --to 截止日期 --party NO [--party NO ...]\n"
    "                                  [--bands '0-30,31-60,61-90'] [--kind 合计|比例|综合]\n"
    "          (1 到 10 个 --party; 不给 --bands 时用帐龄分组表中的分组)\n"
    "药品货位表: 仓库多于 10 个时用 1 到 10 个 --store 选择显示的仓库 (不给时只显示本机仓库)\n";

int usage(const QString& extra = QString()) { return medictl::usageError(kReportUsage, extra); }

// Prints the message on stderr and returns 1.
int refuse(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 1;
}

// Quotes a CSV field only when it holds a comma, a double quote or a newline, doubling the inner
// quotes, so a"b becomes "a""b" while plain text is returned unchanged.
QString csvField(const QString& s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Keeps numbers as JSON numbers: null or invalid values become JSON null, quantity, money and rate
// columns doubles, integer columns 64-bit integers, and every other format its string form,
// whereas CSV writes the displayed text.
QJsonValue jsonValue(const report::Column& c, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QJsonValue();
    switch (c.fmt) {
    case report::Fmt::Qty:
    case report::Fmt::Money:
    case report::Fmt::Rate: return v.toDouble();
    case report::Fmt::Int: return v.toLongLong();
    default: return v.toString();
    }
}

} // namespace

int cmdReport(const QString& dataDir, const QString& user, const QStringList& argsIn)
{
    QStringList args = argsIn;
    if (args.isEmpty())
        return usage();
    // The first word is the report's name; report::find looks it up, and a miss lists every
    // caption.
    const QString name = args.takeFirst();
    const report::Declaration* d = report::find(name);
    if (!d) {
        QStringList names;
        for (const report::Declaration& r : report::all())
            names << r.caption;
        return usage(QStringLiteral("未知的报表: %1 (可用: %2)").arg(name, names.join(QStringLiteral("、"))));
    }
    report::Params p;
    QStringList filters;
    bool csv = false;
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        // Takes the option's value if one remains; when it returns false the chain falls through
        // to the unknown-option error, so an option left without a value is reported by its own
        // name.
        auto value = [&](QString* out) {
            if (args.isEmpty())
                return false;
            *out = args.takeFirst();
            return true;
        };
        QString v;
        if (opt == QLatin1String("--csv"))
            csv = true;
        else if (opt == QLatin1String("--all"))
            p.allParties = true;
        else if ((opt == QLatin1String("--from") || opt == QLatin1String("--to")) && value(&v)) {
            const QDate dt = QDate::fromString(v, QStringLiteral("yyyy-MM-dd"));
            if (!dt.isValid())
                return usage(QStringLiteral("日期格式应为 yyyy-MM-dd: ") + v);
            (opt == QLatin1String("--from") ? p.from : p.to) = dt;
        } else if (opt == QLatin1String("--store") && value(&v)) {
            // Each --store becomes the single store, so the last one wins, and is also added to
            // the list.
            p.store = v;
            p.stores << v;   // the stock place's store choice takes several
        } else if (opt == QLatin1String("--party") && value(&v)) {
            p.party = v;
            p.parties << v;   // the ageing analysis takes several
        } else if (opt == QLatin1String("--bands") && value(&v)) {
            // parseBands returns an empty optional for text that is not comma-separated min-max
            // day ranges such as 0-30,31-60.
            const auto bands = report::parseBands(v);
            if (!bands)
                return usage(QStringLiteral("帐龄分组应为“最小天数-最大天数,...”: ") + v);
            p.bands = *bands;
        } else if (opt == QLatin1String("--kind") && value(&v)) {
            if (v == QStringLiteral("合计"))
                p.ageKind = report::AgeKind::Total;
            else if (v == QStringLiteral("比例"))
                p.ageKind = report::AgeKind::Ratio;
            else if (v == QStringLiteral("综合"))
                p.ageKind = report::AgeKind::Both;
            else
                return usage(QStringLiteral("报表种类只能是 合计、比例、综合: ") + v);
        }
        else if (opt == QLatin1String("--drug") && value(&v))
            p.drug = v;
        else if ((opt == QLatin1String("--code") || opt == QLatin1String("--batch")) && value(&v))
            p.text = v;   // the report's text box: the trace code, the batch
        else if (opt == QLatin1String("--year") && value(&v)) {
            // toInt must succeed and the year must lie in 1900 to 9999, so 0 or 10000 are refused.
            bool ok = false;
            p.year = v.toInt(&ok);
            if (!ok || p.year < 1900 || p.year > 9999)
                return usage(QStringLiteral("年份不正确: ") + v);
        } else if (opt == QLatin1String("--filter") && value(&v))
            filters << v;
        else
            return usage(QStringLiteral("未知的选项: ") + opt);
    }
    // The window's defaults: this month (the price histories: the last 365 days) up to today.
    if (!p.to.isValid())
        p.to = p.today;
    // An explicit --from is kept; otherwise a report with defaultDays counts back from the end, so
    // 365 days and an end of today give a start 365 days earlier, and any other report starts
    // where the default period containing the end date starts.
    if (!p.from.isValid())
        p.from = d->defaultDays > 0 ? p.to.addDays(-d->defaultDays) : report::Period::defaultFor(p.to).from;
    // The store cap applies only to reports with a store choice; other reports accept any number
    // of --store.
    if (d->storeChoice && p.stores.size() > stockview::kMaxShownStores)
        return usage(stockview::kStoreChoiceMsg);
    if (user.trimmed().isEmpty())
        return usage(QStringLiteral("请用 --user 指定操作员"));
    // Each --filter is checked against the report and added to the conditions; the first refusal
    // text becomes a usage error, still before connecting.
    for (const QString& f : filters)
        if (const auto refusal = report::addFilter(*d, p.conditions, f))
            return usage(*refusal);

    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return 2;
    TdmSetup setup(sys, false);
    if (!medictl::logIn(sys.cnn(), user))
        return 2;
    // A report whose right is 0 or less needs nothing beyond a valid login.
    if (d->right > 0 && !TYqString::HasRight(CurrentRights, d->right))
        return refuse(kNoRightMsg);

    const report::Result r = report::run(sys.cnn(), *d, p);
    QByteArray out;
    // CSV output is a header of column titles, then one line for every result row whatever its
    // kind, each value as report::display shows it.
    if (csv) {
        QStringList line;
        for (const report::Column& c : r.columns)
            line << csvField(c.title);
        out += line.join(QLatin1Char(',')).toUtf8() + '\n';
        for (const report::Row& row : r.rows) {
            line.clear();
            for (const report::Column& c : r.columns)
                line << csvField(report::display(c, row.value(c.field)));
            out += line.join(QLatin1Char(',')).toUtf8() + '\n';
        }
    } else {
        QJsonArray cols, rows;
        for (const report::Column& c : r.columns)
            cols.append(c.title);
        // Each JSON row is an object keyed by column title with values typed by jsonValue; the
        // column order is given separately in columns because QJsonObject keeps its keys sorted.
        for (const report::Row& row : r.rows) {
            QJsonObject o;
            for (const report::Column& c : r.columns)
                o.insert(c.title, jsonValue(c, row.value(c.field)));
            rows.append(o);
        }
        out = QJsonDocument(QJsonObject{{QStringLiteral("title"), d->caption},
                                        {QStringLiteral("columns"), cols},
                                        {QStringLiteral("rows"), rows}})
                  .toJson(QJsonDocument::Indented);
    }
    // Written in one fwrite call, so the UTF-8 bytes go out unchanged.
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

// medictl gsp readings FILE.csv [--store NO] [--area NAME]: a logger's temperature and humidity
// readings, with the GSP right; the whole file or nothing, every bad line reported by its number.
int gspReadings(const QString& dataDir, const QString& user, const QStringList& args)
{
    const char* const readingsUsage = "用法: medictl --user ACCOUNT gsp readings FILE.csv [--store NO] [--area 库区]\n";
    QString file, store, area;
    // args[0] is the word readings, so parsing starts at 1; the first word not starting with -- is
    // the file, and a second such word counts as an unknown option.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--store") && i + 1 < args.size())
            store = args[++i];
        else if (args[i] == QLatin1String("--area") && i + 1 < args.size())
            area = args[++i];
        else if (!args[i].startsWith(QLatin1String("--")) && file.isEmpty())
            file = args[i];
        else {
            std::fprintf(stderr, "%s\n", (QStringLiteral("未知的选项: ") + args[i]).toUtf8().constData());
            std::fputs(readingsUsage, stderr);
            return 2;
        }
    }
    if (file.isEmpty() || user.trimmed().isEmpty()) {
        std::fputs(readingsUsage, stderr);
        return 2;
    }
    // The file is read whole before connecting, so an unreadable file is refused without opening
    // the database.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("无法读取文件: ") + file);
    const QByteArray content = in.readAll();
    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return 2;
    TdmSetup setup(sys, false);
    if (const int refused = medictl::logInWithRight(sys.cnn(), user, 5))
        return refused;
    try {
        // importCsv reports a rejected file through r.ok and r.errors; database failures arrive as
        // DbError and are described by the catch below.
        const gsp::temp::ImportResult r = gsp::temp::importCsv(sys.cnn(), content, store, area);
        if (!r.ok) {
            for (const QString& e : r.errors)
                std::fprintf(stderr, "%s\n", e.toUtf8().constData());
            return refuse(QStringLiteral("文件有错误,没有导入任何数据。"));
        }
        // Success prints the number of inserted readings as {"inserted": n}.
        const QByteArray out = QJsonDocument(QJsonObject{{QStringLiteral("inserted"), r.inserted}}).toJson(QJsonDocument::Indented);
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        return 0;
    } catch (const DbError& e) {
        return refuse(failure::describe(e, QStringLiteral("medictl")));
    }
}

// medictl gsp maintain [--store NO]: the automatic maintenance of the GSP maintenance checks,
// with the GSP right; prints the new record numbers as JSON. medictl gsp readings: see above;
// medictl gsp approve: cmd_quality.cpp.
int cmdGspApprove(const QString& dataDir, const QString& user, const QStringList& args);

int cmdGsp(const QString& dataDir, const QString& user, const QStringList& args)
{
    const char* const gspUsage = "用法: medictl --user ACCOUNT gsp maintain [--store NO]\n"
                                 "      medictl --user ACCOUNT gsp readings FILE.csv [--store NO] [--area 库区]\n"
                                 "      medictl --user ACCOUNT gsp approve supplier|drug CODE [--state 已审核|未审核|停用]\n";
    // readings and approve receive the whole argument list, their subcommand word still first.
    if (!args.isEmpty() && args.first() == QLatin1String("readings"))
        return gspReadings(dataDir, user, args);
    if (!args.isEmpty() && args.first() == QLatin1String("approve"))
        return cmdGspApprove(dataDir, user, args);
    if (args.isEmpty() || args.first() != QLatin1String("maintain")) {
        std::fputs(gspUsage, stderr);
        return 2;
    }
    QString store;
    for (int i = 1; i < args.size(); ++i) {
        // --store is the only option; anything else, or --store with no value after it, prints the
        // usage.
        if (args[i] == QLatin1String("--store") && i + 1 < args.size())
            store = args[++i];
        else {
            std::fprintf(stderr, "%s\n", (QStringLiteral("未知的选项: ") + args[i]).toUtf8().constData());
            std::fputs(gspUsage, stderr);
            return 2;
        }
    }
    if (user.trimmed().isEmpty()) {
        std::fputs(gspUsage, stderr);
        return 2;
    }
    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return 2;
    TdmSetup setup(sys, false);
    if (!medictl::logIn(sys.cnn(), user))
        return 2;
    // Right 5, checked here after a plain login, the same one gspReadings checks through
    // logInWithRight.
    if (!TYqString::HasRight(CurrentRights, 5))
        return refuse(kNoRightMsg);
    try {
        // autoMaintain returns the numbers of the records it added, printed as {"added": [...]},
        // which is an empty array when it added none.
        const QStringList numbers = gsp::autoMaintain(sys.cnn(), store);
        QJsonArray a;
        for (const QString& n : numbers)
            a.append(n);
        const QByteArray out = QJsonDocument(QJsonObject{{QStringLiteral("added"), a}}).toJson(QJsonDocument::Indented);
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        return 0;
    } catch (const DbError& e) {
        return refuse(failure::describe(e, QStringLiteral("medictl")));
    }
}
