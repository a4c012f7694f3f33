#pragma once
// A workstation and a database server in different time zones: the test's process runs in the
// zone given (TZ, for the C library and so for QDateTime's local time) and, on PostgreSQL, the
// connection's session is put in another (what PGTZ or the server's timezone setting does). Put
// back when the guard ends, so later tests run where they always did.

#include "tests/support/DbTest.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtGlobal>
#include <ctime>

namespace medi::test {

// An environment variable set for a while (a child program inherits it), then put back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The process's local zone (TZ, read again by the C library at once and after it is put back).
class LocalZone {
public:
    explicit LocalZone(const char* tz) : m_tz("TZ", tz) { tzset(); }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    struct ReadAgain {
        ~ReadAgain() { tzset(); }
    } m_readAgain;     // destroyed after m_tz has put TZ back
    ScopedEnv m_tz;
};

// The session zone of a PostgreSQL connection (nothing on SQLite, which knows no zones).
inline void setSessionZone(const QSqlDatabase& db, const char* zone)
{
    if (db.driverName() != QLatin1String("QPSQL"))
        return;
    QSqlQuery q(db);   // unprepared: PostgreSQL prepares no SET
    ASSERT_TRUE(q.exec(QStringLiteral("SET TIME ZONE '%1'").arg(QString::fromLatin1(zone)))) << q.lastError().text().toStdString();
}

// The till in UTC+8 and the server's session in UTC; a local time just after midnight is then
// the day before in the server's zone.
struct ZonesApart {
    explicit ZonesApart(const QSqlDatabase& db) : client("Asia/Shanghai") { setSessionZone(db, "UTC"); }
    LocalZone client;
};

} // namespace medi::test
