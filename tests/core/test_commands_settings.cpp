// Saving the settings ("系统设置"): the store check, the two databases and the message that must
// match what was stored. On both engines.

#include "core/ChangeLog.h"
#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/PgPass.h"
#include "core/Settings.h"
#include "core/Sql.h"
#include "core/ZtEncrypt.h"
#include "core/uPublic_Var.h"
#include "core/udmSetup.h"
#include "tests/support/DbTest.h"
#include "tests/support/SysFixture.h"

#include <QFile>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace medi::test;

class SettingsSave : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            ScopedMessageSink quiet(&rec);
            sys = startSys(scratch(), folder(), Program::Ledger);
        }
        ASSERT_TRUE(sys && sys->connected());
        execOk(sys->cnn(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('A1', '总库')"));
        rec.clear();
    }
    void TearDown() override
    {
        sys.reset();
        DbEngineTest::TearDown();
    }
    QString infStore() { return scalar(sys->cnnInfo(), QStringLiteral("SELECT StoreNo FROM TST_Setup")).toString(); }
    QString userName() { return scalar(sys->cnn(), QStringLiteral("SELECT UserName FROM TS_Setup")).toString(); }

    std::unique_ptr<TdmSys> sys;
    RecordingSink rec;
    ScopedMessageSink scope{&rec};
    const QString admin = QString(250, QLatin1Char('1'));
};

TEST_P(SettingsSave, StoresEverythingAndReloadsTheGlobals)
{
    {
        TdmSetup created(*sys, false);   // makes the TS_Setup row as start-up does
    }
    settings::Values v = settings::load(*sys);
    ASSERT_FALSE(v.billPrefixes.isEmpty());
    EXPECT_EQ(v.qtyPoint, 2);
    v.storeNo = QStringLiteral(" a1 ");
    v.qtyPoint = 3;
    v.amtPoint = -1;
    v.userName = QStringLiteral("青禾大药房 O'Neil");
    v.userFax = QStringLiteral("0571-1");
    v.billPrefixes[0].headChar = QStringLiteral("XY");
    if (!isPg())
        v.server = {QStringLiteral("db.local:5433"), QStringLiteral("books"), QStringLiteral("clerk")};
    EXPECT_EQ(settings::save(*sys, v, admin), settings::SaveResult::Saved);
    EXPECT_TRUE(rec.entries.isEmpty()) << rec.texts().join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(infStore(), QStringLiteral("A1"));   // the store's own spelling
    EXPECT_EQ(userName(), v.userName);
    EXPECT_EQ(CurrentStoreNo, QStringLiteral("A1"));
    EXPECT_EQ(CompanyName, v.userName);
    EXPECT_EQ(QtyFormat, QStringLiteral("#,##0.000"));
    EXPECT_EQ(AmtFormat, QString());
    const settings::Values back = settings::load(*sys);
    EXPECT_EQ(back.billPrefixes[0].headChar, QStringLiteral("XY"));
    EXPECT_EQ(back.amtPoint, -1);
    EXPECT_EQ(back.userFax, v.userFax);
    // The change log holds what changed, old and new, and nothing that did not.
    const QJsonObject logged = QJsonDocument::fromJson(
        scalar(sys->cnn(), QStringLiteral("SELECT Changes FROM TS_ChangeLog WHERE Action=?"), {QStringLiteral("系统设置")}).toString().toUtf8()).object();
    EXPECT_EQ(logged.value(QStringLiteral("UserName")).toArray().at(1).toString(), v.userName);
    EXPECT_EQ(logged.value(QStringLiteral("QtyPoint")).toArray(), (QJsonArray{2, 3}));
    EXPECT_EQ(logged.value(QStringLiteral("HeadChar:") + v.billPrefixes[0].billName).toArray().at(1).toString(), QStringLiteral("XY"));
    EXPECT_FALSE(logged.contains(QStringLiteral("UserBank")));
    if (!isPg()) {
        EXPECT_EQ(back.server.server, QStringLiteral("db.local:5433"));
        const QString raw = scalar(sys->cnnInfo(), QStringLiteral("SELECT SVR FROM TST_Setup")).toString();
        EXPECT_NE(raw, QStringLiteral("db.local:5433"));
        EXPECT_EQ(TZtEncrypt::settings().DecodeText(raw), QStringLiteral("db.local:5433"));
    }
}

TEST_P(SettingsSave, UnknownStoreOrMissingRightSavesNothing)
{
    settings::Values v = settings::load(*sys);
    v.userName = QStringLiteral("改过的名称");
    v.storeNo = QStringLiteral("ZZ");
    EXPECT_EQ(settings::save(*sys, v, admin), settings::SaveResult::StoreMissing);
    v.storeNo = QString();
    EXPECT_EQ(settings::save(*sys, v, admin), settings::SaveResult::StoreMissing);
    v.storeNo = QStringLiteral("A1");
    EXPECT_EQ(settings::save(*sys, v, QStringLiteral("0111")), settings::SaveResult::NoRight);
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("系统设置中的仓库不存在，请重新设置！"), QStringLiteral("系统设置中的仓库不存在，请重新设置！"), QStringLiteral("您没有执行该功能的权限,请与管理员联系!")}));
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("提醒"));
    EXPECT_NE(userName(), v.userName);
    EXPECT_EQ(infStore(), QString());
}

TEST_P(SettingsSave, AFailedSharedPartLeavesBothDatabasesAsTheyWere)
{
    settings::Values v = settings::load(*sys);
    v.storeNo = QStringLiteral("A1");
    v.userName = QStringLiteral("不该保存");
    // Longer than a prefix may be: the database refuses it.
    v.billPrefixes[0].headChar = QStringLiteral("TOOLONG");
    EXPECT_EQ(settings::save(*sys, v, admin), settings::SaveResult::Failed);
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("保存新的设置信息时,数据正被其它用户使用，请稍后重试!")}));
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("保存失败"));
    EXPECT_EQ(infStore(), QString());
    EXPECT_NE(userName(), v.userName);
    EXPECT_NE(settings::load(*sys).billPrefixes[0].headChar, QStringLiteral("TOOLONG"));
}

TEST_P(SettingsSave, ATroubleAfterStoringIsNotAFailedSave)
{
    static bool failReload = false;
    static bool added = false;
    if (!added) {
        settings::addReloadHook([] {
            if (failReload)
                throw DbError(QStringLiteral("reload"));
        });
        added = true;
    }
    failReload = true;
    settings::Values v = settings::load(*sys);
    v.storeNo = QStringLiteral("A1");
    v.userName = QStringLiteral("已保存");
    const settings::SaveResult r = settings::save(*sys, v, admin);
    failReload = false;
    EXPECT_EQ(r, settings::SaveResult::Saved);
    EXPECT_TRUE(rec.entries.isEmpty()) << rec.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(userName(), v.userName);
    EXPECT_EQ(infStore(), QStringLiteral("A1"));
}

TEST_P(SettingsSave, TheServerPasswordGoesToThePasswordFileOnly)
{
    const QByteArray oldEnv = qgetenv("PGPASSFILE");
    const QString file = folder() + QStringLiteral("/pgpass");
    qputenv("PGPASSFILE", file.toLocal8Bit());
    settings::Values v = settings::load(*sys);
    v.storeNo = QStringLiteral("A1");
    const ServerSettings running = v.server;
    v.server = {QStringLiteral("db.local:5433"), QStringLiteral("books"), QStringLiteral("clerk")};
    v.serverPassword = QStringLiteral("pa:ss word");
    const settings::SaveResult r = settings::save(*sys, v, admin);
    if (oldEnv.isNull())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", oldEnv);
    EXPECT_EQ(r, settings::SaveResult::Saved);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("db.local:5433:books:clerk:pa\\:ss word\n"));
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(scalar(sys->cnnInfo(), QStringLiteral("SELECT PWD FROM TST_Setup")).toString(), QString());
    EXPECT_EQ(scalar(sys->cnn(), QStringLiteral("SELECT COUNT(*) FROM TS_ChangeLog WHERE Changes LIKE ?"), {QStringLiteral("%pa:ss%")}).toInt(), 0);
    if (isPg()) {   // leave the workstation pointed at its test server
        v.server = running;
        v.serverPassword.clear();
        EXPECT_EQ(settings::save(*sys, v, admin), settings::SaveResult::Saved);
    }
}

MEDI_INSTANTIATE_DB_TEST(SettingsSave);
