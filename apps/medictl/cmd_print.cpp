// medictl print: a bill in one of its fixed layouts, or a master list in the grid print, as PDF.
// The pages are the ones the windows preview and print.

#include "core/CommandTable.h"
#include "core/Login.h"
#include "core/MessageSink.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "core/udmSetup.h"
#include "core/udmSys.h"
#include "core/BillKinds.h"
#include "masterdata/Import.h"
#include "masterdata/ListPrint.h"
#include "printing/BillPrint.h"
#include "printing/GridPrint.h"

#include "apps/medictl/CliSecret.h"

#include <cstdio>

namespace {

constexpr int kRefused = 1;
constexpr int kUsage = 2;

int usage(const QString& extra = QString())
{
    if (!extra.isEmpty())
        std::fprintf(stderr, "%s\n", extra.toUtf8().constData());
    std::fputs("用法: medictl --user ACCOUNT print KIND BILLNO [--format 格式一] --pdf FILE\n"
               "      medictl print list TABLE --pdf FILE\n",
               stderr);
    return kUsage;
}

int written(const printing::Document& doc, const QString& file)
{
    if (!printing::writePdf(doc, file)) {
        std::fprintf(stderr, "%s\n", (QStringLiteral("无法写入文件: ") + file).toUtf8().constData());
        return kRefused;
    }
    return 0;
}

} // namespace

int cmdPrint(const QString& dataDir, const QString& user, const QStringList& argsIn)
{
    QStringList args = argsIn;
    QString pdf, format;
    for (int i = 0; i < args.size();) {
        if ((args[i] == QLatin1String("--pdf") || args[i] == QLatin1String("--format")) && i + 1 < args.size()) {
            (args[i] == QLatin1String("--pdf") ? pdf : format) = args[i + 1];
            args.remove(i, 2);
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("未知的选项: ") + args[i]);
        } else {
            ++i;
        }
    }
    if (args.size() != 2 || pdf.isEmpty())
        return usage();

    if (args[0] == QLatin1String("list")) {
        md::Kind kind;
        if (!md::kindOfTable(mdimport::tableOf(args[1]), &kind))
            return usage(QStringLiteral("未知的表: ") + args[1] + QStringLiteral(" (drugs customers suppliers employees stores)"));
        TdmSys sys({Program::Tool, dataDir, QString(), false});
        if (!sys.connected())
            return kUsage;
        TdmSetup setup(sys, false);
        return written(printing::gridDocument(md::listPrint(sys.cnn(), kind)), pdf);
    }

    const QString kind = args[0];
    const QStringList formats = printing::formatsOf(kind);
    if (formats.isEmpty())
        return usage(QStringLiteral("未知的单据类型: ") + kind + QStringLiteral(" (") + printing::printableKinds().join(QStringLiteral(", ")) + QLatin1Char(')'));
    const int f = format.isEmpty() ? 0 : formats.indexOf(format);
    if (f < 0)
        return usage(QStringLiteral("该单据没有此打印格式: ") + format + QStringLiteral(" (") + formats.join(QStringLiteral(", ")) + QLatin1Char(')'));
    if (user.trimmed().isEmpty())
        return usage(QStringLiteral("请用 --user 指定操作员"));

    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return kUsage;
    TdmSetup setup(sys, false);
    login::Session session(sys.cnn());
    if (session.attempt(user, medictl::readSecret("MEDICTL_PASSWORD", QStringLiteral("密码: "))) != login::Result::Success)
        return kUsage;
    // Printing a bill needs the right that opens its window.
    if (!TYqString::HasRight(CurrentRights, commands::RightOfCommand(kind))) {
        ShowMsg(kNoRightMsg, kNoRightCaption, MsgIcon::Warning);
        return kRefused;
    }
    const std::optional<printing::BillData> bill = printing::loadBill(sys.cnn(), kind, args[1]);
    if (!bill) {
        ShowMsg(billkinds::kNoSuchBill + args[1], QStringLiteral("错误"), MsgIcon::Error);
        return kRefused;
    }
    return written(printing::billDocument(kind, f, *bill), pdf);
}
