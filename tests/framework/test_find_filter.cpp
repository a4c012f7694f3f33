// Conditions built in the filter window, the search windows' queries and filters, stored grid
// layouts and the spreadsheet export.

#include "core/Dialect.h"
#include "core/Money.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "framework/Conditions.h"
#include "framework/GridExport.h"
#include "framework/GridLayout.h"
#include "framework/SearchCatalogue.h"
#include "tests/framework/QtPrinters.h"
#include "tests/support/DbTest.h"

#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

using namespace medi::test;

namespace {
// Builds a CatalogueEntry from UTF-8 literals in the order caption, field expression, kind and
// lookup text; the caption appears in readableLines, while the expression goes into the SQL.
CatalogueEntry entry(const char* caption, const char* expr, CondKind kind, const QString& lookUp = {})
{
    return {QString::fromUtf8(caption), QString::fromUtf8(expr), kind, lookUp};
}
} // namespace

TEST(Conditions, ReadableLinesConnectorsAndBrackets)
{
    // A default Dialect produces SQLite syntax here, as the COLLATE NOCASE in the expected text
    // shows.
    const Dialect sqlite;
    ConditionList l;
    // add yields nothing when it accepts a condition and the error text when it refuses the value,
    // so EXPECT_FALSE checks acceptance.
    EXPECT_FALSE(l.add(entry("药品编号", "PdtNo", CondKind::C), "等于", "001"));
    // The trailing true joins this condition to the previous one with "或者", which becomes OR in
    // the SQL; without it the join is "并且" and AND. The {} before it is the display text, left
    // empty here.
    EXPECT_FALSE(l.add(entry("数量", "Quantity", CondKind::N), "大于", "5", {}, true));
    EXPECT_EQ(l.readableLines(), (QStringList{"“药品编号”等于“001”", "或者，“数量“大于  5  "}));
    SqlCondition r = l.result(sqlite);
    // A C "等于" trims the column and compares it without regard to case; the N value "5" is bound
    // as the double 5.0.
    EXPECT_EQ(r.text, "(TRIM(PdtNo) = ? COLLATE NOCASE) OR (Quantity > ?)");
    EXPECT_EQ(r.binds, (QVariantList{"001", 5.0}));
    // Removing the first condition drops the new first line's connector, so the OR disappears from
    // both the text and the SQL.
    l.remove(0);
    EXPECT_EQ(l.readableLines(), QStringList{"“数量“大于  5  "});
    EXPECT_EQ(l.result(sqlite).text, "(Quantity > ?)");

    // A number kind refuses words.
    EXPECT_EQ(l.add(entry("数量", "Quantity", CondKind::N), "等于", "五"), QStringLiteral("查找内容格式错误，请输入数值！"));
    // The refused value was not added, so the list still holds only the Quantity condition.
    EXPECT_EQ(l.count(), 1);

    // Brackets: "（" on the second, "）" on the third.
    l.add(entry("药品名称", "PdtName", CondKind::C), "包含", "阿莫西林（胶囊）");
    // A D "等于" spans the whole day: the value is bound as the range from 2003-12-01 00:00:00 up
    // to, but not including, 2003-12-02 00:00:00.
    l.add(entry("日期", "BillDate", CondKind::D), "等于", QDate(2003, 12, 1), {}, true);
    // openBracket and closeBracket take condition indexes. The full-width brackets inside the
    // value "阿莫西林（胶囊）" do not count, since the list is balanced only after closeBracket(2).
    l.openBracket(1);
    EXPECT_FALSE(l.balanced());
    l.closeBracket(2);
    EXPECT_TRUE(l.balanced());
    EXPECT_EQ(l.readableLines()[1], "并且，（“药品名称”包含“阿莫西林（胶囊）”");
    EXPECT_EQ(l.readableLines()[2], "或者，“日期“等于“2003-12-01“）");
    r = l.result(sqlite);
    // The bracket groups the SQL as (A) AND ((B) OR (C)), so the OR covers only the bracketed
    // pair. "包含" wraps the value in % and uses LIKE with a backslash escape.
    EXPECT_EQ(r.text, "(Quantity > ?) AND ((PdtName LIKE ? ESCAPE '\\') OR (BillDate >= ? AND BillDate < ?))");
    EXPECT_EQ(r.binds[1], "%阿莫西林（胶囊）%");
    EXPECT_EQ(r.binds[2], "2003-12-01 00:00:00");
    EXPECT_EQ(r.binds[3], "2003-12-02 00:00:00");
    // A closing bracket before its opening one is not balanced either.
    ConditionList bad;
    bad.add(entry("a", "a", CondKind::C), "等于", "x");
    bad.add(entry("b", "b", CondKind::C), "等于", "y");
    // Opening and closing counts are equal, but the close comes first, so balanced() also checks
    // their order.
    bad.closeBracket(0);
    bad.openBracket(1);
    EXPECT_FALSE(bad.balanced());
}

TEST(Conditions, KindsAndTheirOperators)
{
    // parseCondKind trims its input and ignores letter case.
    EXPECT_EQ(parseCondKind(" lkc "), CondKind::LKC);
    EXPECT_EQ(parseCondKind("LSN"), CondKind::LSN);
    EXPECT_EQ(operatorsFor(CondKind::C), (QStringList{"等于", "包含"}));
    EXPECT_EQ(operatorsFor(CondKind::B), QStringList{"属于"});
    // The lookup text holds "text|value" items separated by ";"; an item without "|" gets an empty
    // value, as the third choice shows.
    const CatalogueEntry ls = entry("状态", "IsAudit", CondKind::LSN, QStringLiteral("未审核|0;已审核|1;全部"));
    ASSERT_EQ(ls.choices().size(), 3);
    EXPECT_EQ(ls.choices()[1].text, "已审核");
    EXPECT_EQ(ls.choices()[1].value, "1");
    EXPECT_EQ(ls.choices()[2].value, "");

    // On PostgreSQL, "包含" uses ILIKE where SQLite used LIKE.
    const Dialect pg(schema::Engine::PostgreSQL);
    ConditionList l;
    // The fourth argument is what readableLines shows ("已审核"); the third is what is bound ("1").
    l.add(ls, "等于", "1", "已审核");
    // A B "属于" binds the value as %<12>%, a containment match on the code between angle brackets.
    l.add(entry("类别", "Cls", CondKind::B), "属于", "12", "西药");
    // A date "小于等于" becomes "< the next midnight": 2004-02-28 turns into < 2004-02-29 00:00, so
    // the whole of the 28th is included. On this engine the bound is a QDateTime, not text.
    l.add(entry("日期", "D", CondKind::D), "小于等于", QDate(2004, 2, 28));
    EXPECT_EQ(l.readableLines(), (QStringList{"“状态“等于“已审核“", "并且，“类别”属于“西药”", "并且，“日期“小于等于“2004-02-28“"}));
    const SqlCondition r = l.result(pg);
    EXPECT_EQ(r.text, "(IsAudit = ?) AND (Cls ILIKE ? ESCAPE '\\') AND (D < ?)");
    EXPECT_EQ(r.binds[1], "%<12>%");
    EXPECT_EQ(r.binds[2].toDateTime(), QDateTime(QDate(2004, 2, 29), QTime(0, 0)));
}

TEST(Search, DateBoundsAndTextTerms)
{
    const Dialect d;
    // With an empty second filter only this range applies. The upper date is widened to the next
    // midnight, so 2003-12-20 becomes < 2003-12-21 00:00:00.
    DateFilter f{QStringLiteral("A.BillDate"), QStringLiteral("日期"), QDate(2003, 12, 1), QDate(2003, 12, 20)};
    const SqlCondition c = dateCondition(f, DateFilter{}, d);
    EXPECT_EQ(c.text, "(A.BillDate >= ?) AND (A.BillDate < ?)");
    EXPECT_EQ(c.binds, (QVariantList{"2003-12-01 00:00:00", "2003-12-21 00:00:00"}));
    // The text is trimmed, and % and _ are escaped with a backslash before being wrapped in %, so
    // " 5%_ " matches the literal "5%_". Each column gets its own OR term with the same bind.
    const SqlCondition t = textCondition({QStringLiteral("A.PdtNo"), QStringLiteral("B.PdtClsName")}, QStringLiteral(" 5%_ "), d);
    EXPECT_EQ(t.text, "(A.PdtNo LIKE ? ESCAPE '\\') OR (B.PdtClsName LIKE ? ESCAPE '\\')");
    EXPECT_EQ(t.binds, (QVariantList{"%5\\%\\_%", "%5\\%\\_%"}));
    // Blank text gives an empty condition, not a term that matches everything.
    EXPECT_TRUE(textCondition({QStringLiteral("A")}, QStringLiteral("  "), d).isEmpty());
    // plainColumns strips the table-alias prefix.
    EXPECT_EQ(plainColumns({QStringLiteral("A.PdtNo"), QStringLiteral("PdtName")}), (QStringList{"PdtNo", "PdtName"}));
}

TEST(Layout, TextRoundTripAndPlacement)
{
    // A layout is a sequence of name[width]; a width of 0 is kept as written.
    const QString text = QStringLiteral("PdtNo[100]药品名称[200]Amt[0]");
    const QList<LayoutEntry> e = parseLayout(text);
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[1], (LayoutEntry{"药品名称", 200}));
    EXPECT_EQ(formatLayout(e), text);
    // Parsing skips text before the first name, turns a non-numeric width into 0 ("PdtNo[x]"), and
    // still keeps an entry whose closing bracket is missing ("Name[5").
    EXPECT_EQ(parseLayout(QStringLiteral(" junk]PdtNo[x]Name[5")), (QList<LayoutEntry>{{"PdtNo", 0}, {"Name", 5}}));

    const QList<ColumnPlacement> grid = {{"ID", true, 40}, {"PdtName", true, 80}, {"Price", true, 60}, {"PdtNo", false, 50}};
    // Names are matched without regard to case and take the grid's spelling ("pdtno" becomes
    // "PdtNo"). Listed columns come first, in layout order, visible and at the layout's widths;
    // unknown names such as "Missing" are dropped; the remaining columns are hidden in grid order
    // and keep their widths, so ID, visible before, is now hidden.
    const QList<ColumnPlacement> placed = applyLayout(grid, parseLayout(QStringLiteral("pdtno[100]PdtName[200]Missing[9]")));
    const QList<ColumnPlacement> expected = {{"PdtNo", true, 100}, {"PdtName", true, 200}, {"ID", false, 40}, {"Price", false, 60}};
    EXPECT_EQ(placed, expected);
    // Only visible columns are written back out.
    EXPECT_EQ(layoutOf(placed), "PdtNo[100]PdtName[200]");
    // An empty layout leaves the grid untouched, including the hidden PdtNo.
    EXPECT_EQ(applyLayout(grid, {}), grid);
}

TEST(Export, WritesAWorkbookAndReportsAFolderItCannotWrite)
{
    QStandardItemModel m(2, 3);
    m.setHorizontalHeaderLabels({"药品编号", "隐藏", "金额"});
    m.setItem(0, 0, new QStandardItem("001"));
    m.setItem(0, 2, new QStandardItem("1,234.50"));
    m.setItem(1, 0, new QStandardItem("含'引号"));
    // Columns are taken in the given order, so {2, 0} puts 金额 first and leaves out the middle
    // column; cell text is copied as shown, grouping comma included.
    const ExportTable t = tableFromModel(m, {2, 0});
    EXPECT_EQ(t.titles, (QStringList{"金额", "药品编号"}));
    EXPECT_EQ(t.rows[0], (QStringList{"1,234.50", "001"}));
    QTemporaryDir dir;
    const QString path = dir.filePath("g.xlsx");
    QString err;
    ASSERT_TRUE(writeXlsx(path, t, &err)) << err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An xlsx workbook is a zip archive, so its first two bytes are "PK".
    EXPECT_EQ(f.read(2), QByteArray("PK"));
    // A path under folders that do not exist makes writeXlsx return false.
    EXPECT_FALSE(writeXlsx(dir.filePath("no/such/folder/g.xlsx"), t, &err));
    EXPECT_TRUE(exportFilePath().endsWith(".xlsx"));
}

// Seeds four bills whose dates sit on either side of the 2003-12-20/21 midnight and whose memos
// hold LIKE wildcards, a quote and full-width brackets, so the tests can check bounds and escaping
// on both engines.
class FindFilterDb : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        const struct {
            const char* no;
            const char* date;
            int audit;
            const char* memo;
        } bills[] = {
            {"RK001", "2003-12-01 09:00:00", 1, "阿莫西林（胶囊）"},
            {"RK002", "2003-12-20 23:59:59", 1, "100%_纯"},
            {"RK003", "2003-12-21 00:00:00", 1, "O'Brien"},
            {"RK004", "2003-12-10 10:00:00", 0, "阿莫西林（胶囊）"},
        };
        // Each date is parsed and then stored in the engine's own form through dateValue, so one
        // table of literals serves both engines.
        const Dialect d = Dialect::of(db());
        for (const auto& b : bills)
            execOk(db(), QStringLiteral("INSERT INTO T_Store_In (BillNo, BillDate, IsAudit, Memo) VALUES (?,?,?,?)"),
                   {QString::fromUtf8(b.no), d.dateValue(Dialect::readDate(QString::fromLatin1(b.date))), b.audit,
                    QString::fromUtf8(b.memo)});
    }
    // Adds the condition to a fixed query through withCondition and returns the matching bill
    // numbers in BillNo order.
    QStringList billsWhere(const SqlCondition& c)
    {
        const SqlCondition q = withCondition(QStringLiteral("SELECT A.BillNo FROM T_Store_In A ORDER BY A.BillNo"), {}, c);
        QStringList out;
        for (const QVariantMap& r : sql::rows(db(), q.text, q.binds))
            out << r.first().toString();
        return out;
    }
    // The two captioned aliases are display columns and the plain columns after them are not, as a
    // later test checks; keyColumn is what keyOf reads, and fields are what the typed text is
    // matched against.
    SearchCatalogue catalogue()
    {
        SearchCatalogue c;
        c.baseQuery = QStringLiteral(
            "SELECT A.BillNo AS 单据号, A.Memo AS 备注, A.BillNo, A.Memo, A.BillDate FROM T_Store_In A ORDER BY A.BillNo");
        c.label = QStringLiteral("单据中含");
        c.keyColumn = QStringLiteral("BillNo");
        c.fields = {QStringLiteral("A.BillNo"), QStringLiteral("A.Memo")};
        return c;
    }
};

TEST_P(FindFilterDb, ConditionValuesWithQuotesWildcardsAndBracketsAreJustValues)
{
    const Dialect d = Dialect::of(db());
    auto one = [&](const CatalogueEntry& e, const char* op, const QVariant& v) {
        ConditionList l;
        l.add(e, QString::fromUtf8(op), v);
        return billsWhere(l.result(d));
    };
    const CatalogueEntry memo = entry("备注", "A.Memo", CondKind::C);
    // "%_" is matched literally, so only RK002's "100%_纯" matches rather than every row.
    EXPECT_EQ(one(memo, "包含", "%_"), QStringList{"RK002"});
    EXPECT_EQ(one(memo, "包含", "o'b"), QStringList{"RK003"});   // letter case ignored
    // "等于" trims the value and ignores case, so " o'brien " finds "O'Brien".
    EXPECT_EQ(one(memo, "等于", " o'brien "), QStringList{"RK003"});
    EXPECT_EQ(one(memo, "包含", "（胶囊）"), (QStringList{"RK001", "RK004"}));
    const CatalogueEntry date = entry("日期", "A.BillDate", CondKind::D);
    // The day runs from 12-20 00:00 up to 12-21 00:00: RK002 at 23:59:59 is in, and RK003 at
    // midnight on the 21st is out.
    EXPECT_EQ(one(date, "等于", QDate(2003, 12, 20)), QStringList{"RK002"});
    // "大于" a day starts at the next midnight, so RK003 at exactly 2003-12-21 00:00:00 counts.
    EXPECT_EQ(one(date, "大于", QDate(2003, 12, 20)), QStringList{"RK003"});
    // The bound runs to 12-11 00:00, so RK004 at 10:00 on the 10th is included.
    EXPECT_EQ(one(date, "小于等于", QDate(2003, 12, 10)), (QStringList{"RK001", "RK004"}));
    EXPECT_EQ(one(entry("状态", "A.IsAudit", CondKind::N), "小于", "1"), QStringList{"RK004"});

    // An "或者" stays inside the brackets the caller puts around the filter result.
    ConditionList orList;
    orList.add(memo, QStringLiteral("包含"), QStringLiteral("胶囊"));
    orList.add(memo, QStringLiteral("包含"), QStringLiteral("纯"), {}, true);
    // This own filter keeps only audited bills, which excludes RK004.
    const SqlCondition own{QStringLiteral("A.IsAudit<>0"), {}};
    // RK004's memo contains 胶囊 but it is not audited; its absence shows the OR stayed inside the
    // filter's brackets rather than bypassing A.IsAudit<>0.
    EXPECT_EQ(billsWhere(joinFilter(own, orList.result(d))), (QStringList{"RK001", "RK002"}));
    // An empty filter result leaves only the own condition.
    EXPECT_EQ(billsWhere(joinFilter(own, {})), (QStringList{"RK001", "RK002", "RK003"}));
}

TEST_P(FindFilterDb, FindNarrowsLocallyAndDatesRequeryKeepingTheText)
{
    // open runs one query and shows the rows matching "胶囊"; later text changes filter the loaded
    // rows locally.
    SearchSession s(SearchSession::Mode::Find, catalogue(), db());
    s.open(QStringLiteral("胶囊"));
    EXPECT_EQ(s.rows().loads(), 1);
    EXPECT_EQ(s.rows().rowCount(), 2);
    // "rk003" matches BillNo without regard to case.
    s.setText(QStringLiteral("rk00"));
    s.setText(QStringLiteral("rk003"));
    EXPECT_EQ(s.rows().rowCount(), 1);
    EXPECT_EQ(s.keyOf(0), "RK003");
    // Clearing the text shows all four rows again; the single load fetched every bill, and the
    // text only filtered them.
    s.setText(QString());
    EXPECT_EQ(s.rows().rowCount(), 4);
    EXPECT_EQ(s.rows().loads(), 1);   // typing never asked the database

    s.setText(QStringLiteral("胶囊"));
    DateFilter f{QStringLiteral("A.BillDate"), QStringLiteral("日期"), QDate(2003, 12, 5), QDate(2003, 12, 31)};
    // A date change re-queries. The range 12-05 to 12-31 keeps RK002, RK003 and RK004, and the
    // kept text "胶囊" leaves only RK004.
    s.setDates(f, {});
    EXPECT_EQ(s.rows().loads(), 2);
    EXPECT_EQ(s.rows().rowCount(), 1);   // RK004 only: the text filter is kept
    // Column 0 is a captioned alias and is shown; column 2 is a plain column and is hidden.
    EXPECT_TRUE(s.rows().isDisplayColumn(0));
    EXPECT_FALSE(s.rows().isDisplayColumn(2));
}

TEST_P(FindFilterDb, AdvancedFinderListsNothingUntilAskedAndThenInSql)
{
    SearchCatalogue c = catalogue();
    c.date1 = {QStringLiteral("A.BillDate"), QStringLiteral("日期"), QDate(2003, 12, 1), QDate(2003, 12, 20)};
    SearchSession s(SearchSession::Mode::Advanced, c, db());
    s.open(QString());
    // An advanced search lists nothing on open, and with no rows there is nothing to confirm.
    EXPECT_EQ(s.rows().rowCount(), 0);
    EXPECT_FALSE(s.canConfirm());
    EXPECT_TRUE(s.search());
    // date1 runs from 12-01 to 12-20 inclusive, so RK001, RK002 and RK004 are found and RK003 on
    // the 21st is not.
    EXPECT_EQ(s.rows().rowCount(), 3);
    // "100%" is matched literally once search runs again, giving only RK002.
    s.setText(QStringLiteral("100%"));
    EXPECT_EQ(s.rows().rowCount(), 0);   // a change closes the list again
    EXPECT_TRUE(s.search());
    EXPECT_EQ(s.keyOf(0), "RK002");
    ConditionList none;
    // The four rows include RK003, which lies outside date1, so this path does not apply date1.
    EXPECT_TRUE(s.searchConditions(none));   // no conditions: every bill
    EXPECT_EQ(s.rows().rowCount(), 4);
}

TEST_P(FindFilterDb, SelectionReturnsOnlyTheVisibleTickedKeys)
{
    SearchCatalogue c = catalogue();
    // The tick column is an empty-string alias that Select mode draws as a box.
    c.baseQuery = QStringLiteral("SELECT '' AS 选, A.BillNo AS 单据号, A.BillNo, A.Memo FROM T_Store_In A ORDER BY A.BillNo");
    c.tickColumn = QStringLiteral("选");
    SearchSession s(SearchSession::Mode::Select, c, db());
    s.open(QString());
    // An unticked cell shows "□" and a ticked one "√".
    EXPECT_EQ(s.rows().value(0, QStringLiteral("选")).toString(), QStringLiteral("□"));
    s.rows().toggleTick(0);
    s.rows().toggleTick(2);
    s.rows().toggleTick(3);
    EXPECT_EQ(s.rows().value(0, QStringLiteral("选")).toString(), QStringLiteral("√"));
    // tickedKeys returns only ticked rows that pass the current text filter; RK003's tick is kept
    // and returns once the filter is cleared.
    s.setText(QStringLiteral("胶囊"));   // RK001 and RK004 stay visible; RK003 is hidden
    EXPECT_EQ(s.tickedKeys(), (QStringList{"RK001", "RK004"}));
    s.setText(QString());
    EXPECT_EQ(s.tickedKeys(), (QStringList{"RK001", "RK003", "RK004"}));
}

TEST_P(FindFilterDb, LayoutsAreStoredPerClassWithBoundTexts)
{
    const LayoutKey pick{203, QStringLiteral("进货单")};
    const QStringList columns{QStringLiteral("PdtNo"), QStringLiteral("药品'名称"), QStringLiteral("Quantity")};
    // With no stored row the text is empty, and layoutOrDefault falls back to the built-in text.
    EXPECT_EQ(loadLayoutText(db(), pick), "");
    EXPECT_EQ(layoutOrDefault(db(), pick, columns, QStringLiteral("PdtNo[80]")), "PdtNo[80]");
    // The apostrophe in a column name must round-trip through storage unchanged.
    const QString text = QStringLiteral("PdtNo[100]药品'名称[200]");
    saveLayoutText(db(), pick, text);
    saveLayoutText(db(), pick, text);   // the second save updates the one row
    EXPECT_EQ(loadLayoutText(db(), pick), text);
    EXPECT_EQ(layoutOrDefault(db(), pick, columns, QStringLiteral("PdtNo[80]")), text);
    // Exactly one TS_Custom row remains for class 203 after the two saves.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_Custom WHERE ClassNo=203")).toInt(), 1);
    // The report choice is stored for the class, and saving it leaves the layout text as it was.
    saveSelectedRpt(db(), 203, 2);
    EXPECT_EQ(loadSelectedRpt(db(), 203), 2);
    EXPECT_EQ(loadLayoutText(db(), pick), text);
    // A report choice saved for class 991 creates no layout for a window of that class.
    saveSelectedRpt(db(), 991, 1);
    EXPECT_EQ(loadLayoutText(db(), {991, QStringLiteral("TfrmFindPdt")}), "");
}

// A pick list reads alike on both engines: a day without its midnight, money with cents and
// thousands grouped, numbers right-aligned.
TEST_P(FindFilterDb, PickListsShowDaysAndMoneyAsPeopleReadThem)
{
    // PaySum 1234567.5 on a date stored at midnight.
    execOk(db(), QStringLiteral("INSERT INTO T_Buy_Pay (BillNo, BillDate, PaySum) VALUES ('FK001', ?, 1234567.5)"),
           {Dialect::of(db()).dateValue(QDateTime(QDate(2028, 10, 31), QTime(0, 0)))});
    SearchCatalogue c;
    c.baseQuery = QStringLiteral("SELECT A.BillNo AS 单号, A.BillDate AS 日期, A.PaySum AS 金额, A.PaySum AS 原值, A.BillNo "
                                 "FROM T_Buy_Pay A");
    c.keyColumn = QStringLiteral("BillNo");
    // Only columns named in amountColumns are shown as money; 原值 carries the same value without
    // that formatting.
    c.amountColumns = {QStringLiteral("金额")};
    SearchSession s(SearchSession::Mode::Select, c, db());
    s.open(QString());
    const QueryRows& rows = s.rows();
    ASSERT_EQ(rows.rowCount(), 1);
    const auto shown = [&](int col) { return rows.data(rows.index(0, col)).toString(); };
    const auto right = [&](int col) {
        return rows.data(rows.index(0, col), Qt::TextAlignmentRole).value<Qt::Alignment>().testFlag(Qt::AlignRight);
    };
    // A date at midnight is shown without its time.
    EXPECT_EQ(shown(1), QStringLiteral("2028-10-31"));
    EXPECT_EQ(shown(2), QStringLiteral("1,234,567.50"));
    EXPECT_TRUE(right(2));
    EXPECT_FALSE(right(0));
    // value() returns the stored amount, not the shown text; raw() gives 12345675000 for
    // 1234567.5, four decimal places held as an integer.
    EXPECT_EQ(Money::fromVariant(rows.value(0, 3)).raw(), 12345675000);   // the value itself is kept
}

// Two windows of one class number (the staff list and the medical records; the prescription
// finder and a purchase summary): each keeps its own layout, and a layout stored under the bare
// class number before layouts were kept per grid is read only by the window whose columns it names.
TEST_P(FindFilterDb, TwoWindowsOfOneClassKeepTheirOwnLayouts)
{
    // Bundles a window's layout key, its grid's column names and its built-in layout.
    struct Window {
        LayoutKey key;
        QStringList columns;
        QString builtIn;
    };
    const Window finder{{215, QStringLiteral("处方查找")},
                        {QStringLiteral("处方号"), QStringLiteral("患者"), QStringLiteral("日期"), QStringLiteral("金额")},
                        QStringLiteral("处方号[80]患者[60]日期[80]金额[80]")};
    const Window summary{{215, QStringLiteral("业务员进货汇总表")},
                         {QStringLiteral("业务员"), QStringLiteral("金额"), QStringLiteral("数量")},
                         QStringLiteral("业务员[80]数量[60]金额[80]")};
    // Gives what the window would use: a stored layout only if it belongs to the window's columns,
    // otherwise the built-in one.
    const auto shown = [this](const Window& w) { return layoutOrDefault(db(), w.key, w.columns, w.builtIn); };

    // A layout the finder stored before: the finder keeps it, the summary (which shares one of its
    // columns) ignores it.
    const QString old = QStringLiteral("处方号[90]金额[70]");
    // Inserted with no FormName, this is the bare-class row that the check at 619 reads back with
    // FormName=''.
    execOk(db(), QStringLiteral("INSERT INTO TS_Custom (ClassNo, Display, SelectedRpt) VALUES (215, ?, 1)"), {old});
    EXPECT_EQ(shown(finder), old);
    // The summary has 金额 but not 处方号, so the old layout does not belong to it.
    EXPECT_EQ(shown(summary), summary.builtIn);

    // Each window saves its own; neither changes the other's nor the class's print setting.
    saveLayoutText(db(), summary.key, QStringLiteral("业务员[100]金额[90]"));
    EXPECT_EQ(shown(summary), QStringLiteral("业务员[100]金额[90]"));
    EXPECT_EQ(shown(finder), old);
    saveLayoutText(db(), finder.key, QStringLiteral("患者[70]处方号[90]"));
    EXPECT_EQ(shown(finder), QStringLiteral("患者[70]处方号[90]"));
    EXPECT_EQ(shown(summary), QStringLiteral("业务员[100]金额[90]"));
    // The per-window saves leave the class's SelectedRpt of 1 and the bare-class row untouched.
    EXPECT_EQ(loadSelectedRpt(db(), 215), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Display FROM TS_Custom WHERE ClassNo=215 AND FormName=''")).toString(), old);

    // A layout of the window's own row that names a column the grid no longer has is ignored too.
    saveLayoutText(db(), summary.key, QStringLiteral("业务员[100]处方号[90]"));
    // The summary's own row names 处方号, which its grid lacks, so the built-in layout is used
    // instead.
    EXPECT_EQ(shown(summary), summary.builtIn);

    // Which layouts belong: every named column must be the grid's (trimmed, letter case ignored).
    const struct {
        const char* text;
        bool belongs;
    } cases[] = {{"PdtNo[80]Qty[60]", true}, {" pdtno [80]", true}, {"PdtNo[80]Memo[60]", false}, {"", false}, {"PdtNo", false}};
    for (const auto& c : cases)
        EXPECT_EQ(layoutBelongs(QString::fromUtf8(c.text), {QStringLiteral("PdtNo"), QStringLiteral("Qty")}), c.belongs) << c.text;
}

// Runs every TEST_P of FindFilterDb once for each engine parameter.
MEDI_INSTANTIATE_DB_TEST(FindFilterDb);
