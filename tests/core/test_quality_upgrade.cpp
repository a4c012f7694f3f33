// The step that brings the quality controls to an older business store, on both engines: the
// tables, the licence kinds and each store's three storage areas appear, every control is off,
// and the step runs again harmlessly over a store whose version was set back.

#include "core/SchemaSetup.h"
#include "core/Settings.h"
#include "core/Sql.h"
#include "tests/support/DbTest.h"

using namespace medi::test;

class QualityUpgrade : public DbEngineTest {};

TEST_P(QualityUpgrade, AnOlderStoreGetsTheTablesKindsAndAreasWithEveryControlOff)
{
    schemasetup::ensure(db(), schema::Store::Dat);
    execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01', '一号库')"));
    execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('02', '二号库')"));
    for (const char* table : {"T_GSP_TempReading", "TF_StorageArea", "TF_License", "TD_LicenseKind"})
        sql::exec(db(), QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
    execOk(db(), QStringLiteral("UPDATE TS_Setup SET LicenseNeedProvider='', LicenseNeedClient=''"));
    execOk(db(), QStringLiteral("UPDATE TS_SchemaVersion SET Version=18"));
    schemasetup::ensure(db(), schema::Store::Dat);
    EXPECT_EQ(schemasetup::version(db()), schema::currentVersion(schema::Store::Dat));

    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TD_LicenseKind")).toInt(), 7);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_StorageArea WHERE StoreNo='02'")).toInt(), 3);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT TempMin || '-' || TempMax FROM TF_StorageArea WHERE StoreNo='01' AND AreaName='冷藏库'"))
                  .toString()
                  .remove(QStringLiteral(".0")),
              QStringLiteral("2-10"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT LicenseNeedProvider FROM TS_Setup")).toString(),
              QStringLiteral("药品经营许可证/药品生产许可证,营业执照"));
    const settings::Controls c = settings::controls(db());
    EXPECT_FALSE(c.licenseCheck);
    EXPECT_FALSE(c.firstCheck);
    EXPECT_EQ(c.ephedrineLimit, 2);

    // A store whose version was set back runs the step again: nothing doubles, an edited range stays.
    execOk(db(), QStringLiteral("UPDATE TF_StorageArea SET TempMax=8 WHERE StoreNo='01' AND AreaName='冷藏库'"));
    execOk(db(), QStringLiteral("UPDATE TS_SchemaVersion SET Version=18"));
    schemasetup::ensure(db(), schema::Store::Dat);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TD_LicenseKind")).toInt(), 7);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_StorageArea")).toInt(), 6);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT TempMax FROM TF_StorageArea WHERE StoreNo='01' AND AreaName='冷藏库'")).toInt(), 8);
}

MEDI_INSTANTIATE_DB_TEST(QualityUpgrade);
