// Employees, customers, suppliers and stores on both engines: the save rules of each kind, the
// defaults of a new employee, and codes that stop changing once other rows use them.

#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/Text.h"
#include "masterdata/Import.h"
#include "tests/masterdata/MdFixture.h"

#include <QDate>

using namespace mdtest;
using md::Kind;

namespace {

// Adds nothing to MdTest; the instantiation at the end runs each case on every engine.
class PartyTest : public MdTest {};

TEST_P(PartyTest, SaveRulesOfEachKind)
{
    // message is compared with lastMsg after the save. An empty one means the save must succeed
    // and report nothing.
    struct Case {
        const char* name;
        Kind kind;
        QVariantMap values;
        QString message;   // empty: saved
    };
    // Existing records every case meets.
    const QList<QPair<Kind, QVariantMap>> existing = {
        {Kind::Emp, {{S("EmpNo"), S("E01")}, {S("EmpName"), S("张三")}}},
        {Kind::Client, {{S("ClientNo"), S("C01")}, {S("ShortName"), S("仁和")}}},
        {Kind::Provider, {{S("ProviderNo"), S("V01")}, {S("ShortName"), S("华药")}}},
        {Kind::Store, {{S("StoreNo"), S("01")}, {S("StoreName"), S("主仓")}}},
    };
    // One saved record per kind, so the cases below can clash with an existing code.
    for (const auto& [kind, values] : existing) {
        Editor e(kind, db());
        e.start(values);
        ASSERT_TRUE(e.save()) << lastMsg().toStdString();
    }
    // The duplicate cases show that codes compare ignoring case and outer blanks (" v01", "e01",
    // "01 "). Several errors of one save are joined by newlines in field order, and the limits
    // checked are 15 for a customer code, 3 for a store code, 20 for a short name and 80 for an
    // address.
    const QList<Case> cases = {
        {"customer without number and short name", Kind::Client, {{S("FullName"), S("某公司")}},
         S("客户编号不能为空!\n客户简称不能为空!")},
        {"supplier number taken (case and blanks ignored)", Kind::Provider,
         {{S("ProviderNo"), S(" v01")}, {S("ShortName"), S("别家")}}, S("供应商编号不能重复!")},
        {"supplier without short name", Kind::Provider, {{S("ProviderNo"), S("V02")}}, S("供应商简称不能为空!")},
        {"employee number taken", Kind::Emp, {{S("EmpNo"), S("e01")}, {S("EmpName"), S("李四")}}, S("编号不能重复!")},
        {"employee without name", Kind::Emp, {{S("EmpNo"), S("E02")}}, S("姓名不能为空!")},
        {"store without number and name", Kind::Store, {}, S("仓库编号不能为空!\n仓库名称不能为空!")},
        {"store number taken", Kind::Store, {{S("StoreNo"), S("01 ")}, {S("StoreName"), S("二仓")}}, S("仓库编号不能重复!")},
        {"customer number of 16 characters", Kind::Client,
         {{S("ClientNo"), S("C23456789012345X")}, {S("ShortName"), S("长")}}, S("客户编号不能超过15个字符!")},
        {"store number of 4 characters", Kind::Store, {{S("StoreNo"), S("0001")}, {S("StoreName"), S("三仓")}},
         S("仓库编号不能超过3个字符!")},
        {"long name and address together", Kind::Client,
         {{S("ClientNo"), S("C09")}, {S("ShortName"), QString(21, QLatin1Char('x'))}, {S("Addr"), QString(81, QLatin1Char('y'))}},
         S("客户简称不能超过20个字符!\n联系地址不能超过80个字符!")},
        {"a quote in a code is just a character", Kind::Client, {{S("ClientNo"), S("C'1")}, {S("ShortName"), S("x")}}, {}},
        {"supplier with a fresh number", Kind::Provider, {{S("ProviderNo"), S("V03")}, {S("ShortName"), S("新")}}, {}},
    };
    // Each case gets a fresh Editor and an emptied sink, so lastMsg is this save's message alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        Editor e(c.kind, db());
        e.start(c.values);
        EXPECT_EQ(e.save(), c.message.isEmpty());
        EXPECT_EQ(lastMsg(), c.message);
    }
    // Codes are saved trimmed.
    Editor e(Kind::Store, db());
    // Saved as " 02 " and found as '02', so the store code is trimmed before it is written.
    e.start({{S("StoreNo"), S(" 02 ")}, {S("StoreName"), S("二仓")}});
    ASSERT_TRUE(e.save());
    EXPECT_EQ(count(S("TF_Store"), S("StoreNo='02'")), 1);
}

TEST_P(PartyTest, ANewEmployeeIsTwentyTwoYearsOldAndJoinsToday)
{
    Editor e(Kind::Emp, db());
    ASSERT_TRUE(e.rec().append());
    const QDate today = QDate::currentDate();
    // 8030 is 22 × 365 days, so leap days are not counted and the default birthday can differ from
    // the date exactly 22 calendar years ago.
    EXPECT_EQ(e.rec().value(S("Birthday")).toDateTime().date(), today.addDays(-8030));
    EXPECT_EQ(e.rec().value(S("JoinDate")).toDateTime().date(), today);
    Editor c(Kind::Client, db());
    ASSERT_TRUE(c.rec().append());
    // Unlike an employee's dates, a new customer has no default area.
    EXPECT_TRUE(c.rec().value(S("AreaNo")).toString().isEmpty());
}

TEST_P(PartyTest, RightsOfEachKind)
{
    // Clears all 200 rights. Employees, customers and suppliers are then refused, while a store
    // still saves.
    CurrentRights = QString(200, QLatin1Char('0'));
    for (Kind k : {Kind::Emp, Kind::Client, Kind::Provider}) {
        sink.clear();
        Editor e(k, db());
        // Takes the key and name columns from the kind's info, so one start call fits all three
        // kinds.
        e.start({{e.data.info().key, S("X1")}, {e.data.info().nameColumn, S("x")}});
        EXPECT_FALSE(e.save());
        EXPECT_EQ(lastMsg(), QStringLiteral("您没有执行该功能的权限,请与管理员联系!"));
    }
    Editor s(Kind::Store, db());
    s.start({{S("StoreNo"), S("01")}, {S("StoreName"), S("主仓")}});
    EXPECT_TRUE(s.save());
    // checkRight reports the store right as held even with every right '0'.
    EXPECT_TRUE(md::checkRight(Kind::Store));
}

// A code that other rows use no longer changes: renaming it would cut the rows off.
TEST_P(PartyTest, ACodeOtherRowsUseStaysAsItIs)
{
    struct Case {
        const char* name;
        Kind kind;
        QString code;
        QString user;   // the statement that makes another row use the code (%1)
    };
    // P2 is used in lower case and S2 with a trailing blank, so the in-use check matches codes
    // ignoring case and outer blanks. The columns include differently named references such as
    // EmpNo_Check, EmpNo_QC and StoreNo_In.
    const QList<Case> cases = {
        {"drug in the barcode registry", Kind::Pdt, S("P1"), S("INSERT INTO TF_PdtBarcode (PdtNo, Barcode) VALUES ('%1', '690')")},
        {"drug on a bill, written in another case", Kind::Pdt, S("P2"),
         S("INSERT INTO T_Buy_OrderItem (BillNo, PdtNo) VALUES ('B1', LOWER('%1'))")},
        {"customer on a delivery", Kind::Client, S("C1"), S("INSERT INTO T_Sale_Pick (BillNo, ClientNo) VALUES ('B2', '%1')")},
        {"customer in a price list", Kind::Client, S("C2"), S("INSERT INTO TF_PdtPriceClient (PdtNo, ClientNo) VALUES ('x', '%1')")},
        {"supplier on a receipt", Kind::Provider, S("V1"), S("INSERT INTO T_Buy_Pick (BillNo, ProviderNo) VALUES ('B3', '%1')")},
        {"employee as the receipt's checker", Kind::Emp, S("E1"),
         S("INSERT INTO T_Buy_Pick (BillNo, EmpNo_Check) VALUES ('B4', '%1')")},
        {"employee in a quality register", Kind::Emp, S("E2"), S("INSERT INTO T_GSP_SaleStop (BillNo, EmpNo_QC) VALUES ('G1', '%1')")},
        {"store as a drug's default store", Kind::Store, S("S1"), S("INSERT INTO TF_Pdt (PdtNo, SaveStoreNo) VALUES ('Q', '%1')")},
        {"store receiving a transfer", Kind::Store, S("S2"), S("INSERT INTO T_Store_Shift (BillNo, StoreNo_In) VALUES ('B5', '%1 ')")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        const md::KindInfo& k = md::info(c.kind);
        {
            Editor e(c.kind, db());
            QVariantMap v{{k.key, c.code}, {k.nameColumn, S("名")}};
            // A drug needs a unit name before it saves.
            if (c.kind == Kind::Pdt)
                v.insert(S("UnitName"), S("盒"));
            e.start(v);
            ASSERT_TRUE(e.save()) << lastMsg().toStdString();
            // Free while nothing uses it.
            EXPECT_FALSE(e.data.keyLocked());
        }
        exec(c.user.arg(c.code));
        Editor e(c.kind, db());
        ASSERT_TRUE(e.goTo(c.code));
        EXPECT_TRUE(e.data.keyLocked());
        // Other fields still change; the code does not.
        ASSERT_TRUE(e.rec().setValue(k.nameColumn, S("新名")));
        ASSERT_TRUE(e.save()) << lastMsg().toStdString();
        // Changing the key is refused with the message for the kind's key label, and the row stays
        // under its old code, as the count of 1 shows.
        ASSERT_TRUE(e.rec().setValue(k.key, c.code + S("X")));
        EXPECT_FALSE(e.save());
        EXPECT_EQ(lastMsg(), md::codeInUseMsg(md::labelOf(c.kind, k.key)));
        EXPECT_EQ(count(k.table, k.key + S("=?"), {c.code}), 1);
    }
}

// A new store starts with 常温库, 阴凉库 and 冷藏库 in the transaction that saves it; the areas
// follow a changed code and go with the store, which its temperature readings keep.
TEST_P(PartyTest, ANewStoreGetsTheThreeStorageAreas)
{
    // Lists each area as "name tmin-tmax hmin-hmax" in ID order, which is insertion order. Whole
    // doubles print without decimals, for example "10".
    auto areas = [this](const char* store) {
        QStringList out;
        for (const QVariantMap& m : sql::rows(db(), S("SELECT AreaName, TempMin, TempMax, HumMin, HumMax FROM TF_StorageArea "
                                                      "WHERE StoreNo=? ORDER BY ID"),
                                              {S(store)}))
            out << QStringLiteral("%1 %2-%3 %4-%5")
                       .arg(sql::value(m, S("AreaName")).toString())
                       .arg(sql::value(m, S("TempMin")).toDouble())
                       .arg(sql::value(m, S("TempMax")).toDouble())
                       .arg(sql::value(m, S("HumMin")).toDouble())
                       .arg(sql::value(m, S("HumMax")).toDouble());
        return out;
    };
    const QStringList defaults{S("常温库 10-30 35-75"), S("阴凉库 0-20 35-75"), S("冷藏库 2-10 35-75")};
    {
        Editor e(Kind::Store, db());
        // " S1 " is trimmed, so the areas are stored under 'S1'.
        e.start({{S("StoreNo"), S(" S1 ")}, {S("StoreName"), S("一号仓")}});
        ASSERT_TRUE(e.save()) << lastMsg().toStdString();
        EXPECT_EQ(areas("S1"), defaults);
        // Saved again: still three.
        ASSERT_TRUE(e.rec().setValue(S("StoreAddr"), S("东街1号")));
        ASSERT_TRUE(e.save());
        EXPECT_EQ(areas("S1"), defaults);
        // A store whose save fails leaves no areas.
        e.start({{S("StoreNo"), S("S2")}});
        EXPECT_FALSE(e.save());
        EXPECT_EQ(count(S("TF_StorageArea"), S("StoreNo='S2'")), 0);
    }
    // An import is one transaction: a bad line leaves neither stores nor areas.
    const mdimport::Result bad = mdimport::importCsv(db(), S("TF_Store"), S("StoreNo,StoreName\nS3,三号仓\nS4,\n").toUtf8());
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(count(S("TF_StorageArea"), S("StoreNo IN ('S3','S4')")), 0);
    ASSERT_TRUE(mdimport::importCsv(db(), S("TF_Store"), S("StoreNo,StoreName\nS3,三号仓\n").toUtf8()).ok);
    EXPECT_EQ(areas("S3"), defaults);

    // The areas are no use of the code: it changes, and they follow.
    {
        Editor e(Kind::Store, db());
        ASSERT_TRUE(e.goTo(S("S1")));
        // A store's own areas do not lock its code, so it can be renamed to S9; the areas move
        // with it and are deleted with it.
        EXPECT_FALSE(e.data.keyLocked());
        ASSERT_TRUE(e.rec().setValue(S("StoreNo"), S("S9")));
        ASSERT_TRUE(e.save()) << lastMsg().toStdString();
        EXPECT_EQ(areas("S9"), defaults);
        EXPECT_TRUE(areas("S1").isEmpty());
        ASSERT_TRUE(e.mds.Delete(db())) << lastMsg().toStdString();
        EXPECT_EQ(count(S("TF_StorageArea"), S("StoreNo='S9'")), 0);
    }
    // Readings keep a store.
    exec(S("INSERT INTO T_GSP_TempReading (StoreNo, AreaName, ReadTime, Temperature, Humidity) VALUES ('S3', '冷藏库', ?, 5, 50)"),
         {Dialect::of(db()).dateValue(QDateTime(QDate(2024, 3, 5), QTime(9, 0)))});
    Editor e(Kind::Store, db());
    ASSERT_TRUE(e.goTo(S("S3")));
    EXPECT_TRUE(e.data.keyLocked());
    EXPECT_FALSE(e.mds.Delete(db()));
    EXPECT_EQ(lastMsg(), S("该仓库已有温湿度记录,不能删除!"));
    EXPECT_EQ(areas("S3"), defaults);
}

TEST_P(PartyTest, ListsShowOnlyRecordsWithACodeAndTheFilter)
{
    for (const char* no : {"E1", "E2", "E3"}) {
        Editor e(Kind::Emp, db());
        e.start({{S("EmpNo"), S(no)}, {S("EmpName"), S(no)}, {S("DeptNo"), S("D1")}});
        ASSERT_TRUE(e.save());
    }
    // A row with an empty EmpNo is left out of the list, which shows only the three employees.
    exec(S("INSERT INTO TF_Emp (EmpNo, EmpName) VALUES ('', 'nobody')"));
    // The department code is stored as 'd1' while the employees hold 'D1', yet the name is found
    // because the lookup ignores case.
    exec(S("INSERT INTO TDT_Dept (DeptNo, DeptName, ParentNo) VALUES ('d1', '财务部', '')"));
    MasterData d(Kind::Emp, db());
    d.open();
    EXPECT_EQ(d.master().count(), 3);
    // The department shows by name, whatever the case of its code.
    EXPECT_EQ(d.master().value(0, S("DeptName")).toString(), S("财务部"));
    // The filter keeps its SQL and binds, and E2 and E3 are the codes after E1.
    d.open({S("EmpNo > ?"), {S("E1")}});
    EXPECT_EQ(d.master().count(), 2);
    EXPECT_EQ(d.filter().binds.value(0).toString(), S("E1"));
}

MEDI_INSTANTIATE_DB_TEST(PartyTest);

} // namespace
