// Drugs and their units on both engines: the save rules, the units that approved bills use, the
// delete of a drug, the help code, and what a save leaves alone.

#include "core/Text.h"
#include "tests/masterdata/MdFixture.h"

#include "core/Dialect.h"
#include "core/Transaction.h"

#include <QSqlError>
#include <QSqlRecord>
#include <functional>

using namespace mdtest;
using md::Kind;

namespace {

// Builds the value map that a drug editor starts from. BarCode is added only when a barcode is
// passed; the default null string leaves the field out of the map. A passed barcode goes in
// exactly as typed, spaces and letter case included, so the save rules see the raw text.
QVariantMap drug(const QString& no, const QString& name = S("板蓝根颗粒"), const QString& unit = S("盒"),
                 const QString& barcode = QString())
{
    QVariantMap m{{S("PdtNo"), no}, {S("PdtName"), name}, {S("UnitName"), unit}};
    if (!barcode.isNull())
        m.insert(S("BarCode"), barcode);
    return m;
}

// Fixture for the drug tests. seed saves drugs through the same editor the tests exercise, and
// bill writes bill rows straight into the tables, so a test can set up usage without going through
// bill screens.
class PdtTest : public MdTest {
protected:
    // A saved drug with its extra units.
    void seed(const QVariantMap& values, const QList<QPair<QString, double>>& units = {})
    {
        // ASSERT_TRUE inside this void helper returns only from seed, not from the calling test.
        // lastMsg is streamed so a refused seed shows why it was refused.
        Editor e(Kind::Pdt, db());
        e.start(values);
        for (const auto& [name, rate] : units)
            e.addUnit(name, rate);
        ASSERT_TRUE(e.save()) << lastMsg().toStdString();
    }
    // A bill of the kind given with one row of the drug in the unit.
    void bill(const QString& header, const QString& billNo, const QString& pdtNo, const QString& unit, int audited)
    {
        // The header table name is spliced in, and its rows go to the same name plus "Item". For
        // example, T_Buy_Pick pairs with T_Buy_PickItem. Each row has quantity 1, and audited is
        // written to IsAudit.
        exec(QStringLiteral("INSERT INTO %1 (BillNo, IsAudit) VALUES (?, ?)").arg(header), {billNo, audited});
        exec(QStringLiteral("INSERT INTO %1Item (BillNo, PdtNo, UnitName, Quantity) VALUES (?, ?, ?, 1)").arg(header),
             {billNo, pdtNo, unit});
    }
};

// The P001 drug with barcode 6901 is seeded first, so the "taken" cases have something to collide
// with.
TEST_P(PdtTest, SaveRulesOfADrugAndItsUnits)
{
    seed(drug(S("P001"), S("感冒灵"), S("盒"), S("6901")));
    struct Case {
        const char* name;
        QVariantMap values;
        QList<QPair<QString, double>> units;
        QString message;   // empty: saved
    };
    // The cases run in order against one store, so each one that saves leaves its drug behind.
    // P012 saves "ab-7", which is what makes "AB-7 " a repeat later on. When number and barcode
    // are both taken, only the number message is expected.
    const QList<Case> cases = {
        {"three empty fields", {{S("PdtNo"), S("  ")}}, {},
         S("药品编号不能为空!\n药品名称不能为空!\n核算单位不能为空!")},
        {"taken number with a taken barcode: only the number", drug(S(" p001 "), S("别的"), S("盒"), S("6901")), {},
         S("药品编号不能重复!")},
        {"taken barcode", drug(S("P002"), S("别的"), S("盒"), S("6901")), {}, S("条形码不能重复!")},
        {"two empty barcodes", drug(S("P003"), S("别的"), S("盒"), S("")), {}, {}},
        {"a taken barcode typed with spaces", drug(S("P011"), S("别的"), S("盒"), S(" 6901 ")), {}, S("条形码不能重复!")},
        {"a barcode with letters", drug(S("P012"), S("别的"), S("盒"), S("ab-7")), {}, {}},
        {"the same barcode in capitals", drug(S("P013"), S("别的"), S("盒"), S("AB-7 ")), {}, S("条形码不能重复!")},
        {"a unit of rate 0", drug(S("P004")), {{S("支"), 0}}, S("换算比例必须大于零!")},
        {"a unit of rate 0.5", drug(S("P005")), {{S("大盒"), 0.5}}, {}},
        {"a unit without name", drug(S("P006")), {{S(" "), 2}}, S("计量单位不能为空!")},
        {"a unit repeating the base unit", drug(S("P007"), S("阿莫西林"), S("Box")), {{S(" box"), 10}}, QStringLiteral("计量单位不能与核算单位相同!")},
        {"two units of one name", drug(S("P008")), {{S("Tab"), 10}, {S("TAB "), 20}}, QStringLiteral("计量单位不能重复!")},
        {"a number longer than its column", drug(S("P0000000000000009")), {}, S("药品编号不能超过15个字符!")},
        {"a unit name longer than its column", drug(S("P010")), {{S("一二三四五六七八九"), 2}}, S("计量单位不能超过8个字符!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the sink makes lastMsg report only this case's save.
        sink.clear();
        Editor e(Kind::Pdt, db());
        e.start(c.values);
        for (const auto& [name, rate] : c.units)
            e.addUnit(name, rate);
        // The row count is checked around the save, so a refused case must write nothing and a
        // saved case exactly one drug.
        const int before = count(S("TF_Pdt"));
        const bool saved = e.save();
        EXPECT_EQ(saved, c.message.isEmpty());
        EXPECT_EQ(lastMsg(), c.message);
        EXPECT_EQ(count(S("TF_Pdt")), before + (saved ? 1 : 0));
        if (!saved) {
            // The record stays as typed, ready to be corrected.
            EXPECT_TRUE(e.rec().hasPendingChanges());
            // On refusal, every typed extra unit is still in the editor's unit list, none dropped
            // by the failed save.
            EXPECT_EQ(e.units().count(), c.units.size());
        }
    }
    // Unit names are saved trimmed.
    EXPECT_EQ(medi::test::scalar(db(), S("SELECT UnitName FROM TF_PdtUnit WHERE PdtNo='P005'")).toString(), S("大盒"));
}

// Checks the table itself, not the editor: after Tab is stored for P1, a direct insert of TAB for
// the same drug must fail with DbError.
TEST_P(PdtTest, TheDatabaseRefusesARepeatedUnitWhateverItsCase)
{
    seed(drug(S("P1")), {{S("Tab"), 10}});
    // The seeded unit keeps its typed case "Tab", so no TAB row exists before the insert.
    EXPECT_FALSE(sql::hasRows(db(), S("SELECT 1 FROM TF_PdtUnit WHERE UnitName='TAB'")));
    // The insert runs inside a write transaction that is never committed.
    WriteTransaction tx(db());
    EXPECT_THROW(sql::exec(db(), S("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES ('P1', 'TAB', 5)")), DbError);
}

TEST_P(PdtTest, NewDrugDefaults)
{
    Editor e(Kind::Pdt, db());
    // Appending a blank record is enough to fill the defaults: cycle 180, GSP validity 24, and
    // zero for the flag, limit, price and quantity fields listed. A new unit row starts at rate 1.
    ASSERT_TRUE(e.rec().append());
    EXPECT_EQ(e.rec().value(S("CYC")).toInt(), 180);
    EXPECT_EQ(e.rec().value(S("GSP_Validity")).toInt(), 24);
    for (const char* c : {"IsDoctor", "LowerLimit", "UpperLimit", "SalePrice1", "SalePrice4", "BuyPrice", "GSP_JobPrice", "Quantity"})
        EXPECT_EQ(e.rec().value(S(c)).toDouble(), 0.0) << c;
    ASSERT_TRUE(e.units().append());
    EXPECT_EQ(e.units().value(S("Rate")).toDouble(), 1.0);
    EXPECT_EQ(e.units().value(S("SalePrice1")).toDouble(), 0.0);
}

TEST_P(PdtTest, AnEmptyHelpCodeIsFilledFromTheNameAndATypedOneKept)
{
    // An empty help code is built from the name. For "阿莫西林胶囊 0.25g" that is the six initials
    // AMXLJN, then "0.25G" with the space dropped and the letter upper-cased. A typed "amx" is
    // kept as typed, lower case included.
    seed(drug(S("A1"), S("阿莫西林胶囊 0.25g")));
    QVariantMap typed = drug(S("A2"), S("阿莫西林胶囊"));
    typed.insert(S("HelpCode"), S("amx"));
    seed(typed);
    EXPECT_EQ(medi::test::scalar(db(), S("SELECT HelpCode FROM TF_Pdt WHERE PdtNo='A1'")).toString(), S("AMXLJN0.25G"));
    EXPECT_EQ(medi::test::scalar(db(), S("SELECT HelpCode FROM TF_Pdt WHERE PdtNo='A2'")).toString(), S("amx"));

    // A later change of the name keeps the help code the drug has.
    Editor e(Kind::Pdt, db());
    // After the drug is reopened and renamed, the help code is no longer empty, so the save keeps
    // AMXLJN0.25G rather than deriving one from "头孢".
    ASSERT_TRUE(e.goTo(S("A1")));
    ASSERT_TRUE(e.rec().setValue(S("PdtName"), S("头孢")));
    ASSERT_TRUE(e.save());
    EXPECT_EQ(medi::test::scalar(db(), S("SELECT HelpCode FROM TF_Pdt WHERE PdtNo='A1'")).toString(), S("AMXLJN0.25G"));
}

TEST_P(PdtTest, SavingADrugLeavesTheStockTotalsTheEngineKeeps)
{
    seed(drug(S("P1")));
    Editor e(Kind::Pdt, db());
    ASSERT_TRUE(e.goTo(S("P1")));
    // Another workstation posts stock while the drug is open here.
    QSqlDatabase other = scratch().open(S("other"));
    {
        WriteTransaction tx(other);
        sql::exec(other, S("UPDATE TF_Pdt SET Quantity=12, Cost=2.5, Amount=30 WHERE PdtNo='P1'"));
        tx.commit();
    }
    // The editor still holds the stock values it loaded at goTo. Only the price is changed, and
    // the save must write the price without putting back the old Quantity, Cost or Amount. The
    // stored 12, 2.5 and 30 show it did not.
    ASSERT_TRUE(e.rec().setValue(S("SalePrice1"), 9.9));
    ASSERT_TRUE(e.save()) << lastMsg().toStdString();
    EXPECT_DOUBLE_EQ(medi::test::scalar(db(), S("SELECT Quantity FROM TF_Pdt WHERE PdtNo='P1'")).toDouble(), 12.0);
    EXPECT_DOUBLE_EQ(medi::test::scalar(db(), S("SELECT Cost FROM TF_Pdt WHERE PdtNo='P1'")).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(medi::test::scalar(db(), S("SELECT Amount FROM TF_Pdt WHERE PdtNo='P1'")).toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(medi::test::scalar(db(), S("SELECT SalePrice1 FROM TF_Pdt WHERE PdtNo='P1'")).toDouble(), 9.9);
}

// A unit that rows of approved bills use keeps its name and rate; the base unit its name.
TEST_P(PdtTest, UnitsOfApprovedBillsStayAsTheyAre)
{
    // Each case seeds a drug with base unit 盒 and units 支 (rate 10) and 板 (rate 2). It writes one
    // bill row using the given unit, applies edit, and compares the save against message.
    struct Case {
        const char* name;
        const char* header;   // the bill holding the row
        int audited;
        const char* unit;     // the unit the row uses
        std::function<void(Editor&)> edit;
        QString message;      // empty: saved
    };
    // Finds the position of the 支 row in the editor's unit list, for moveTo.
    auto unitRow = [](Editor& e) { return e.units().find(S("UnitName"), S("支")); };
    // Returns an edit closure that copies the rate and unitRow by value, so it can still run later
    // from the case table.
    auto setRate = [&](double r) {
        return [=](Editor& e) {
            ASSERT_TRUE(e.units().moveTo(unitRow(e)));
            ASSERT_TRUE(e.units().setValue(S("Rate"), r));
        };
    };
    auto rename = [&](const QString& to) {
        return [=](Editor& e) {
            ASSERT_TRUE(e.units().moveTo(unitRow(e)));
            ASSERT_TRUE(e.units().setValue(S("UnitName"), to));
        };
    };
    // Removes the 支 row from the unit list through the editor's item delete, before the save is
    // tried.
    auto dropUnit = [&](Editor& e) {
        ASSERT_TRUE(e.units().moveTo(unitRow(e)));
        e.mds.ItemDelete();
    };
    auto renameBase = [](Editor& e) { ASSERT_TRUE(e.rec().setValue(S("UnitName"), S("瓶"))); };
    auto setPrice = [&](Editor& e) {
        ASSERT_TRUE(e.units().moveTo(unitRow(e)));
        ASSERT_TRUE(e.units().setValue(S("SalePrice1"), 1.5));
    };
    // All refusals about the 支 unit share this one message.
    const QString used = md::unitInUseMsg(S("支"));
    // A counter sale blocks with IsAudit 0, so settled counter sales count as approved. A bill row
    // writing " 支 " with spaces still matches 支. Prices of a used unit, any unit of an unapproved
    // bill, and a unit other than the one used all save.
    const QList<Case> cases = {
        {"rate of a unit an approved receipt uses", "T_Buy_Pick", 1, "支", setRate(12), used},
        {"name of a unit an approved receipt uses", "T_Buy_Pick", 1, "支", rename(S("片")), used},
        {"delete of a unit an approved receipt uses", "T_Buy_Pick", 1, "支", dropUnit, used},
        {"a unit written in another case by the bill", "T_Sale_Pick", 1, " 支 ", setRate(5), used},
        {"a settled counter sale counts as approved", "T_Sale_Pos", 0, "支", setRate(5), used},
        {"base unit an approved stock-out uses", "T_Store_Out", 1, "盒", renameBase, QStringLiteral("核算单位已被审核的单据使用,不能更改!")},
        {"prices of a used unit may change", "T_Buy_Pick", 1, "支", setPrice, {}},
        {"a bill not approved holds nothing", "T_Buy_Pick", 0, "支", setRate(12), {}},
        {"another unit than the one used may change", "T_Buy_Pick", 1, "盒", setRate(12), {}},
    };
    // The counter gives each case its own drug U1, U2, … and bill B1, B2, …, so no case sees
    // another's rows.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        const QString no = QStringLiteral("U%1").arg(++n);
        seed(drug(no), {{S("支"), 10}, {S("板"), 2}});
        bill(S(c.header), QStringLiteral("B%1").arg(n), no, S(c.unit), c.audited);
        Editor e(Kind::Pdt, db());
        ASSERT_TRUE(e.goTo(no));
        c.edit(e);
        // A unit edit must leave the drug record pending, so each save really has a change to
        // judge.
        ASSERT_TRUE(e.rec().hasPendingChanges());
        EXPECT_EQ(e.save(), c.message.isEmpty());
        EXPECT_EQ(lastMsg(), c.message);
        if (!c.message.isEmpty()) {
            // After a refusal, the stored 支 still has rate 10 and the drug still has base unit 盒.
            EXPECT_EQ(count(S("TF_PdtUnit"), S("PdtNo=? AND UnitName=? AND Rate=10"), {no, S("支")}), 1);
            EXPECT_EQ(count(S("TF_Pdt"), S("PdtNo=? AND UnitName=?"), {no, S("盒")}), 1);
        }
    }
}

TEST_P(PdtTest, DeletingADrugTakesItsUnitsAlong)
{
    // D2 has a unit of the same name as d1, so the delete must stay within d1's code.
    seed(drug(S("d1")), {{S("支"), 10}, {S("板"), 2}});
    seed(drug(S("D2")), {{S("支"), 10}});
    Editor e(Kind::Pdt, db());
    ASSERT_TRUE(e.goTo(S("d1")));
    // The editor loads the two units it knows of before the other workstation adds a third.
    ASSERT_EQ(e.units().count(), 2);
    // Another workstation adds a unit, and the stock engine once left an empty lot and a barcode.
    QSqlDatabase other = scratch().open(S("other"));
    {
        WriteTransaction tx(other);
        // This committed 箱 unit is not in the editor's list, yet the delete must remove it too.
        // The delete therefore goes by the stored rows of d1, not just the loaded ones.
        sql::exec(other, S("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES ('d1', '箱', 0.1)"));
        tx.commit();
    }
    // A lot with quantity 0 does not count as stock, so the delete goes ahead and removes the lot
    // and its barcode row.
    exec(S("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity) VALUES ('01', 'd1', 'L1', 0)"));
    exec(S("INSERT INTO TF_PdtBarcode (PdtNo, Barcode, BatchNo) VALUES ('d1', '69001', 'L1')"));

    ASSERT_TRUE(e.mds.Delete(db())) << lastMsg().toStdString();
    EXPECT_EQ(count(S("TF_Pdt"), S("PdtNo='d1'")), 0);
    EXPECT_EQ(count(S("TF_PdtUnit"), S("PdtNo='d1'")), 0);
    EXPECT_EQ(count(S("TF_PdtStockItem"), S("PdtNo='d1'")), 0);
    EXPECT_EQ(count(S("TF_PdtBarcode"), S("PdtNo='d1'")), 0);
    // D2 keeps its one unit.
    EXPECT_EQ(count(S("TF_PdtUnit"), S("PdtNo='D2'")), 1);
}

TEST_P(PdtTest, ADrugWithStockOrBillRowsIsNotDeleted)
{
    struct Case {
        const char* name;
        QString setup;
        QString message;
    };
    // %1 is filled with the drug code. A negative total on the drug (-2) counts as stock just as a
    // positive one does. An unapproved order row or a quality-register row counts as a bill.
    const QList<Case> cases = {
        {"stock in a store", S("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity) VALUES ('01', '%1', '', 3)"),
         QStringLiteral("该药品还有库存,不能删除!")},
        {"a stock total on the drug", S("UPDATE TF_Pdt SET Quantity=-2 WHERE PdtNo='%1'"), QStringLiteral("该药品还有库存,不能删除!")},
        {"a row of an order not approved",
         S("INSERT INTO T_Sale_OrderItem (BillNo, PdtNo, UnitName, Quantity) VALUES ('SO1', '%1', '盒', 1)"), QStringLiteral("该药品已有单据,不能删除!")},
        {"a quality register row", S("INSERT INTO T_GSP_StockCheck (BillNo, PdtNo) VALUES ('G1', '%1')"), QStringLiteral("该药品已有单据,不能删除!")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        const QString no = QStringLiteral("k%1").arg(++n);   // a lower-case code, as stored
        seed(drug(no), {{S("支"), 10}});
        exec(c.setup.arg(no));
        Editor e(Kind::Pdt, db());
        ASSERT_TRUE(e.goTo(no));
        // A refused delete removes nothing: the drug, its one unit row, and the editor's loaded
        // unit all stay.
        EXPECT_FALSE(e.mds.Delete(db()));
        EXPECT_EQ(lastMsg(), c.message);
        EXPECT_EQ(count(S("TF_Pdt"), S("PdtNo=?"), {no}), 1);
        EXPECT_EQ(count(S("TF_PdtUnit"), S("PdtNo=?"), {no}), 1);
        EXPECT_EQ(e.units().count(), 1);
    }
}

// Bill and stock tables hold drug codes as they were typed; another letter case is the same drug.
TEST_P(PdtTest, ADrugCodeIsUsedByARowInAnyLetterCase)
{
    seed(drug(S("AB1")));
    seed(drug(S("AB2")));
    struct Case {
        const char* name;
        QString setup;
        bool billRow;   // also counts for pdtHasBillRows (bill tables only)
    };
    const QList<Case> cases = {
        {"a counter sale row", S("INSERT INTO T_Sale_PosItem (BillNo, PdtNo, UnitName, Quantity) VALUES ('P1', 'ab1', '盒', 1)"), true},
        {"a receipt row", S("INSERT INTO T_Buy_PickItem (BillNo, PdtNo, UnitName, Quantity) VALUES ('J1', 'aB1', '盒', 1)"), true},
        {"a quality register row", S("INSERT INTO T_GSP_StockCheck (BillNo, PdtNo) VALUES ('G1', 'ab1')"), true},
        {"a stock row", S("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity) VALUES ('01', 'ab1', '', 0)"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four tables are emptied before each case, so only that case's row exists. The check
        // just after it confirms AB1 is not in use on an empty start.
        for (const char* t : {"T_Sale_PosItem", "T_Buy_PickItem", "T_GSP_StockCheck", "TF_PdtStockItem"})
            exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
        EXPECT_FALSE(md::codeInUse(db(), S("TF_Pdt"), S("AB1")));
        exec(c.setup);
        // The code is asked exactly, in lower case, and mixed-case with spaces. Every form must
        // match the row, so the comparison is trimmed and blind to case.
        for (const QString& asked : {S("AB1"), S("ab1"), S(" Ab1 ")}) {
            EXPECT_TRUE(md::codeInUse(db(), S("TF_Pdt"), asked)) << asked.toStdString();
            EXPECT_EQ(md::pdtHasBillRows(db(), asked), c.billRow) << asked.toStdString();
        }
        EXPECT_FALSE(md::codeInUse(db(), S("TF_Pdt"), S("AB2")));
        // "AB" must not match AB1, so the check is a whole-code comparison, not a prefix.
        EXPECT_FALSE(md::codeInUse(db(), S("TF_Pdt"), S("AB")));
        EXPECT_FALSE(md::pdtHasBillRows(db(), S("AB2")));
    }
}

// Every bill and stock table with a drug code has an index that the case-blind comparison of
// the in-use check reads, in a new store and in one brought up from an older version.
TEST_P(PdtTest, TheCodeInUseCheckReadsTheCaseBlindCodeIndexes)
{
    // Collects the data-store tables that have a PdtNo column: every T_ bill table plus the five
    // named TF tables.
    QStringList tables;
    for (const schema::Table& t : schema::tables()) {
        if (t.store != schema::Store::Dat || schema::canonicalColumn(t.name, S("PdtNo")).isEmpty())
            continue;
        if (t.name.startsWith(S("T_")) || t.name == S("TF_PdtStockItem") || t.name == S("TF_PdtBarcode")
            || t.name == S("TF_PdtPriceClient") || t.name == S("TF_PdtPriceProvider") || t.name == S("TF_StockTemp"))
            tables << t.name;
    }
    // A floor on the count keeps the plan check from passing on an empty list.
    ASSERT_GE(tables.size(), 19);
    // The dialect's case-blind comparison, with its placeholder replaced by the literal 'ab1', so
    // EXPLAIN can run as plain text.
    const QString match = Dialect::of(db()).codeEquals(S("PdtNo")).replace(S("?"), S("'ab1'"));
    // SET, DROP and EXPLAIN run unprepared: PostgreSQL prepares none of them.
    auto direct = [this](const QString& text) {
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(text)) << text.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    };
    // On PostgreSQL, sequential scans are turned off so the planner uses an index even on tiny
    // tables, and turned back on afterwards. The plan text is in column 0 there; SQLite's EXPLAIN
    // QUERY PLAN puts it in the detail column.
    auto checkPlans = [&] {
        if (isPg())
            direct(S("SET enable_seqscan = off"));
        for (const QString& t : tables) {
            QSqlQuery q = direct((isPg() ? S("EXPLAIN ") : S("EXPLAIN QUERY PLAN "))
                                 + S("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(t, match));
            const int col = isPg() ? 0 : q.record().indexOf(S("detail"));
            QStringList plan;
            while (q.next())
                plan << q.value(col).toString();
            // The expected index is named from the lower-cased table. For example, TF_PdtBarcode
            // expects ix_tf_pdtbarcode_pdtno_ci.
            EXPECT_TRUE(plan.join(S(" ")).contains(S("ix_%1_pdtno_ci").arg(t.toLower()))) << plan.join(S(" | ")).toStdString();
        }
        if (isPg())
            direct(S("SET enable_seqscan = on"));
    };
    {
        SCOPED_TRACE("a new store");
        checkPlans();
    }
    // All the indexes are dropped and the stored version is set back to 5. ensure must then
    // recreate every index and bring the version up to the current one.
    for (const QString& t : tables)
        direct(S("DROP INDEX ix_%1_pdtno_ci").arg(t.toLower()));
    exec(S("UPDATE TS_SchemaVersion SET Version=5"));
    schemasetup::ensure(db(), schema::Store::Dat);
    EXPECT_EQ(schemasetup::version(db()), schema::currentVersion(schema::Store::Dat));
    {
        SCOPED_TRACE("a store brought up from version 5");
        checkPlans();
    }
    // A store of version 9 has the bill tables' indexes but not those of the four tables the
    // later step adds.
    for (const char* t : {"TF_PdtBarcode", "TF_PdtPriceClient", "TF_PdtPriceProvider", "TF_StockTemp"})
        direct(S("DROP INDEX ix_%1_pdtno_ci").arg(QString::fromLatin1(t).toLower()));
    // With only the four later tables' indexes dropped and the version set to 9, the steps after 9
    // alone must restore them.
    exec(S("UPDATE TS_SchemaVersion SET Version=9"));
    schemasetup::ensure(db(), schema::Store::Dat);
    {
        SCOPED_TRACE("a store brought up from version 9");
        checkPlans();
    }
}

TEST_P(PdtTest, ARenamedDrugTakesItsUnitsAlong)
{
    seed(drug(S("R1")), {{S("支"), 10}});
    Editor e(Kind::Pdt, db());
    ASSERT_TRUE(e.goTo(S("R1")));
    // A drug with no bills or stock has its number open to change.
    EXPECT_FALSE(e.data.keyLocked());
    ASSERT_TRUE(e.rec().setValue(S("PdtNo"), S("R9")));
    ASSERT_TRUE(e.save()) << lastMsg().toStdString();
    // After the number changes from R1 to R9, the unit row follows it, and none is left under R1.
    EXPECT_EQ(count(S("TF_PdtUnit"), S("PdtNo='R9'")), 1);
    EXPECT_EQ(count(S("TF_PdtUnit"), S("PdtNo='R1'")), 0);
}

TEST_P(PdtTest, SavingNeedsTheRightOfDrugs)
{
    // Every right is set to '1' except the one at index 11. This alone decides the outcome of the
    // check and of the save.
    CurrentRights = QString(200, QLatin1Char('1'));
    CurrentRights[11] = QLatin1Char('0');   // position 12
    EXPECT_FALSE(md::checkRight(Kind::Pdt));
    // The refused check reports itself as a warning.
    EXPECT_EQ(sink.entries.last().caption, QStringLiteral("警告"));
    Editor e(Kind::Pdt, db());
    e.start(drug(S("X1")));
    // The save is refused for lack of the right, and no drug row is written.
    EXPECT_FALSE(e.save());
    EXPECT_EQ(lastMsg(), QStringLiteral("您没有执行该功能的权限,请与管理员联系!"));
    EXPECT_EQ(count(S("TF_Pdt")), 0);
}

MEDI_INSTANTIATE_DB_TEST(PdtTest);

} // namespace
