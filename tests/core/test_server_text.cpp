// What a database server says never reaches the person: its notices and a connection it cut become
// at most the system's message, and the server's own words go to the log file of the data folder.

#include "core/Failure.h"
#include "core/Login.h"
#include "core/MessageSink.h"
#include "core/uPublic_Var.h"
#include "tests/support/SysFixture.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

using namespace medi::test;

namespace {

// What the process writes to standard error meanwhile (the client library writes there directly).
class StderrCapture {
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { stop(); }
    QString stop()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        QFile f(m_file.fileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

class ServerText : public DbEngineTest {};

} // namespace

TEST_P(ServerText, ACutConnectionIsTheSystemsMessageAndTheServersWordsGoToTheLog)
{
    if (!isPg())
        GTEST_SKIP() << "only a server cuts a connection";
    auto sys = startSys(scratch(), folder(), Program::Tool);
    ASSERT_TRUE(sys->connected());
    // As the programs do: Qt's and the driver's warnings to the log file.
    const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    failure::installLogHandler();
    const int pid = scalar(sys->cnn(), QStringLiteral("SELECT pg_backend_pid()")).toInt();

    RecordingSink rec;
    ScopedMessageSink scope(&rec);
    StderrCapture err;
    // What the server says beside a statement's result (as a schema step's "already exists,
    // skipping" does); the client library would print it on the program's standard error.
    QSqlQuery notice(sys->cnn());
    ASSERT_TRUE(notice.exec(QStringLiteral("DO $$BEGIN RAISE NOTICE 'words of the server'; END$$")));
    // Cut while the connection is idle, as a restarted server or a killed backend does.
    execOk(db(), QStringLiteral("SELECT pg_terminate_backend(?, 60000)"), {pid});
    QString shown;
    try {
        login::Session(sys->cnn()).attempt(kAdminAcc, QString());
    } catch (const std::exception& e) {
        shown = failure::describe(e, QStringLiteral("login"));
    }
    for (const QString& t : rec.texts())
        shown += t;
    const QString printed = err.stop();
    qInstallMessageHandler(previous);

    EXPECT_TRUE(printed.isEmpty()) << printed.toStdString();
    EXPECT_FALSE(shown.isEmpty());
    for (const char* server : {"FATAL", "terminating", "server closed", "administrator"})
        EXPECT_FALSE(shown.contains(QLatin1String(server))) << shown.toStdString();
    QFile log(failure::logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("words of the server"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("terminating connection"))) << logged.toStdString();
    EXPECT_NE(CurrentOperAcc, kAdminAcc);
}

MEDI_INSTANTIATE_DB_TEST(ServerText);
