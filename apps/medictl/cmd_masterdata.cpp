// medictl import / list: master data from and to CSV files, through the same rules as the windows.

#include "core/Failure.h"
#include "core/DbError.h"
#include "core/udmSys.h"
#include "masterdata/Import.h"

#include "apps/medictl/CliSecret.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace {

// The message goes to standard error; returns 2.
int failWith(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 2;
}

// Logs the operator in when one is named; the rights of the records are checked by the import.
bool loginIfNamed(TdmSys& sys, const QString& user)
{
    if (user.trimmed().isEmpty())
        return true;
    return medictl::logIn(sys.cnn(), user);
}

// The first name of each target, joined with spaces, for the usage and unknown-table messages.
QString tableNames()
{
    QStringList names;
    for (const mdimport::Target& t : mdimport::targets())
        names << t.names.first();
    return names.join(QLatin1Char(' '));
}

} // namespace

int cmdImport(const QString& dataDir, const QString& user, const QStringList& argsIn)
{
    QStringList args = argsIn;
    // --update may appear anywhere among the arguments; removeAll drops every copy of it.
    const bool update = args.removeAll(QStringLiteral("--update")) > 0;
    if (args.size() != 2)
        return failWith(QStringLiteral("用法: medictl --user ACCOUNT import TABLE FILE.csv [--update]\n  TABLE: ") + tableNames());
    // An empty result means the name matches no import target.
    const QString table = mdimport::tableOf(args[0]);
    if (table.isEmpty())
        return failWith(QStringLiteral("未知的表: ") + args[0] + QStringLiteral(" (") + tableNames() + QLatin1Char(')'));
    // The file is read whole before connecting, so a missing file fails without opening the
    // database.
    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("无法读取文件: ") + args[1]);
    const QByteArray content = file.readAll();
    // Importing writes: it needs an operator, whose rights then apply.
    if (user.trimmed().isEmpty())
        return failWith(QStringLiteral("请用 --user 指定操作员"));

    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return 2;
    if (!loginIfNamed(sys, user))
        return 2;
    const mdimport::Result r = mdimport::importCsv(sys.cnn(), table, content, update);
    // Every error is printed, then the command exits 1; the closing message states that nothing
    // was imported.
    if (!r.ok) {
        for (const QString& e : r.errors)
            std::fprintf(stderr, "%s\n", e.toUtf8().constData());
        std::fprintf(stderr, "%s\n", QStringLiteral("文件有错误,没有导入任何数据。").toUtf8().constData());
        return 1;
    }
    // On success prints the counts, e.g. {"table": ..., "inserted": 3, "updated": 0, "unchanged":
    // 5}.
    const QJsonObject o{{QStringLiteral("table"), table},
                        {QStringLiteral("inserted"), r.inserted},
                        {QStringLiteral("updated"), r.updated},
                        {QStringLiteral("unchanged"), r.unchanged}};
    const QByteArray s = QJsonDocument(o).toJson(QJsonDocument::Indented);
    std::fwrite(s.constData(), 1, size_t(s.size()), stdout);
    return 0;
}

int cmdList(const QString& dataDir, const QString& user, const QStringList& argsIn)
{
    QStringList args = argsIn;
    // --json may appear anywhere; without it the CSV is written as it is.
    const bool json = args.removeAll(QStringLiteral("--json")) > 0;
    if (args.size() != 1)
        return failWith(QStringLiteral("用法: medictl --user ACCOUNT list TABLE [--json]\n  TABLE: ") + tableNames());
    const QString table = mdimport::tableOf(args[0]);
    if (table.isEmpty())
        return failWith(QStringLiteral("未知的表: ") + args[0] + QStringLiteral(" (") + tableNames() + QLatin1Char(')'));
    // The lists hold customers' and employees' particulars: an operator with the list's right.
    if (user.trimmed().isEmpty())
        return failWith(QStringLiteral("请用 --user 指定操作员"));
    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return 2;
    // A nonzero result (2 for the account or login, 1 for the right) is returned as the exit code.
    if (const int refused = medictl::logInWithRight(sys.cnn(), user, mdimport::rightOf(table)))
        return refused;
    try {
        const QString csv = mdimport::exportCsv(sys.cnn(), table);
        QByteArray out;
        if (json) {
            // Row 0 is the header. Each later row becomes an object keyed by it, cut to the
            // shorter of the two, with values kept as text; e.g. header [No, Name] and row [1]
            // give {"No": "1"}. A CSV with only a header gives an empty array.
            const QList<QStringList> rows = mdimport::parseCsv(csv);
            QJsonArray arr;
            for (int i = 1; i < rows.size(); ++i) {
                QJsonObject o;
                for (int c = 0; c < rows[0].size() && c < rows[i].size(); ++c)
                    o.insert(rows[0][c], rows[i][c]);
                arr.append(o);
            }
            out = QJsonDocument(arr).toJson(QJsonDocument::Indented);
        } else {
            out = csv.toUtf8();
        }
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    } catch (const DbError& e) {
        return failWith(failure::describe(e, QStringLiteral("list")));
    }
    return 0;
}
