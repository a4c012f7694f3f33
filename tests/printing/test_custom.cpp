// Designed bill prints: the stored layout format, the data sources of every class, the pages a
// layout gives and the PDFs and layout files of medictl.

#include "core/Password.h"
#include "printing/CustomRpt.h"
#include "tests/support/Medictl.h"
#include "tests/support/SysFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace medi::test {
namespace {

using namespace printing;

// Builds a one-line cell at the given position and width in the layout's units. The default
// alignment is 0x01 | 0x80.
Cell cell(double x, double y, double w, const QString& text, int align = 0x01 | 0x80)
{
    Cell c;
    c.x = x;
    c.y = y;
    c.w = w;
    c.text = text;
    c.align = align;
    return c;
}

// A receipt print: title with the company, the header fields, one line per item with its
// amount, sums in the summary, page numbers in the footer.
CustomLayout receiptLayout()
{
    // Brackets in cell text name a field. Head and variable names such as 使用单位名称 and 供应商全称 fill
    // the title. 合计(…) sums a column, and 大写(…) spells it in Chinese. A name no source knows, like
    // 不存在的字段, is printed unchanged.
    CustomLayout l;
    l.band(BandKind::Title).height = 20;
    Cell t = cell(0, 0, 190, QStringLiteral("[使用单位名称]进货单"), 0x04 | 0x80);
    t.font = {Face::Kai, 21, true};
    t.h = 10;
    l.band(BandKind::Title).cells << t << cell(0, 12, 90, QStringLiteral("供应商：[供应商全称]"))
                                  << cell(100, 12, 90, QStringLiteral("单号：[单号] [不存在的字段]"));
    l.band(BandKind::PageHeader).height = 6;
    l.band(BandKind::PageHeader).cells << cell(0, 0, 60, QStringLiteral("药品名称")) << cell(60, 0, 40, QStringLiteral("金额"));
    l.band(BandKind::Item).height = 6;
    // The amount cell is framed on all four sides and keeps 2 decimals, so an item amount of 0.1
    // prints as 0.10.
    Cell amount = cell(60, 0, 40, QStringLiteral("[金额]"), 0x02 | 0x80);
    amount.decimals = 2;
    amount.frameLeft = amount.frameTop = amount.frameRight = amount.frameBottom = true;
    l.band(BandKind::Item).cells << cell(0, 0, 60, QStringLiteral("[药品名称]")) << amount;
    l.band(BandKind::PageFooter).height = 6;
    // The footer sums only the rows on its own page. The summary at the end of the bill sums all
    // of them.
    l.band(BandKind::PageFooter).cells << cell(0, 0, 80, QStringLiteral("本页合计：[合计(金额)] 第[页号]页/共[总页数]页"));
    l.band(BandKind::Summary).height = 12;
    l.band(BandKind::Summary).cells << cell(0, 0, 190, QStringLiteral("合计：[合计(金额)] 大写：[大写(金额)]"))
                                    << cell(0, 6, 190, QStringLiteral("打印日期：[打印日期]"));
    return l;
}

// Runs an external program, waits at most 60 seconds and returns whatever it wrote to stdout,
// decoded as UTF-8. stderr is ignored, and a timeout or a failed start yields the partial or empty
// output.
QString tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(CustomLayoutFormat, RoundTripsEveryProperty)
{
    // The page size and left margin are set away from their defaults, so the round trip also
    // covers the page fields and not only the bands.
    CustomLayout l = receiptLayout();
    l.width = 241;
    l.height = 140;
    l.left = 5;
    const auto back = fromBytes(toBytes(l));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == l);
}

TEST(CustomLayoutFormat, RefusesWhatIsNotOurs)
{
    const QByteArray good = toBytes(receiptLayout());
    // Parses the valid layout, applies one edit and serialises it again, so each case below
    // differs from an accepted layout by a single change.
    auto edited = [&](const std::function<void(QJsonObject&)>& edit) {
        QJsonObject o = QJsonDocument::fromJson(good).object();
        edit(o);
        return QJsonDocument(o).toJson();
    };
    // QJsonObject and QJsonArray values are copies. Setting a key on the first item cell therefore
    // means writing the cell, the cells array, the item band and the bands object back one level
    // at a time.
    auto firstItemCell = [](QJsonObject& o, const char* key, const QJsonValue& v) {
        QJsonObject bands = o[QStringLiteral("bands")].toObject();
        QJsonObject item = bands[QStringLiteral("item")].toObject();
        QJsonArray cells = item[QStringLiteral("cells")].toArray();
        QJsonObject c = cells[0].toObject();
        c[QLatin1String(key)] = v;
        cells[0] = c;
        item[QStringLiteral("cells")] = cells;
        bands[QStringLiteral("item")] = item;
        o[QStringLiteral("bands")] = bands;
    };
    QByteArray foreign("\x07\x00RPTDESIGN\x01\x02", 13);
    foreign += QByteArray(300, '\xff');
    const QList<std::pair<const char*, QByteArray>> cases{
        {"empty", QByteArray()},
        {"another program's binary layout", foreign},
        {"truncated", good.left(good.size() / 2)},
        {"JSON of something else", QByteArray(R"({"report":{"bands":[]}})")},
        {"a later version", edited([](QJsonObject& o) { o[QStringLiteral("version")] = 2; })},
        {"paper too small", edited([](QJsonObject& o) { o[QStringLiteral("page")] = QJsonObject{{QStringLiteral("width"), 5}}; })},
        {"margins eat the paper", edited([](QJsonObject& o) {
             o[QStringLiteral("page")] = QJsonObject{{QStringLiteral("width"), 50}, {QStringLiteral("left"), 30}, {QStringLiteral("right"), 30}};
         })},
        {"cell outside the band", edited([&](QJsonObject& o) { firstItemCell(o, "y", 50); })},
        {"unknown face", edited([&](QJsonObject& o) { firstItemCell(o, "font", QStringLiteral("Comic")); })},
        {"odd frame", edited([&](QJsonObject& o) { firstItemCell(o, "frame", QStringLiteral("ltrbx")); })},
        {"text as a number", edited([&](QJsonObject& o) { firstItemCell(o, "x", QStringLiteral("1")); })},
        {"bands taller than the page", edited([](QJsonObject& o) {
             QJsonObject bands = o[QStringLiteral("bands")].toObject();
             for (const char* b : {"title", "summary"})
                 bands[QLatin1String(b)] = QJsonObject{{QStringLiteral("height"), 200}};
             o[QStringLiteral("bands")] = bands;
         })},
    };
    // Each case must fail and also fill in a non-empty reason.
    for (const auto& [what, bytes] : cases) {
        QString why;
        EXPECT_FALSE(fromBytes(bytes, &why).has_value()) << what;
        EXPECT_FALSE(why.isEmpty()) << what;
    }
    // A thousand cells holding only text in one band must be refused as well. Here only the
    // refusal is checked, not the reason.
    QJsonObject many = QJsonDocument::fromJson(good).object();
    QJsonArray cells;
    for (int i = 0; i < 1000; ++i)
        cells.append(QJsonObject{{QStringLiteral("text"), QStringLiteral("x")}});
    QJsonObject bands = many[QStringLiteral("bands")].toObject();
    bands[QStringLiteral("title")] = QJsonObject{{QStringLiteral("height"), 20}, {QStringLiteral("cells"), cells}};
    many[QStringLiteral("bands")] = bands;
    EXPECT_FALSE(fromBytes(QJsonDocument(many).toJson()).has_value());
}

TEST(CustomLayoutPages, BandsSumsAndPageNumbers)
{
    CustomData d;
    d.head.insert(QStringLiteral("单号"), QStringLiteral("JH1"));
    d.head.insert(QStringLiteral("供应商全称"), QStringLiteral("华康医药有限公司"));
    d.vars.insert(QStringLiteral("使用单位名称"), QStringLiteral("康宁大药房"));
    d.vars.insert(QStringLiteral("打印日期"), QStringLiteral("2026-12-13"));
    // Fifty rows of 0.1 each, so the first page's footer sums 14 × 0.1 = 1.4.
    for (int i = 0; i < 50; ++i)
        d.items << QHash<QString, QVariant>{{QStringLiteral("药品名称"), QStringLiteral("药%1").arg(i)}, {QStringLiteral("金额"), 0.1}};
    CustomLayout l = receiptLayout();
    l.height = 140;   // 140 - 20 margins - 20 title - 6 header - 6 footer: 14 rows on the first page
    const Document doc = customDocument(l, d);
    ASSERT_EQ(doc.pages.size(), 4);
    EXPECT_EQ(doc.pages[0].itemRows, 14);
    EXPECT_EQ(doc.pages[1].itemRows, 18);   // no title after the first page
    const Page& first = doc.pages[0];
    EXPECT_TRUE(first.hasText(QStringLiteral("康宁大药房进货单")));
    EXPECT_TRUE(first.hasText(QStringLiteral("供应商：华康医药有限公司")));
    EXPECT_TRUE(first.hasText(QStringLiteral("单号：JH1 [不存在的字段]")));   // an unknown name stays as typed
    EXPECT_TRUE(first.hasText(QStringLiteral("0.10")));
    EXPECT_TRUE(first.hasText(QStringLiteral("本页合计：1.4 第1页/共4页"))) << first.texts().join('|').toStdString();
    EXPECT_FALSE(doc.pages[1].hasText(QStringLiteral("康宁大药房进货单")));
    // The column headings of the page header repeat on the second page, while the title does not.
    EXPECT_TRUE(doc.pages[1].hasText(QStringLiteral("药品名称")));   // the page header on every page
    // 50 x 0.1 summed in money: exactly 5, no floating remainder.
    EXPECT_TRUE(doc.pages.last().hasText(QStringLiteral("合计：5 大写：伍元整"))) << doc.pages.last().texts().join('|').toStdString();
    EXPECT_TRUE(doc.pages.last().hasText(QStringLiteral("打印日期：2026-12-13")));
}

// Builds one database for every CustomPrint test: the company name in TS_Setup, two stores, two
// employees, a provider, a client, a product, two operators and one receipt bill JH202612000001
// with two item rows. Later tests check the names, sums and rights against exactly these rows.
class CustomPrint : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // When the base SetUp skipped the test or failed fatally, the inserts below are not
        // attempted.
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            // The system is started with the tool program inside its own block, so the handle is
            // released at the closing brace before any rows are written through db().
            auto sys = startSys(scratch(), folder(), Program::Tool);
            ASSERT_TRUE(sys->connected());
        }
        auto x = [this](const char* text, const QVariantList& binds = {}) { execOk(db(), QString::fromUtf8(text), binds); };
        x("UPDATE TS_Setup SET UserName='康宁大药房'");
        x("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','总店')");
        x("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('02','西门分店')");
        x("INSERT INTO TF_Emp (EmpNo, EmpName) VALUES ('E1','张三')");
        x("INSERT INTO TF_Emp (EmpNo, EmpName) VALUES ('E2','李四')");
        x("INSERT INTO TF_Provider (ProviderNo, ShortName, FullName, LinkMan) VALUES ('P1','华康','华康医药有限公司','王五')");
        x("INSERT INTO TF_Client (ClientNo, ShortName, FullName) VALUES ('C1','仁和','仁和诊所')");
        x("INSERT INTO TF_Pdt (PdtNo, PdtName, PdtSpec, Manufacturer, UnitName) VALUES ('A01','阿莫西林胶囊','0.25g*24','华北制药','盒')");
        // Both operators get the password "pw" that run() sends. 店长 has a rights string of 200
        // ones and 收银 has 200 zeros, which is why the import as 收银 below exits with 1.
        x("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)",
          {QStringLiteral("店长"), password::hash(QStringLiteral("pw")), QString(200, QLatin1Char('1'))});
        x("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)",
          {QStringLiteral("收银"), password::hash(QStringLiteral("pw")), QString(200, QLatin1Char('0'))});
        // The receipt is unaudited and names P1, store 01, E1 as the handler and E2 as the
        // checker. The custom data resolves these codes to 华康医药有限公司, 王五, 总店 and 李四.
        x("INSERT INTO T_Buy_Pick (BillNo, BillDate, ProviderNo, StoreNo, EmpNo, EmpNo_Check, OperAcc, IsAudit) "
          "VALUES ('JH202612000001', '2026-12-13 00:00:00', 'P1', '01', 'E1', 'E2', '店长', 0)");
        // Row one is 3 × 12.5 at an Agio of 80, giving an amount of 30. Row two is 2 × 10 at 100,
        // giving 20. That makes the bill total 50, printed as 伍拾元整.
        x("INSERT INTO T_Buy_PickItem (BillNo, PdtNo, UnitName, Quantity, Price, Agio, BatchNo) VALUES "
          "('JH202612000001', 'A01', '盒', 3, 12.5, 80, 'L1')");
        x("INSERT INTO T_Buy_PickItem (BillNo, PdtNo, UnitName, Quantity, Price, Agio, BatchNo) VALUES "
          "('JH202612000001', 'A01', '盒', 2, 10, 100, 'L2')");
    }

    // Runs the built medictl on the test folder as the given operator with the password "pw". The
    // default user 店长 holds every right.
    Outcome run(const QStringList& args, const QString& user = QStringLiteral("店长"))
    {
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), args, {}, user, QStringLiteral("pw"));
    }
};

TEST_P(CustomPrint, LayoutRoundTripsThroughTheTable)
{
    // Class 203 has no stored layout yet. Saving twice for the same class must replace the row
    // rather than add one, so the count stays 1 and the read-back equals the second, changed
    // layout.
    EXPECT_FALSE(storedLayout(db(), 203).has_value());
    const CustomLayout l = receiptLayout();
    saveCustomRpt(db(), 203, l);
    CustomLayout changed = l;
    changed.band(BandKind::Item).cells[0].text = QStringLiteral("[批号]");
    saveCustomRpt(db(), 203, changed);
    const auto back = storedLayout(db(), 203);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == changed);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_Custom WHERE ClassNo=203")).toInt(), 1);
}

TEST_P(CustomPrint, ForeignOrDamagedBlobIsNeverPrinted)
{
    // A blob that is not JSON goes straight into TS_Custom. It must be treated as no layout rather
    // than printed.
    QByteArray foreign("\x01\x00\x00\x00ACR\x00", 8);
    for (int i = 0; i < 4000; ++i)
        foreign += char(i * 37);
    execOk(db(), QStringLiteral("INSERT INTO TS_Custom (ClassNo, CustomRpt) VALUES (203, ?)"), {foreign});
    Document doc;
    EXPECT_EQ(customBillDocument(db(), 203, QStringLiteral("JH202612000001"), &doc), CustomResult::NoLayout);
    // The first 100 bytes of a valid layout are truncated JSON and also give NoLayout.
    execOk(db(), QStringLiteral("UPDATE TS_Custom SET CustomRpt=? WHERE ClassNo=203"), {toBytes(receiptLayout()).left(100)});
    EXPECT_EQ(customBillDocument(db(), 203, QStringLiteral("JH202612000001"), &doc), CustomResult::NoLayout);
    // The same refusal reaches the command line as exit code 1 with kNoCustomRptMsg on stderr, so
    // no PDF is written from a damaged row.
    const Outcome printed = run({QStringLiteral("print"), QStringLiteral("进货单"), QStringLiteral("JH202612000001"), QStringLiteral("--format"),
                                 QStringLiteral("自定义"), QStringLiteral("--pdf"), folder() + QStringLiteral("/x.pdf")});
    EXPECT_EQ(printed.code, 1);
    EXPECT_TRUE(printed.err.contains(kNoCustomRptMsg)) << printed.err.toStdString();
}

TEST_P(CustomPrint, EveryClassGivesItsFieldNames)
{
    // One bill of each class with one row where it has rows; the sources must name every field.
    auto x = [this](const QString& text, const QVariantList& binds = {}) { execOk(db(), text, binds); };
    // Class 203 is skipped because SetUp already holds its receipt. Every other class in
    // customClasses() must appear in the table map, or the assert stops the test.
    for (int cls : customClasses()) {
        const ClassSources* s = classSources(cls);
        ASSERT_NE(s, nullptr);
        if (cls == 203)
            continue;
        // Pairs each class with its head table and item table. An empty item name marks classes
        // 206 and 306, whose bills have no rows.
        static const QHash<int, std::pair<QString, QString>> tables{
            {202, {"T_Buy_Order", "T_Buy_OrderItem"}},   {204, {"T_Buy_Back", "T_Buy_BackItem"}},     {205, {"T_Buy_Pay", "T_Buy_PayItem"}},
            {206, {"T_Buy_Pay", ""}},                    {302, {"T_Sale_Order", "T_Sale_OrderItem"}}, {303, {"T_Sale_Pick", "T_Sale_PickItem"}},
            {304, {"T_Sale_Back", "T_Sale_BackItem"}},   {305, {"T_Sale_Pay", "T_Sale_PayItem"}},     {306, {"T_Sale_Pay", ""}},
            {307, {"T_Sale_His", "T_Sale_HisItem"}},     {401, {"T_Store_In", "T_Store_InItem"}},     {402, {"T_Store_Out", "T_Store_OutItem"}},
            {403, {"T_Store_Check", "T_Store_CheckItem"}}, {404, {"T_Store_Shift", "T_Store_ShiftItem"}}};
        ASSERT_TRUE(tables.contains(cls)) << cls;
        const auto& [head, items] = tables.value(cls);
        const QString no = QStringLiteral("X%1").arg(cls);
        // Head tables ending in _Pay need PayType. It is 1 for the settlement classes that have
        // item rows and 0 for the prepayment ones without.
        const bool pay = head.endsWith(QLatin1String("_Pay"));
        x(QStringLiteral("INSERT INTO %1 (BillNo, BillDate, OperAcc, IsAudit%2) VALUES (?, '2026-12-13 00:00:00', '店长', 0%3)")
              .arg(head, pay ? QStringLiteral(", PayType") : QString(), pay ? (items.isEmpty() ? QStringLiteral(", 0") : QStringLiteral(", 1")) : QString()),
          {no});
        // A settlement row points at the SetUp receipt through PickBillNo and pays 5. Other item
        // rows are 8 boxes of A01 at 12.
        if (pay && !items.isEmpty())
            x(QStringLiteral("INSERT INTO %1 (BillNo, PickBillNo, PaySum) VALUES (?, 'JH202612000001', 5)").arg(items), {no});
        else if (!items.isEmpty())
            x(QStringLiteral("INSERT INTO %1 (BillNo, PdtNo, UnitName, Quantity, Price) VALUES (?, 'A01', '盒', 8, 12)").arg(items), {no});
        // Each head field, and each item field of each row, that the class's sources list must be
        // present in the loaded data. The bill number must come back under 单号.
        const auto d = loadCustomData(db(), cls, no);
        ASSERT_TRUE(d.has_value()) << cls;
        for (const QString& f : s->headFields)
            EXPECT_TRUE(d->head.contains(f)) << cls << " " << f.toStdString();
        EXPECT_EQ(d->head.value(QStringLiteral("单号")).toString(), no);
        EXPECT_EQ(d->items.size(), items.isEmpty() ? 0 : 1) << cls;
        // A class has an item source name exactly when it has an item table.
        EXPECT_EQ(s->itemName.isEmpty(), items.isEmpty()) << cls;
        for (const auto& row : d->items)
            for (const QString& f : s->itemFields)
                EXPECT_TRUE(row.contains(f)) << cls << " " << f.toStdString();
        // The variables do not depend on the class: each loaded bill carries the same nine.
        EXPECT_EQ(d->vars.size(), 9);
    }
    // Fourteen mapped classes plus 203.
    EXPECT_EQ(customClasses().size(), 15);
    EXPECT_EQ(classSources(403)->itemName, QStringLiteral("盘点单明细"));
    EXPECT_EQ(classSources(206)->headName, QStringLiteral("进货预付款表"));
    EXPECT_EQ(classSources(307)->headName, QStringLiteral("主表"));
}

TEST_P(CustomPrint, ComputedFieldsAndNames)
{
    // A stock count with StockQty 10 and Quantity 8 at price 12. The computed 盈亏数量 is 8 − 10 = −2,
    // and 盈亏金额 is −2 × 12 = −24. The store and employee codes come back as names.
    execOk(db(), QStringLiteral("INSERT INTO T_Store_Check (BillNo, BillDate, StoreNo, EmpNo, OperAcc, IsAudit) "
                                "VALUES ('PD1', '2026-12-13 00:00:00', '01', 'E1', '店长', 0)"));
    execOk(db(), QStringLiteral("INSERT INTO T_Store_CheckItem (BillNo, PdtNo, UnitName, StockQty, Quantity, Price) VALUES ('PD1','A01','盒',10,8,12)"));
    const auto count = loadCustomData(db(), 403, QStringLiteral("PD1"));
    ASSERT_TRUE(count.has_value());
    ASSERT_EQ(count->items.size(), 1);
    EXPECT_DOUBLE_EQ(count->items[0].value(QStringLiteral("盈亏数量")).toDouble(), -2);
    EXPECT_DOUBLE_EQ(count->items[0].value(QStringLiteral("盈亏金额")).toDouble(), -24);
    EXPECT_EQ(count->head.value(QStringLiteral("仓库")).toString(), QStringLiteral("总店"));
    EXPECT_EQ(count->head.value(QStringLiteral("经办人")).toString(), QStringLiteral("张三"));

    const auto receipt = loadCustomData(db(), 203, QStringLiteral("JH202612000001"));
    ASSERT_TRUE(receipt.has_value());
    // Text columns from the provider and employee rows are trimmed before comparing, so any
    // padding in the stored value does not matter.
    EXPECT_EQ(receipt->head.value(QStringLiteral("供应商全称")).toString().trimmed(), QStringLiteral("华康医药有限公司"));
    EXPECT_EQ(receipt->head.value(QStringLiteral("供商联系人")).toString().trimmed(), QStringLiteral("王五"));
    EXPECT_EQ(receipt->head.value(QStringLiteral("进货仓库")).toString(), QStringLiteral("总店"));
    EXPECT_EQ(receipt->head.value(QStringLiteral("验收人")).toString().trimmed(), QStringLiteral("李四"));
    ASSERT_EQ(receipt->items.size(), 2);
    EXPECT_DOUBLE_EQ(receipt->items[0].value(QStringLiteral("金额")).toDouble(), 30);   // 3 x 12.5 at 80 %
    EXPECT_EQ(receipt->items[0].value(QStringLiteral("药品名称")).toString(), QStringLiteral("阿莫西林胶囊"));

    // A transfer names two stores, and each one resolves separately: 01 out to 总店 and 02 in to
    // 西门分店.
    execOk(db(), QStringLiteral("INSERT INTO T_Store_Shift (BillNo, BillDate, StoreNo_Out, StoreNo_In, EmpNo, OperAcc, IsAudit) "
                                "VALUES ('DB1', '2026-12-13 00:00:00', '01', '02', 'E1', '店长', 0)"));
    const auto shift = loadCustomData(db(), 404, QStringLiteral("DB1"));
    ASSERT_TRUE(shift.has_value());
    EXPECT_EQ(shift->head.value(QStringLiteral("调出仓库")).toString(), QStringLiteral("总店"));
    EXPECT_EQ(shift->head.value(QStringLiteral("调入仓库")).toString(), QStringLiteral("西门分店"));
    // A bill number with no head row gives no data at all rather than empty fields.
    EXPECT_FALSE(loadCustomData(db(), 203, QStringLiteral("JH209901000001")).has_value());
}

TEST_P(CustomPrint, MedictlPrintsExportsAndImportsTheDesign)
{
    // With no layout stored, export fails with exit code 1. The layout file is then written
    // locally and used for the import tests.
    const QString file = folder() + QStringLiteral("/receipt.layout");
    const QString pdf = folder() + QStringLiteral("/custom.pdf");
    // Nothing designed yet: nothing to export.
    EXPECT_EQ(run({QStringLiteral("layout"), QStringLiteral("export"), QStringLiteral("进货单"), file}).code, 1);

    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(toBytes(receiptLayout()));
    }
    // 收银's zero rights string makes the import exit with 1 and store nothing. The same file
    // imported as 店长 succeeds.
    EXPECT_EQ(run({QStringLiteral("layout"), QStringLiteral("import"), QStringLiteral("进货单"), file}, QStringLiteral("收银")).code, 1);
    const Outcome imported = run({QStringLiteral("layout"), QStringLiteral("import"), QStringLiteral("进货单"), file});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    ASSERT_TRUE(storedLayout(db(), 203).has_value());

    const Outcome printed = run({QStringLiteral("print"), QStringLiteral("进货单"), QStringLiteral("JH202612000001"), QStringLiteral("--format"),
                                 QStringLiteral("自定义"), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(printed.code, 0) << printed.err.toStdString();
    // The PDF text is pulled with pdftotext. It must hold the filled title and header, both item
    // amounts with two decimals, the total 30 + 20 = 50 in words and figures, and a one-page
    // count.
    const QString text = tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char* t : {"康宁大药房进货单", "供应商：华康医药有限公司", "单号：JH202612000001", "阿莫西林胶囊", "30.00", "20.00",
                          "合计：50 大写：伍拾元整", "第1页/共1页"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();

    // Exported bytes are the stored ones; a foreign file is refused and changes nothing.
    const QString out = folder() + QStringLiteral("/out.layout");
    // The export must give back exactly the bytes held in TS_Custom for class 203.
    ASSERT_EQ(run({QStringLiteral("layout"), QStringLiteral("export"), QStringLiteral("进货单"), out}).code, 0);
    QFile o(out);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    EXPECT_EQ(o.readAll(), loadCustomRpt(db(), 203));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Overwrites the layout file with bytes that are not a layout. Importing them must fail
        // with 报表格式不正确 and leave the stored layout in place.
        f.write("\xd0\xcf\x11\xe0 not a layout");
    }
    const Outcome refused = run({QStringLiteral("layout"), QStringLiteral("import"), QStringLiteral("进货单"), file});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("报表格式不正确"))) << refused.err.toStdString();
    EXPECT_TRUE(storedLayout(db(), 203).has_value());
    // Naming 药品 instead of a bill kind gives exit code 2, distinct from the 1 of a refused file.
    EXPECT_EQ(run({QStringLiteral("layout"), QStringLiteral("import"), QStringLiteral("药品"), file}).code, 2);
}

// Instantiates the parameterised CustomPrint tests.
MEDI_INSTANTIATE_DB_TEST(CustomPrint);

} // namespace
} // namespace medi::test
