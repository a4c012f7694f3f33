// medictl print: a bill in one of its fixed layouts, or a master list in the grid print, as PDF.
// The pages are the ones the windows preview and print.

#include "core/CommandTable.h"
#include "core/MessageSink.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "core/udmSetup.h"
#include "core/udmSys.h"
#include "core/BillKinds.h"
#include "gsp/GspSheets.h"
#include "masterdata/Import.h"
#include "masterdata/ListPrint.h"
#include "printing/BillPrint.h"
#include "printing/CustomRpt.h"
#include "printing/GridPrint.h"
#include "reports/ReportDef.h"

#include "apps/medictl/CliSecret.h"
#include "apps/medictl/CliJson.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>

namespace {

// Turns the print subcommand's arguments into one of four PDF jobs and hands the result to
// written(): a quality register's record, a period's quality sheets, a month's temperature and
// humidity sheet, or a bill or master list. cmdPrint strips the valued options out of the argument
// list and picks the job from the words that are left. Each job then opens the data directory,
// logs the operator in, checks a right and builds a printing::Document. kRefused marks a refusal
// or a failed write, kUsage bad arguments or no connection, and 0 a written PDF; cmdLayout uses
// the same codes to copy a kind's designed layout in or out of the database.
constexpr int kRefused = 1;
constexpr int kUsage = 2;

const char* const kPrintUsage =
    "用法: medictl --user ACCOUNT print KIND BILLNO [--format 格式一|自定义] --pdf FILE\n"
    "      medictl --user ACCOUNT print 药品质量验收单|销售退回商品单|商品出库复核单|退货通知单 [--from D] [--to D] --pdf FILE\n"
    "      medictl --user ACCOUNT print 温湿度记录表 [--month yyyy-MM] [--store NO] --pdf FILE\n"
    "      medictl --user ACCOUNT print list TABLE --pdf FILE\n";

// Returns whatever medictl::usageError returns, so every bad-argument path in the print command
// shares one exit code.
int usage(const QString& extra = QString()) { return medictl::usageError(kPrintUsage, extra); }

// Last step of every job: the exit code is 0 only when writePdf reports success; otherwise the
// target file is named on stderr and kRefused is returned.
int written(const printing::Document& doc, const QString& file)
{
    if (!printing::writePdf(doc, file)) {
        std::fprintf(stderr, "%s\n", (QStringLiteral("无法写入文件: ") + file).toUtf8().constData());
        return kRefused;
    }
    return 0;
}

// Logs in and checks the right; the exit code when that failed, 0 when the operator may go on.
int loginWithRight(TdmSys& sys, const QString& user, int right)
{
    // A blank or whitespace-only account is a usage error before any login is tried; the right
    // itself is checked by logInWithRight on the open connection.
    if (user.trimmed().isEmpty())
        return usage(QStringLiteral("请用 --user 指定操作员"));
    return medictl::logInWithRight(sys.cnn(), user, right);
}

// A quality register's record: the stop-sale notice or write-off approval sheet, the maintenance
// check as the register's list.
int printRegister(const QString& dataDir, const QString& user, gsp::Register reg, const QString& billNo, const QString& pdf)
{
    // Each job opens its own connection to dataDir as the Tool program; a failed connection is
    // reported as kUsage, not kRefused.
    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return kUsage;
    TdmSetup setup(sys, false);
    // The right is that of the command that opens the register's window, looked up through
    // gsp::info(reg).command.
    if (const int refused = loginWithRight(sys, user, commands::RightOfCommand(gsp::info(reg).command)))
        return refused;
    gsp::RegisterData data(reg, sys.cnn());
    // openNumber loads the register's records for this number; false means there is no such
    // record, reported with the shared no-such-bill text.
    if (!data.openNumber(billNo)) {
        ShowMsg(billkinds::kNoSuchBill + billNo, QStringLiteral("错误"), MsgIcon::Error);
        return kRefused;
    }
    return written(gsp::registerDocument(sys.cnn(), reg, data.records(), CompanyName), pdf);
}

// The quality sheets of a list's rows in the period (every partner).
int printSheets(const QString& dataDir, const QString& user, const QString& title, const QString& from, const QString& to,
                const QString& pdf)
{
    // Takes the report declaration whose sheet is this title; if several share it the last one
    // wins, and none found ends in the usage error below.
    const report::Declaration* list = nullptr;
    for (const report::Declaration& d : report::all())
        if (d.sheet == title)
            list = &d;
    report::Params p;
    // The default period is computed from today; each bound falls back to it on its own, so --from
    // alone keeps the default end.
    const report::Period period = report::Period::defaultFor(QDate::currentDate());
    p.from = from.isEmpty() ? period.from : QDate::fromString(from, QStringLiteral("yyyy-MM-dd"));
    p.to = to.isEmpty() ? period.to : QDate::fromString(to, QStringLiteral("yyyy-MM-dd"));
    // All arguments are checked before connecting: a missing declaration, or a date not in
    // yyyy-MM-dd form such as a slash-separated one, stops here.
    if (!list || !p.from.isValid() || !p.to.isValid())
        return usage(QStringLiteral("日期格式: yyyy-MM-dd"));
    // The sheets cover every partner, as a report run with --all would.
    p.allParties = true;
    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return kUsage;
    TdmSetup setup(sys, false);
    // The right is the report's own, so printing the sheets needs exactly what viewing the list
    // needs.
    if (const int refused = loginWithRight(sys, user, list->right))
        return refused;
    const report::Result r = report::run(sys.cnn(), *list, p);
    QList<QVariantMap> rows;
    // Only rows marked Data become sheets; rows of any other kind in the report result are left
    // out.
    for (int i = 0; i < r.rows.size(); ++i)
        if (r.kinds.value(i) == report::RowKind::Data)
            rows << r.rows[i].toMap();
    // sheetOfTitle matches here because cmdPrint routes to this function only after it returned a
    // sheet for the same title.
    return written(gsp::listSheets(*gsp::sheetOfTitle(title), rows, CompanyName), pdf);
}

// The month's temperature and humidity sheet: one page per storage area (of one store when given).
int printTemperature(const QString& dataDir, const QString& user, const QString& month, const QString& store, const QString& pdf)
{
    // Only the year and month of this date are used, so today stands for the current month; with
    // --month "-01" is appended before parsing, so a bare year fails.
    const QDate first = month.isEmpty() ? QDate::currentDate() : QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!first.isValid())
        return usage(QStringLiteral("月份格式: yyyy-MM"));
    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return kUsage;
    TdmSetup setup(sys, false);
    // The right is that of the temperature and humidity record command.
    if (const int refused = loginWithRight(sys, user, commands::RightOfCommand(QStringLiteral("温湿度记录"))))
        return refused;
    const printing::Document doc = gsp::temperatureSheet(sys.cnn(), store, first.year(), first.month(), CompanyName);
    // No pages means no storage area matched, which is refused rather than writing an empty PDF.
    if (doc.pages.isEmpty()) {
        ShowMsg(QStringLiteral("没有存放区域: ") + store, QStringLiteral("错误"), MsgIcon::Error);
        return kRefused;
    }
    return written(doc, pdf);
}

} // namespace

int cmdPrint(const QString& dataDir, const QString& user, const QStringList& argsIn)
{
    // A copy is made because matched options and their values are removed from it, leaving only
    // the positional words.
    QStringList args = argsIn;
    QString pdf, format, from, to, month, store;
    for (int i = 0; i < args.size();) {
        // An option counts only when a value follows it; a trailing --pdf with nothing after it
        // fails this test and is reported by the next branch as an unknown option.
        if ((args[i] == QLatin1String("--pdf") || args[i] == QLatin1String("--format") || args[i] == QLatin1String("--from")
             || args[i] == QLatin1String("--to") || args[i] == QLatin1String("--month") || args[i] == QLatin1String("--store"))
            && i + 1 < args.size()) {
            (args[i] == QLatin1String("--pdf")      ? pdf
             : args[i] == QLatin1String("--format") ? format
             : args[i] == QLatin1String("--from")   ? from
             : args[i] == QLatin1String("--to")     ? to
             : args[i] == QLatin1String("--month")  ? month
                                                    : store) = args[i + 1];
            // The index stays put after the removal, so the word that slid into position i is
            // examined next.
            args.remove(i, 2);
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("未知的选项: ") + args[i]);
        } else {
            ++i;
        }
    }
    // Dispatch order matters: the temperature sheet is tried first because it alone accepts
    // --month and --store; giving it a period sends it on to the usage errors below.
    if (args.size() == 1 && !pdf.isEmpty() && args[0] == gsp::temperatureSheetTitle() && from.isEmpty() && to.isEmpty())
        return printTemperature(dataDir, user, month, store, pdf);
    // Past this point --month and --store are refused, whatever the other words are.
    if (!month.isEmpty() || !store.isEmpty())
        return usage();
    // A single word that names a quality sheet prints the period's sheets; --from and --to are
    // accepted only on this path.
    if (args.size() == 1 && !pdf.isEmpty() && gsp::sheetOfTitle(args[0]))
        return printSheets(dataDir, user, args[0], from, to, pdf);
    // Everything else must be exactly two words plus --pdf and no period, as in KIND BILLNO or
    // list TABLE.
    if (args.size() != 2 || pdf.isEmpty() || !from.isEmpty() || !to.isEmpty())
        return usage();

    if (args[0] == QLatin1String("list")) {
        md::Kind kind;
        // The table word is first mapped through the import's table names, so the list print takes
        // the same table words as the import.
        if (!md::kindOfTable(mdimport::tableOf(args[1]), &kind))
            return usage(QStringLiteral("未知的表: ") + args[1] + QStringLiteral(" (drugs customers suppliers employees stores)"));
        if (user.trimmed().isEmpty())
            return usage(QStringLiteral("请用 --user 指定操作员"));
        TdmSys sys({Program::Tool, dataDir, QString(), false});
        if (!sys.connected())
            return kUsage;
        TdmSetup setup(sys, false);
        // The list's print shows what its window shows: the same right.
        if (const int refused = loginWithRight(sys, user, md::info(kind).right))
            return refused;
        // listPrint reads the kind's master rows and gridDocument lays them out as the grid print.
        return written(printing::gridDocument(md::listPrint(sys.cnn(), kind)), pdf);
    }

    const QString kind = args[0];
    // A kind that names a quality register takes the register path with BILLNO as the record
    // number; --format plays no part there.
    if (const std::optional<gsp::Register> reg = gsp::registerOfKind(kind))
        return printRegister(dataDir, user, *reg, args[1], pdf);
    // formatsOf lists the kind's fixed layout names in order; an empty list means the kind has no
    // fixed layout.
    const QStringList formats = printing::formatsOf(kind);
    // "自定义": the layout designed for the kind's class.
    const int customClass = format == QStringLiteral("自定义") ? printing::classOfKind(kind) : 0;
    // A kind is known if it has fixed layouts or, with --format 自定义, a custom class; anything else
    // lists the printable kinds.
    if (formats.isEmpty() && !customClass)
        return usage(QStringLiteral("未知的单据类型: ") + kind + QStringLiteral(" (") + printing::printableKinds().join(QStringLiteral(", ")) + QLatin1Char(')'));
    // f is the layout index given to billDocument: no --format gives 0, the first fixed layout,
    // and a named one gives its position, so formats {格式一, 格式二} with --format 格式二 give 1; 自定义
    // gives formats.size(), one past the fixed ones, and an unknown name gives -1 from indexOf.
    const int f = format.isEmpty() ? 0 : customClass ? formats.size() : formats.indexOf(format);
    if (f < 0)
        return usage(QStringLiteral("该单据没有此打印格式: ") + format + QStringLiteral(" (") + formats.join(QStringLiteral(", ")) + QLatin1Char(')'));
    if (user.trimmed().isEmpty())
        return usage(QStringLiteral("请用 --user 指定操作员"));

    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return kUsage;
    TdmSetup setup(sys, false);
    // This path logs in and checks the right in two steps instead of through loginWithRight, so a
    // failed login exits with kUsage and a missing right with kRefused after the standard no-right
    // message.
    if (!medictl::logIn(sys.cnn(), user))
        return kUsage;
    // Printing a bill needs the right that opens its window.
    if (!TYqString::HasRight(CurrentRights, commands::RightOfCommand(kind))) {
        ShowMsg(kNoRightMsg, kNoRightCaption, MsgIcon::Warning);
        return kRefused;
    }
    if (customClass) {
        printing::Document doc;
        // customBillDocument fills doc only when it returns Printed; the two other results are
        // refusals, each with its own message.
        switch (printing::customBillDocument(sys.cnn(), customClass, args[1], &doc)) {
        case printing::CustomResult::NoLayout: ShowMsg(printing::kNoCustomRptMsg, QStringLiteral("错误"), MsgIcon::Error); return kRefused;
        case printing::CustomResult::NoBill: ShowMsg(billkinds::kNoSuchBill + args[1], QStringLiteral("错误"), MsgIcon::Error); return kRefused;
        case printing::CustomResult::Printed: break;
        }
        return written(doc, pdf);
    }
    // An empty optional means the bill number does not exist for this kind.
    const std::optional<printing::BillData> bill = printing::loadBill(sys.cnn(), kind, args[1]);
    if (!bill) {
        ShowMsg(billkinds::kNoSuchBill + args[1], QStringLiteral("错误"), MsgIcon::Error);
        return kRefused;
    }
    return written(printing::billDocument(kind, f, *bill), pdf);
}

// medictl layout export|import KIND FILE: a designed print copied between installations. The file
// is the stored format itself; an import is validated before anything is written.
int cmdLayout(const QString& dataDir, const QString& user, const QStringList& args)
{
    // Prints the optional reason first, then both usage forms, and returns kUsage.
    auto layoutUsage = [](const QString& extra = QString()) {
        if (!extra.isEmpty())
            std::fprintf(stderr, "%s\n", extra.toUtf8().constData());
        std::fputs("用法: medictl layout export KIND FILE\n      medictl --user ACCOUNT layout import KIND FILE\n", stderr);
        return kUsage;
    };
    // Exactly three words are taken: the action, the bill kind and the file.
    if (args.size() != 3 || (args[0] != QLatin1String("export") && args[0] != QLatin1String("import")))
        return layoutUsage();
    // classOfKind gives 0 for a kind with no designable print; the message then lists the bill
    // kind of every custom class.
    const int classNo = printing::classOfKind(args[1]);
    if (!classNo) {
        QStringList kinds;
        for (int c : printing::customClasses())
            kinds << printing::classSources(c)->billKind;
        return layoutUsage(QStringLiteral("未知的单据类型: ") + args[1] + QStringLiteral(" (") + kinds.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    const QString file = args[2];
    const bool importing = args[0] == QLatin1String("import");
    std::optional<printing::CustomLayout> layout;
    // An import is read and parsed before connecting, so a missing or malformed file changes
    // nothing and needs no database.
    if (importing) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s\n", (QStringLiteral("无法读取文件: ") + file).toUtf8().constData());
            return kRefused;
        }
        QString why;
        // At most 4 << 20 bytes, that is 4194304, are read; fromBytes fills why with the reason
        // when it rejects the data.
        layout = printing::fromBytes(in.read(4 << 20), &why);
        if (!layout) {
            std::fprintf(stderr, "%s\n", (QStringLiteral("报表格式不正确: ") + why).toUtf8().constData());
            return kRefused;
        }
        // An operator is needed only for an import; export runs without a login.
        if (user.trimmed().isEmpty())
            return layoutUsage(QStringLiteral("请用 --user 指定操作员"));
    }

    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return kUsage;
    if (!importing) {
        // Export writes the stored bytes unchanged, but only after they parse as a layout, so a
        // kind with no saved design gives the no-layout message and no file.
        const QByteArray stored = printing::loadCustomRpt(sys.cnn(), classNo);
        if (!printing::fromBytes(stored)) {
            ShowMsg(printing::kNoCustomRptMsg, QStringLiteral("错误"), MsgIcon::Error);
            return kRefused;
        }
        QSaveFile out(file);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any existing file as it was.
        if (!out.open(QIODevice::WriteOnly) || out.write(stored) != stored.size() || !out.commit()) {
            std::fprintf(stderr, "%s\n", (QStringLiteral("无法写入文件: ") + file).toUtf8().constData());
            return kRefused;
        }
        return 0;
    }
    // The layout is already validated; only the login and the right of the kind's command remain
    // before saving.
    if (!medictl::logIn(sys.cnn(), user))
        return kUsage;
    // Designing a kind's print needs the right that opens its window.
    if (!TYqString::HasRight(CurrentRights, commands::RightOfCommand(args[1]))) {
        ShowMsg(kNoRightMsg, kNoRightCaption, MsgIcon::Warning);
        return kRefused;
    }
    // The parsed layout, not the raw file bytes, is saved under the kind's class number.
    printing::saveCustomRpt(sys.cnn(), classNo, *layout);
    return 0;
}
