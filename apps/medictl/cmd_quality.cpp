// medictl setting: the business settings by the settings window's names, shown or set one at a
// time. medictl gsp approve: the first-business approval of a supplier or drug.

#include "core/Failure.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "core/uPublic_Var.h"
#include "core/udmSetup.h"
#include "core/udmSys.h"
#include "stock/FirstBusiness.h"

#include "apps/medictl/CliJson.h"
#include "apps/medictl/CliSecret.h"

#include <algorithm>
#include <cstdio>

namespace {

// Two commands that read or change business data: cmdSetting lists, shows or sets a named setting,
// and cmdGspApprove sets the first-business state of a supplier or drug. Both connect to dataDir
// and log the operator in through medictl::logInWithRight before doing anything. The work then
// runs inside a try block, so a thrown exception becomes a described message on stderr and exit
// code 1. Argument errors go through medictl::usageError, and a failed connection returns 2.
const char* const kSettingUsage =
    "用法: medictl --user ACCOUNT setting              列出企业设置和质量控制设置(名称<TAB>值; 任何操作员)\n"
    "      medictl --user ACCOUNT setting NAME         显示一项\n"
    "      medictl --user ACCOUNT setting NAME VALUE   修改一项(需系统设置权限;开关用 是/否)\n";

const char* const kApproveUsage =
    "用法: medictl --user ACCOUNT gsp approve supplier|drug CODE [--state 已审核|未审核|停用]\n";

// Prints the message on stderr and gives exit code 1, the refusal code in this file.
int refuse(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 1;
}

// One setting per line as name, tab, value, both in UTF-8, so the output splits on the tab.
void print(const settings::Named& n) { std::printf("%s\t%s\n", n.name.toUtf8().constData(), n.value.toUtf8().constData()); }

} // namespace

int cmdSetting(const QString& dataDir, const QString& user, const QStringList& args)
{
    if (args.size() > 2)
        return medictl::usageError(kSettingUsage, QString());
    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return 2;
    TdmSetup setup(sys, false);
    // Any operator reads them; changing one takes the settings right, which save() checks.
    if (const int refused = medictl::logInWithRight(sys.cnn(), user, 0))
        return refused;
    try {
        settings::Values v = settings::load(sys);
        if (args.size() == 2) {
            // setNamed changes only the in-memory values and returns a non-empty text when it
            // refuses the name or value; nothing is saved then.
            if (const QString error = settings::setNamed(v, args[0], args[1]); !error.isEmpty())
                return refuse(error);
            // Only the shared part is saved, and a SharedOnly result also counts as success.
            const settings::SaveResult r = settings::save(sys, v, CurrentRights, settings::Part::Shared);
            if (r != settings::SaveResult::Saved && r != settings::SaveResult::SharedOnly)
                return 1;   // save() has said why
            // Reloaded so that the value printed below is the stored one, not the edited copy.
            v = settings::load(sys);
        }
        const QList<settings::Named> all = settings::named(v);
        for (const settings::Named& n : all)
            if (args.isEmpty() || n.name == args[0].trimmed())
                print(n);
        // A name that matches nothing is refused after the listing, trimmed exactly as it was
        // compared.
        if (!args.isEmpty() && std::none_of(all.begin(), all.end(), [&](const settings::Named& n) { return n.name == args[0].trimmed(); }))
            return refuse(S("没有名为\"%1\"的设置!").arg(args[0].trimmed()));
        return 0;
    } catch (const std::exception& e) {
        return refuse(failure::describe(e, QStringLiteral("medictl setting")));
    }
}

int cmdGspApprove(const QString& dataDir, const QString& user, const QStringList& args)
{
    // args: approve supplier|drug CODE [--state NAME]
    if (args.size() != 3 && !(args.size() == 5 && args[3] == QLatin1String("--state")))
        return medictl::usageError(kApproveUsage, QString());
    firstbusiness::Owner owner;
    if (args[1] == QLatin1String("supplier"))
        owner = firstbusiness::Owner::Supplier;
    else if (args[1] == QLatin1String("drug"))
        owner = firstbusiness::Owner::Drug;
    else
        return medictl::usageError(kApproveUsage, S("未知的种类: ") + args[1]);
    // Without --state the record is approved; stateOf gives a negative number for a name it does
    // not know.
    const int state = args.size() == 5 ? firstbusiness::stateOf(args[4]) : int(firstbusiness::Approved);
    if (state < 0)
        return medictl::usageError(kApproveUsage, S("首营状态只能是未审核、已审核或停用!"));
    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return 2;
    TdmSetup setup(sys, false);
    // Right 5, the same number cmd_trace.cpp calls kGspRight.
    if (const int refused = medictl::logInWithRight(sys.cnn(), user, 5))
        return refused;
    try {
        firstbusiness::setState(sys.cnn(), owner, args[2], state, CurrentOperAcc);
        // Echoes the trimmed code and the state's name, separated by a tab.
        std::printf("%s\n", (args[2].trimmed() + QLatin1Char('\t') + firstbusiness::stateName(state)).toUtf8().constData());
        return 0;
    } catch (const std::exception& e) {
        return refuse(failure::describe(e, QStringLiteral("medictl gsp approve")));
    }
}
