#pragma once
// Database test fixtures: every database test runs once on SQLite and once on PostgreSQL.
//
// PostgreSQL is reached through MEDI_TEST_PG ("host=/socket/dir port=N user=NAME"), which
// scripts/test.sh sets after starting a throw-away server. Without it the PostgreSQL half
// of a test is skipped locally and fails under CI=true.

#include "schema/SchemaDef.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace medi::test {

std::vector<schema::Engine> engines();
std::string engineName(const ::testing::TestParamInfo<schema::Engine>& info);

// Where the throw-away PostgreSQL server is; empty when none was started.
QString pgConnectInfo();

// A fresh, empty database of one engine. For PostgreSQL a new database on the test server
// (dropped again at the end); for SQLite a file in a temporary folder.
class ScratchDatabase {
public:
    explicit ScratchDatabase(schema::Engine engine, const QString& folder);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    // Opens one more connection to the same database under its own name (for races).
    QSqlDatabase open(const QString& connectionName) const;
    QString sqliteFile() const { return m_file; }
    QString pgDatabaseName() const { return m_pgName; }
    schema::Engine engine() const { return m_engine; }

private:
    schema::Engine m_engine;
    QString m_file;
    QString m_pgName;
    QStringList m_opened;
    bool m_ok = false;
    QString m_error;
};

// An empty database of the test's engine in db(); the engine comes from the test's parameter.
class DbEngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual schema::Engine engine() const = 0;
    bool isPg() const { return engine() == schema::Engine::PostgreSQL; }
    QSqlDatabase db() const { return m_db; }
    QString folder() const { return m_dir.path(); }
    ScratchDatabase& scratch() { return *m_scratch; }

    QTemporaryDir m_dir;
    std::unique_ptr<ScratchDatabase> m_scratch;
    QSqlDatabase m_db;
};

// Base of every parameterised database test: the engine is the parameter.
class DbEngineTest : public DbEngineFixture, public ::testing::WithParamInterface<schema::Engine> {
protected:
    schema::Engine engine() const override { return GetParam(); }
};

// Runs a SELECT returning one value; fails the test on an SQL error.
QVariant scalar(QSqlDatabase db, const QString& sql, const QVariantList& binds = {});
// Runs a statement; fails the test on an SQL error.
void execOk(QSqlDatabase db, const QString& sql, const QVariantList& binds = {});

} // namespace medi::test

#define MEDI_INSTANTIATE_DB_TEST(Fixture)                                                  \
    INSTANTIATE_TEST_SUITE_P(Engines, Fixture, ::testing::ValuesIn(::medi::test::engines()), \
                             ::medi::test::engineName)
