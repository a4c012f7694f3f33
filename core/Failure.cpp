/*
 * Turns exceptions into messages for the person and writes their technical detail to a log file.
 * log() appends to a file in the folder given to setLogFolder and does nothing until that folder
 * is set; Qt's message handler and the PostgreSQL notice processor both feed it. causeOf matches
 * engine texts and SQLSTATE codes against the known failures. describe and knownCause log an
 * exception and then classify it, and guard wraps a call so that any exception ends in ShowMsg and
 * a false result. g_mutex guards both the folder and each append.
 */
#include "core/Failure.h"

#include "core/DbError.h"
#include "core/FileModes.h"
#include "core/MessageSink.h"
#include "core/Sql.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <dlfcn.h>

namespace failure {

namespace {

QMutex g_mutex;
QString g_folder;

// Writes each C0 control and DEL as \xNN so that one entry stays on one log line; a newline
// becomes \x0a.
QString escaped(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// An internal English line ("unknown table") is no message for the person.
bool hasChinese(const QString& s)
{
    // Any code point at or above U+2E80 counts, which covers the CJK blocks onward, so a single
    // Chinese character is enough.
    for (const QChar c : s)
        if (c.unicode() >= 0x2E80)
            return true;
    return false;
}

const QString kDamagedMsg = QStringLiteral("数据库文件已损坏,请用备份恢复或与管理员联系!");
const QString kConnectionLostMsg = QStringLiteral("与数据库的连接已断开,请稍后再试!");

bool has(const QString& text, const char* what) { return text.contains(QLatin1String(what), Qt::CaseInsensitive); }

void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    // Debug and info messages are dropped; warnings, criticals and fatals are logged, and a fatal
    // message then aborts the process.
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    log(QStringLiteral("qt"), msg);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void setLogFolder(const QString& dir)
{
    QMutexLocker lock(&g_mutex);
    g_folder = dir;
}

QString logPath()
{
    QMutexLocker lock(&g_mutex);
    // Empty until setLogFolder is called, which makes log() do nothing.
    return g_folder.isEmpty() ? QString() : QDir(g_folder).filePath(kLogFileName);
}

void log(const QString& where, const QString& text)
{
    // The path is read under its own lock before the append lock is taken, because QMutex is not
    // recursive and calling logPath while holding g_mutex would deadlock.
    const QString path = logPath();
    if (path.isEmpty())
        return;
    QMutexLocker lock(&g_mutex);
    // The detail of a failure may carry a patient's name or a prescription's text.
    filemodes::createPrivateFile(path);
    QFile f(path);
    // If the file cannot be opened, the line is dropped without any report.
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ')
        + QCoreApplication::applicationName() + QLatin1Char(' ') + escaped(where) + QStringLiteral(": ") + escaped(text)
        + QLatin1Char('\n');
    f.write(line.toUtf8());
}

void installLogHandler() { qInstallMessageHandler(handler); }

namespace {
using NoticeProcessor = void (*)(void*, const char*);
using SetNoticeProcessor = NoticeProcessor (*)(void*, NoticeProcessor, void*);

// The text is trimmed so that the line breaks around the server's text do not spill into the log's
// one-line entries.
void noticeToLog(void*, const char* message) { log(QStringLiteral("server"), QString::fromUtf8(message).trimmed()); }

// The client library is the one the driver loaded; it is looked up there rather than linked, so
// that the programs need it only where the driver does.
SetNoticeProcessor setNoticeProcessor()
{
    // Looked up once. RTLD_NOLOAD returns only a library already in the process, so nothing is
    // loaded; without libpq the pointer stays null and notices keep their default route.
    static const SetNoticeProcessor f = [] {
        void* lib = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
        return lib ? reinterpret_cast<SetNoticeProcessor>(::dlsym(lib, "PQsetNoticeProcessor")) : nullptr;
    }();
    return f;
}
} // namespace

void routeServerNotices(const QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QPSQL") || !db.driver())
        return;
    const QVariant handle = db.driver()->handle();
    // The driver's handle is libpq's connection, named by its struct tag or its typedef.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return;
    // The variant holds the connection pointer itself; data() points at that pointer, hence the
    // double indirection.
    void* conn = *static_cast<void* const*>(handle.data());
    if (const SetNoticeProcessor set = setNoticeProcessor(); set && conn)
        set(conn, &noticeToLog, nullptr);
}

QString causeOf(const QString& d)
{
    // Checks run in a fixed order and the first match wins, so a text that names both a lock and a
    // duplicate key reads as busy. Both SQLite's English texts and PostgreSQL's SQLSTATE codes are
    // matched as case-insensitive substrings, such as 23505 for a unique violation and 55P03 for a
    // lock not available.
    if (has(d, "database is locked") || has(d, "database table is locked") || has(d, "SQLITE_BUSY")
        || has(d, "lock timeout") || has(d, "55P03") || has(d, "could not obtain lock") || has(d, "deadlock"))
        return kBusyMsg;
    if (sql::isDamage(d))
        return kDamagedMsg;
    if (has(d, "readonly database") || has(d, "read-only") || has(d, "read only") || has(d, "25006"))
        return QStringLiteral("数据库文件是只读的,不能写入!");
    if (has(d, "disk is full") || has(d, "No space left") || has(d, "53100") || has(d, "database or disk is full"))
        return QStringLiteral("磁盘空间不足,数据没有保存!");
    if (has(d, "server closed the connection") || has(d, "no connection to the server") || has(d, "could not connect")
        || has(d, "connection not open") || has(d, "Driver not loaded") || has(d, "terminating connection")
        || has(d, "08006") || has(d, "08003") || has(d, "57P01"))
        return kConnectionLostMsg;
    if (has(d, "invalid byte sequence") || has(d, "0x00") || has(d, "22021") || has(d, "character not in repertoire"))
        return QStringLiteral("文本含有不允许的字符!");
    if (has(d, "UNIQUE constraint failed") || has(d, "duplicate key") || has(d, "23505"))
        return QStringLiteral("数据重复,不能保存!");
    if (has(d, "CHECK constraint failed") || has(d, "23514") || has(d, "value too long") || has(d, "22001")
        || has(d, "out of range") || has(d, "22003") || has(d, "22P02"))
        return QStringLiteral("数据不符合要求,不能保存!");
    return QString();
}

QString describe(const std::exception& e, const QString& where, const QString& fallback)
{
    if (const auto* b = dynamic_cast<const BusinessError*>(&e))
        return b->message();   // the system's own refusal: nothing to keep beyond it
    if (const auto* d = dynamic_cast<const DbError*>(&e)) {
        log(where, d->message() + QStringLiteral(" | ") + d->detail());
        // The detail comes first and the message after it, so a cause in either is found; a detail
        // containing "duplicate key" yields the duplicate message.
        const QString cause = causeOf(d->detail() + QLatin1Char(' ') + d->message());
        if (d->message() == kReadFailedMsg) {
            const bool readCause = cause == kBusyMsg || cause == kDamagedMsg || cause == kConnectionLostMsg;
            return readCause ? cause : kReadFailedMsg;
        }
        if (!cause.isEmpty())
            return cause;
        // The system's own messages (a refusal raised as DbError) are shown; the generic SQL
        // failure texts are not words for the person.
        const QString m = d->message();
        if (m == QStringLiteral("SQL 错误") || m == QStringLiteral("数据库事务失败") || !hasChinese(m))
            return fallback;
        return m;
    }
    // Any other exception: its what() text, decoded as local 8-bit, is both logged and searched
    // for a cause.
    log(where, QString::fromLocal8Bit(e.what()));
    const QString cause = causeOf(QString::fromLocal8Bit(e.what()));
    return cause.isEmpty() ? fallback : cause;
}

QString knownCause(const std::exception& e, const QString& where)
{
    // Unlike describe, this does not single out BusinessError: as a DbError it is logged and
    // searched like any other.
    if (const auto* d = dynamic_cast<const DbError*>(&e)) {
        log(where, d->message() + QStringLiteral(" | ") + d->detail());
        return causeOf(d->detail() + QLatin1Char(' ') + d->message());
    }
    log(where, QString::fromLocal8Bit(e.what()));
    return causeOf(QString::fromLocal8Bit(e.what()));
}

QString describeUnknown(const QString& where, const QString& fallback)
{
    log(where, QStringLiteral("unknown exception"));
    return fallback;
}

bool guard(const QString& where, const std::function<void()>& f, const QString& fallback)
{
    try {
        f();
        return true;
    } catch (const BusinessError& e) {
        ShowMsg(describe(e, where, fallback), e.caption(), MsgIcon::Error);
    } catch (const std::exception& e) {
        ShowMsg(describe(e, where, fallback), QStringLiteral("错误"), MsgIcon::Error);
    } catch (...) {
        ShowMsg(describeUnknown(where, fallback), QStringLiteral("错误"), MsgIcon::Error);
    }
    return false;
}

} // namespace failure
