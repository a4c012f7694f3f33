// sql::Reader on both engines: every cell reads as QSqlQuery gives it (type and value), with
// values of every kind bound as the driver binds them; a statement the engine refuses and a
// failure while stepping throw DbError with the engine's text.

#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/SqlReader.h"
#include "tests/support/DbTest.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace medi::test;

class SqlReader : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        sql::exec(db(), QStringLiteral("CREATE TABLE T_Read (K INTEGER NOT NULL, Name VARCHAR(20), Qty NUMERIC(18, 6), Price FLOAT,"
                                       " At TIMESTAMP, Flag INTEGER)"));
        const Dialect d = Dialect::of(db());
        const QVariantList rows[] = {
            {1, QStringLiteral("阿莫西林"), 2.5, 10.25, d.dateValue(QDateTime(QDate(2026, 6, 1), QTime(8, 30))), 1},
            {2, QString(), QVariant(), QVariant(), QVariant(), 0},   // NULLs
            {3, QStringLiteral(""), -0.125, 0.0, d.dateValue(QDateTime(QDate(2026, 6, 30), QTime(0, 0))), 1},
            {4, QStringLiteral("O'Neil; DROP"), 1e6, -3.5, d.dateValue(QDateTime(QDate(2025, 1, 1), QTime(23, 59, 59))), 0},
        };
        for (const QVariantList& r : rows)
            sql::exec(db(), QStringLiteral("INSERT INTO T_Read (K, Name, Qty, Price, At, Flag) VALUES (?, ?, ?, ?, ?, ?)"), r);
    }

    // Every cell of both reads, side by side (one after the other: a PostgreSQL connection reads
    // one result at a time).
    void expectSameAsQuery(const QString& text, const QVariantList& binds, int rows)
    {
        try {
            compare(text, binds, rows);
        } catch (const DbError& e) {
            ADD_FAILURE() << e.detail().toStdString();
        }
    }
    void compare(const QString& text, const QVariantList& binds, int rows)
    {
        QSqlQuery q = sql::exec(db(), text, binds);
        const QSqlRecord rec = q.record();
        QList<QVariantList> expected;
        QList<QList<bool>> nulls;
        while (q.next()) {
            expected.append(QVariantList());
            nulls.append(QList<bool>());
            for (int i = 0; i < rec.count(); ++i) {
                expected.last() << q.value(i);
                nulls.last() << q.isNull(i);
            }
        }
        q.finish();
        EXPECT_EQ(expected.size(), rows);

        sql::Reader r(db(), text, binds);
        ASSERT_EQ(r.columns().size(), rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            EXPECT_EQ(r.columns()[i], rec.fieldName(i));
            EXPECT_EQ(r.indexOf(rec.fieldName(i).toUpper()), i);
        }
        EXPECT_EQ(r.indexOf(QStringLiteral("NoSuchColumn")), -1);
        for (int n = 0; n < expected.size(); ++n) {
            ASSERT_TRUE(r.next()) << n;
            for (int i = 0; i < rec.count(); ++i) {
                const QVariant& a = expected[n][i];
                const QVariant b = r.value(i);
                const std::string at = std::to_string(n) + " " + rec.fieldName(i).toStdString();
                EXPECT_EQ(b.metaType(), a.metaType()) << at;
                EXPECT_EQ(b.isNull(), a.isNull()) << at;
                EXPECT_EQ(r.isNull(i), nulls[n][i]) << at;
                EXPECT_EQ(b, a) << at;
            }
        }
        EXPECT_FALSE(r.next());
        EXPECT_FALSE(r.next());   // and stays over
    }
};

TEST_P(SqlReader, ReadsEveryCellAsTheDriverDoes)
{
    expectSameAsQuery(QStringLiteral("SELECT K, Name, Qty, Price, At, Flag, Qty * 2 AS Twice, COUNT(*) OVER () AS N FROM T_Read ORDER BY K"),
                      {}, 4);
    // Bound values of every kind the programs bind: text (with quotes), integer, double, bool,
    // a date, NULL.
    const Dialect d = Dialect::of(db());
    const QVariant from = d.dateValue(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    struct Case {
        const char* where;
        QVariantList binds;
        int rows;
    } cases[] = {
        {"Name = ?", {QStringLiteral("O'Neil; DROP")}, 1},
        {"K >= ? AND Qty < ?", {2, 3.0}, 1},
        {"(Flag = 1) = ?", {true}, 2},
        {"At >= ?", {from}, 2},
        {"COALESCE(Name, ?) = ''", {QStringLiteral("")}, 2},
        {"Name = ? OR K = ?", {QVariant(QMetaType::fromType<QString>()), qint64(2)}, 1},   // NULL equals nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        expectSameAsQuery(QStringLiteral("SELECT K, Name, At FROM T_Read WHERE %1 ORDER BY K").arg(QString::fromLatin1(c.where)), c.binds,
                          c.rows);
    }
}

TEST_P(SqlReader, RefusalsThrowWithTheEnginesText)
{
    try {
        sql::Reader r(db(), QStringLiteral("SELECT NoSuchColumn FROM T_Read WHERE K = ?"), {1});
        while (r.next()) {
        }
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.detail().contains(QStringLiteral("NoSuchColumn"), Qt::CaseInsensitive)) << e.detail().toStdString();
    }
    if (isPg())
        return;
    // A failure after the first rows (SQLite computes the rows as they are read, here in the
    // order they were written): reported, not taken for the end of the rows.
    sql::Reader r(db(), QStringLiteral("SELECT K, CASE WHEN K < 3 THEN K ELSE json('not json') END FROM T_Read"));
    int read = 0;
    EXPECT_THROW(
        {
            while (r.next())
                ++read;
        },
        DbError);
    EXPECT_EQ(read, 2);
}

MEDI_INSTANTIATE_DB_TEST(SqlReader);
