// Settings globals, row copying between connections, and concurrent first creation.

#include "core/MessageSink.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/uPublic_Pro.h"
#include "core/uPublic_Var.h"
#include "core/udmSetup.h"
#include "tests/support/DbTest.h"
#include "tests/support/SysFixture.h"

#include <QThread>
#include <atomic>
#include <thread>

using namespace medi::test;

// The pattern groups thousands and has one zero after the point per decimal place. Zero places
// give no point, and a negative count gives an empty string, which the setup test expects for
// AmtPoint -1.
TEST(SetupFormat, DecimalPlacesGiveTheDisplayFormat)
{
    EXPECT_EQ(DecimalFormat(2), QStringLiteral("#,##0.00"));
    EXPECT_EQ(DecimalFormat(0), QStringLiteral("#,##0"));
    EXPECT_EQ(DecimalFormat(-1), QString());
}

class SetupAndCopy : public DbEngineTest {};

TEST_P(SetupAndCopy, SetupLoadsGlobalsAndRemindsOfAMissingStore)
{
    RecordingSink rec;
    ScopedMessageSink scope(&rec);
    auto sys = startSys(scratch(), folder());
    ASSERT_TRUE(sys->connected());
    // With TS_Setup emptied and StoreNo '09' set while TF_Store has no '09', setup must write one
    // row, load the store number and raise exactly one reminder.
    execOk(sys->cnn(), QStringLiteral("DELETE FROM TS_Setup"));
    execOk(sys->cnnInfo(), QStringLiteral("UPDATE TST_Setup SET StoreNo='09'"));
    {
        TdmSetup setup(*sys);
        EXPECT_EQ(scalar(sys->cnn(), QStringLiteral("SELECT COUNT(*) FROM TS_Setup")).toInt(), 1);
        EXPECT_EQ(CurrentStoreNo, QStringLiteral("09"));
        ASSERT_EQ(rec.entries.size(), 1);
        EXPECT_EQ(rec.entries[0].text, QStringLiteral("系统设置中的仓库不存在，请重新设置！"));
        EXPECT_EQ(rec.entries[0].caption, QStringLiteral("提醒"));
    }
    // Cleared so the next checks see only the second setup's messages.
    rec.clear();
    execOk(sys->cnn(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('09', '门店')"));
    execOk(sys->cnn(), QStringLiteral("UPDATE TS_Setup SET UserName='青禾大药房', QtyPoint=3, AmtPoint=-1"));
    // Now that store '09' exists, no reminder is expected; QtyPoint 3 gives three decimals and
    // AmtPoint -1 leaves AmtFormat empty.
    TdmSetup setup(*sys);
    EXPECT_TRUE(rec.entries.isEmpty());
    EXPECT_EQ(CompanyName, QStringLiteral("青禾大药房"));
    EXPECT_EQ(QtyFormat, QStringLiteral("#,##0.000"));
    EXPECT_EQ(AmtFormat, QString());
}

TEST_P(SetupAndCopy, CopyRowsAppendsByColumnName)
{
    schemasetup::ensure(db(), schema::Store::Dat);
    QTemporaryDir other;
    QSqlDatabase src = openSqlite(QStringLiteral("copy_src"), other.path() + QStringLiteral("/src.db"));
    schemasetup::ensure(src, schema::Store::Dat);
    execOk(src, QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('B2', '二库')"));
    int progressed = 0;
    {
        WriteTransaction tx(db());
        // NotAColumn has no match in TF_PdtStockItem, yet one row is copied, so source columns
        // without a target column are left out. The callback last receives 1.
        EXPECT_EQ(CopyRows(src, db(), QStringLiteral("SELECT StoreNo, StoreName, 1 AS NotAColumn FROM TF_Store WHERE StoreNo='B2'"),
                           QStringLiteral("TF_PdtStockItem"), QStringLiteral("ID"), [&](int n) { progressed = n; }),
                  1);
        tx.commit();
    }
    EXPECT_EQ(progressed, 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT StoreNo FROM TF_PdtStockItem")).toString(), QStringLiteral("B2"));
    // The handle is closed and released first, because Qt's removeDatabase expects no QSqlDatabase
    // object still using that connection.
    src.close();
    src = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("copy_src"));
}

TEST_P(SetupAndCopy, TwoWorkstationsCreatingTheSchemaAtOnceBothSucceed)
{
    std::atomic<int> failures{0};
    // Each thread opens its own named connection, since a Qt connection is used on the thread that
    // created it; the inner scope drops c before removeDatabase.
    auto worker = [&](int id) {
        const QString name = QStringLiteral("create_%1").arg(id);
        {
            QSqlDatabase c = scratch().open(name);
            try {
                schemasetup::ensure(c, schema::Store::Dat);
            } catch (const DbError& e) {
                // Atomic because both threads may fail and add at once.
                ++failures;
                qWarning("%s", qPrintable(e.detail()));
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // After both threads finish, the schema is at the current version, with one version row and 19
    // bill-number rows, so the race left no duplicates.
    EXPECT_EQ(schemasetup::version(db()), schema::currentVersion(schema::Store::Dat));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_SchemaVersion")).toInt(), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_BillNo")).toInt(), 19);
}

MEDI_INSTANTIATE_DB_TEST(SetupAndCopy);
