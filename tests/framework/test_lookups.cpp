// Turning typed codes into drugs, units and batches; the drug finder's queries; the master-data
// finders and the lookup box's resolution. Both engines.

#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/uPublic_Var.h"
#include "framework/Lookups.h"
#include "framework/RowSet.h"
#include "tests/framework/QtPrinters.h"
#include "tests/support/DbTest.h"

using namespace medi::test;

// Seeds five drugs: two share help code GML, one has a barcode of its own, and one number, "A'5%",
// holds a quote and a LIKE wildcard. Also seeds a unit, a batch barcode and stock rows, then opens
// an empty batch RowSet of store-in items for the resolvers to write into.
class LookupsTest : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        const char* drugs[][5] = {
            // PdtNo, name, help code, barcode, unit
            {"P001", "阿莫西林胶囊", "AMXL", "6901234567890", "盒"},
            {"P002", "阿莫西林颗粒", "AMXLKL", "", "袋"},
            {"P003", "感冒灵", "GML", "", "盒"},
            {"P004", "感冒灵（新）", "GML", "", "盒"},
            {"A'5%", "引号药", "YH", "", "瓶"},
        };
        for (const auto& d : drugs)
            execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, HelpCode, BarCode, UnitName) VALUES (?,?,?,?,?)"),
                   {QString::fromUtf8(d[0]), QString::fromUtf8(d[1]), QString::fromUtf8(d[2]), QString::fromUtf8(d[3]),
                    QString::fromUtf8(d[4])});
        // P001 gets a second unit; UnitList lists 板 before the drug's own 盒.
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES ('P001','板',0.5)"));
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtBarcode (PdtNo, Barcode, BatchNo) VALUES ('P002','BC-LOT','B7')"));
        // P001 has batch L1 with 5 in stock, made in 2023, and batch L0, empty, made in 2022; P003
        // has stock under an empty batch number. These rows drive CheckBatch and the batch list.
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate) VALUES ('01','P001','L1',5,'20230101')"));
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate) VALUES ('01','P001','L0',0,'20220101')"));
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity) VALUES ('01','P003','',2)"));
        items = std::make_unique<RowSet>(QStringLiteral("T_Store_InItem"), RowSet::Mode::Batch);
        items->open(db());
    }
    void TearDown() override
    {
        // The RowSet opened on db() is destroyed before the base TearDown runs.
        items.reset();
        DbEngineTest::TearDown();
    }
    // Both helpers read the current row of items.
    QString pdt() { return items->value(QStringLiteral("PdtNo")).toString(); }
    QString batch() { return items->value(QStringLiteral("BatchNo")).toString(); }
    std::unique_ptr<RowSet> items;
};

TEST_P(LookupsTest, BarcodesFillDrugAndBatch)
{
    items->append();
    // The text is trimmed and found in TF_PdtBarcode, which sets both the drug and its batch B7.
    EXPECT_TRUE(ResolveBarcode(db(), *items, QStringLiteral("PdtNo"), QStringLiteral("BatchNo"), QStringLiteral(" BC-LOT ")));
    EXPECT_EQ(pdt(), "P002");
    EXPECT_EQ(batch(), "B7");
    EXPECT_TRUE(ResolveBarcode(db(), *items, QStringLiteral("PdtNo"), QStringLiteral("BatchNo"), QStringLiteral("6901234567890")));
    EXPECT_EQ(pdt(), "P001");
    EXPECT_EQ(batch(), "");   // a drug's own barcode clears the batch
    items->setValue(QStringLiteral("BatchNo"), QStringLiteral("X"));
    // An empty batch column name means only the drug is written, so the batch keeps "X".
    EXPECT_TRUE(ResolveBarcode(db(), *items, QStringLiteral("PdtNo"), QString(), QStringLiteral("BC-LOT")));
    EXPECT_EQ(batch(), "X");   // no batch column: only the drug
    // "P003" is a drug number, not a barcode, so it is not resolved; empty text fails as well.
    EXPECT_FALSE(ResolveBarcode(db(), *items, QStringLiteral("PdtNo"), QStringLiteral("BatchNo"), QStringLiteral("P003")));
    EXPECT_FALSE(ResolveBarcode(db(), *items, QStringLiteral("PdtNo"), QStringLiteral("BatchNo"), QString()));
}

TEST_P(LookupsTest, DrugNumberHelpCodeOrFinder)
{
    struct Case {
        const char* typed;
        PdtCodeResult result;
        const char* pdt;   // the row's drug afterwards
    } cases[] = {
        {"p001", PdtCodeResult::DrugNo, "P001"},      // as stored, whatever case was typed
        {"amxlkl", PdtCodeResult::HelpCode, "P002"},
        {"A'5%", PdtCodeResult::DrugNo, "A'5%"},
        {"GML", PdtCodeResult::OpenFinder, "A'5%"},   // two drugs share it: the user chooses
        {"%", PdtCodeResult::OpenFinder, "A'5%"},
    };
    // The row set starts empty; the first resolution appends the row and every later case writes
    // into that same row.
    ASSERT_TRUE(items->isEmpty());
    // When the result is OpenFinder, nothing is written, so the row keeps the previous drug
    // "A'5%". A lone "%" is not taken as a match for every drug.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ResolvePdtCode(db(), *items, QStringLiteral("PdtNo"), QString::fromUtf8(c.typed)), c.result);
        EXPECT_EQ(items->count(), 1);   // a row was appended for the first, and only then
        EXPECT_EQ(pdt(), QString::fromUtf8(c.pdt));
    }
}

TEST_P(LookupsTest, BatchesUnitsAndTheBatchList)
{
    // With true, L0's zero stock is refused; store 02 has no such batch. P003's "  " matches its
    // empty batch after trimming, but P001 has no empty batch, so "" fails for it.
    EXPECT_TRUE(CheckBatch(db(), "01", "P001", "L1", true));
    EXPECT_FALSE(CheckBatch(db(), "01", "P001", "L0", true));
    EXPECT_TRUE(CheckBatch(db(), "01", "P001", "L0", false));
    EXPECT_FALSE(CheckBatch(db(), "02", "P001", "L1", false));
    EXPECT_TRUE(CheckBatch(db(), "01", "P003", "  ", true));
    EXPECT_FALSE(CheckBatch(db(), "01", "P001", "", false));
    EXPECT_EQ(UnitList(db(), "P001"), (QStringList{"板", "盒"}));

    // The list holds P001's batches in store 01, oldest manufacture first; with true only L1,
    // which has stock, remains.
    SearchSession all(SearchSession::Mode::Find, BatchCatalogue("01", "P001", false), db());
    all.open(QString());
    ASSERT_EQ(all.rows().rowCount(), 2);
    EXPECT_EQ(all.keyOf(0), "L0");   // oldest manufacture first
    SearchSession inStock(SearchSession::Mode::Find, BatchCatalogue("01", "P001", true), db());
    inStock.open(QString());
    EXPECT_EQ(inStock.rows().rowCount(), 1);
}

TEST_P(LookupsTest, DrugFinderQueriesOnlyWhenTheTextIsNotExtended)
{
    // setText queries only when the new text does not extend the previous text; an extension
    // filters the loaded rows instead.
    DrugFinder f(db());
    f.setText(QStringLiteral("阿"));
    EXPECT_EQ(f.rows().loads(), 1);
    EXPECT_EQ(f.rows().rowCount(), 2);
    // "阿莫西林颗" extends "阿", so the two loaded rows are narrowed locally to P002 without a query.
    f.setText(QStringLiteral("阿莫西林颗"));
    EXPECT_EQ(f.rows().loads(), 1);
    EXPECT_EQ(f.rows().rowCount(), 1);
    EXPECT_EQ(f.pdtNoOf(0), "P002");
    // Going back to the shorter "阿" is not an extension, so the database is queried again.
    f.setText(QStringLiteral("阿"));
    EXPECT_EQ(f.rows().loads(), 2);
    f.setText(QStringLiteral("gml"));   // help code, letter case ignored
    EXPECT_EQ(f.rows().rowCount(), 2);
    // The quote and % are matched as plain characters, so only "A'5%" matches; "（新）" likewise
    // finds only P004.
    f.setText(QStringLiteral("'5%"));
    EXPECT_EQ(f.rows().rowCount(), 1);
    f.setText(QStringLiteral("（新）"));
    EXPECT_EQ(f.rows().rowCount(), 1);
    f.setText(QStringLiteral("no such"));
    // With no rows there is nothing to confirm.
    EXPECT_FALSE(f.canConfirm());
}

TEST_P(LookupsTest, MasterDataFindersRun)
{
    // E1 has no birthday and E2 was born on 1900-01-01.
    execOk(db(), QStringLiteral("INSERT INTO TF_Emp (EmpNo, EmpName) VALUES ('E1','张三')"));
    execOk(db(), QStringLiteral("INSERT INTO TF_Emp (EmpNo, EmpName, Birthday) VALUES ('E2','李四', ?)"),
           {Dialect::of(db()).dateValue(QDate(1900, 1, 1))});
    execOk(db(), QStringLiteral("INSERT INTO TF_Provider (ProviderNo, ShortName) VALUES ('S1','供一')"));
    execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','总库')"));
    SearchSession emp(SearchSession::Mode::Find, FindEmpCatalogue(), db());
    emp.open(QString());
    EXPECT_EQ(emp.rows().rowCount(), 1);   // no birthday: found; born 1900: outside fifty years
    EXPECT_EQ(emp.keyOf(0), "E1");
    // These catalogues are only run: open and a text change must work on both engines, and no rows
    // are checked.
    for (const SearchCatalogue& c : {FindClientCatalogue(), FindProviderCatalogue(), FindPdtCatalogue(), FindStoreCatalogue()}) {
        SearchSession s(SearchSession::Mode::Find, c, db());
        s.open(QString());
        s.setText(QStringLiteral("一"));
    }
    // Each caption must name a known dictionary catalogue.
    for (const char* cap : {"部门资料", "药品类别", "地区资料", "结算方式"}) {
        const auto c = FindDictCatalogue(QString::fromUtf8(cap));
        ASSERT_TRUE(c.has_value());
        SearchSession s(SearchSession::Mode::Find, *c, db());
        s.open(QString());
    }
    const auto pay = FindDictCatalogue(QStringLiteral("结算方式"));
    SearchSession s(SearchSession::Mode::Find, *pay, db());
    // The fixture inserts no payment modes, so the row with key "001" comes from
    // schemasetup::ensure.
    s.open(QStringLiteral("现金"));
    ASSERT_EQ(s.rows().rowCount(), 1);
    EXPECT_EQ(s.keyOf(0), "001");
    EXPECT_EQ(pay->label, "结算方式包含内容");
    // Only known captions give a catalogue; any other text, such as this one, gives an empty
    // optional.
    EXPECT_FALSE(FindDictCatalogue(QStringLiteral("TF_Pdt; DROP TABLE x")).has_value());
}

TEST_P(LookupsTest, LookupBoxResolvesCodeThenNameAndShowsNames)
{
    execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','总库')"));
    execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('a2','Back Room')"));
    QueryRows stores;
    stores.load(db(), masterListQuery(MasterKind::Store));
    // Resolves the code first, then the name; both are trimmed, exact and case-insensitive, and
    // the result carries the stored spelling of the key.
    auto resolve = [&](const char* t) {
        return resolveLookup(stores, QString::fromUtf8(t), QStringLiteral("StoreNo"), QStringLiteral("StoreName"),
                             QStringLiteral("StoreNo"));
    };
    EXPECT_EQ(resolve(" A2 ").key, "a2");
    EXPECT_EQ(resolve("back room").key, "a2");
    EXPECT_EQ(resolve("总库").key, "01");
    // A prefix of a name is not a match; blank text clears the box rather than failing.
    EXPECT_EQ(resolve("Back").outcome, LookupResolution::Outcome::NotFound);
    EXPECT_EQ(resolve("  ").outcome, LookupResolution::Outcome::Cleared);
    // The code is matched without regard to case and the name is returned; an unknown code shows
    // empty text.
    EXPECT_EQ(lookupDisplay(stores, "A2", QStringLiteral("StoreNo"), QStringLiteral("StoreName")), "Back Room");
    EXPECT_EQ(lookupDisplay(stores, "zz", QStringLiteral("StoreNo"), QStringLiteral("StoreName")), "");
}

TEST_P(LookupsTest, NewRecordRights)
{
    RecordingSink sink;
    ScopedMessageSink s(&sink);
    // CurrentRights is global and is restored at the end of the test.
    const QString old = CurrentRights;
    CurrentRights = QStringLiteral("000000000001");   // 12: drugs
    // With this rights string, Pdt, Store and PayMode pass silently; Provider is refused and posts
    // exactly one warning to the sink.
    EXPECT_TRUE(CheckNewRecordRight(MasterKind::Pdt));
    EXPECT_TRUE(CheckNewRecordRight(MasterKind::Store));
    EXPECT_TRUE(CheckNewRecordRight(MasterKind::PayMode));
    EXPECT_TRUE(sink.entries.isEmpty());
    EXPECT_FALSE(CheckNewRecordRight(MasterKind::Provider));
    ASSERT_EQ(sink.entries.size(), 1);
    EXPECT_EQ(sink.entries[0].text, QStringLiteral("您没有执行该功能的权限,请与管理员联系!"));
    EXPECT_EQ(sink.entries[0].caption, "警告");
    CurrentRights = old;
}

// Runs every TEST_P of LookupsTest once for each engine parameter.
MEDI_INSTANTIATE_DB_TEST(LookupsTest);
