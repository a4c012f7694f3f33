// Money arithmetic and exit-time compaction.

#include "core/Money.h"
#include "core/Sql.h"
#include "core/udmSys.h"
#include "tests/support/DbTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cmath>

using namespace medi::test;

// A Money of 0.10 is 1000 raw units, so a thousand additions must land on exactly 1,000,000 raw,
// which the next check expects to print as 100.0000. A default-constructed Money is expected to
// start at zero.
TEST(MoneyValue, ThousandLinesOfTenCentsSumToExactlyOneHundred)
{
    Money sum;
    for (int i = 0; i < 1000; ++i)
        sum += Money::fromDouble(0.10);
    EXPECT_EQ(sum, Money::fromRaw(1000000));
    // With no argument, toString is expected to print four decimals.
    EXPECT_EQ(sum.toString(), QStringLiteral("100.0000"));
}

TEST(MoneyValue, RoundingIsHalfAwayFromZero)
{
    // Each case holds the input text and the expected text at four and at two decimals. For
    // example, 0.00005 becomes 0.0001 at four decimals but 0.00 at two, and -2.675 becomes -2.68,
    // away from zero.
    struct Case { const char* in; const char* out4; const char* out2; };
    const Case cases[] = {
        {"2.675", "2.6750", "2.68"},   {"-2.675", "-2.6750", "-2.68"}, {"0.00005", "0.0001", "0.00"},
        {"-0.00005", "-0.0001", "0.00"}, {"1234.5", "1234.5000", "1234.50"}, {"0.125", "0.1250", "0.13"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const Money m = Money::fromString(QString::fromLatin1(c.in), &ok);
        EXPECT_TRUE(ok) << c.in;
        EXPECT_EQ(m.toString(4), QString::fromLatin1(c.out4)) << c.in;
        EXPECT_EQ(m.toString(2), QString::fromLatin1(c.out2)) << c.in;
    }
    // The double 2.675 is stored just below 2.675, yet the expected text is 2.68. So fromDouble
    // must settle the half on the decimal value, not on the binary one.
    EXPECT_EQ(Money::fromDouble(2.675).toString(2), QStringLiteral("2.68"));
    EXPECT_EQ(Money::fromDouble(1.00005).toString(4), QStringLiteral("1.0001"));
    // fromVariant accepts both text and an integer, and the integer 3 is 30000 raw units.
    EXPECT_EQ(Money::fromVariant(QVariant(QStringLiteral("12.3400"))), Money::fromRaw(123400));
    EXPECT_EQ(Money::fromVariant(QVariant(3)), Money::fromRaw(30000));
    // ok starts true so that the check below proves fromString actively sets it to false on
    // trailing garbage.
    bool ok = true;
    Money::fromString(QStringLiteral("12a"), &ok);
    EXPECT_FALSE(ok);
    // 0.1 + 0.2 is 0.30000000000000004 as a double, and at six decimals it must compare equal to
    // the literal 0.3.
    EXPECT_EQ(roundHalfAway(0.1 + 0.2, 6), 0.3);
    // 1e-12 is far below half a millionth, so round6 must give exact zero.
    EXPECT_EQ(qty::round6(1e-12), 0.0);
    // Absurd values saturate rather than overflow.
    EXPECT_GT(Money::fromDouble(1e300).raw(), 0);
    EXPECT_LT(Money::fromDouble(-1e300).raw(), 0);
}

// A value typed within its range is the value kept: rounding to the column's decimals never moves
// a decimal that already has no more of them, at either end of a range or in between, while the
// halves still go away from zero and the noise of arithmetic does not decide a half.
TEST(MoneyValue, TypedValuesRoundToThemselvesAndHalvesAwayFromZero)
{
    struct Case {
        const char* typed;
        int decimals;
        const char* rounded;
    };
    const Case cases[] = {
        // quantities, six decimals, up to 1e9 either way
        {"500000", 6, "500000"},              {"1000000000", 6, "1000000000"},      {"-1000000000", 6, "-1000000000"},
        {"999999999.999999", 6, "999999999.999999"}, {"0.000001", 6, "0.000001"}, {"-0.000001", 6, "-0.000001"},
        {"123456.7890125", 6, "123456.789013"}, {"-123456.7890125", 6, "-123456.789013"}, {"0.0000005", 6, "0.000001"},
        {"0.00000049", 6, "0"},
        // prices and amounts, four decimals, up to 1e9 and 1e12
        {"999999999", 4, "999999999"},         {"999999999.9999", 4, "999999999.9999"}, {"1000000000000", 4, "1000000000000"},
        {"-1000000000000", 4, "-1000000000000"}, {"999999999999.99", 4, "999999999999.99"}, {"100000000000.0001", 4, "100000000000.0001"},
        {"0.0001", 4, "0.0001"},               {"2.675", 4, "2.675"},                {"1.00005", 4, "1.0001"},
        {"-1.00005", 4, "-1.0001"},            {"2.675", 2, "2.68"},                 {"-2.675", 2, "-2.68"},
        {"1.005", 2, "1.01"},                  {"0.125", 2, "0.13"},                 {"0.5", 0, "1"},
    };
    for (const Case& c : cases) {
        const double v = QString::fromLatin1(c.typed).toDouble();
        const double want = QString::fromLatin1(c.rounded).toDouble();
        // Every typed value goes through roundHalfAway. Four-decimal rows also go through Money
        // and six-decimal rows through qty::round6, so all three roundings are held to the same
        // table.
        EXPECT_EQ(roundHalfAway(v, c.decimals), want) << c.typed << " to " << c.decimals;
        if (c.decimals == 4)
            EXPECT_EQ(Money::fromDouble(v), Money::fromString(QString::fromLatin1(c.rounded))) << c.typed;
        if (c.decimals == 6)
            EXPECT_EQ(qty::round6(v), want) << c.typed;
    }
    // The sum or product a double gets wrong by a hair is the decimal it stands next to.
    EXPECT_EQ(roundHalfAway(2.675 * 3, 2), 8.03);        // 8.024999999999999
    EXPECT_EQ(roundHalfAway(1.15 * 3, 1), 3.5);          // 3.4499999999999997
    EXPECT_EQ(qty::round6(0.1 + 0.2), 0.3);
    // 0.57 * 100 is 56.99999999999999 as a double, and fromDouble must still store 57.0000.
    EXPECT_EQ(Money::fromDouble(0.57 * 100).toString(), QStringLiteral("57.0000"));
    // A kept amount read back as a double is the amount again.
    for (const std::int64_t raw : {std::int64_t(1), std::int64_t(-1), std::int64_t(123456789), std::int64_t(9999999999999),
                                   std::int64_t(1000000000000000), std::int64_t(-1000000000000000)})
        EXPECT_EQ(Money::fromDouble(Money::fromRaw(raw).toDouble()).raw(), raw) << raw;
}

TEST(MoneyValue, LineAmountOfTheBookExamples)
{
    // 3 boxes at 12.50 with 80 percent: 30.00; without discount 37.50
    EXPECT_EQ(Money::fromString(QStringLiteral("12.50")).timesQuantityRate(3, 80).toString(2), QStringLiteral("30.00"));
    EXPECT_EQ(Money::fromString(QStringLiteral("12.50")).timesQuantityRate(3, 100).toString(2), QStringLiteral("37.50"));
}

TEST(MoneyValue, LineAmountIsOneExactProductRoundedOnce)
{
    // The products a double gets wrong by a hair land on the exact half and round away from zero.
    struct Case { const char* price; double qty; double agio; const char* amount; };
    // Each expected amount is traced with one final rounding to four decimals. 7.15 × 1.5 =
    // 10.725, × 0.995 = 10.671375, which rounds to 10.6714. 1.0005 at 50 percent is 0.50025, which
    // rounds to 0.5003. ±0.0001 × 0.5 = ±0.00005, which rounds to ±0.0001.
    const Case cases[] = {
        {"12.50", 3, 80, "30.0000"},          {"0.0001", 0.5, 100, "0.0001"},   {"-0.0001", 0.5, 100, "-0.0001"},
        {"1.0005", 1, 50, "0.5003"},          {"2.675", 1, 100, "2.6750"},      {"0.3333", 3, 100, "0.9999"},
        {"19.99", 0.333333, 100, "6.6633"},   {"7.15", 1.5, 99.5, "10.6714"},   {"100", 1e-6, 100, "0.0001"},
        {"1000000", 1000000, 100, "1000000000000.0000"},
    };
    for (const Case& c : cases) {
        const Money price = Money::fromString(QString::fromLatin1(c.price));
        EXPECT_EQ(price.timesQuantityRate(c.qty, c.agio).toString(4), QString::fromLatin1(c.amount)) << c.price << " " << c.qty;
    }
    // A NaN quantity or an infinite rate must yield a zero amount.
    EXPECT_TRUE(Money::fromString(QStringLiteral("5")).timesQuantityRate(std::nan(""), 100).isZero());
    EXPECT_TRUE(Money::fromString(QStringLiteral("5")).timesQuantityRate(1, INFINITY).isZero());
}

namespace {
// Returns the SHA-256 of the whole file, or an empty array if the file cannot be opened. The
// second compaction test uses it to show the file was left byte for byte.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Builds a database whose file holds 2000 rows of 200 characters, then deletes every row past
// rowid 10. Ten rows remain and the rest of the file is free pages that compaction can reclaim.
void fill(const QString& path)
{
    QSqlDatabase db = openSqlite(QStringLiteral("fill"), path);
    sql::exec(db, QStringLiteral("CREATE TABLE t (x TEXT)"));
    // Wrapping the 2000 inserts in one transaction keeps each insert from committing on its own.
    sql::exec(db, QStringLiteral("BEGIN"));
    for (int i = 0; i < 2000; ++i)
        sql::exec(db, QStringLiteral("INSERT INTO t VALUES (?)"), {QString(200, QLatin1Char('a' + i % 26))});
    sql::exec(db, QStringLiteral("COMMIT"));
    sql::exec(db, QStringLiteral("DELETE FROM t WHERE rowid > 10"));
    db.close();
    // The handle is released and the named connection removed before returning. CompactMdb
    // declines while another connection holds the file. Assigning an empty QSqlDatabase drops the
    // last reference, so removeDatabase does not find the connection still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}
} // namespace

TEST(Compaction, ShrinksTheFileKeepsTheRowsAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/dat.db");
    fill(path);
    const qint64 before = QFileInfo(path).size();
    // ASSERT rather than EXPECT, because the size and row checks below mean nothing if compaction
    // failed.
    ASSERT_TRUE(CompactMdb(path));
    EXPECT_LT(QFileInfo(path).size(), before);
    // After compaction the directory must hold only the database file, with no temporary copy or
    // side file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("dat.db")});
    {
        QSqlDatabase db = openSqlite(QStringLiteral("after"), path);
        EXPECT_EQ(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 10);
        // The compacted file is expected to report WAL as its journal mode.
        EXPECT_EQ(sql::scalar(db, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("after"));
}

TEST(Compaction, SkipsQuietlyWhileAnotherConnectionHasTheFileOpen)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/dat.db");
    fill(path);
    {
        QSqlDatabase other = openSqlite(QStringLiteral("other"), path);
        // Running a query makes the second connection actually open the file before compaction is
        // tried.
        sql::scalar(other, QStringLiteral("SELECT COUNT(*) FROM t"));
        const QByteArray before = digest(path);
        // Compaction must return false and leave the file unchanged; the digests before and after
        // must be equal.
        EXPECT_FALSE(CompactMdb(path));
        EXPECT_EQ(digest(path), before);
        // The open connection must still read its ten rows after the refused attempt.
        EXPECT_EQ(sql::scalar(other, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 10);
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    // For a path that does not exist, CompactMdb returns false and must not create the file.
    EXPECT_FALSE(CompactMdb(dir.path() + QStringLiteral("/missing.db")));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/missing.db")));
}
