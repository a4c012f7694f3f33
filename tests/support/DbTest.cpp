/*
 * Gives each database test an empty database of its engine: a SQLite file in the fixture's
 * temporary folder, or a new PostgreSQL database created through a short-lived admin connection to
 * "postgres" and dropped again in the destructor. SetUp skips PostgreSQL when MEDI_TEST_PG is
 * empty (or fails under CI=true), builds the ScratchDatabase and opens the main connection under a
 * UUID name. TearDown releases that handle before the scratch object closes and removes every
 * connection it opened and drops its database. scalar and execOk run prepared statements with
 * positional binds and report SQL errors as test failures.
 */
#include "tests/support/DbTest.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace medi::test {

namespace {
// Combined with the process id, this counter makes database names unique within a run and across
// parallel test processes.
QAtomicInt g_counter;

bool underCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

// Only host, port and user are read. Parts without '=' and other keywords are skipped; for
// example, "host=/tmp port=5433 user=u" sets the host to /tmp, the port to 5433 and the user to u.
// A non-numeric port becomes 0.
void applyPgInfo(QSqlDatabase& db, const QString& info)
{
    // "host=... port=... user=..." as libpq keywords
    const auto parts = info.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        const int eq = p.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString k = p.left(eq), v = p.mid(eq + 1);
        if (k == QLatin1String("host"))
            db.setHostName(v);
        else if (k == QLatin1String("port"))
            db.setPort(v.toInt());
        else if (k == QLatin1String("user"))
            db.setUserName(v);
    }
}
} // namespace

QString pgConnectInfo() { return qEnvironmentVariable("MEDI_TEST_PG"); }

std::vector<schema::Engine> engines() { return {schema::Engine::SQLite, schema::Engine::PostgreSQL}; }

std::string engineName(const ::testing::TestParamInfo<schema::Engine>& info)
{
    return info.param == schema::Engine::SQLite ? "SQLite" : "PostgreSQL";
}

ScratchDatabase::ScratchDatabase(schema::Engine engine, const QString& folder) : m_engine(engine)
{
    if (engine == schema::Engine::SQLite) {
        // The file does not exist yet; QSQLITE creates it on first open, so SQLite never fails
        // here.
        m_file = folder + QStringLiteral("/dat.db");
        m_ok = true;
        return;
    }
    const QString info = pgConnectInfo();
    if (info.isEmpty()) {
        m_error = QStringLiteral("MEDI_TEST_PG is not set: no PostgreSQL test server");
        return;
    }
    // The name holds only letters, digits and underscores, so it is spliced into CREATE and DROP
    // without quoting.
    m_pgName = QStringLiteral("medi_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(g_counter.fetchAndAddOrdered(1));
    // A UUID connection name keeps this admin connection from clashing with any other in Qt's
    // process-wide connection registry.
    const QString admin = QStringLiteral("pgadmin_") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase a = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), admin);
        applyPgInfo(a, info);
        a.setDatabaseName(QStringLiteral("postgres"));
        if (!a.open()) {
            m_error = a.lastError().text();
        } else {
            QSqlQuery q(a);
            // Copying template0 with UTF8 makes the encoding independent of how template1 is set
            // up on the server.
            if (!q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(m_pgName)))
                m_error = q.lastError().text();
            else
                m_ok = true;
        }
        a.close();
    }
    QSqlDatabase::removeDatabase(admin);
}

QSqlDatabase ScratchDatabase::open(const QString& connectionName) const
{
    QSqlDatabase db;
    if (m_engine == schema::Engine::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(m_file);
        // Connections opened for races wait up to 10 seconds on a lock instead of failing at once
        // with a busy error.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        applyPgInfo(db, pgConnectInfo());
        db.setDatabaseName(m_pgName);
    }
    // The result of open() is not checked here; callers check isOpen(), as SetUp does.
    db.open();
    // Every name is recorded, so the destructor can close and remove each connection even though
    // open() is const.
    const_cast<ScratchDatabase*>(this)->m_opened << connectionName;
    return db;
}

ScratchDatabase::~ScratchDatabase()
{
    for (const QString& n : std::as_const(m_opened)) {
        // Names already removed elsewhere are skipped.
        if (QSqlDatabase::contains(n)) {
            QSqlDatabase::database(n, false).close();
            QSqlDatabase::removeDatabase(n);
        }
    }
    // The SQLite file goes with the temporary folder. A PostgreSQL database is dropped only if its
    // creation succeeded.
    if (m_engine != schema::Engine::PostgreSQL || !m_ok)
        return;
    const QString admin = QStringLiteral("pgadmin_") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase a = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), admin);
        applyPgInfo(a, pgConnectInfo());
        a.setDatabaseName(QStringLiteral("postgres"));
        if (a.open()) {
            QSqlQuery q(a);
            // WITH (FORCE) ends any sessions still attached; the statement's result is ignored.
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
        }
        a.close();
    }
    QSqlDatabase::removeDatabase(admin);
}

void DbEngineFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    if (isPg() && pgConnectInfo().isEmpty()) {
        if (underCi())
            FAIL() << "PostgreSQL test server not reachable (MEDI_TEST_PG unset) under CI=true";
        GTEST_SKIP() << "PostgreSQL skipped: no test server (run scripts/test.sh to start one)";
    }
    m_scratch = std::make_unique<ScratchDatabase>(engine(), m_dir.path());
    // A failed PostgreSQL creation stops the test here, with the server's error text.
    ASSERT_TRUE(m_scratch->ok()) << m_scratch->error().toStdString();
    m_db = m_scratch->open(QStringLiteral("test_main_") + QUuid::createUuid().toString(QUuid::Id128));
    ASSERT_TRUE(m_db.isOpen()) << m_db.lastError().text().toStdString();
}

void DbEngineFixture::TearDown()
{
    // The fixture's handle must be released first, so the scratch destructor can remove its
    // connection without it being in use.
    m_db = QSqlDatabase();
    m_scratch.reset();
}

// Errors are non-fatal failures (ADD_FAILURE) and give an invalid QVariant, the same as a query
// that returns no row.
QVariant scalar(QSqlDatabase db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        ADD_FAILURE() << "prepare failed: " << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    for (const auto& b : binds)
        q.addBindValue(b);
    if (!q.exec()) {
        ADD_FAILURE() << "exec failed: " << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    return q.next() ? q.value(0) : QVariant();
}

// ASSERT_TRUE returns only from execOk, so the calling test goes on after a failed statement.
void execOk(QSqlDatabase db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    for (const auto& b : binds)
        q.addBindValue(b);
    ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

} // namespace medi::test
