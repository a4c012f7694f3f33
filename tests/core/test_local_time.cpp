// Date-times are the workstation's calendar values on both engines: a till in UTC+8 whose
// PostgreSQL session runs in UTC stores 03:45 on the 14th as 03:45 on the 14th, whichever way
// the value is bound, reads it back unchanged, and finds it in a period of local days.

#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/SqlReader.h"
#include "core/SqlStatement.h"
#include "tests/support/DbTest.h"
#include "tests/support/LocalZone.h"

#include <functional>

using namespace medi::test;

namespace {

class LocalTime : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        sql::exec(db(), QStringLiteral("CREATE TABLE T_At (K INTEGER NOT NULL, At %1)")
                            .arg(isPg() ? QStringLiteral("TIMESTAMP(0)") : QStringLiteral("TEXT")));
    }
    // The stored value as the engine prints it: no driver between the test and the row.
    QString storedText(int k)
    {
        return scalar(db(), QStringLiteral("SELECT CAST(At AS TEXT) FROM T_At WHERE K = ?"), {k}).toString();
    }
};

TEST_P(LocalTime, DateTimesKeepTheirCalendarValueWithTheZonesApart)
{
    ZonesApart zones(db());
    const QDateTime madeAt(QDate(2026, 12, 14), QTime(3, 45));
    ASSERT_EQ(madeAt.toUTC().date(), QDate(2026, 12, 13)) << "the process did not take the zone";
    const Dialect d = Dialect::of(db());
    const QString insert = QStringLiteral("INSERT INTO T_At (K, At) VALUES (?, ?)");

    // Every way a value reaches the engine: the dialect's value, or a QDateTime as it is (a value
    // read from a row and written again) through each of the statement helpers.
    struct Way {
        const char* name;
        std::function<void(int)> write;
    };
    const Way ways[] = {
        {"dateValue, exec", [&](int k) { sql::exec(db(), insert, {k, d.dateValue(madeAt)}); }},
        {"QDateTime, exec", [&](int k) { sql::exec(db(), insert, {k, madeAt}); }},
        {"QDateTime, run", [&](int k) { sql::run(db(), insert, {k, madeAt}); }},
        {"QDateTime, execAffected", [&](int k) { EXPECT_EQ(sql::execAffected(db(), insert, {k, madeAt}), 1); }},
        {"QDateTime, Prepared", [&](int k) { sql::Prepared(db(), insert).exec({k, madeAt}); }},
        {"QDate, exec", [&](int k) { sql::exec(db(), insert, {k, madeAt.date()}); }},
    };
    int k = 0;
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        ++k;
        ASSERT_NO_THROW(w.write(k));
        const bool dayOnly = QByteArray(w.name).startsWith("QDate,");
        const QDateTime expected = dayOnly ? madeAt.date().startOfDay() : madeAt;
        EXPECT_EQ(storedText(k).toStdString(), expected.toString(QLatin1String(kSqliteDateFormat)).toStdString());
        // Read back through the driver: the same calendar value in the local zone.
        EXPECT_EQ(Dialect::readDate(sql::scalar(db(), QStringLiteral("SELECT At FROM T_At WHERE K = ?"), {k})), expected);
    }

    // A period of local days, bound as the reports bind it and as a QDateTime, through the
    // statement helpers and the report reader: the 14th holds every row, the 13th none.
    const QString period = QStringLiteral("SELECT COUNT(*) FROM T_At WHERE At >= ? AND At < ?");
    struct Day {
        QDate day;
        int rows;
    };
    for (const Day& c : {Day{QDate(2026, 12, 14), k}, Day{QDate(2026, 12, 13), 0}}) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        const QVariantList byDialect{d.dateValue(c.day), d.dateValue(c.day.addDays(1))};
        const QVariantList byQDateTime{c.day.startOfDay(), c.day.addDays(1).startOfDay()};
        EXPECT_EQ(sql::scalar(db(), period, byDialect).toInt(), c.rows);
        EXPECT_EQ(sql::scalar(db(), period, byQDateTime).toInt(), c.rows);
        for (const QVariantList& binds : {byDialect, byQDateTime}) {
            sql::Reader r(db(), period, binds);
            ASSERT_TRUE(r.next());
            EXPECT_EQ(r.value(0).toInt(), c.rows);
        }
    }
}

MEDI_INSTANTIATE_DB_TEST(LocalTime);

} // namespace
