// medictl demo: a demo pharmacy (master data, operators and an optional history of bills) in an
// empty business database, made through the same logic the windows use.

#include "core/DbError.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/udmSys.h"
#include "demo/DemoGenerator.h"
#include "apps/medictl/CliJson.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <climits>
#include <cstdio>
#include <unistd.h>

namespace {

const char* const kDemoUsage =
    "用法: medictl [--data DIR] demo [--seed N] [--drugs N] [--days N] [--sales N] [--until yyyy-MM-dd]\n"
    "  只写入空的业务数据库(新建的数据文件夹或刚 init 的服务器数据库);已有业务数据时拒绝,不写入任何数据。\n"
    "  --seed 随机种子(默认 1):同一种子和规模得到同样的资料和帐\n"
    "  --drugs 药品数(默认 400)  --days 业务天数(默认 60, 0 为只建资料)\n"
    "  --sales 每天的前台零售笔数(默认 40)  --until 最后一个业务日(默认今天)\n"
    "  演示操作员的密码只在结束时打印这一次。\n";

int usage(const QString& extra = QString()) { return medictl::usageError(kDemoUsage, extra); }

// Accepts a trimmed signed integer within lo..hi inclusive; e.g. "--drugs 0" fails because lo is
// 1. *out is left unchanged on failure.
bool number(const QString& text, long long lo, long long hi, long long* out)
{
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// One line on the terminal, rewritten in place, at most a few times a second.
class ProgressLine {
public:
    // Draws only when standard error is a terminal, so redirected output gets no carriage-return
    // lines.
    ProgressLine() : m_tty(isatty(STDERR_FILENO) != 0) { m_clock.start(); }
    void update(const QString& stage, qint64 done, qint64 total)
    {
        // At most one redraw per 200 ms: after a draw at 0 ms, updates at 50 and 150 ms are
        // skipped and one at 210 ms is drawn. The first update (m_last is -1) and a final one
        // (done >= total) are always drawn.
        if (!m_tty || (m_last >= 0 && m_clock.elapsed() - m_last < 200 && done < total))
            return;
        m_last = m_clock.elapsed();
        // The leading \r returns to the start of the line; the trailing spaces cover what is left
        // of a longer earlier line.
        const QString line = QStringLiteral("\r%1 %2/%3  %4 秒   ")
                                 .arg(stage)
                                 .arg(done)
                                 .arg(total)
                                 .arg(double(m_clock.elapsed()) / 1000.0, 0, 'f', 1);
        std::fputs(line.toUtf8().constData(), stderr);
        std::fflush(stderr);
        m_shown = true;
    }
    void end()
    {
        // A newline only when a line was drawn, so later messages start on a fresh line.
        if (m_shown)
            std::fputs("\n", stderr);
    }

private:
    bool m_tty;
    // Whether any progress line was written.
    bool m_shown = false;
    // Clock time of the last draw in ms; -1 before the first.
    qint64 m_last = -1;
    QElapsedTimer m_clock;
};

} // namespace

int cmdDemo(const QString& dataDir, const QStringList& argsIn)
{
    demo::Options o;
    QStringList args = argsIn;
    // Each option takes a value, as "--days=30" or "--days 30"; a trailing option without a value
    // is a usage error. eq > 0, so a leading '=' is not taken as the split.
    while (!args.isEmpty()) {
        QString opt = args.takeFirst();
        QString value;
        const int eq = int(opt.indexOf(QLatin1Char('=')));
        if (eq > 0) {
            value = opt.mid(eq + 1);
            opt = opt.left(eq);
        } else if (!args.isEmpty()) {
            value = args.takeFirst();
        } else {
            return usage(QStringLiteral("缺少选项的值: ") + opt);
        }
        long long n = 0;
        // A value out of range falls through to "选项无效", the same message as an unknown option.
        // Ranges: seed 0..LLONG_MAX, drugs 1..200000, days 0..3660, sales 0..100000.
        if (opt == QLatin1String("--seed") && number(value, 0, LLONG_MAX, &n))
            o.seed = quint64(n);
        else if (opt == QLatin1String("--drugs") && number(value, 1, 200000, &n))
            o.drugs = int(n);
        else if (opt == QLatin1String("--days") && number(value, 0, 3660, &n))
            o.days = int(n);
        else if (opt == QLatin1String("--sales") && number(value, 0, 100000, &n))
            o.salesPerDay = int(n);
        else if (opt == QLatin1String("--until") && QDate::fromString(value, QStringLiteral("yyyy-MM-dd")).isValid())
            o.until = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        else
            return usage(QStringLiteral("选项无效: ") + opt + QLatin1Char(' ') + value);
    }
    // Without --until the last business day is today.
    if (!o.until.isValid())
        o.until = QDate::currentDate();

    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return 2;
    ProgressLine progress;
    demo::Summary s;
    // A BusinessError exits 1 and a DbError exits 2. Each ends the progress line first, so the
    // message does not land on it.
    try {
        s = demo::generate(sys.cnn(), o, [&](const QString& stage, qint64 done, qint64 total) { progress.update(stage, done, total); });
    } catch (const BusinessError& e) {
        progress.end();
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    } catch (const DbError& e) {
        progress.end();
        std::fprintf(stderr, "%s\n", (e.message() + QStringLiteral(" ") + e.detail()).toUtf8().constData());
        return 2;
    }
    progress.end();

    // This workstation works for the head store unless it was set otherwise, so the back office
    // opened on the demo starts without the missing-store reminder.
    try {
        // The lowest StoreNo of the business database goes into TST_Setup only when the StoreNo of
        // its first row (by ID) is blank; the UPDATE has no WHERE, so it sets every row. A DbError
        // here is only printed, and the command still exits 0.
        const QSqlDatabase info = sys.cnnInfo();
        const QString store = sql::scalar(sys.cnn(), QStringLiteral("SELECT MIN(StoreNo) FROM TF_Store")).toString();
        WriteTransaction tx(info);
        if (sql::scalar(info, QStringLiteral("SELECT StoreNo FROM TST_Setup ORDER BY ID")).toString().trimmed().isEmpty())
            sql::exec(info, QStringLiteral("UPDATE TST_Setup SET StoreNo=?"), {store});
        tx.commit();
    } catch (const DbError& e) {
        // The demo stands; only the workstation's store is left to be set.
        std::fprintf(stderr, "%s\n", (e.message() + QStringLiteral(" ") + e.detail()).toUtf8().constData());
    }

    QJsonArray opers;
    // The generated passwords go into the output, the one place they are ever printed.
    for (const demo::DemoOperator& op : s.operators) {
        QJsonArray rights;
        for (int r : op.rights)
            rights.append(r);
        opers.append(QJsonObject{{QStringLiteral("OperAcc"), op.account},
                                 {QStringLiteral("password"), op.password},
                                 {QStringLiteral("note"), op.note},
                                 {QStringLiteral("rights"), rights}});
    }
    // The seed is written as text, so readers that hold JSON numbers as doubles still get every
    // digit of a 64-bit seed.
    const QJsonObject out{
        {QStringLiteral("data"), sys.dataDir()},
        {QStringLiteral("engine"), sys.engine() == schema::Engine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite")},
        {QStringLiteral("seed"), QString::number(o.seed)},
        {QStringLiteral("drugs"), o.drugs},
        {QStringLiteral("days"), o.days},
        {QStringLiteral("sales"), o.salesPerDay},
        {QStringLiteral("until"), o.until.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("operators"), opers},
        {QStringLiteral("counts"), s.counts},
        {QStringLiteral("seconds"), s.seconds},
    };
    const QByteArray text = QJsonDocument(out).toJson(QJsonDocument::Indented);
    // Only the JSON goes to standard output; the closing note goes to standard error, so the
    // output stays parseable.
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fprintf(stderr, "%s\n",
                 QStringLiteral("演示数据已生成,用时 %1 秒。以上演示操作员的密码不会再显示。").arg(s.seconds, 0, 'f', 1).toUtf8().constData());
    return 0;
}
