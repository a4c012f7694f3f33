// The generated schema on both engines: it builds, it starts with its rows, and its constraints
// and views give the data the shape the rest of the system relies on.

#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "schema/SchemaDef.h"
#include "tests/support/DbTest.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <map>
#include <set>

using namespace schema;
using medi::test::execOk;
using medi::test::scalar;

namespace {

// The create statements run first and the seed statements after them, since the seeds fill the
// tables just created. All of them run in one transaction. The failing statement and the
// database's error are printed.
void buildStore(QSqlDatabase db, Store store, Engine engine)
{
    ASSERT_TRUE(db.transaction());
    for (const QString& sql : createStatements(store, engine) + seedStatements(store, engine)) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
    }
    ASSERT_TRUE(db.commit());
}

// Runs a statement that may be refused; true when the database accepted it.
bool accepted(QSqlDatabase db, const QString& sql, const QVariantList& binds = {})
{
    // A statement the database will not even prepare counts as refused, the same as one that fails
    // to execute.
    QSqlQuery q(db);
    if (!q.prepare(sql))
        return false;
    for (const QVariant& b : binds)
        q.addBindValue(b);
    return q.exec();
}

// Returns the first column of every row as text. Failures are recorded with EXPECT, so the caller
// continues with the rows read so far, an empty list if the query failed.
QStringList column(QSqlDatabase db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (const QVariant& b : binds)
        q.addBindValue(b);
    EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

// A business store built and seeded in the empty test database.
class DatStore : public medi::test::DbEngineTest {
protected:
    // Returns early when the base set-up skipped the test or failed fatally. The store is built
    // only on a database that set-up prepared.
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        buildStore(db(), Store::Dat, engine());
    }
};

TEST_P(DatStore, StartsWithBillKindsSettingsAndVersion)
{
    // The bill kinds must come out in exactly this mSort order, 19 names in all.
    const QStringList kinds = column(db(), QStringLiteral("SELECT BillName FROM TS_BillNo ORDER BY mSort"));
    EXPECT_EQ(kinds.join(QLatin1Char(',')),
              QStringLiteral("订购单,进货单,进货退货单,进货结算单,进货预付款,订销单,销售单,销售退货单,销售结算单,"
                             "销售预收款,门诊销售,入库单,出库单,盘点单,调拨单,药品停售通知单,不合格药品报损审批表,"
                             "养护检查记录,零售单"));
    // 19 distinct non-empty prefixes for 19 kinds means no two kinds share a bill-number prefix.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(DISTINCT HeadChar) FROM TS_BillNo WHERE HeadChar <> ''")).toInt(), 19);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_BillNo WHERE Month <> ''")).toInt(), 0);
    // Every table a bill kind names must exist in the schema definition and have a BillNo column.
    // canonicalColumn matches the name regardless of case.
    for (const QString& t : column(db(), QStringLiteral("SELECT TableName FROM TS_BillNo"))) {
        const Table* table = findTable(t);
        ASSERT_NE(table, nullptr) << t.toStdString();
        EXPECT_FALSE(canonicalColumn(table->name, QStringLiteral("billno")).isEmpty()) << t.toStdString();
    }
    // The settings table starts with exactly one row, whose QtyPoint is 2.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_Setup")).toInt(), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT QtyPoint FROM TS_Setup")).toInt(), 2);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Version FROM TS_SchemaVersion")).toInt(), currentVersion(Store::Dat));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TD_PayMode")).toInt(), 3);
}

// P1 gets its base unit Box plus 支; the BOX row repeats Box in another case. P2's base unit is
// written with a trailing blank, and the 瓶 row repeats it without one. The view must hold 2 + 1 =
// 3 rows.
TEST_P(DatStore, UnitViewHasOneRowPerDrugAndUnit)
{
    const QString drug = QStringLiteral("INSERT INTO TF_Pdt (PdtNo, UnitName, SalePrice1) VALUES (?, ?, ?)");
    execOk(db(), drug, {QStringLiteral("P1"), QStringLiteral("Box"), 12.5});
    execOk(db(), drug, {QStringLiteral("P2"), QStringLiteral("瓶 "), 3.0});
    const QString unit = QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES (?, ?, ?)");
    execOk(db(), unit, {QStringLiteral("P1"), QStringLiteral("支"), 10.0});
    // The base unit written again as a further unit, in another case or without the blank the
    // drug's own unit carries, must not become a second row.
    execOk(db(), unit, {QStringLiteral("P1"), QStringLiteral("BOX"), 5.0});
    execOk(db(), unit, {QStringLiteral("P2"), QStringLiteral("瓶"), 4.0});

    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM v_Pdt_Unit")).toInt(), 3);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM v_Pdt_Unit WHERE PdtNo='P1' AND UPPER(UnitName)='BOX'")).toInt(), 1);
    // P2's only row has rate 1.0, so the base unit is listed at rate 1 and the repeated 瓶 row at
    // 4.0 is not listed.
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT Rate FROM v_Pdt_Unit WHERE PdtNo='P2'")).toDouble(), 1.0);
    // The base row carries the drug's own sale price and the unit spelled as the drug writes it.
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT SalePrice1 FROM v_Pdt_Unit WHERE PdtNo='P1' AND UnitName='Box'")).toDouble(), 12.5);
    // Looked up by drug and unit, as the stock posting does.
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT Rate FROM v_Pdt_Unit WHERE PdtNo=? AND UnitName=?"),
                            {QStringLiteral("P1"), QStringLiteral("支")})
                         .toDouble(),
                     10.0);
    // Units compared regardless of case across a join, with the unit itself given and the unit
    // rows reached through their index: SQLite 3.40 answers this with no row when that index
    // holds the expression UPPER(UnitName).
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_Pdt p CROSS JOIN TF_PdtUnit u WHERE u.PdtNo = p.PdtNo"
                                          " AND UPPER(u.UnitName) <> UPPER(p.UnitName) AND u.UnitName = ?"),
                     {QStringLiteral("支")})
                  .toInt(),
              1);
    // A line of 20 in the further unit counts as 2 base units.
    execOk(db(), QStringLiteral("INSERT INTO T_Store_InItem (BillNo, PdtNo, UnitName, Quantity) VALUES ('B1', 'P1', ?, 20)"), {QStringLiteral("支")});
    // Each line's quantity is divided by the Rate of the view row with the same drug and unit
    // name: 20 / 10 = 2.
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT SUM(A.Quantity / B.Rate) FROM T_Store_InItem A JOIN v_Pdt_Unit B"
                                                 " ON B.PdtNo = A.PdtNo AND B.UnitName = A.UnitName WHERE A.BillNo = ? AND A.PdtNo = ?"),
                            {QStringLiteral("B1"), QStringLiteral("P1")})
                         .toDouble(),
                     2.0);
}

TEST_P(DatStore, UnitRowsAreUniquePerDrugAndNeedAPositiveRate)
{
    const QString unit = QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES (?, ?, ?)");
    execOk(db(), unit, {QStringLiteral("P1"), QStringLiteral("Box"), 10.0});
    // One attempted insert into the unit table and whether the database must accept it.
    struct Case {
        const char* pdt;
        const char* unit;
        double rate;
        bool ok;
    } cases[] = {
        {"P1", "Box", 5, false},   {"P1", "BOX", 5, false},  {"P1", " box ", 5, false},
        {"P2", "Box", 5, true},    {"P1", "Tab", 0, false},  {"P1", "Tab", -2, false},
        {"P1", "Tab", 0.5, true},
    };
    // Against the existing P1 Box row, Box, BOX and " box " are all refused. Uniqueness ignores
    // case and surrounding blanks, but only within one drug, so P2 Box is accepted. A rate of 0 or
    // −2 is refused and 0.5 accepted. The refused Tab cases come first, so the accepted 0.5 is not
    // refused as a repeat.
    for (const Case& c : cases)
        EXPECT_EQ(accepted(db(), unit, {QString::fromUtf8(c.pdt), QString::fromUtf8(c.unit), c.rate}), c.ok)
            << c.pdt << " '" << c.unit << "' rate " << c.rate;
    // A unit row that leaves Rate out is refused.
    EXPECT_FALSE(accepted(db(), QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName) VALUES ('P3', 'Box')")))
        << "a unit without a rate";
}

TEST_P(DatStore, StockHasOneRowPerStoreDrugAndBatch)
{
    const QString noBatch = QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, Quantity) VALUES (?, ?, 1)");
    const QString withBatch = QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity) VALUES (?, ?, ?, 1)");
    execOk(db(), noBatch, {QStringLiteral("01"), QStringLiteral("P1")});
    // A stock row written without a batch holds an empty BatchNo, not NULL.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtStockItem WHERE BatchNo = ''")).toInt(), 1);

    // Store, drug and batch together must be unique. A second batchless row clashes on the empty
    // batch, and a null batch is refused outright.
    EXPECT_FALSE(accepted(db(), noBatch, {QStringLiteral("01"), QStringLiteral("P1")})) << "second row without batch";
    EXPECT_FALSE(accepted(db(), withBatch, {QStringLiteral("01"), QStringLiteral("P1"), QString()})) << "NULL batch";
    // B1 is accepted once and refused the second time; the same drug without a batch in store 02
    // is a separate key.
    EXPECT_TRUE(accepted(db(), withBatch, {QStringLiteral("01"), QStringLiteral("P1"), QStringLiteral("B1")}));
    EXPECT_FALSE(accepted(db(), withBatch, {QStringLiteral("01"), QStringLiteral("P1"), QStringLiteral("B1")}));
    EXPECT_TRUE(accepted(db(), noBatch, {QStringLiteral("02"), QStringLiteral("P1")})) << "same drug, other store";
}

// The three tree views share one definition; each is checked on the same six-level tree.
TEST_P(DatStore, TreeViewsListParentsBeforeChildrenWithTheirLevels)
{
    // The view to check, its table, and that table's code and name columns.
    struct Tree {
        const char* view;
        const char* table;
        const char* code;
        const char* name;
    } trees[] = {{"v_TreeArea", "TDT_Area", "AreaNo", "AreaName"},
                 {"v_TreeDept", "TDT_Dept", "DeptNo", "DeptName"},
                 {"v_TreePdtCls", "TDT_PdtCls", "PdtClsNo", "PdtClsName"}};
    // Inserted out of order so that neither ID nor insertion order can give the right answer.
    const std::vector<std::pair<const char*, const char*>> entries = {
        {"ABC", "AB"}, {"12", "1"}, {"2", ""}, {"A", "111"}, {"111", "11"}, {"1", ""},
        {"21", "2"},   {"AB", "A"}, {"11", "1"}, {"10", "1"},
    };
    for (const Tree& t : trees) {
        SCOPED_TRACE(t.view);
        const QString table = QString::fromLatin1(t.table), code = QString::fromLatin1(t.code);
        // Emptied first so the seeded rows do not mix with the test tree.
        execOk(db(), QStringLiteral("DELETE FROM %1").arg(table));
        // Each entry's name is the prefix 名称 followed by its code; the Display check below relies
        // on this.
        for (const auto& [c, parent] : entries)
            execOk(db(), QStringLiteral("INSERT INTO %1 (%2, %3, ParentNo) VALUES (?, ?, ?)").arg(table, code, QString::fromLatin1(t.name)),
                   {QString::fromLatin1(c), QStringLiteral("名称") + QString::fromLatin1(c), QString::fromLatin1(parent)});

        QSqlQuery q(db());
        // Sorting by Belong alone must give the tree order.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT %1, L, L1, L2, L3, L4, L5, L6, Display FROM %2 ORDER BY Belong")
                               .arg(code, QString::fromLatin1(t.view))))
            << q.lastError().text().toStdString();
        QStringList order;
        std::map<QString, QString> levels;
        while (q.next()) {
            const QString c = q.value(0).toString();
            order << c;
            QStringList l;
            // Columns 2 to 7 are L1 to L6, the codes of the entry's ancestors from the root down
            // to the entry itself.
            for (int i = 2; i <= 7; ++i)
                l << q.value(i).toString();
            // Kept as "L:L1/…/L6", so 21 under 2 reads "2:2/21////".
            levels[c] = QString::number(q.value(1).toInt()) + QLatin1Char(':') + l.join(QLatin1Char('/'));
            EXPECT_EQ(q.value(8).toString(), QStringLiteral("名称") + c);
        }
        // Depth first, with siblings by code: 1, then its children 10, 11 and 11's subtree 111, A,
        // AB, ABC, then 12, and then 2 with 21.
        EXPECT_EQ(order.join(QLatin1Char(',')), QStringLiteral("1,10,11,111,A,AB,ABC,12,2,21"));
        EXPECT_EQ(levels[QStringLiteral("1")], QStringLiteral("1:1/////"));
        EXPECT_EQ(levels[QStringLiteral("21")], QStringLiteral("2:2/21////"));
        // ABC is the sixth level: 1, 11, 111, A, AB, ABC.
        EXPECT_EQ(levels[QStringLiteral("ABC")], QStringLiteral("6:1/11/111/A/AB/ABC"));
        // Reports take an entry and everything below it by its marker in Belong.
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Belong LIKE ?").arg(QString::fromLatin1(t.view)),
                         {QStringLiteral("%<11>%")})
                      .toInt(),
                  5);
    }
}

TEST_P(DatStore, BrokenTreesStillListEveryEntryOnce)
{
    // A two-entry cycle with a child, an entry that is its own parent, an orphan, and a chain
    // deeper than six levels.
    const std::vector<std::pair<const char*, const char*>> entries = {
        {"X", "Y"}, {"Y", "X"}, {"C", "X"}, {"S", "S"}, {"O", "ZZ"}, {"D1", ""}, {"D2", "D1"},
        {"D3", "D2"}, {"D4", "D3"}, {"D5", "D4"}, {"D6", "D5"}, {"D7", "D6"}, {"D8", "D7"},
    };
    // Thirteen entries. X and Y are each other's parents, with C below X. S is its own parent, O's
    // parent ZZ does not exist, and D1 to D8 form a chain eight levels deep.
    for (const auto& [c, parent] : entries)
        execOk(db(), QStringLiteral("INSERT INTO TDT_Area (AreaNo, AreaName, ParentNo) VALUES (?, ?, ?)"),
               {QString::fromLatin1(c), QString::fromLatin1(c), QString::fromLatin1(parent)});
    // Equal row and distinct-ID counts mean no entry is dropped or repeated by the cycle.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM v_TreeArea")).toInt(), int(entries.size()));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(DISTINCT ID) FROM v_TreeArea")).toInt(), int(entries.size()));
    // The chain is eight deep, but no level exceeds 6.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT MAX(L) FROM v_TreeArea")).toInt(), 6);
    // An orphan and a self-parented entry are both placed at the top level.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT L FROM v_TreeArea WHERE AreaNo='O'")).toInt(), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT L FROM v_TreeArea WHERE AreaNo='S'")).toInt(), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT L1 FROM v_TreeArea WHERE AreaNo='D6'")).toString(), QStringLiteral("D1"));
}

TEST_P(DatStore, AwkwardCodesRoundTripThroughBoundValues)
{
    // A quote, CJK text, the LIKE wildcards % and _, and a backslash all come back unchanged when
    // bound as values.
    for (const QString& code : {QStringLiteral("O'Neil"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("50%_off\\")}) {
        execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName) VALUES (?, ?)"), {code, code + QStringLiteral("名")});
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT PdtName FROM TF_Pdt WHERE PdtNo = ?"), {code}).toString(),
                  code + QStringLiteral("名"));
    }
    // The same barcode on two lots is normal; the Date column needs no quoting.
    const QString barcode = QStringLiteral("INSERT INTO TF_PdtBarcode (PdtNo, Barcode, BatchNo, Date) VALUES (?, ?, ?, ?)");
    // One barcode on lots L1 and L2 is accepted twice.
    execOk(db(), barcode, {QStringLiteral("O'Neil"), QStringLiteral("6901234567890"), QStringLiteral("L1"), QStringLiteral("2024-03-01 10:20:30")});
    execOk(db(), barcode, {QStringLiteral("O'Neil"), QStringLiteral("6901234567890"), QStringLiteral("L2"), QStringLiteral("2024-03-02 08:00:00")});
    // COUNT(Date) counts non-null values, so 2 means both timestamps were stored.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(Date) FROM TF_PdtBarcode WHERE Barcode = ?"), {QStringLiteral("6901234567890")}).toInt(), 2);
}

TEST_P(DatStore, ValuesBeyondAColumnsWidthAreRefused)
{
    // One insert into one column, and whether the value must be accepted.
    struct Case {
        const char* table;
        const char* column;
        QVariant value;
        bool ok;
    } cases[] = {
        {"TF_Pdt", "PdtNo", QString(15, QLatin1Char('x')), true},
        {"TF_Pdt", "PdtNo", QString(16, QLatin1Char('x')), false},
        {"TF_Pdt", "PdtName", QString(60, QChar(0x836F)), true},  // width counts characters, not bytes
        {"TF_Pdt", "PdtName", QString(61, QChar(0x836F)), false},
        {"TF_PdtStockItem", "BatchNo", QString(20, QLatin1Char('9')), true},
        {"TF_PdtStockItem", "BatchNo", QString(21, QLatin1Char('9')), false},
        {"TS_Oper", "OperPWD", QString(200, QLatin1Char('h')), true},
        {"TS_Oper", "OperPWD", QString(201, QLatin1Char('h')), false},
        {"TF_Pdt", "IsDoctor", 255, true},
        {"TF_Pdt", "IsDoctor", 256, false},
        {"TF_Pdt", "GSP_Validity", 32767, true},
        {"TF_Pdt", "GSP_Validity", 40000, false},
    };
    for (const Case& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        // On a mismatch the message shows the value's length and text.
        EXPECT_EQ(accepted(db(), QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, QString::fromLatin1(c.column)), {c.value}), c.ok)
            << c.table << "." << c.column << " = " << c.value.toString().size() << " chars / " << c.value.toString().toStdString();
        // The table is emptied after each case, so an accepted row does not stay behind for the
        // next insert.
        execOk(db(), QStringLiteral("DELETE FROM %1").arg(table));
    }
}

TEST_P(DatStore, BillNumbersAreUniqueInHeadersAndSharedByItems)
{
    // DISTINCT so a table named by two kinds is checked once. In each header the same number is
    // refused the second time and a new number is accepted.
    for (const QString& t : column(db(), QStringLiteral("SELECT DISTINCT TableName FROM TS_BillNo"))) {
        const QString insert = QStringLiteral("INSERT INTO %1 (BillNo) VALUES (?)").arg(t);
        EXPECT_TRUE(accepted(db(), insert, {QStringLiteral("JH202401000001")})) << t.toStdString();
        EXPECT_FALSE(accepted(db(), insert, {QStringLiteral("JH202401000001")})) << t.toStdString();
        EXPECT_TRUE(accepted(db(), insert, {QStringLiteral("JH202401000002")})) << t.toStdString();
    }
    // Only tables starting with T_ and ending in Item are checked; each takes the same bill number
    // twice, one per row of a bill.
    for (const Table& t : tables()) {
        if (!t.name.startsWith(QLatin1String("T_")) || !t.name.endsWith(QLatin1String("Item")))
            continue;
        const QString insert = QStringLiteral("INSERT INTO %1 (BillNo) VALUES (?)").arg(t.name);
        EXPECT_TRUE(accepted(db(), insert, {QStringLiteral("JH202401000001")})) << t.name.toStdString();
        EXPECT_TRUE(accepted(db(), insert, {QStringLiteral("JH202401000001")})) << t.name.toStdString();
    }
}

TEST_P(DatStore, MoneyKeepsFourDecimals)
{
    // Ten times 0.1 must add up to 1.0 within 1e-9, and 1234.5678 must come back with all four
    // decimals.
    for (int i = 0; i < 10; ++i)
        execOk(db(), QStringLiteral("INSERT INTO T_Buy_PayItem (BillNo, PaySum) VALUES ('B1', ?)"), {0.1});
    EXPECT_NEAR(scalar(db(), QStringLiteral("SELECT SUM(PaySum) FROM T_Buy_PayItem")).toDouble(), 1.0, 1e-9);
    execOk(db(), QStringLiteral("INSERT INTO T_Buy_PayItem (BillNo, PaySum) VALUES ('B2', ?)"), {1234.5678});
    EXPECT_NEAR(scalar(db(), QStringLiteral("SELECT PaySum FROM T_Buy_PayItem WHERE BillNo='B2'")).toDouble(), 1234.5678, 1e-9);
    // A row written without amounts holds zeros, never NULL.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_PayItem WHERE CopeAmt IS NULL")).toInt(), 0);
}

// An older store gets the views its upgrade brings: each view dropped, the version set back and
// the store opened again; the view is there with the columns its definition names.
TEST_P(DatStore, AnOlderStoreGetsTheViews)
{
    // The version the store is set back to, and the views dropped before the upgrade.
    struct Case {
        int version;
        QStringList views;
    };
    const Case cases[] = {
        {3, {QStringLiteral("v_Buy_Item"), QStringLiteral("v_Sale_Item"), QStringLiteral("v_Store_Item"), QStringLiteral("v_Buy_Flow"),
             QStringLiteral("v_Sale_Flow")}},                                             // the stock movements
        {3, {QStringLiteral("v_Buy_Cope"), QStringLiteral("v_Sale_Cope")}},               // the settlements' open bills
        {5, {QStringLiteral("v_Finance_CopeBuy"), QStringLiteral("v_Finance_CopeSale")}}, // the accounts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.views.join(QLatin1Char(',')).toStdString());
        // The drop's result is not checked; the view is expected back only after the upgrade
        // below.
        for (const QString& v : c.views)
            sql::exec(db(), QStringLiteral("DROP VIEW %1").arg(v));
        execOk(db(), QStringLiteral("UPDATE TS_SchemaVersion SET Version=?"), {c.version});
        // Opening the store with its version set back must recreate the views and raise the
        // version to the current one again.
        schemasetup::ensure(db(), Store::Dat);
        EXPECT_EQ(schemasetup::version(db()), currentVersion(Store::Dat));
        for (const QString& v : c.views) {
            // WHERE 1=0 returns no rows but still reports the view's columns.
            QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(v));
            QStringList got;
            for (int i = 0; i < q.record().count(); ++i)
                got << canonicalColumn(v, q.record().fieldName(i));
            ASSERT_NE(findView(v), nullptr) << v.toStdString();
            EXPECT_EQ(got, findView(v)->columns) << v.toStdString();
        }
    }
}

// Instantiates the parameterized DatStore tests; without it none of the TEST_P bodies run.
MEDI_INSTANTIATE_DB_TEST(DatStore);

// The workstation stores, each in a database of its own (every store has its own version table).
class WorkstationStores : public medi::test::DbEngineTest {};

TEST_P(WorkstationStores, BuildAndCarryTheirDefaults)
{
    // Each store gets its own directory and scratch database under the test folder, so their
    // version tables do not meet.
    for (Store store : {Store::Info, Store::Temp}) {
        SCOPED_TRACE(storeName(store).toStdString());
        const QString dir = folder() + QLatin1Char('/') + storeName(store);
        ASSERT_TRUE(QDir().mkpath(dir));
        medi::test::ScratchDatabase scratch(engine(), dir);
        ASSERT_TRUE(scratch.ok()) << scratch.error().toStdString();
        QSqlDatabase sdb = scratch.open(QStringLiteral("store_") + storeName(store));
        ASSERT_TRUE(sdb.isOpen());
        buildStore(sdb, store, engine());
        EXPECT_EQ(scalar(sdb, QStringLiteral("SELECT Version FROM TS_SchemaVersion")).toInt(), currentVersion(store));
        if (store == Store::Info) {
            // The row start-up inserts gets the preset schemes and scheme 1 as the colours in use.
            execOk(sdb, QStringLiteral("INSERT INTO TST_Setup (UID, PWD, DBN, SVR) VALUES ('', '', '', '')"));
            QSqlQuery q(sdb);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT BKColor, TextColor, LineColor, ClassColor, BKColor1, TextColor1, LineColor1, "
                                              "ClassColor1, BKColor2, TextColor2 FROM TST_Setup")));
            ASSERT_TRUE(q.next());
            // Scheme 1 as four values; i % 4 repeats them, so columns 0–3 and 4–7 must both hold
            // exactly these.
            const qint64 scheme1[] = {16777215, -2147483640LL, 32768, 16711680};
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(q.value(i).toLongLong(), scheme1[i % 4]) << "column " << i;
            // BKColor2 must not equal scheme 1's first value, so the third group is not a copy of
            // scheme 1.
            EXPECT_NE(q.value(8).toLongLong(), scheme1[0]) << "scheme 2 is a scheme of its own";
        } else {
            execOk(sdb, QStringLiteral("INSERT INTO TMP_Print (Content) VALUES (' ')"));
            execOk(sdb, QStringLiteral("INSERT INTO TMP_PosItem (BillNo, PdtNo, UnitName, Quantity) VALUES ('1', 'P1', 'Box', 2)"));
            // A sales row written without Agio gets 100 by default.
            EXPECT_DOUBLE_EQ(scalar(sdb, QStringLiteral("SELECT Agio FROM TMP_PosItem")).toDouble(), 100.0);
        }
    }
}

// Instantiates the parameterized WorkstationStores tests.
MEDI_INSTANTIATE_DB_TEST(WorkstationStores);

TEST(SchemaNames, ResolveRegardlessOfCase)
{
    // Table and column lookups ignore case and return the schema's own spelling. An unknown table
    // gives null, and an unknown table or column gives an empty name.
    ASSERT_NE(findTable(QStringLiteral("tf_pdt")), nullptr);
    EXPECT_EQ(findTable(QStringLiteral("tf_pdt"))->name, QStringLiteral("TF_Pdt"));
    EXPECT_EQ(findTable(QStringLiteral("no_such_table")), nullptr);
    EXPECT_EQ(canonicalColumn(QStringLiteral("TF_PDT"), QStringLiteral("pdtno")), QStringLiteral("PdtNo"));
    EXPECT_EQ(canonicalColumn(QStringLiteral("v_treearea"), QStringLiteral("belong")), QStringLiteral("Belong"));
    EXPECT_TRUE(canonicalColumn(QStringLiteral("TF_Pdt"), QStringLiteral("NoSuchColumn")).isEmpty());
    EXPECT_TRUE(canonicalColumn(QStringLiteral("no_such_table"), QStringLiteral("ID")).isEmpty());
}

// Stock matching by batch depends on every BatchNo having one width and never being NULL.
TEST(SchemaNames, EveryBatchNumberHasOneShape)
{
    int seen = 0;
    // Walks every column of every table in the definition.
    for (const Table& t : tables())
        for (const Column& c : t.columns)
            if (c.name == QLatin1String("BatchNo")) {
                ++seen;
                // Each BatchNo must be text of width 20 that is never NULL.
                EXPECT_TRUE(c.type == ColType::Text && c.size == 20 && c.notNull) << t.name.toStdString();
            }
    // More than 15 BatchNo columns must be found, so a broken table list cannot pass the test with
    // no columns checked.
    EXPECT_GT(seen, 15);
}
