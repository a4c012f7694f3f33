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

// Starts a Ledger system on the scratch database and folder, requires it connected, and adds store
// A1 for the saves to check against; start-up messages are cleared so each test sees only its own.
class SettingsSave : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            // Start-up messages go to rec and are dropped at the end of SetUp.
            ScopedMessageSink quiet(&rec);
            sys = startSys(scratch(), folder(), Program::Ledger);
        }
        ASSERT_TRUE(sys && sys->connected());
        execOk(sys->cnn(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('A1', '总库')"));
        rec.clear();
    }
    // sys is released before the base class's own teardown runs.
    void TearDown() override
    {
        sys.reset();
        DbEngineTest::TearDown();
    }
    // infStore reads TST_Setup over cnnInfo and userName reads TS_Setup over cnn: the two
    // databases one save writes to.
    QString infStore() { return scalar(sys->cnnInfo(), QStringLiteral("SELECT StoreNo FROM TST_Setup")).toString(); }
    QString userName() { return scalar(sys->cnn(), QStringLiteral("SELECT UserName FROM TS_Setup")).toString(); }

    std::unique_ptr<TdmSys> sys;
    RecordingSink rec;
    // Declared after rec, so rec exists when the sink is installed, and the scope is destroyed,
    // removing the sink, before rec is.
    ScopedMessageSink scope{&rec};
    // Every right position up to 250.
    const QString admin = QString(250, QLatin1Char('1'));
};

TEST_P(SettingsSave, StoresEverythingAndReloadsTheGlobals)
{
    {
        // Scoped so the object is gone before load reads the row it made.
        TdmSetup created(*sys, false);   // makes the TS_Setup row as start-up does
    }
    settings::Values v = settings::load(*sys);
    ASSERT_FALSE(v.billPrefixes.isEmpty());
    EXPECT_EQ(v.qtyPoint, 2);
    // Blanks and lower case are accepted; the store is saved as "A1", as checked below.
    v.storeNo = QStringLiteral(" a1 ");
    v.qtyPoint = 3;
    // -1 decimal places leads to an empty AmtFormat below, while 3 gives QtyFormat "#,##0.000".
    v.amtPoint = -1;
    v.userName = QStringLiteral("青禾大药房 O'Neil");
    v.userFax = QStringLiteral("0571-1");
    v.billPrefixes[0].headChar = QStringLiteral("XY");
    // The server is changed only on SQLite; on PostgreSQL the saved server is the one the tests
    // connect to.
    if (!isPg())
        v.server = {QStringLiteral("db.local:5433"), QStringLiteral("books"), QStringLiteral("clerk")};
    EXPECT_EQ(settings::save(*sys, v, admin), settings::SaveResult::Saved);
    EXPECT_TRUE(rec.entries.isEmpty()) << rec.texts().join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(infStore(), QStringLiteral("A1"));   // the store's own spelling
    EXPECT_EQ(userName(), v.userName);
    // A successful save reloads the globals, so CurrentStoreNo, CompanyName and both formats
    // already show the new values.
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
    // Each changed field is logged as [old, new]: QtyPoint from 2 to 3.
    EXPECT_EQ(logged.value(QStringLiteral("QtyPoint")).toArray(), (QJsonArray{2, 3}));
    // Bill prefixes are logged under "HeadChar:" followed by the bill's name.
    EXPECT_EQ(logged.value(QStringLiteral("HeadChar:") + v.billPrefixes[0].billName).toArray().at(1).toString(), QStringLiteral("XY"));
    EXPECT_FALSE(logged.contains(QStringLiteral("UserBank")));
    if (!isPg()) {
        EXPECT_EQ(back.server.server, QStringLiteral("db.local:5433"));
        // The SVR column holds the server encoded: the raw text differs, and the settings encoder
        // decodes it back.
        const QString raw = scalar(sys->cnnInfo(), QStringLiteral("SELECT SVR FROM TST_Setup")).toString();
        EXPECT_NE(raw, QStringLiteral("db.local:5433"));
        EXPECT_EQ(TZtEncrypt::settings().DecodeText(raw), QStringLiteral("db.local:5433"));
    }
}

TEST_P(SettingsSave, UnknownStoreOrMissingRightSavesNothing)
{
    settings::Values v = settings::load(*sys);
    v.userName = QStringLiteral("改过的名称");
    // No store ZZ exists; an empty code below is refused the same way.
    v.storeNo = QStringLiteral("ZZ");
    EXPECT_EQ(settings::save(*sys, v, admin), settings::SaveResult::StoreMissing);
    v.storeNo = QString();
    EXPECT_EQ(settings::save(*sys, v, admin), settings::SaveResult::StoreMissing);
    v.storeNo = QStringLiteral("A1");
    // "0111" has '0' at position 1, the right system settings needs.
    EXPECT_EQ(settings::save(*sys, v, QStringLiteral("0111")), settings::SaveResult::NoRight);
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("系统设置中的仓库不存在，请重新设置！"), QStringLiteral("系统设置中的仓库不存在，请重新设置！"), QStringLiteral("您没有执行该功能的权限,请与管理员联系!")}));
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("提醒"));
    // Nothing was stored: the name is unchanged and the info database still has no store.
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
    // The refusal reports the busy-data message under "保存失败", and neither database keeps any part
    // of the save.
    EXPECT_EQ(settings::save(*sys, v, admin), settings::SaveResult::Failed);
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("保存新的设置信息时,数据正被其它用户使用，请稍后重试!")}));
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("保存失败"));
    // The info database keeps no store either, though A1 exists.
    EXPECT_EQ(infStore(), QString());
    EXPECT_NE(userName(), v.userName);
    EXPECT_NE(settings::load(*sys).billPrefixes[0].headChar, QStringLiteral("TOOLONG"));
}

TEST_P(SettingsSave, ATroubleAfterStoringIsNotAFailedSave)
{
    // Static because the lambda captures nothing and the hook stays registered after the test;
    // added keeps it from being registered again when the test runs for the next engine.
    static bool failReload = false;
    static bool added = false;
    if (!added) {
        settings::addReloadHook([] {
            if (failReload)
                throw DbError(QStringLiteral("reload"));
        });
        added = true;
    }
    // The hook throws only while this is set, and it is cleared right after the save so later
    // tests reload normally.
    failReload = true;
    settings::Values v = settings::load(*sys);
    v.storeNo = QStringLiteral("A1");
    v.userName = QStringLiteral("已保存");
    const settings::SaveResult r = settings::save(*sys, v, admin);
    failReload = false;
    // The data were already stored when the reload threw, so the save still reports Saved and
    // shows no message.
    EXPECT_EQ(r, settings::SaveResult::Saved);
    EXPECT_TRUE(rec.entries.isEmpty()) << rec.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(userName(), v.userName);
    EXPECT_EQ(infStore(), QStringLiteral("A1"));
}

TEST_P(SettingsSave, TheServerPasswordGoesToThePasswordFileOnly)
{
    const QByteArray oldEnv = qgetenv("PGPASSFILE");
    const QString file = folder() + QStringLiteral("/pgpass");
    // The password file goes to the test folder; the old value is restored, or the variable unset,
    // right after the save.
    qputenv("PGPASSFILE", file.toLocal8Bit());
    settings::Values v = settings::load(*sys);
    v.storeNo = QStringLiteral("A1");
    const ServerSettings running = v.server;
    v.server = {QStringLiteral("db.local:5433"), QStringLiteral("books"), QStringLiteral("clerk")};
    // The colon in the password has to be escaped in the file.
    v.serverPassword = QStringLiteral("pa:ss word");
    const settings::SaveResult r = settings::save(*sys, v, admin);
    if (oldEnv.isNull())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", oldEnv);
    EXPECT_EQ(r, settings::SaveResult::Saved);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line of host, port, database, user and password separated by colons, with the password's
    // own colon written as "\:".
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("db.local:5433:books:clerk:pa\\:ss word\n"));
    // Neither group nor others may read the file.
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // The PWD column stays empty, and no change log entry holds the password text.
    EXPECT_EQ(scalar(sys->cnnInfo(), QStringLiteral("SELECT PWD FROM TST_Setup")).toString(), QString());
    EXPECT_EQ(scalar(sys->cnn(), QStringLiteral("SELECT COUNT(*) FROM TS_ChangeLog WHERE Changes LIKE ?"), {QStringLiteral("%pa:ss%")}).toInt(), 0);
    if (isPg()) {   // leave the workstation pointed at its test server
        v.server = running;
        v.serverPassword.clear();
        EXPECT_EQ(settings::save(*sys, v, admin), settings::SaveResult::Saved);
    }
}

// The instantiation covers every TEST_P of SettingsSave, the one defined after it included.
MEDI_INSTANTIATE_DB_TEST(SettingsSave);

// The quality controls: the window's names for medictl, each checked as the window checks it,
// and switching the first-business approval on keeps the work in hand going.
TEST_P(SettingsSave, TheControlsAreSetByTheirNamesAndCheckedBeforeAnythingIsStored)
{
    {
        // The TS_Setup row must exist for the controls to load their defaults.
        TdmSetup created(*sys, false);
    }
    settings::Values v = settings::load(*sys);
    v.storeNo = QStringLiteral("A1");
    // firstCheck starts off; the three numbers and the two license lists are the defaults the
    // named settings below change.
    EXPECT_EQ(v.controls, settings::Controls({false, QStringLiteral("药品经营许可证/药品生产许可证,营业执照"),
                                              QStringLiteral("营业执照/医疗机构执业许可证"), 30, false, 2, true}));
    struct Case {
        const char* name;
        const char* value;
        const char* refusal;   // empty: taken
    };
    const Case cases[] = {
        {"含麻黄碱限购数量", "3", ""},
        {"含麻黄碱限购数量", "0", "含麻黄碱限购数量必须是1到99之间的整数!"},
        {"含麻黄碱限购数量", "两盒", "含麻黄碱限购数量必须是1到99之间的整数!"},
        {"证照预警天数", "366", "证照预警天数必须是0到365之间的整数!"},
        {"数量小数位", "-1", ""},
        {"首营审核", "是", ""},
        {"含麻黄碱每日限购", "0", ""},
        {"证照效期检查", "也许", "证照效期检查只能是\"是\"或\"否\"!"},
        {"企业名称", "青禾大药房", ""},
        {"邮政编码", "3100000", "邮政编码不能超过6个字符!"},
        {"客户必备证照", "营业执照，医疗机构执业许可证", ""},
        {"颜色", "红", "没有名为\"颜色\"的设置!"},
    };
    // setNamed returns the refusal text, empty when taken; a refused value leaves the field as it
    // was, so the limit stays 3 after "0" and "两盒" are refused.
    for (const Case& c : cases)
        EXPECT_EQ(settings::setNamed(v, QString::fromUtf8(c.name), QString::fromUtf8(c.value)), QString::fromUtf8(c.refusal)) << c.name;
    EXPECT_EQ(v.controls.ephedrineLimit, 3);
    EXPECT_TRUE(v.controls.firstCheck);
    EXPECT_FALSE(v.controls.ephedrineDaily);
    // Parts split on a comma or a full-width comma become separate groups.
    EXPECT_EQ(settings::licenseNeed(v.controls.needClient),
              (QList<QStringList>{{QStringLiteral("营业执照")}, {QStringLiteral("医疗机构执业许可证")}}));
    // Blanks are trimmed, empty parts dropped, and '/' or the full-width '／' splits a part into
    // alternatives: {{a,b},{c,d}}.
    EXPECT_EQ(settings::licenseNeed(QStringLiteral(" a / b ,, c／d ")),
              (QList<QStringList>{{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c"), QStringLiteral("d")}}));

    // A kind the dictionary lacks is refused by the save, nothing stored.
    settings::Values bad = v;
    // 卫生许可证 is not in the license kind dictionary, so the save returns Invalid with its message
    // and firstCheck stays off.
    bad.controls.needProvider = QStringLiteral("营业执照,卫生许可证");
    EXPECT_EQ(settings::save(*sys, bad, admin), settings::SaveResult::Invalid);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("证照种类\"卫生许可证\"不存在,请先在证照种类中增加!")});
    EXPECT_FALSE(settings::controls(sys->cnn()).firstCheck);

    // Switched on: a supplier and a drug an approved bill names are approved, the rest wait; the
    // change is logged.
    const QSqlDatabase c = sys->cnn();
    // P1 has approved pick JH1 naming A01 and approved order DG1 naming C03; P3's only pick JH2
    // naming B02 is unapproved; P2 and nothing else names no bill.
    for (const char* s : {"INSERT INTO TF_Provider (ProviderNo, ShortName) VALUES ('P1','老供应商')",
                          "INSERT INTO TF_Provider (ProviderNo, ShortName) VALUES ('P2','新供应商')",
                          "INSERT INTO TF_Provider (ProviderNo, ShortName) VALUES ('P3','只有草稿')",
                          "INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName) VALUES ('A01','老药','盒')",
                          "INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName) VALUES ('B02','新药','盒')",
                          "INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName) VALUES ('C03','订过的药','盒')",
                          "INSERT INTO T_Buy_Pick (BillNo, BillDate, ProviderNo, StoreNo, IsAudit) VALUES ('JH1', '2026-12-01 00:00:00', 'P1', 'A1', 1)",
                          "INSERT INTO T_Buy_PickItem (BillNo, PdtNo, UnitName, Quantity, Price) VALUES ('JH1', 'A01', '盒', 1, 1)",
                          "INSERT INTO T_Buy_Pick (BillNo, BillDate, ProviderNo, StoreNo, IsAudit) VALUES ('JH2', '2026-12-01 00:00:00', 'P3', 'A1', 0)",
                          "INSERT INTO T_Buy_PickItem (BillNo, PdtNo, UnitName, Quantity, Price) VALUES ('JH2', 'B02', '盒', 1, 1)",
                          "INSERT INTO T_Buy_Order (BillNo, BillDate, ProviderNo, IsAudit) VALUES ('DG1', '2026-12-01 00:00:00', 'P1', 1)",
                          "INSERT INTO T_Buy_OrderItem (BillNo, PdtNo, UnitName, Quantity, Price) VALUES ('DG1', 'C03', '盒', 1, 1)"})
        execOk(c, QString::fromUtf8(s));
    rec.clear();
    // The operator recorded as FirstOper on each row the switch approves.
    CurrentOperAcc = QStringLiteral("质管员");
    ASSERT_EQ(settings::save(*sys, v, admin), settings::SaveResult::Saved) << rec.texts().join(QLatin1Char('|')).toStdString();
    auto states = [&](const char* table, const char* code) {
        QStringList out;
        QSqlQuery q = sql::exec(c, QStringLiteral("SELECT %1, FirstState, FirstOper FROM %2 ORDER BY %1").arg(QLatin1String(code), QLatin1String(table)));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
        return out;
    };
    // P1 is approved; P2 has no bill and P3 only an unapproved one, so both stay 0 with no
    // operator.
    EXPECT_EQ(states("TF_Provider", "ProviderNo"), (QStringList{QStringLiteral("P1 1 质管员"), QStringLiteral("P2 0 "), QStringLiteral("P3 0 ")}));
    // C03 is approved through its approved order, so orders count as well as picks; B02 waits.
    EXPECT_EQ(states("TF_Pdt", "PdtNo"), (QStringList{QStringLiteral("A01 1 质管员"), QStringLiteral("B02 0 "), QStringLiteral("C03 1 质管员")}));
    EXPECT_TRUE(settings::controls(c).firstCheck);
    EXPECT_EQ(settings::controls(c).ephedrineLimit, 3);
    // The newest TS_Setup entry is the one this save wrote.
    const QString logged = scalar(c, QStringLiteral("SELECT Changes FROM TS_ChangeLog WHERE TableName='TS_Setup' ORDER BY ID DESC")).toString();
    EXPECT_TRUE(logged.contains(QStringLiteral("\"FirstCheck\":[0,1]"))) << logged.toStdString();

    // Saved again while on, nothing more is approved.
    execOk(c, QStringLiteral("UPDATE T_Buy_Pick SET IsAudit=1 WHERE BillNo='JH2'"));
    ASSERT_EQ(settings::save(*sys, v, admin), settings::SaveResult::Saved);
    EXPECT_EQ(states("TF_Provider", "ProviderNo")[2], QStringLiteral("P3 0 "));
}
