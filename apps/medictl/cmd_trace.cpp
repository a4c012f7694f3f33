// medictl trace: one code's history and a batch's path (the two trace reports, as `report` runs
// them) and the day's sold codes as the CSV file the insurance platform takes.

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "core/udmSetup.h"
#include "core/udmSys.h"
#include "apps/medictl/CliSecret.h"
#include "trace/TraceCodes.h"
#include "apps/medictl/CliJson.h"

#include <QDate>
#include <cstdio>

// Maps the trace subcommands onto other code: show and batch call cmdReport with the code, or the
// drug and batch, as fixed report arguments, so they keep its parsing, right check and JSON
// output. export writes one day's sold codes to a CSV file through trace::exportSold. An operator
// is required up front for all three, and a malformed code is refused before any connection is
// opened.
int cmdReport(const QString& dataDir, const QString& user, const QStringList& args);

namespace {

const char* const kTraceUsage =
    "用法: medictl --user ACCOUNT trace show CODE               一个追溯码的全部记录(JSON)\n"
    "      medictl --user ACCOUNT trace batch PDTNO BATCHNO     一个批号的来源和去向,按仓库(JSON)\n"
    "      medictl --user ACCOUNT trace export --date yyyy-MM-dd FILE.csv   当天销售的追溯码(医保上传文件)\n";

int usage(const QString& extra = QString()) { return medictl::usageError(kTraceUsage, extra); }

// Right 5, the one gsp maintain and gsp readings also check.
constexpr int kGspRight = 5;

// args[0] is export; --date is required, the first non-option word is the file, and any further
// word is refused.
int exportDay(const QString& dataDir, const QString& user, const QStringList& args)
{
    QDate day;
    QString file;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--date") && i + 1 < args.size()) {
            day = QDate::fromString(args[++i], QStringLiteral("yyyy-MM-dd"));
            if (!day.isValid())
                return usage(QStringLiteral("日期格式应为 yyyy-MM-dd: ") + args[i]);
        } else if (file.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            file = args[i];
        } else {
            return usage(QStringLiteral("未知的选项: ") + args[i]);
        }
    }
    if (!day.isValid() || file.isEmpty())
        return usage();
    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return 2;
    TdmSetup setup(sys, false);
    if (!medictl::logIn(sys.cnn(), user))
        return 2;
    if (!TYqString::HasRight(CurrentRights, kGspRight)) {
        std::fprintf(stderr, "%s\n", kNoRightMsg.toUtf8().constData());
        return 1;
    }
    try {
        // exportSold returns the number of codes written, and the count and file go to stdout.
        const int n = trace::exportSold(sys.cnn(), day, file);
        std::printf("%s\n", QStringLiteral("已导出 %1 个追溯码: %2").arg(n).arg(file).toUtf8().constData());
        return 0;
    } catch (const BusinessError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", failure::describe(e, QStringLiteral("trace export")).toUtf8().constData());
    }
    return 1;
}

} // namespace

int cmdTrace(const QString& dataDir, const QString& user, const QStringList& args)
{
    if (args.isEmpty())
        return usage();
    if (user.trimmed().isEmpty())
        return usage(QStringLiteral("请用 --user 指定操作员"));
    const QString sub = args.first();
    // show needs exactly one code and batch exactly a drug and a batch number; any other shape
    // falls to the usage text.
    if (sub == QLatin1String("show") && args.size() == 2) {
        // Checked before anything is opened: a scanned code is twenty digits.
        if (!trace::isCode(args[1].trimmed())) {
            std::fprintf(stderr, "%s\n", (trace::kNotCodeMsg + args[1]).toUtf8().constData());
            return 1;
        }
        // The trimmed code is passed as --code to the code query report.
        return cmdReport(dataDir, user, {QStringLiteral("追溯码查询"), QStringLiteral("--code"), args[1].trimmed()});
    }
    if (sub == QLatin1String("batch") && args.size() == 3)
        return cmdReport(dataDir, user, {QStringLiteral("批号流向"), QStringLiteral("--drug"), args[1], QStringLiteral("--batch"), args[2]});
    if (sub == QLatin1String("export"))
        return exportDay(dataDir, user, args);
    return usage();
}
