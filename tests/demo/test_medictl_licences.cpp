// Licences through the real program: `import licences` refuses a file by its lines and writes
// nothing, imports and with --update replaces; `list licences` gives the file back; a receipt
// from a supplier whose licence has expired is refused at `bill audit` with the licence named;
// `report 证照效期预警` lists it.

#include "core/Password.h"
#include "tests/support/SysFixture.h"

#include "tests/support/Medictl.h"

#include <QFile>
#include <QJsonArray>

using namespace medi::test;

namespace {

// Seeds one operator holding every right, supplier P1 whose full name the expiry refusal quotes,
// store 01, employee E1 and drug A01, so the receipt below refers only to rows that exist.
class MedictlLicences : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skipped engine or a failed base setup leaves no database to seed.
        if (IsSkipped() || HasFatalFailure())
            return;
        auto sys = startSys(scratch(), folder(), Program::Tool);
        // ASSERT_TRUE ends SetUp on failure, and gtest then skips the test body.
        ASSERT_TRUE(sys->connected());
        // Each of the 200 positions of the rights string is '1', so no command below is refused
        // for a missing right.
        QString rights(200, QLatin1Char('1'));
        // The stored password is the hash of pw, the same plain text run() passes at sign-in.
        execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperNote, OperPWD, OperRights) VALUES (?,?,?,?)"),
               {QStringLiteral("质管员"), QString(), password::hash(QStringLiteral("pw")), rights});
        execOk(db(), QStringLiteral("INSERT INTO TF_Provider (ProviderNo, ShortName, FullName) VALUES ('P1','华康','华康医药有限公司')"));
        execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','一号库')"));
        execOk(db(), QStringLiteral("INSERT INTO TF_Emp (EmpNo, EmpName) VALUES ('E1','张三')"));
        execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName) VALUES ('A01','阿莫西林胶囊','盒')"));
    }
    Outcome run(const QStringList& args, const QByteArray& input = {})
    {
        // Runs the program at MEDICTL_PATH on the test folder, signed in as 质管员 with pw; input is
        // handed over for commands given '-' in place of a file, as bill save below.
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), args, input, QStringLiteral("质管员"), QStringLiteral("pw"), 300000);
    }
    QString file(const char* name, const char* content)
    {
        // Writes content's bytes unchanged into the test folder and returns the path, so the UTF-8
        // text of the literals reaches the import as it is.
        const QString path = folder() + QLatin1Char('/') + QString::fromLatin1(name);
        QFile f(path);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
};

TEST_P(MedictlLicences, ImportListApprovalAndAlert)
{
    const Outcome bad = run({QStringLiteral("import"), QStringLiteral("licences"),
                             file("bad.csv", "OwnerKind,OwnerNo,LicenseKind,ValidTo\n供应商,P1,营业执照,2030-01-01\n"
                                             "供应商,P1,驾驶证,2030-01-01\n")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err, QStringLiteral("第3行: 证照类别“驾驶证”不存在!\n文件有错误,没有导入任何数据。\n"));
    // The valid row before it was not stored either: one bad line keeps the whole file out.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_License")).toInt(), 0);

    // The trading licence ends 2020-06-30, before the receipt date 2024-05-06 used below, while
    // the business licence runs to 2030.
    const QString good = file("good.csv", "OwnerKind,OwnerNo,LicenseKind,LicenseNo,ValidTo\n"
                                          "供应商,P1,营业执照,YY1,2030-01-01\n供应商,P1,药品经营许可证,AA1,2020-06-30\n");
    const Outcome in = run({QStringLiteral("import"), QStringLiteral("licences"), good});
    ASSERT_EQ(in.code, 0) << in.err.toStdString();
    EXPECT_EQ(in.json().value(QStringLiteral("inserted")).toInt(), 2);

    // The check on: a receipt dated after the trading licence ended is refused by its approval.
    execOk(db(), QStringLiteral("UPDATE TS_Setup SET LicenseCheck=1"));
    const Outcome saved = run({QStringLiteral("bill"), QStringLiteral("save"), QStringLiteral("进货单"), QStringLiteral("-")},
                              R"({"header":{"ProviderNo":"P1","EmpNo":"E1","StoreNo":"01","BillDate":"2024-05-06"},
                                  "items":[{"PdtNo":"A01","Quantity":2,"Price":5,"BatchNo":"B1","AbateDate":"20300101"}]})");
    // Saving is not checked against licences; the refusal comes only at the approval.
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    const QString billNo = saved.json().value(QStringLiteral("BillNo")).toString();
    const Outcome refused = run({QStringLiteral("bill"), QStringLiteral("audit"), QStringLiteral("进货单"), billNo});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("供应商P1(华康医药有限公司)的药品经营许可证(编号AA1)已于2020-06-30过期!")))
        << refused.err.toStdString();
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT IsAudit FROM T_Buy_Pick WHERE BillNo=?"), {billNo}).toInt(), 0);

    const QString renewed = file("renewed.csv", "OwnerKind,OwnerNo,LicenseKind,LicenseNo,ValidTo\n供应商,P1,药品经营许可证,AA2,2030-06-30\n");
    EXPECT_EQ(run({QStringLiteral("import"), QStringLiteral("licences"), renewed}).code, 1);   // exists already
    // With --update the existing 药品经营许可证 of P1 takes the new number AA2 and end date 2030-06-30,
    // counted as updated rather than inserted.
    const Outcome updated = run({QStringLiteral("import"), QStringLiteral("licences"), renewed, QStringLiteral("--update")});
    ASSERT_EQ(updated.code, 0) << updated.err.toStdString();
    EXPECT_EQ(updated.json().value(QStringLiteral("updated")).toInt(), 1);
    const Outcome approved = run({QStringLiteral("bill"), QStringLiteral("audit"), QStringLiteral("进货单"), billNo});
    // The same bill now passes, its date 2024-05-06 falling before the new end 2030-06-30.
    EXPECT_EQ(approved.code, 0) << approved.err.toStdString();

    const Outcome listed = run({QStringLiteral("list"), QStringLiteral("licences")});
    // Every column appears in every row, empty where the import gave none, with CRLF line ends;
    // AA1 is gone because the update replaced it.
    EXPECT_EQ(listed.out, QStringLiteral("OwnerKind,OwnerNo,LicenseKind,LicenseNo,Issuer,ValidFrom,ValidTo,FilePath,Memo\r\n"
                                         "供应商,P1,药品经营许可证,AA2,,,2030-06-30,,\r\n"
                                         "供应商,P1,营业执照,YY1,,,2030-01-01,,\r\n"));

    // Nothing ends soon; an agreement that ended long ago shows.
    const QStringList report{QStringLiteral("report"), QStringLiteral("证照效期预警")};
    Outcome alert = run(report);
    ASSERT_EQ(alert.code, 0) << alert.err.toStdString();
    EXPECT_TRUE(alert.json().value(QStringLiteral("rows")).toArray().isEmpty()) << alert.out.toStdString();
    // An end date already past is still accepted by the import; only the report flags it.
    const Outcome old = run({QStringLiteral("import"), QStringLiteral("licences"),
                             file("old.csv", "OwnerKind,OwnerNo,LicenseKind,ValidTo\n供应商,P1,质量保证协议,2020-01-01\n")});
    ASSERT_EQ(old.code, 0) << old.err.toStdString();
    alert = run(report);
    const QJsonArray rows = alert.json().value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 1) << alert.out.toStdString();
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("证照类别")).toString(), QStringLiteral("质量保证协议"));
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("状态")).toString(), QStringLiteral("已过期"));
}

// Runs the test for each database engine the macro sets up.
MEDI_INSTANTIATE_DB_TEST(MedictlLicences);

} // namespace
