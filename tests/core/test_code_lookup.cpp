// Reads of master data by code (core/CodeLookup) on both engines: a code found whatever its
// letter case, a missing one empty, quotes and LIKE characters taken literally; a unit of a drug
// by its name ignoring case and blanks; and the help code read served by its index.

#include "core/CodeLookup.h"
#include "core/Dialect.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "tests/support/DbTest.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace medi::test;
using lookup::Coded;

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }
} // namespace

class CodeLookup : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        const auto run = [this](const char* text, const QVariantList& binds) { sql::exec(db(), S(text), binds); };
        for (const auto& [no, name] : {std::pair{"Ab1", "甲供应商"}, {"a%_1", "百分号供应商"}, {"O'b", "引号供应商"}})
            run("INSERT INTO TF_Provider (ProviderNo, ShortName, FullName) VALUES (?, ?, ?)", {S(no), S(name), S(name)});
        run("INSERT INTO TF_Client (ClientNo, ShortName, FullName, Addr) VALUES (?, ?, ?, ?)", {S("Kh1"), S("乙"), S("乙客户"), S("东街1号")});
        run("INSERT INTO TF_Emp (EmpNo, EmpName) VALUES (?, ?)", {S("Ye1"), S("张三")});
        run("INSERT INTO TF_Store (StoreNo, StoreName) VALUES (?, ?)", {S("K1"), S("主仓库")});
        run("INSERT INTO TF_Store (StoreNo, StoreName) VALUES (?, ?)", {S("K_2"), S("下划线仓库")});
        for (const auto& [no, help] : {std::pair{"Yp1", "abc"}, {"yp2", "ABC"}, {"Yp3", "a_c"}, {"Yp4", "x%"}})
            run("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName, SalePrice1, BuyPrice, HelpCode) VALUES (?, ?, '盒', 12, 8, ?)",
                {S(no), S(no) + S("药"), S(help)});
        run("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate, SalePrice1, BuyPrice) VALUES (?, ?, 10, 1.5, 0.9)", {S("Yp1"), S("Tab")});
    }
};

TEST_P(CodeLookup, CodesOfEitherCaseFoundOthersTakenLiterally)
{
    const struct {
        Coded kind;
        const char* typed;
        const char* stored;   // empty: no row
        const char* name;
    } cases[] = {
        {Coded::Provider, "Ab1", "Ab1", "甲供应商"},
        {Coded::Provider, "aB1", "Ab1", "甲供应商"},
        {Coded::Provider, "  AB1 ", "Ab1", "甲供应商"},   // blanks around a typed code do not count
        {Coded::Provider, "A%_1", "a%_1", "百分号供应商"},
        {Coded::Provider, "a%", "", ""},                // % is no wildcard
        {Coded::Provider, "Ab_", "", ""},               // nor is _
        {Coded::Provider, "o'B", "O'b", "引号供应商"},
        {Coded::Provider, "Kh1", "", ""},               // a client's code is no supplier's
        {Coded::Provider, "", "", ""},
        {Coded::Client, "KH1", "Kh1", "乙客户"},
        {Coded::Emp, "yE1", "Ye1", "张三"},
        {Coded::Emp, "Ye2", "", ""},
        {Coded::Store, "k1", "K1", "主仓库"},
        {Coded::Store, "k_2", "K_2", "下划线仓库"},
        {Coded::Store, "KX2", "", ""},
        {Coded::PayMode, "001", "001", "现金"},
        {Coded::PayMode, "01", "", ""},
        {Coded::Drug, "YP2", "yp2", "yp2药"},
        {Coded::Drug, "yp%", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " of kind " + std::to_string(int(c.kind)));
        EXPECT_EQ(lookup::storedCode(db(), c.kind, S(c.typed)), S(c.stored));
        EXPECT_EQ(lookup::nameOf(db(), c.kind, S(c.typed)), S(c.name));
        const QVariantMap row = lookup::rowOf(db(), c.kind, S(c.typed));
        EXPECT_EQ(row.isEmpty(), !*c.stored);
    }
    const QVariantMap client = lookup::rowOf(db(), Coded::Client, S("kh1"));
    EXPECT_EQ(sql::value(client, S("Addr")).toString(), S("东街1号"));
    EXPECT_EQ(sql::value(client, S("ClientNo")).toString(), S("Kh1"));
}

TEST_P(CodeLookup, DrugsByHelpCodeInEitherCaseInCodeOrder)
{
    const struct {
        const char* typed;
        QStringList drugs;
    } cases[] = {
        {"abc", {S("Yp1"), S("yp2")}},
        {" aBc ", {S("Yp1"), S("yp2")}},
        {"A_C", {S("Yp3")}},    // only the drug whose help code holds a _
        {"x%", {S("Yp4")}},
        {"x", {}},
        {"ab%", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(lookup::drugsByHelpCode(db(), S(c.typed)), c.drugs);
    }
}

TEST_P(CodeLookup, UnitOfADrugIgnoringCaseAndBlanks)
{
    const struct {
        const char* pdtNo;
        const char* unit;
        bool found;
        const char* stored;
        double rate;
        double salePrice1;
        double buyPrice;
    } cases[] = {
        {"Yp1", "盒", true, "盒", 1, 12, 8},        // the drug's own unit and prices
        {"Yp1", " 盒 ", true, "盒", 1, 12, 8},
        {"Yp1", "tab", true, "Tab", 10, 1.5, 0.9},  // a further unit, any letter case
        {"Yp1", " TAB", true, "Tab", 10, 1.5, 0.9},
        {"Yp1", "瓶", false, "", 0, 0, 0},
        {"Yp1", "T%", false, "", 0, 0, 0},
        {"yp1", "盒", false, "", 0, 0, 0},          // the drug's code is its stored one
        {"yp2", "tab", false, "", 0, 0, 0},         // another drug's unit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pdtNo) + "/" + c.unit);
        const auto u = lookup::drugUnit(db(), S(c.pdtNo), S(c.unit));
        ASSERT_EQ(u.has_value(), c.found);
        if (!u)
            continue;
        EXPECT_EQ(u->unitName, S(c.stored));
        EXPECT_DOUBLE_EQ(u->rate, c.rate);
        EXPECT_EQ(u->salePrice1, Money::fromDouble(c.salePrice1));
        EXPECT_EQ(u->price(S("saleprice1")), Money::fromDouble(c.salePrice1));
        EXPECT_EQ(u->price(S("BuyPrice")), Money::fromDouble(c.buyPrice));
        EXPECT_EQ(u->price(S("Rate")), Money());
    }
}

// The help code read is one seek in the case-blind index on both engines, in a new store and in
// one brought up from the version before that index.
TEST_P(CodeLookup, HelpCodeReadServedByItsIndex)
{
    // SET, DROP and EXPLAIN run unprepared: PostgreSQL prepares none of them.
    const auto direct = [this](const QString& text) {
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(text)) << text.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    };
    const auto plan = [&] {
        if (isPg())
            direct(S("SET enable_seqscan = off"));
        // The statement drugsByHelpCode runs, with the code written in.
        const QString where = Dialect::of(db()).codeEquals(S("HelpCode")).replace(S("?"), S("'abc'"));
        QSqlQuery q = direct((isPg() ? S("EXPLAIN ") : S("EXPLAIN QUERY PLAN ")) + S("SELECT PdtNo FROM TF_Pdt WHERE ") + where + S(" ORDER BY PdtNo"));
        const int col = isPg() ? 0 : q.record().indexOf(S("detail"));
        QStringList lines;
        while (q.next())
            lines << q.value(col).toString();
        if (isPg())
            direct(S("SET enable_seqscan = on"));
        return lines.join(S(" | "));
    };
    {
        SCOPED_TRACE("a new store");
        const QString p = plan();
        EXPECT_TRUE(p.contains(S("ix_tf_pdt_helpcode_ci"))) << p.toStdString();
    }
    // A store of version 17 has the plain index on the help code, which no read uses.
    direct(S("DROP INDEX ix_tf_pdt_helpcode_ci"));
    direct(S("CREATE INDEX ix_tf_pdt_helpcode ON TF_Pdt (HelpCode)"));
    sql::exec(db(), S("UPDATE TS_SchemaVersion SET Version=17"));
    schemasetup::ensure(db(), schema::Store::Dat);
    {
        SCOPED_TRACE("a store brought up from version 17");
        const QString p = plan();
        EXPECT_TRUE(p.contains(S("ix_tf_pdt_helpcode_ci"))) << p.toStdString();
        EXPECT_EQ(scalar(db(), isPg() ? S("SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'ix_tf_pdt_helpcode'")
                                     : S("SELECT COUNT(*) FROM sqlite_master WHERE name = 'ix_tf_pdt_helpcode'"))
                      .toInt(),
                  0);
    }
    EXPECT_EQ(lookup::drugsByHelpCode(db(), S("ABC")), (QStringList{S("Yp1"), S("yp2")}));
}

MEDI_INSTANTIATE_DB_TEST(CodeLookup);
