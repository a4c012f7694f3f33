// The statement cache of a connection (sql::Statement and the helpers that read through it), on
// both engines: the same rows as a fresh statement, never a value of an earlier call, a nested
// call of the same text, failures, rollbacks, DDL and a reconnect.

#include "core/DbError.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/Text.h"
#include "core/Transaction.h"
#include "tests/support/DbTest.h"

#include <QSqlQuery>

using namespace medi::test;

namespace {

const QString kByKey = QStringLiteral("SELECT K, V FROM T_Cache WHERE K = ?");
const QString kInsert = QStringLiteral("INSERT INTO T_Cache (K, V) VALUES (?, ?)");
const QString kCount = QStringLiteral("SELECT COUNT(*) FROM T_Cache WHERE V >= ?");
} // namespace

class StatementCache : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        sql::exec(db(), QStringLiteral("CREATE TABLE T_Cache (K VARCHAR(10) NOT NULL PRIMARY KEY, V INTEGER NOT NULL)"));
        for (int i = 1; i <= 5; ++i)
            sql::run(db(), kInsert, {QStringLiteral("k%1").arg(i), i * 10});
    }
    // Every row of a fresh, uncached statement, for comparison.
    QList<QVariantMap> fresh(const QString& text, const QVariantList& binds)
    {
        QSqlQuery q = sql::exec(db(), text, binds);
        QList<QVariantMap> out;
        while (q.next()) {
            QVariantMap m;
            for (int i = 0; i < q.record().count(); ++i)
                m.insert(q.record().fieldName(i), q.value(i));
            out << m;
        }
        return out;
    }
    int count(int atLeast) { return sql::scalar(db(), kCount, {atLeast}).toInt(); }
};

TEST_P(StatementCache, SameRowsAsAFreshStatementAndNeverAnEarlierValue)
{
    // Each text runs several times in a row with other values: the cached run returns what a
    // fresh statement returns, including no row after a call that had one.
    const struct {
        QString text;
        QList<QVariantList> calls;
    } cases[] = {
        {kByKey, {{S("k1")}, {S("k2")}, {S("none")}, {S("k2")}}},
        {kCount, {{0}, {30}, {99}, {10}}},
        {QStringLiteral("SELECT K FROM T_Cache WHERE V BETWEEN ? AND ? ORDER BY K"), {{10, 30}, {40, 50}, {60, 70}}},
        {QStringLiteral("SELECT K, V FROM T_Cache WHERE K = ? OR V = ? ORDER BY K"), {{S("k1"), 50}, {S("k3"), 0}}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < c.calls.size(); ++i) {
            SCOPED_TRACE((c.text + QStringLiteral(" #%1").arg(i)).toStdString());
            EXPECT_EQ(sql::rows(db(), c.text, c.calls[i]), fresh(c.text, c.calls[i]));
            sql::Statement s(db(), c.text, c.calls[i]);
            EXPECT_TRUE(s.reused());
        }
    }
    // Writes through the cache change what they should, one call after another.
    const QString bump = QStringLiteral("UPDATE T_Cache SET V = V + ? WHERE K = ?");
    EXPECT_EQ(sql::execAffected(db(), bump, {1, S("k1")}), 1);
    EXPECT_EQ(sql::execAffected(db(), bump, {2, S("k2")}), 1);
    EXPECT_EQ(sql::execAffected(db(), bump, {3, S("nobody")}), 0);
    EXPECT_EQ(sql::rows(db(), QStringLiteral("SELECT V FROM T_Cache ORDER BY K"), {}).size(), 5);
    EXPECT_EQ(sql::scalar(db(), QStringLiteral("SELECT V FROM T_Cache WHERE K = ?"), {S("k1")}).toInt(), 11);
    EXPECT_EQ(sql::scalar(db(), QStringLiteral("SELECT V FROM T_Cache WHERE K = ?"), {S("k2")}).toInt(), 22);
    EXPECT_FALSE(sql::scalar(db(), QStringLiteral("SELECT V FROM T_Cache WHERE K = ?"), {S("k9")}).isValid());
    // A null bound after a value is a null, not the value before.
    EXPECT_EQ(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Cache WHERE K = COALESCE(?, 'k3')"), {S("k1")}).toInt(), 1);
    EXPECT_EQ(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Cache WHERE K = COALESCE(?, 'k3')"),
                          {QVariant(QMetaType::fromType<QString>())})
                  .toInt(),
              1);
}

TEST_P(StatementCache, AReadWithoutValuesIsCachedAndSeesLaterWrites)
{
    // The newest-row reads (the change log's chain head, the settings row) bind nothing: cached,
    // they must still see every row written since their last run, in and out of a transaction.
    const QString newest = QStringLiteral("SELECT K FROM T_Cache ORDER BY V DESC LIMIT 1");
    EXPECT_EQ(sql::scalar(db(), newest).toString(), S("k5"));
    sql::run(db(), kInsert, {S("k6"), 60});
    {
        sql::Statement again(db(), newest);
        EXPECT_TRUE(again.reused());
        ASSERT_TRUE(again.next());
        EXPECT_EQ(again.value(0).toString(), S("k6"));
    }
    {
        WriteTransaction tx(db());
        sql::run(db(), kInsert, {S("k7"), 70});
        EXPECT_EQ(sql::scalar(db(), newest).toString(), S("k7"));
    }   // rolled back
    EXPECT_EQ(sql::scalar(db(), newest).toString(), S("k6"));
    // A row change without values goes through the cache as well.
    const QString bumpAll = QStringLiteral("UPDATE T_Cache SET V = V + 1");
    EXPECT_EQ(sql::execAffected(db(), bumpAll), 6);
    EXPECT_EQ(sql::execAffected(db(), bumpAll), 6);
    EXPECT_EQ(sql::scalar(db(), QStringLiteral("SELECT V FROM T_Cache WHERE K = ?"), {S("k1")}).toInt(), 12);
    // DDL without values still runs unprepared and forgets what was prepared.
    sql::exec(db(), QStringLiteral("CREATE INDEX ix_t_cache_v ON T_Cache (V)"));
    EXPECT_EQ(sql::cachedStatementCount(db()), 0);
    EXPECT_EQ(sql::scalar(db(), newest).toString(), S("k6"));
}

TEST_P(StatementCache, ANestedCallOfTheSameTextGetsAQueryOfItsOwn)
{
    const QString text = QStringLiteral("SELECT K FROM T_Cache WHERE V >= ? ORDER BY K");
    sql::Statement outer(db(), text, {30});
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(outer.value(0).toString(), S("k3"));
    {
        // The same text while the outer rows are still being read (a routine calling itself).
        sql::Statement inner(db(), text, {50});
        EXPECT_FALSE(inner.reused());
        ASSERT_TRUE(inner.next());
        EXPECT_EQ(inner.value(0).toString(), S("k5"));
        EXPECT_FALSE(inner.next());
    }
    EXPECT_EQ(outer.value(0).toString(), S("k3"));   // its row is untouched
    if (!isPg()) {
        // PostgreSQL's driver reads one row at a time and drops a pending result when another
        // statement runs on the connection; SQLite keeps reading where it was.
        ASSERT_TRUE(outer.next());
        EXPECT_EQ(outer.value(0).toString(), S("k4"));
    }
    EXPECT_EQ(sql::cachedStatementCount(db()) >= 1, true);
    // Once the outer one is done, the cached query serves the next call.
    EXPECT_EQ(sql::rows(db(), text, {40}).size(), 2);
}

TEST_P(StatementCache, AFailedRunIsPreparedAnewAndTheNextRunsNormally)
{
    EXPECT_THROW(sql::run(db(), kInsert, {S("k1"), 1}), DbError);   // the key exists
    sql::run(db(), kInsert, {S("k6"), 60});
    EXPECT_EQ(count(0), 6);
    EXPECT_EQ(sql::scalar(db(), QStringLiteral("SELECT V FROM T_Cache WHERE K = ?"), {S("k6")}).toInt(), 60);
}

TEST_P(StatementCache, RollbackLeavesTheCachedStatementsUsable)
{
    EXPECT_EQ(count(0), 5);   // cached before the transaction
    {
        WriteTransaction tx(db());
        sql::run(db(), kInsert, {S("t1"), 1});
        EXPECT_EQ(count(0), 6);
        // A failure inside the transaction: on PostgreSQL the transaction is then aborted.
        EXPECT_THROW(sql::run(db(), kInsert, {S("t1"), 2}), DbError);
    }   // rolled back
    EXPECT_EQ(count(0), 5);
    {
        WriteTransaction tx(db());
        sql::run(db(), kInsert, {S("t1"), 3});
        tx.commit();
    }
    EXPECT_EQ(count(0), 6);
    EXPECT_EQ(sql::scalar(db(), QStringLiteral("SELECT V FROM T_Cache WHERE K = ?"), {S("t1")}).toInt(), 3);
}

TEST_P(StatementCache, DdlForgetsThePreparedStatements)
{
    const QString all = QStringLiteral("SELECT * FROM T_Cache WHERE K = ?");
    EXPECT_EQ(sql::rows(db(), all, {S("k1")}).value(0).size(), 2);
    EXPECT_GT(sql::cachedStatementCount(db()), 0);
    sql::exec(db(), QStringLiteral("ALTER TABLE T_Cache ADD COLUMN W INTEGER"));
    EXPECT_EQ(sql::cachedStatementCount(db()), 0);
    EXPECT_EQ(sql::rows(db(), all, {S("k1")}).value(0).size(), 3);   // the new column is read

    // A table dropped and made again with other columns under the same name.
    sql::exec(db(), QStringLiteral("DROP TABLE T_Cache"));
    sql::exec(db(), QStringLiteral("CREATE TABLE T_Cache (K VARCHAR(10) NOT NULL PRIMARY KEY, V VARCHAR(10) NOT NULL, X INTEGER)"));
    sql::run(db(), QStringLiteral("INSERT INTO T_Cache (K, V, X) VALUES (?, ?, ?)"), {S("a"), S("text"), 7});
    const QList<QVariantMap> r = sql::rows(db(), all, {S("a")});
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(sql::value(r[0], S("V")).toString(), S("text"));
    EXPECT_EQ(sql::value(r[0], S("X")).toInt(), 7);
}

TEST_P(StatementCache, SurvivesAReconnect)
{
    EXPECT_EQ(sql::rows(db(), kByKey, {S("k1")}).size(), 1);
    // Closed and opened again on the same connection object.
    m_db.close();
    ASSERT_TRUE(m_db.open());
    EXPECT_EQ(sql::rows(db(), kByKey, {S("k2")}).size(), 1);
    EXPECT_EQ(count(20), 4);
    // Removed and added again under the same name, as the programs do.
    const QString name = QStringLiteral("cache_again");
    {
        QSqlDatabase other = scratch().open(name);
        EXPECT_EQ(sql::rows(other, kByKey, {S("k3")}).size(), 1);
        sql::forgetStatements(other);
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
    QSqlDatabase again = scratch().open(name);
    EXPECT_EQ(sql::rows(again, kByKey, {S("k4")}).size(), 1);
    sql::Statement s(again, kByKey, {S("k5")});
    EXPECT_TRUE(s.reused());
}

TEST_P(StatementCache, IsBoundedAndKeepsTheRecentlyUsed)
{
    for (int i = 0; i < sql::kStatementCacheSize + 20; ++i)
        sql::scalar(db(), QStringLiteral("SELECT %1 + V FROM T_Cache WHERE K = ?").arg(i), {S("k1")});
    EXPECT_EQ(sql::cachedStatementCount(db()), sql::kStatementCacheSize);
    sql::Statement recent(db(), QStringLiteral("SELECT %1 + V FROM T_Cache WHERE K = ?").arg(sql::kStatementCacheSize + 19), {S("k1")});
    EXPECT_TRUE(recent.reused());
    ASSERT_TRUE(recent.next());
    EXPECT_EQ(recent.value(0).toInt(), sql::kStatementCacheSize + 19 + 10);
    sql::Statement first(db(), QStringLiteral("SELECT %1 + V FROM T_Cache WHERE K = ?").arg(0), {S("k1")});
    EXPECT_FALSE(first.reused());
}

MEDI_INSTANTIATE_DB_TEST(StatementCache);
