// Batch dates: the one rule every path that stores ManuDate/AbateDate goes through, and the
// schema step that brings older rows to it, on both engines.

#include "core/BatchDate.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "tests/support/DbTest.h"

using namespace medi::test;

// These cases pin the rule. The separators '-', '.' and '/' are accepted as long as they are not
// mixed. Surrounding blanks and a trailing newline are trimmed, so "2028-1-5" pads to 20280105. A
// blank entry stores an empty string instead of being refused. A two-digit year, year 0000, a
// thirteenth month, 29 February in a non-leap year, CJK date words, full-width digits and extra
// characters are all refused.
TEST(BatchDate, TheCommonFormsBecomeYyyymmddAndNonDatesAreRefused)
{
    const struct {
        const char* typed;
        const char* stored;   // nullptr: refused
    } cases[] = {
        {"20281031", "20281031"},   {"2028-10-31", "20281031"}, {"2028.10.31", "20281031"}, {"2028/10/31", "20281031"},
        {" 2028-10-31 ", "20281031"}, {"2028-1-5", "20280105"},  {"2028/01/5", "20280105"},  {"", ""},
        {"   ", ""},                {"garbage!", nullptr},      {"2028-10", nullptr},        {"2028-13-01", nullptr},
        {"2029-02-29", nullptr},    {"2028-02-29", "20280229"}, {"20281331", nullptr},       {"2028-10/31", nullptr},
        {"28-10-31", nullptr},      {"202810311", nullptr},     {"0000-01-01", nullptr},     {"2028年10月31日", nullptr},
        {"２０２８１０３１", nullptr}, {"2028-10-31x", nullptr},   {"20281031\n", "20281031"},
    };
    for (const auto& c : cases) {
        const std::optional<QString> got = batchdate::normalize(QString::fromUtf8(c.typed));
        // A case with a stored form must yield exactly that text. Any other case must yield no
        // value at all.
        if (c.stored) {
            ASSERT_TRUE(got.has_value()) << c.typed;
            EXPECT_EQ(*got, QString::fromLatin1(c.stored)) << c.typed;
        } else {
            // If a value comes back by mistake, it is printed beside the input.
            EXPECT_FALSE(got.has_value()) << c.typed << " -> " << got.value_or(QString()).toStdString();
        }
    }
    EXPECT_TRUE(batchdate::isStoredForm(QStringLiteral("20281031")));
    EXPECT_FALSE(batchdate::isStoredForm(QStringLiteral("2028-10-31")));
    // The column name matches in any letter case, since the lowercase "abatedate" is recognised.
    EXPECT_TRUE(batchdate::isBatchDateColumn(QStringLiteral("abatedate")));
    EXPECT_FALSE(batchdate::isBatchDateColumn(QStringLiteral("BillDate")));
    EXPECT_EQ(batchdate::message(QStringLiteral("AbateDate")), QStringLiteral("有效期输入错误,请输入日期,如20281031或2028-10-31!"));
    // Only the start of this message is fixed, because the field's name leads it.
    EXPECT_TRUE(batchdate::message(QStringLiteral("ManuDate")).startsWith(QStringLiteral("生产日期")));
}

TEST(BatchDate, ARecordsDateTakesTheSameFormsAndItsRefusalNamesTheField)
{
    // Here an empty entry gives a present but invalid QDate, which means no date. std::nullopt
    // means refused. A day-first form such as 31.10.2028 is not one of the accepted forms.
    const struct {
        const char* typed;
        std::optional<QDate> date;
    } cases[] = {{"20281031", QDate(2028, 10, 31)}, {"2028.1.5", QDate(2028, 1, 5)}, {" 2028/10/31 ", QDate(2028, 10, 31)},
                 {"2028-10-31", QDate(2028, 10, 31)}, {"", QDate()},                  {"20290229", std::nullopt},
                 {"2028-10", std::nullopt},         {"31.10.2028", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(batchdate::parseDate(QString::fromLatin1(c.typed)), c.date) << c.typed;
    // The trailing colon of a label, full-width or ASCII, is dropped before "输入错误". An empty label
    // falls back to the plain word for date.
    EXPECT_EQ(batchdate::fieldMessage(QStringLiteral("出库日期：")), QStringLiteral("出库日期输入错误,请输入日期,如20281031或2028-10-31!"));
    EXPECT_EQ(batchdate::fieldMessage(QStringLiteral("开票日期:")), QStringLiteral("开票日期输入错误,请输入日期,如20281031或2028-10-31!"));
    EXPECT_EQ(batchdate::fieldMessage(QString()), QStringLiteral("日期输入错误,请输入日期,如20281031或2028-10-31!"));
}

class BatchDateUpgrade : public DbEngineTest {};

TEST_P(BatchDateUpgrade, OlderRowsInAnotherFormAreConvertedByTheSchemaStep)
{
    // The store is first brought to the current version, so the stock and item tables exist before
    // the old-style rows go in.
    schemasetup::ensure(db(), schema::Store::Dat);
    ASSERT_EQ(schemasetup::version(db()), schema::currentVersion(schema::Store::Dat));
    // Rows as version 2 let them be typed.
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate, AbateDate) VALUES "
                                "('01','X00001','B1',5,'2026.10.01','2028-10-31'),"
                                "('01','X00001','B2',5,'20260101','20271231'),"
                                "('01','X00001','B3',5,'2026/1/2','garbage!'),"
                                "('01','X00001','B4',5,'',NULL)"));
    execOk(db(), QStringLiteral("INSERT INTO T_Buy_PickItem (BillNo, PdtNo, UnitName, BatchNo, ManuDate, AbateDate) VALUES "
                                "('JH1','X00001','盒','B1','2026.10.01','2028-10-31'),"
                                "('JH1','X00001','盒','B5','2026-10-01','2028/10/31')"));
    // Setting the version back to 2 makes the next ensure run every step after version 2 again,
    // including the one that converts these dates.
    execOk(db(), QStringLiteral("UPDATE TS_SchemaVersion SET Version=2"));
    schemasetup::ensure(db(), schema::Store::Dat);
    EXPECT_EQ(schemasetup::version(db()), schema::currentVersion(schema::Store::Dat));
    auto stock = [this](const char* batch, const char* column) {
        return scalar(db(), QStringLiteral("SELECT %1 FROM TF_PdtStockItem WHERE BatchNo=?").arg(QString::fromLatin1(column)),
                      {QString::fromLatin1(batch)});
    };
    EXPECT_EQ(stock("B1", "ManuDate").toString(), "20261001");
    EXPECT_EQ(stock("B1", "AbateDate").toString(), "20281031");
    EXPECT_EQ(stock("B2", "AbateDate").toString(), "20271231");
    EXPECT_EQ(stock("B3", "ManuDate").toString(), "20260102");
    EXPECT_EQ(stock("B3", "AbateDate").toString(), "garbage!");   // no date: left for a person to see
    EXPECT_EQ(stock("B4", "ManuDate").toString(), "");
    // NULL stays NULL and the empty string stays empty. Only text that parses is rewritten.
    EXPECT_TRUE(stock("B4", "AbateDate").isNull());
    // Both pick-item rows, whatever separators they were typed with, end up holding the same
    // stored pair.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_PickItem WHERE ManuDate='20261001' AND AbateDate='20281031'"))
                  .toInt(),
              2);
    // Earliest expiry first now holds when compared as text.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT BatchNo FROM TF_PdtStockItem WHERE AbateDate LIKE '2%' ORDER BY AbateDate LIMIT 1"))
                  .toString(),
              "B2");
}

TEST_P(BatchDateUpgrade, TheWorkstationStoreGetsItsWindowSizes)
{
    schemasetup::ensure(db(), schema::Store::Info);
    // The workstation store is at version 2 after ensure.
    EXPECT_EQ(schemasetup::version(db()), 2);
    // A version-1 store has no such table: the step adds it.
    sql::exec(db(), QStringLiteral("DROP TABLE TST_Window"));   // DDL: not a prepared statement on PostgreSQL
    // With the version at 1 and the table gone, ensure has to create TST_Window again.
    execOk(db(), QStringLiteral("UPDATE TS_SchemaVersion SET Version=1"));
    schemasetup::ensure(db(), schema::Store::Info);
    EXPECT_EQ(schemasetup::version(db()), 2);
    // The insert and read-back show that the recreated table has the columns the window-size code
    // writes.
    execOk(db(), QStringLiteral("INSERT INTO TST_Window (WindowClass, Width, Height) VALUES ('TfrmBuyPick', 900, 600)"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Width FROM TST_Window WHERE WindowClass='TfrmBuyPick'")).toInt(), 900);
}

// A step that adds a column adds it where the table lacks it, and runs again harmlessly over a
// store whose version was set back while the column stayed.
TEST_P(BatchDateUpgrade, AStepAddsAMissingColumnOnce)
{
    const QString table = QStringLiteral("T_GSP_SaleStop"), column = QStringLiteral("LiftDate");
    schemasetup::ensure(db(), schema::Store::Dat);
    ASSERT_TRUE(sql::columnExists(db(), table, column));
    sql::exec(db(), QStringLiteral("ALTER TABLE T_GSP_SaleStop DROP COLUMN LiftDate"));
    // Setting the version to 8 makes the step that adds LiftDate run again over a table that now
    // lacks it.
    execOk(db(), QStringLiteral("UPDATE TS_SchemaVersion SET Version=8"));
    EXPECT_FALSE(sql::columnExists(db(), table, column));
    schemasetup::ensure(db(), schema::Store::Dat);
    EXPECT_TRUE(sql::columnExists(db(), table, column));
    // This time the column is still there, so the rerun step has to see it and skip the add
    // instead of failing.
    execOk(db(), QStringLiteral("UPDATE TS_SchemaVersion SET Version=8"));
    schemasetup::ensure(db(), schema::Store::Dat);
    EXPECT_EQ(schemasetup::version(db()), schema::currentVersion(schema::Store::Dat));
    // The column takes a value after both runs.
    execOk(db(), QStringLiteral("INSERT INTO T_GSP_SaleStop (BillNo, LiftDate) VALUES ('TS1', '2026-12-01')"));
}

MEDI_INSTANTIATE_DB_TEST(BatchDateUpgrade);
