// Master data from CSV files on both engines: a whole file or nothing, errors by line, values
// stored as the text they are, and a listed table imports back as it was.

#include "core/Text.h"
#include "tests/masterdata/MdFixture.h"

#include "masterdata/Import.h"

#include <unicode/unistr.h>

using namespace mdtest;

namespace {

// Copies the bytes of the literal up to its first NUL without any conversion, so the UTF-8 text in
// these literals becomes a UTF-8 file; a file that must contain a NUL byte is therefore built with
// an explicit length instead (see the nul case below).
QByteArray U(const char* s) { return QByteArray(s); }

// Converts through ICU in two passes: the first extract call, with a null buffer and zero
// capacity, only returns the byte length the GB18030 form needs, and the second pass fills a
// buffer of exactly that size.
QByteArray gb18030(const QString& text)
{
    const icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    const int32_t n = u.extract(0, u.length(), nullptr, 0u, "GB18030");
    QByteArray out(n, '\0');
    u.extract(0, u.length(), out.data(), uint32_t(n), "GB18030");
    return out;
}

// Each TEST_P of this fixture runs once per database instantiated by MEDI_INSTANTIATE_DB_TEST
// below; the two helpers keep the tests to one line per import or lookup.
class ImportTest : public MdTest {
protected:
    // The table argument goes through tableOf, which accepts an alias ("drugs"), a Chinese name
    // ("药品资料") or a table name ("TF_Provider"). With update false, a row whose key already exists
    // is reported as a duplicate.
    mdimport::Result run(const char* table, const QByteArray& csv, bool update = false)
    {
        return mdimport::importCsv(db(), mdimport::tableOf(S(table)), csv, update);
    }
    // Returns the first column of the first row as text, so numbers compare as their text forms,
    // for example "180".
    QString value(const QString& sqlText, const QVariantList& binds = {})
    {
        return medi::test::scalar(db(), sqlText, binds).toString();
    }
};

TEST_P(ImportTest, AFileWithBadRowsImportsNothingAndNamesEachLine)
{
    const QByteArray csv = U("药品编号,药品名称,核算单位,零售价,生产厂家\r\n"
                             "P1,板蓝根颗粒,袋,12.5,\"某某药业,有限公司\"\r\n"
                             "P2,,盒,3,\"两行\n的厂名\"\r\n"    // line 3, spans two lines
                             "p1,重复,盒,1,\r\n"                  // line 5
                             "P4,感冒灵,盒,abc,\r\n"             // line 6
                             "\r\n"
                             "P5,好的,盒,1,\r\n");
    const mdimport::Result r = run("drugs", csv);
    // Every bad row is reported, not only the first, and because one row fails, the valid rows P1
    // and P5 are not stored either.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errors, (QStringList{S("第3行: 药品名称不能为空!"), S("第5行: 药品编号不能重复!"),
                                     S("第6行: 零售价的值“abc”无效!")}));
    EXPECT_EQ(count(S("TF_Pdt")), 0);
    EXPECT_EQ(r.inserted, 0);

    // The same file with its bad rows mended goes in whole.
    const QByteArray good = U("药品编号,药品名称,核算单位,零售价,生产厂家\r\n"
                              "P1,板蓝根颗粒,袋,12.5,\"某某药业,有限公司\"\r\n"
                              "P5,好的,盒,1,\r\n");
    const mdimport::Result ok = run("药品资料", good);
    EXPECT_TRUE(ok.ok) << ok.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ok.inserted, 2);
    EXPECT_EQ(value(S("SELECT Manufacturer FROM TF_Pdt WHERE PdtNo='P1'")), S("某某药业,有限公司"));
    // The rules of a new drug hold: defaults and the help code.
    EXPECT_EQ(value(S("SELECT CYC FROM TF_Pdt WHERE PdtNo='P1'")), S("180"));
    EXPECT_EQ(value(S("SELECT HelpCode FROM TF_Pdt WHERE PdtNo='P1'")), S("BLGKL"));
}

TEST_P(ImportTest, CellsHoldingSqlAreStoredAsText)
{
    // The lines end in a bare \n. C1's Addr "a""b" decodes to a"b, C2's FullName is empty, and its
    // Addr is %_ followed by a single backslash.
    const QByteArray csv = U("ClientNo,ShortName,FullName,Addr\n"
                             "C1,x,'; DROP TABLE TF_Client; --,\"a\"\"b\"\n"
                             "C2,x' OR '1'='1,,%_\\\n");
    const mdimport::Result r = run("customers", csv);
    ASSERT_TRUE(r.ok) << r.errors.join(QLatin1Char('\n')).toStdString();
    // Both rows are present and TF_Client still exists, so the statement text in C1 was stored and
    // never executed.
    EXPECT_EQ(count(S("TF_Client")), 2);
    EXPECT_EQ(value(S("SELECT FullName FROM TF_Client WHERE ClientNo='C1'")), S("'; DROP TABLE TF_Client; --"));
    EXPECT_EQ(value(S("SELECT Addr FROM TF_Client WHERE ClientNo='C1'")), S("a\"b"));
    EXPECT_EQ(value(S("SELECT ShortName FROM TF_Client WHERE ClientNo='C2'")), S("x' OR '1'='1"));
    EXPECT_EQ(value(S("SELECT Addr FROM TF_Client WHERE ClientNo='C2'")), S("%_\\"));
}

TEST_P(ImportTest, GB18030AndUtf8WithAByteOrderMarkReadAlike)
{
    // The key " V1 " has blanks around it, yet the lookup by 'V1' finds the row, so keys are
    // stored trimmed. This file is pure GB18030 with no marker.
    const QString text = S("供应商编号,供应商简称,地区\n V1 ,华东医药,01\n");
    const mdimport::Result a = run("suppliers", gb18030(text));
    ASSERT_TRUE(a.ok) << a.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(value(S("SELECT ShortName FROM TF_Provider WHERE ProviderNo='V1'")), S("华东医药"));
    // Here the file is UTF-8 with the three-byte EF BB BF prefix, and the table is given by its
    // table name rather than an alias.
    const mdimport::Result b = run("TF_Provider", QByteArray("\xEF\xBB\xBF") + S("供应商编号,供应商简称\nV2,国药\n").toUtf8());
    ASSERT_TRUE(b.ok) << b.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(value(S("SELECT ShortName FROM TF_Provider WHERE ProviderNo='V2'")), S("国药"));
}

TEST_P(ImportTest, UnitsGoThroughTheDrugsRules)
{
    // Creates P1 with base unit 盒, so the unit rows below can refer to it.
    ASSERT_TRUE(run("drugs", U("PdtNo,PdtName,UnitName\nP1,阿莫西林,盒\n")).ok);
    const mdimport::Result bad = run("units", U("药品编号,计量单位,换算比例\n"
                                               "P1,板,2\n"
                                               "P1,盒,10\n"     // the base unit
                                               "P1, 板 ,5\n"    // repeats the first row
                                               "P9,支,10\n"     // no such drug
                                               "P1,粒,0\n"));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.errors, (QStringList{S("第3行: 计量单位不能与核算单位相同!"), S("第4行: 计量单位不能重复!"),
                                       S("第5行: 药品编号P9不存在!"), S("第6行: 换算比例必须大于零!")}));
    EXPECT_EQ(count(S("TF_PdtUnit")), 0);

    const mdimport::Result ok = run("units", U("PdtNo,UnitName,Rate,SalePrice1\nP1,板,2,6\nP1,粒,20,0.6\n"));
    ASSERT_TRUE(ok.ok) << ok.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count(S("TF_PdtUnit"), S("PdtNo='P1'")), 2);
    // With update a unit that exists takes the new values.
    const mdimport::Result upd = run("units", U("PdtNo,UnitName,SalePrice1\nP1,板,6.5\n"), true);
    ASSERT_TRUE(upd.ok) << upd.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(upd.updated, 1);
    EXPECT_DOUBLE_EQ(medi::test::scalar(db(), S("SELECT SalePrice1 FROM TF_PdtUnit WHERE UnitName='板'")).toDouble(), 6.5);
    EXPECT_EQ(count(S("TF_PdtUnit"), S("PdtNo='P1'")), 2);
}

TEST_P(ImportTest, UpdateChangesOnlyTheColumnsOfTheFile)
{
    ASSERT_TRUE(run("drugs", U("PdtNo,PdtName,UnitName,SalePrice1,SalePrice2\nP1,甲,盒,10,8\n")).ok);
    const mdimport::Result plain = run("drugs", U("PdtNo,PdtName,UnitName,SalePrice1\nP1,甲,盒,11\n"));
    EXPECT_EQ(plain.errors, (QStringList{S("第2行: 药品编号不能重复!")}));
    // 'p1 ' matches P1 after trimming and case folding. P2 is new, so the required name and unit
    // of a new drug apply, and both messages are joined on its one line. The whole file fails, so
    // P1 keeps price 10 until the retry below.
    const mdimport::Result upd = run("drugs", U("PdtNo,SalePrice1\np1 ,11\nP2,\n"), true);
    EXPECT_EQ(upd.errors, (QStringList{S("第3行: 药品名称不能为空! 核算单位不能为空!")}));
    const mdimport::Result upd2 = run("drugs", U("PdtNo,SalePrice1\np1 ,11\n"), true);
    ASSERT_TRUE(upd2.ok) << upd2.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(upd2.updated, 1);
    EXPECT_DOUBLE_EQ(medi::test::scalar(db(), S("SELECT SalePrice1 FROM TF_Pdt WHERE PdtNo='P1'")).toDouble(), 11.0);
    // SalePrice2 is not a column of the update file, so it keeps the 8 written at the start.
    EXPECT_DOUBLE_EQ(medi::test::scalar(db(), S("SELECT SalePrice2 FROM TF_Pdt WHERE PdtNo='P1'")).toDouble(), 8.0);
}

TEST_P(ImportTest, HeaderMistakesStopBeforeAnyRow)
{
    const mdimport::Result r = run("stores", U("仓库编号,仓库名称,库存数量,StoreName\n01,主仓,1,x\n"));
    EXPECT_EQ(r.errors, (QStringList{S("第1行: 不能导入的列: 库存数量"), S("第1行: 列重复: StoreName")}));
    const mdimport::Result noKey = run("stores", U("仓库名称\n主仓\n"));
    EXPECT_EQ(noKey.errors, (QStringList{S("第1行: 缺少列: 仓库编号")}));
    // A Quantity column on drugs is refused as well. The count after it shows that none of these
    // three files stored a row.
    const mdimport::Result totals = run("drugs", U("PdtNo,PdtName,UnitName,Quantity\nP1,x,盒,5\n"));
    EXPECT_FALSE(totals.ok);
    EXPECT_EQ(count(S("TF_Store")) + count(S("TF_Pdt")), 0);
}

TEST_P(ImportTest, DrugsNeedTheRightStoresDoNot)
{
    // Sets every one of the 200 rights to '0'.
    CurrentRights = QString(200, QLatin1Char('0'));
    const mdimport::Result r = run("drugs", U("PdtNo,PdtName,UnitName\nP1,x,盒\n"));
    // The missing right stops the whole file: the message has no line prefix. Stores import under
    // the same empty rights.
    EXPECT_EQ(r.errors, (QStringList{QStringLiteral("您没有执行该功能的权限,请与管理员联系!")}));
    EXPECT_TRUE(run("stores", U("StoreNo,StoreName\n01,主仓\n")).ok);
}

TEST_P(ImportTest, AListedTableImportsBackAsItWas)
{
    // Clears the classes first, so the class export holds only the three rows written here.
    exec(S("DELETE FROM TDT_PdtCls"));
    ASSERT_TRUE(run("classes", U("编号,名称,上级编号\n01,西药,\n011,抗生素,01\n02,中药,\n")).ok);
    // E1's address keeps its leading and trailing blanks and its comma inside the quotes, while E2
    // has an escaped quote and empty dates.
    ASSERT_TRUE(run("employees", U("EmpNo,EmpName,Sex,Birthday,JoinDate,Addr\n"
                                   "E1,张三,男,1990-05-06,2020-01-02,\" 北京,朝阳 \"\n"
                                   "E2,\"李\"\"四\",女,,,\n"))
                    .ok);
    ASSERT_TRUE(run("drugs", U("PdtNo,PdtName,UnitName,PdtClsNo,SalePrice1,LowerLimit,IsDoctor,HelpCode\n"
                               "P1,阿莫西林,盒,011,12.3456,2.5,1,AMXL\n"
                               "P2,\"多行\n名称\",瓶,02,0,0,0,\n"))
                    .ok);
    ASSERT_TRUE(run("units", U("PdtNo,UnitName,Rate,BuyPrice\nP1,粒,24,0.1\n")).ok);

    // Tables are restored in this order. TF_Pdt is imported back before TF_PdtUnit, so P1 exists
    // again when its unit row is checked, since a unit of a missing drug is refused.
    for (const char* t : {"TDT_PdtCls", "TF_Emp", "TF_Pdt", "TF_PdtUnit"}) {
        SCOPED_TRACE(t);
        const QString before = mdimport::exportCsv(db(), S(t));
        exec(QStringLiteral("DELETE FROM %1").arg(S(t)));
        // The table name is passed without tableOf, and update is left at its default. After the
        // delete every row is an insert, and the second export must match the first character for
        // character.
        const mdimport::Result r = mdimport::importCsv(db(), S(t), before.toUtf8());
        ASSERT_TRUE(r.ok) << r.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(mdimport::exportCsv(db(), S(t)), before);
    }
    // Only the first ten characters are compared, because the stored date may come back with a
    // time part depending on the engine.
    EXPECT_EQ(value(S("SELECT Birthday FROM TF_Emp WHERE EmpNo='E1'")).left(10), S("1990-05-06"));
    EXPECT_EQ(value(S("SELECT Addr FROM TF_Emp WHERE EmpNo='E1'")), S(" 北京,朝阳 "));
    EXPECT_EQ(value(S("SELECT PdtName FROM TF_Pdt WHERE PdtNo='P2'")), S("多行\n名称"));
}

// The ephedrine flag of a drug and the retail flag of a customer go in by their labels and come
// back out of the list.
TEST_P(ImportTest, TheEphedrineAndRetailFlagsImportAndList)
{
    ASSERT_TRUE(run("drugs", U("药品编号,药品名称,核算单位,含麻黄碱\nE1,复方感冒片,盒,1\nP2,板蓝根颗粒,袋,0\n")).ok);
    // W1 leaves 零售客户 empty, so only R1 counts as retail.
    ASSERT_TRUE(run("clients", U("客户编号,客户简称,零售客户\nR1,散客,1\nW1,诊所,\n")).ok);
    EXPECT_EQ(value(S("SELECT PdtNo FROM TF_Pdt WHERE Ephedrine <> 0")), S("E1"));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM TF_Client WHERE IsRetail <> 0")), S("1"));
    EXPECT_EQ(value(S("SELECT IsRetail FROM TF_Client WHERE ClientNo = 'R1'")), S("1"));
    // Takes the header line of the export (the text before the first CRLF) and checks that the
    // English column name of the flag is listed.
    EXPECT_TRUE(mdimport::exportCsv(db(), S("TF_Pdt")).section(QStringLiteral("\r\n"), 0, 0).split(QLatin1Char(',')).contains(S("Ephedrine")));
    EXPECT_TRUE(mdimport::exportCsv(db(), S("TF_Client")).section(QStringLiteral("\r\n"), 0, 0).split(QLatin1Char(',')).contains(S("IsRetail")));
    EXPECT_FALSE(run("drugs", U("药品编号,药品名称,核算单位,含麻黄碱\nE3,复方止咳片,盒,是的\n")).ok) << "a flag is a number";
}

// Creates one instance of every ImportTest case for each database engine.
MEDI_INSTANTIATE_DB_TEST(ImportTest);

TEST(Csv, QuotesCommasAndLineBreaks)
{
    QList<int> lines;
    const QList<QStringList> rows = mdimport::parseCsv(S("a,\"b,c\",\"d\"\"e\"\r\n\"x\ny\",,\nlast"), &lines);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{S("a"), S("b,c"), S("d\"e")}));
    // Two commas after the quoted field give two empty fields; trailing empties are kept.
    EXPECT_EQ(rows[1], (QStringList{S("x\ny"), S(""), S("")}));
    EXPECT_EQ(rows[2], (QStringList{S("last")}));
    EXPECT_EQ(lines, (QList<int>{1, 2, 4}));
    // csvField quotes only a value that contains a comma or a quote, and doubles any quote inside,
    // while "plain" comes back unchanged.
    EXPECT_EQ(mdimport::csvField(S("a,b")), S("\"a,b\""));
    EXPECT_EQ(mdimport::csvField(S("say \"hi\"")), S("\"say \"\"hi\"\"\""));
    EXPECT_EQ(mdimport::csvField(S("plain")), S("plain"));
}

} // namespace

// Numbers beyond what a column may hold and texts with control characters are refused by line,
// and a file that is neither UTF-8 nor GB18030 is refused with the first line that reads as
// neither; nothing of such a file is stored.
TEST_P(ImportTest, HostileNumbersTextsAndEncodingsAreRefusedByLine)
{
    // Seeds P1, the only drug that must survive every refused file below.
    ASSERT_TRUE(run("drugs", U("PdtNo,PdtName,UnitName\nP1,阿莫西林,盒\n")).ok);
    // 1e308 is over the price ceiling of 1000000000, and -1 is under zero. Each error carries the
    // line of its own row.
    const mdimport::Result price = run("drugs", U("PdtNo,PdtName,UnitName,SalePrice1\nP2,感冒灵,盒,1e308\nP3,板蓝根,袋,-1\n"));
    EXPECT_FALSE(price.ok);
    ASSERT_EQ(price.errors.size(), 2) << price.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(price.errors[0].startsWith(S("第2行: ")) && price.errors[0].contains(S("不能大于1000000000!")))
        << price.errors[0].toStdString();
    EXPECT_TRUE(price.errors[1].startsWith(S("第3行: ")) && price.errors[1].contains(S("必须大于或等于零!")))
        << price.errors[1].toStdString();

    const mdimport::Result rate = run("units", U("PdtNo,UnitName,Rate\nP1,板,1e308\n"));
    EXPECT_FALSE(rate.ok);
    EXPECT_EQ(rate.errors, QStringList{S("第2行: 换算比例不能大于1000000!")});

    // The explicit size 32 is the whole literal except its terminator, so the NUL byte between A
    // and B reaches the importer.
    const mdimport::Result nul = run("drugs", QByteArray("PdtNo,PdtName,UnitName\nP4,A\0B,x\n", 32));
    EXPECT_FALSE(nul.ok);
    ASSERT_EQ(nul.errors.size(), 1);
    EXPECT_TRUE(nul.errors[0].startsWith(S("第2行: ")) && nul.errors[0].contains(S("控制字符"))) << nul.errors[0].toStdString();

    // "Café" in Latin-1 on line 3: neither encoding reads it.
    const mdimport::Result latin1 = run("drugs", QByteArray("PdtNo,PdtName,UnitName\nP5,ok,x\nP6,Caf\xE9\n"));
    EXPECT_FALSE(latin1.ok);
    ASSERT_EQ(latin1.errors.size(), 1);
    EXPECT_TRUE(latin1.errors[0].startsWith(S("第3行: "))) << latin1.errors[0].toStdString();

    // Only the seeded P1 remains, and no unit was written.
    EXPECT_EQ(count(S("TF_Pdt")), 1);
    EXPECT_EQ(count(S("TF_PdtUnit")), 0);
}
