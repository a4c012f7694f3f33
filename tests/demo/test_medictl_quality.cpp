// The quality settings and the first-business approval through the real program: `setting`
// lists by the window's names for any operator and changes one only with the settings right,
// refusing a bad value with nothing stored; `gsp approve` sets a supplier's or drug's state with
// the GSP right, and a receipt then passes `bill audit`.

#include "core/Password.h"
#include "tests/support/SysFixture.h"

#include "tests/support/Medictl.h"

using namespace medi::test;

namespace {

// Seeds two operators with password pw, 质管员 holding every right and 开票员 lacking the settings and
// GSP rights, plus the supplier, store, employee and drug a receipt needs.
class MedictlQuality : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto sys = startSys(scratch(), folder(), Program::Tool);
        ASSERT_TRUE(sys->connected());
        // clerk starts as a copy of all, so it differs only in the two positions cleared below.
        QString all(200, QLatin1Char('1')), clerk = all;
        clerk[0] = QLatin1Char('0');   // no settings right
        clerk[4] = QLatin1Char('0');   // no GSP right
        // The account names are UTF-8 char literals, hence fromUtf8 when binding them.
        for (const auto& [acc, rights] : {std::pair{"质管员", all}, std::pair{"开票员", clerk}})
            execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperNote, OperPWD, OperRights) VALUES (?,?,?,?)"),
                   {QString::fromUtf8(acc), QString(), password::hash(QStringLiteral("pw")), rights});
        execOk(db(), QStringLiteral("INSERT INTO TF_Provider (ProviderNo, ShortName) VALUES ('P1','华康')"));
        execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','一号库')"));
        execOk(db(), QStringLiteral("INSERT INTO TF_Emp (EmpNo, EmpName) VALUES ('E1','张三')"));
        execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName) VALUES ('A01','阿莫西林胶囊','盒')"));
    }
    Outcome run(const QStringList& args, const char* user = "质管员", const QByteArray& input = {})
    {
        // user comes before input, so callers that pass stdin must name the operator too, as bill
        // save below does.
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), args, input, QString::fromUtf8(user), QStringLiteral("pw"), 300000);
    }
};

TEST_P(MedictlQuality, SettingsByNameAndTheFirstBusinessApproval)
{
    // Listing needs no settings right: the clerk gets the values, one name and value per line,
    // tab-separated.
    const Outcome shown = run({QStringLiteral("setting")}, "开票员");
    EXPECT_EQ(shown.code, 0) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.contains(QStringLiteral("首营审核\t否\n"))) << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains(QStringLiteral("供应商必备证照\t药品经营许可证/药品生产许可证,营业执照\n")));
    const Outcome refused = run({QStringLiteral("setting"), QStringLiteral("首营审核"), QStringLiteral("是")}, "开票员");
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, QStringLiteral("您没有执行该功能的权限,请与管理员联系!\n"));
    // 100 lies outside 1 to 99, so even the operator with every right is refused, and
    // EphedrineLimit stays 2, as checked below.
    const Outcome bad = run({QStringLiteral("setting"), QStringLiteral("含麻黄碱限购数量"), QStringLiteral("100")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err, QStringLiteral("含麻黄碱限购数量必须是1到99之间的整数!\n"));
    const Outcome set = run({QStringLiteral("setting"), QStringLiteral("首营审核"), QStringLiteral("是")});
    EXPECT_EQ(set.code, 0) << set.err.toStdString() << set.out.toStdString();
    // A change answers with the one setting it wrote, in the same form as the listing.
    EXPECT_EQ(set.out, QStringLiteral("首营审核\t是\n"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT FirstCheck FROM TS_Setup")).toInt(), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT EphedrineLimit FROM TS_Setup")).toInt(), 2);

    const QByteArray receipt = R"({"header":{"ProviderNo":"P1","EmpNo":"E1","StoreNo":"01"},
        "items":[{"PdtNo":"A01","UnitName":"盒","Quantity":2,"Price":5,"BatchNo":"B1"}]})";
    const Outcome saved = run({QStringLiteral("bill"), QStringLiteral("save"), QStringLiteral("进货单"), QStringLiteral("-")}, "质管员", receipt);
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    // The bill number is taken from the table, where this receipt is the only row.
    const QString no = scalar(db(), QStringLiteral("SELECT BillNo FROM T_Buy_Pick")).toString();
    const Outcome stopped = run({QStringLiteral("bill"), QStringLiteral("audit"), QStringLiteral("进货单"), no});
    EXPECT_EQ(stopped.code, 1);
    // With 首营审核 now on, the unapproved supplier P1 stops the approval.
    EXPECT_TRUE(stopped.err.contains(QStringLiteral("供应商 P1(华康)未通过首营企业审核,不能购进!"))) << stopped.err.toStdString();

    // The clerk lacks the GSP right, so approving is refused with code 1.
    EXPECT_EQ(run({QStringLiteral("gsp"), QStringLiteral("approve"), QStringLiteral("supplier"), QStringLiteral("p1")}, "开票员").code, 1);
    for (const char* kind : {"supplier", "drug"}) {
        const Outcome ok = run({QStringLiteral("gsp"), QStringLiteral("approve"), QString::fromLatin1(kind),
                                QString::fromLatin1(kind[0] == 's' ? "p1" : "a01")});
        EXPECT_EQ(ok.code, 0) << ok.err.toStdString();
    }
    // State 作废 ends with code 2, not the 1 of a refusal.
    EXPECT_EQ(run({QStringLiteral("gsp"), QStringLiteral("approve"), QStringLiteral("drug"), QStringLiteral("A01"),
                   QStringLiteral("--state"), QStringLiteral("作废")})
                  .code,
              2);
    const Outcome passed = run({QStringLiteral("bill"), QStringLiteral("audit"), QStringLiteral("进货单"), no});
    EXPECT_EQ(passed.code, 0) << passed.err.toStdString();
    // FirstOper holds the operator whose approval passed the supplier.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT FirstOper FROM TF_Provider WHERE ProviderNo='P1'")).toString(), QStringLiteral("质管员"));
}

} // namespace

MEDI_INSTANTIATE_DB_TEST(MedictlQuality);
