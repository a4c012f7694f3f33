// Licences on both engines: the CSV import (a whole file or nothing, every bad line named,
// --update replacing the row of the same owner and kind), the list, an owner's licences replaced
// at once, the rights, and the licence kinds as a dictionary users add to.

#include "core/Text.h"
#include "tests/masterdata/MdFixture.h"

#include "masterdata/Import.h"
#include "masterdata/Licenses.h"
#include "stock/LicenseRule.h"

using namespace mdtest;

namespace {

class LicenceImportTest : public MdTest {
protected:
    void SetUp() override
    {
        MdTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(S("INSERT INTO TF_Provider (ProviderNo, ShortName, FullName) VALUES ('G01', '康华', '康华医药有限公司')"));
        exec(S("INSERT INTO TF_Client (ClientNo, ShortName) VALUES ('K01', '仁和大药房')"));
        exec(S("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName) VALUES ('A01', '阿莫西林胶囊', '盒')"));
    }
    mdimport::Result run(const char* csv, bool update = false)
    {
        return mdimport::importCsv(db(), mdimport::tableOf(S("licences")), QByteArray(csv), update);
    }
    QString list() { return mdimport::exportCsv(db(), mdimport::tableOf(S("licences"))); }
};

TEST_P(LicenceImportTest, BadLinesAreNamedAndNothingIsWritten)
{
    const mdimport::Result r = run("OwnerKind,OwnerNo,LicenseKind,LicenseNo,Issuer,ValidFrom,ValidTo\r\n"
                                   "供应商,g01,药品经营许可证,苏AA001,省局,2024-01-01,2029-12-31\r\n"
                                   "厂家,G01,营业执照,X,,,\r\n"                      // 3
                                   "供应商,G99,营业执照,X,,,\r\n"                    // 4
                                   "客户,K01,驾驶证,X,,,\r\n"                        // 5
                                   "药品,A01,药品注册证/批准文号,H1,,2024-13-01,\r\n"  // 6
                                   "客户,K01,营业执照,Y,,2025-01-01,2024-12-31\r\n"   // 7
                                   "供应商,G01,药品经营许可证,苏AA002,,,\r\n"         // 8: the same kind again
                                   "客户,,营业执照,Y,,,\r\n"                          // 9
                                   "\r\n"
                                   "药品,A01,药品注册证/批准文号,H2,,20240101,\r\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errors, (QStringList{S("第3行: 证照所属必须是供应商、客户或药品!"), S("第4行: 供应商编号G99不存在!"),
                                     S("第5行: 证照类别“驾驶证”不存在!"), S("第6行: 有效期起的值“2024-13-01”无效!"),
                                     S("第7行: 有效期至不能早于有效期起!"), S("第8行: 供应商G01的药品经营许可证已存在!"),
                                     S("第9行: 客户编号不能为空!")}));
    EXPECT_EQ(count(S("TF_License")), 0);

    // A header without the owner's code, or with a column no licence has.
    const mdimport::Result h = run("OwnerKind,证照类别,颜色\r\n供应商,营业执照,红\r\n");
    EXPECT_EQ(h.errors, (QStringList{S("第1行: 不能导入的列: 颜色"), S("第1行: 缺少列: 所属编号")}));
}

TEST_P(LicenceImportTest, UpdateReplacesTheRowOfTheSameOwnerAndKind)
{
    const char* first = "证照所属,所属编号,证照类别,证照编号,发证机关,有效期起,有效期至,扫描件,备注\r\n"
                        "供应商,g01,药品经营许可证,苏AA001,省局,2024-01-01,2029-12-31,,\r\n"
                        "供应商,G01,营业执照,913201,市场监督管理局,2020/1/5,,/scan/yy.pdf,\"长期,有效\"\r\n"
                        "药品,A01,药品注册证/批准文号,国药准字H1,,,,,\r\n";
    mdimport::Result r = run(first);
    ASSERT_TRUE(r.ok) << r.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(r.inserted, 3);
    const QString listed = list();
    EXPECT_EQ(listed, S("OwnerKind,OwnerNo,LicenseKind,LicenseNo,Issuer,ValidFrom,ValidTo,FilePath,Memo\r\n"
                        "供应商,G01,药品经营许可证,苏AA001,省局,2024-01-01,2029-12-31,,\r\n"
                        "供应商,G01,营业执照,913201,市场监督管理局,2020-01-05,,/scan/yy.pdf,\"长期,有效\"\r\n"
                        "药品,A01,药品注册证/批准文号,国药准字H1,,,,,\r\n"));

    // Without --update an existing licence is a duplicate; with it the row is replaced whole
    // (the emptied issuer too), an identical row counts as unchanged.
    const char* second = "OwnerKind,OwnerNo,LicenseKind,LicenseNo,Issuer,ValidFrom,ValidTo\r\n"
                         "供应商,G01,药品经营许可证,苏AA009,,2025-01-01,2030-12-31\r\n"
                         "客户,K01,营业执照,92K,,,2027-06-30\r\n";
    r = run(second);
    EXPECT_EQ(r.errors, QStringList{S("第2行: 供应商G01的药品经营许可证已存在!")});
    r = run(second, true);
    ASSERT_TRUE(r.ok) << r.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(r.inserted, 1);
    const QList<license::Licence> g = license::ofOwner(db(), S("供应商"), QStringLiteral("G01"));
    ASSERT_EQ(g.size(), 2);
    EXPECT_EQ(g[0].kind, S("药品经营许可证"));
    EXPECT_EQ(g[0].number, S("苏AA009"));
    EXPECT_EQ(g[0].issuer, QString());
    EXPECT_EQ(g[0].validTo, QDate(2030, 12, 31));
    EXPECT_EQ(count(S("TF_License")), 4);

    // The list imports back as it is.
    r = mdimport::importCsv(db(), mdimport::tableOf(S("licences")), list().toUtf8(), true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.unchanged, 4);
}

// Each owner kind needs its own right or the quality manager's; the list leaves out what the
// operator may not read.
TEST_P(LicenceImportTest, RightsFollowTheOwnerKind)
{
    ASSERT_TRUE(run("OwnerKind,OwnerNo,LicenseKind\r\n供应商,G01,营业执照\r\n客户,K01,营业执照\r\n").ok);
    QString rights(200, QLatin1Char('0'));
    rights[12] = QLatin1Char('1');   // 13: customers
    CurrentRights = rights;
    const mdimport::Result r = run("OwnerKind,OwnerNo,LicenseKind\r\n客户,K01,质量保证协议\r\n供应商,G01,质量保证协议\r\n");
    EXPECT_EQ(r.errors, QStringList{S("第3行: 您没有执行该功能的权限,请与管理员联系!")});
    EXPECT_EQ(list(), S("OwnerKind,OwnerNo,LicenseKind,LicenseNo,Issuer,ValidFrom,ValidTo,FilePath,Memo\r\n"
                        "客户,K01,营业执照,,,,,,\r\n"));
    rights[4] = QLatin1Char('1');   // 5: GSP
    CurrentRights = rights;
    EXPECT_TRUE(run("OwnerKind,OwnerNo,LicenseKind\r\n供应商,G01,质量保证协议\r\n").ok);
}

// The 证照 page saves an owner's licences at once: every problem reported together and nothing
// written, removed ones deleted, each change in the log.
TEST_P(LicenceImportTest, AnOwnersLicencesAreReplacedTogether)
{
    license::Licence a, b;
    a.kind = S("营业执照");
    a.number = S("91-1");
    b.kind = S("营业执照");
    b.validFrom = QDate(2026, 2, 1);
    b.validTo = QDate(2026, 1, 1);
    try {
        licenses::replace(db(), S("客户"), QStringLiteral("K01"), {a, b});
        ADD_FAILURE() << "saved";
    } catch (const BusinessError& e) {
        EXPECT_EQ(e.message(), S("有效期至不能早于有效期起!\n证照类别“营业执照”重复!"));
    }
    EXPECT_EQ(count(S("TF_License")), 0);

    b.kind = S("医疗机构执业许可证");
    b.validFrom = QDate();
    const int logged = count(S("TS_ChangeLog"));
    licenses::replace(db(), S("客户"), QStringLiteral("k01"), {a, b});
    EXPECT_EQ(count(S("TF_License"), S("OwnerNo='K01'")), 2);
    licenses::replace(db(), S("客户"), QStringLiteral("K01"), {b});
    EXPECT_EQ(count(S("TF_License")), 1);
    EXPECT_EQ(count(S("TS_ChangeLog"), S("TableName='TF_License'")), 3);
    EXPECT_EQ(count(S("TS_ChangeLog")), logged + 3);
}

// The licences belong to their owner: its code stays while it has any, and they go with it.
TEST_P(LicenceImportTest, LicencesKeepTheOwnersCodeAndGoWithIt)
{
    ASSERT_TRUE(run("OwnerKind,OwnerNo,LicenseKind\r\n供应商,G01,营业执照\r\n药品,A01,药品注册证/批准文号\r\n客户,K01,营业执照\r\n").ok);
    for (const auto& [kind, code, label] : {std::tuple{md::Kind::Provider, "G01", "供应商编号"}, std::tuple{md::Kind::Pdt, "A01", "药品编号"}}) {
        MasterData d(kind, db());
        TMDataSet mds;
        d.wire(mds);
        ASSERT_TRUE(d.openKey(S(code)));
        EXPECT_TRUE(d.keyLocked());
        d.master().setValue(d.info().key, S("NEW1"));
        sink.clear();
        EXPECT_FALSE(mds.Save(db()));
        EXPECT_EQ(lastMsg(), S(label) + S("已被其他资料或单据使用,不能更改!"));
        mds.Undo();
        ASSERT_TRUE(d.openKey(S(code)));
        ASSERT_TRUE(mds.Delete(db())) << lastMsg().toStdString();
    }
    EXPECT_EQ(count(S("TF_License")), 1);
    EXPECT_EQ(count(S("TF_License"), S("OwnerKind=?"), {S("客户")}), 1);
}

// Users add licence kinds; a kind licences or the requirement name keeps its name and stays.
TEST_P(LicenceImportTest, LicenceKindsAreADictionaryUsersAddTo)
{
    DictData d(md::Dict::LicenseKind, db());
    TMDataSet mds;
    d.wire(mds);
    d.open();
    ASSERT_TRUE(d.entries().append());
    d.entries().setValue(S("LicenseKindNo"), S("101"));
    d.entries().setValue(S("LicenseKindName"), S("GSP证书"));
    ASSERT_TRUE(mds.Save(db())) << lastMsg().toStdString();
    ASSERT_TRUE(run("OwnerKind,OwnerNo,LicenseKind\r\n供应商,G01,GSP证书\r\n").ok);

    // A second entry of the same name or one with a comma (the requirement's separator), then
    // renaming and deleting kinds in use.
    for (const auto& [name, says] : {std::pair{"GSP证书", "名称不能重复!"}, std::pair{"许可证,附件", "证照类别的名称不能含有逗号!"}}) {
        ASSERT_TRUE(d.entries().append());
        d.entries().setValue(S("LicenseKindNo"), S("102"));
        d.entries().setValue(S("LicenseKindName"), S(name));
        EXPECT_FALSE(mds.Save(db()));
        EXPECT_EQ(lastMsg(), S(says));
        mds.Undo();
    }
    for (const char* name : {"GSP证书", "营业执照"}) {   // a licence names it; the requirement names it
        ASSERT_TRUE(d.entries().locate(S("LicenseKindName"), S(name)));
        d.entries().setValue(S("LicenseKindName"), S("改名"));
        EXPECT_FALSE(mds.Save(db()));
        EXPECT_EQ(lastMsg(), S("该证照类别已被证照或证照效期检查的设置使用,名称不能更改!"));
        mds.Undo();
        ASSERT_TRUE(d.entries().locate(S("LicenseKindName"), S(name)));
        EXPECT_FALSE(mds.Delete(db()));
        EXPECT_EQ(lastMsg(), S("该证照类别已被证照或证照效期检查的设置使用,不能删除!"));
    }
    EXPECT_EQ(count(S("TD_LicenseKind"), S("LicenseKindName IN ('GSP证书', '营业执照')")), 2);
    // One no licence and no requirement names goes.
    ASSERT_TRUE(d.entries().locate(S("LicenseKindName"), S("法人委托书")));
    EXPECT_TRUE(mds.Delete(db())) << lastMsg().toStdString();
}

MEDI_INSTANTIATE_DB_TEST(LicenceImportTest);

// The requirement "a/b,c": any one of a and b, and c.
TEST(LicenceRequirement, GroupsAndAlternatives)
{
    const QStringList known{S("药品注册证/批准文号")};
    const QList<std::pair<const char*, QList<QStringList>>> cases = {
        {"药品经营许可证/药品生产许可证,营业执照", {{S("药品经营许可证"), S("药品生产许可证")}, {S("营业执照")}}},
        {" 营业执照 / 医疗机构执业许可证 ", {{S("营业执照"), S("医疗机构执业许可证")}}},
        {"营业执照,,营业执照/营业执照, ", {{S("营业执照")}, {S("营业执照")}}},
        {"药品注册证/批准文号/营业执照,质量保证协议", {{S("药品注册证/批准文号"), S("营业执照")}, {S("质量保证协议")}}},
        {"", {}},
    };
    for (const auto& [text, groups] : cases)
        EXPECT_EQ(settings::licenseNeed(S(text), known), groups) << text;
}

TEST(LicenceRequirement, StateOnADay)
{
    const QDate day(2026, 5, 10);
    auto state = [&](const QDate& from, const QDate& to) {
        license::Licence l;
        l.validFrom = from;
        l.validTo = to;
        return licenses::stateOf(l, day, 30);
    };
    EXPECT_EQ(state({}, day.addDays(-1)), S("已过期"));
    EXPECT_EQ(state(day.addDays(1), {}), S("未生效"));
    EXPECT_EQ(state({}, day), S("即将到期"));
    EXPECT_EQ(state({}, day.addDays(30)), S("即将到期"));
    EXPECT_EQ(state({}, day.addDays(31)), S("有效"));
    EXPECT_EQ(state(day, {}), S("长期有效"));
}

} // namespace
