// Backup, restore, initialisation and catalogue exchange from the command line.

#include "apps/medictl/CliSecret.h"
#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/udmSetup.h"
#include "core/udmSys.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/Backup.h"
#include "maintenance/CatalogueExchange.h"
#include "maintenance/Init.h"
#include "apps/medictl/CliJson.h"

#include <cstdio>
#include <memory>

namespace {

// Exit codes: 1 for a refused operation, 2 for usage, connection or login failures.
constexpr int kRefused = 1;
constexpr int kUsage = 2;

const char* const kUsageText =
    "用法: medictl --user ACCOUNT backup FILE [--from yyyy-MM-dd --to yyyy-MM-dd] [--bills] [--master] [--delete]\n"
    "      medictl --user ACCOUNT backup --auto\n"
    "      medictl --user ACCOUNT restore FILE [--from yyyy-MM-dd --to yyyy-MM-dd] [--bills] [--master]\n"
    "      medictl --user ACCOUNT initialize [--bills] [--stock] [--master]\n"
    "      medictl --user ACCOUNT exchange export|import FILE\n";

int usage(const QString& extra = QString()) { return medictl::usageError(kUsageText, extra); }

// Results go to standard output, one line each.
void say(const QString& text)
{
    std::printf("%s\n", text.toUtf8().constData());
}

// A logged-in tool session on the data folder; null (after the message) when it failed.
struct ToolSession {
    // Declared before setup, so setup is destroyed first and sys last.
    std::unique_ptr<TdmSys> sys;
    std::unique_ptr<TdmSetup> setup;
};

// False on a blank --user (with the usage text), a failed connection or a failed login; the setup
// module is made before the login.
bool open(ToolSession& s, const QString& dataDir, const QString& user)
{
    if (user.trimmed().isEmpty()) {
        usage(QStringLiteral("请用 --user 指定操作员"));
        return false;
    }
    s.sys = std::make_unique<TdmSys>(SysOptions{Program::Tool, dataDir, QString(), false});
    if (!s.sys->connected())
        return false;
    s.setup = std::make_unique<TdmSetup>(*s.sys, false);
    return medictl::logIn(s.sys->cnn(), user);
}

// FILE and the partial options; the whole books without any of them.
bool parseBackupArgs(const QStringList& args, bool backingUp, QString* file, backup::Options* o)
{
    // Any of --from, --to, --bills, --master or --delete makes the run partial. The first argument
    // not starting with "--" is FILE; a second one is an unknown argument. --delete is accepted
    // only when backing up, and a --from or --to given last, with no value, is rejected as
    // unknown.
    bool partial = false, bills = false, master = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if ((a == QLatin1String("--from") || a == QLatin1String("--to")) && i + 1 < args.size()) {
            const QDate d = QDate::fromString(args[++i], Qt::ISODate);
            if (!d.isValid()) {
                usage(QStringLiteral("日期输入错误: ") + args[i]);
                return false;
            }
            (a == QLatin1String("--from") ? o->from : o->to) = d;
            partial = true;
        } else if (a == QLatin1String("--bills"))
            partial = bills = true;
        else if (a == QLatin1String("--master"))
            partial = master = true;
        else if (a == QLatin1String("--delete") && backingUp)
            partial = o->deleteAfter = true;
        else if (!a.startsWith(QLatin1String("--")) && file->isEmpty())
            *file = a;
        else {
            usage(QStringLiteral("未知的参数: ") + a);
            return false;
        }
    }
    if (file->isEmpty()) {
        usage();
        return false;
    }
    o->whole = !partial;
    // As in the window: the bills box is ticked unless only the master data was asked for.
    o->bills = bills || !master;
    o->master = master;
    const QDate today = QDate::currentDate();
    // A missing --from defaults to today minus 90 days; a missing --to defaults to today.
    if (!o->from.isValid())
        o->from = today.addDays(-90);
    if (!o->to.isValid())
        o->to = today;
    return true;
}

// A BusinessError shows its own message and caption; any other exception is described with where.
// Both exit 1.
int refusal(const std::exception& e, const QString& where)
{
    const auto* b = dynamic_cast<const BusinessError*>(&e);
    ShowMsg(b ? b->message() : failure::describe(e, where), b ? b->caption() : QStringLiteral("提示"));
    return kRefused;
}

} // namespace

int cmdBackup(const QString& dataDir, const QString& user, const QStringList& args)
{
    // --auto must be the only argument; "--auto FILE" goes to parseBackupArgs, which rejects
    // --auto as unknown.
    const bool automatic = args == QStringList{QStringLiteral("--auto")};
    QString file;
    backup::Options o;
    if (!automatic && !parseBackupArgs(args, true, &file, &o))
        return kUsage;
    ToolSession s;
    if (!open(s, dataDir, user))
        return kUsage;
    try {
        const backup::Books books = backup::Books::of(*s.sys);
        if (automatic) {
            const QString made = autobackup::Run(books, autobackup::Settings::read(books.dataDir), QDate::currentDate());
            // An empty result is reported as today's automatic backup already existing.
            say(made.isEmpty() ? QStringLiteral("今天已有自动备份。") : made);
            return 0;
        }
        backup::Backup(books, file, o);
        // A whole backup prints the fixed done text; a partial one prints the file name.
        say(o.whole ? backup::kBackupDone : file);
    } catch (const std::exception& e) {
        return refusal(e, QStringLiteral("backup"));
    }
    return 0;
}

int cmdRestore(const QString& dataDir, const QString& user, const QStringList& args)
{
    QString file;
    backup::Options o;
    if (!parseBackupArgs(args, false, &file, &o))
        return kUsage;
    ToolSession s;
    if (!open(s, dataDir, user))
        return kUsage;
    try {
        backup::Restore(backup::Books::of(*s.sys), file, o);
        say(backup::kRestoreDone);
    } catch (const std::exception& e) {
        return refusal(e, QStringLiteral("restore"));
    }
    return 0;
}

int cmdInitialize(const QString& dataDir, const QString& user, const QStringList& args)
{
    init::Ranges r;
    for (const QString& a : args) {
        if (a == QLatin1String("--bills"))
            r.bills = true;
        else if (a == QLatin1String("--stock"))
            r.stock = true;
        else if (a == QLatin1String("--master"))
            r.master = true;
        else
            return usage(QStringLiteral("未知的参数: ") + a);
    }
    // At least one of --bills, --stock or --master is needed; without any, only the usage text is
    // printed.
    if (!r.any())
        return usage();
    ToolSession s;
    if (!open(s, dataDir, user))
        return kUsage;
    try {
        init::Initialize(s.sys->cnn(), r);
    } catch (const std::exception& e) {
        return refusal(e, QStringLiteral("initialize"));
    }
    return 0;
}

int cmdExchange(const QString& dataDir, const QString& user, const QStringList& args)
{
    // Exactly the direction and the file.
    if (args.size() != 2 || (args[0] != QLatin1String("export") && args[0] != QLatin1String("import")))
        return usage();
    ToolSession s;
    if (!open(s, dataDir, user))
        return kUsage;
    try {
        const backup::Books books = backup::Books::of(*s.sys);
        if (args[0] == QLatin1String("export"))
            say(exchange::Export(books, args[1]));
        else
            say(exchange::Import(books, args[1]));
    } catch (const std::exception& e) {
        return refusal(e, QStringLiteral("exchange"));
    }
    return 0;
}
