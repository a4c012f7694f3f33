// Reads of master data by code (core/CodeLookup) on both engines: a code found whatever its
// letter case, a missing one empty, quotes and LIKE characters taken literally; a unit of a drug
// by its name ignoring case and blanks; and every read served by its code index.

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
    QString planOf(const QString& select);
    QSqlQuery direct(const QString& text);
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

// Text compared as users compare it (Dialect::textEquals): letter case and blanks around the
// stored value do not count, quotes and LIKE characters are themselves.
TEST_P(CodeLookup, TextEqualsIgnoresCaseAndStoredBlanks)
{
    for (const char* stored : {" Ab c ", "50%_x", "O'b"})
        sql::exec(db(), S("INSERT INTO TF_Emp (EmpNo, EmpName, Duty) VALUES (?, '某', ?)"), {S("T") + S(stored).trimmed(), S(stored)});
    const struct {
        const char* typed;   // bound trimmed, as the callers do
        const char* found;   // the EmpNo, empty: none
    } cases[] = {
        {"ab c", "TAb c"}, {"AB C", "TAb c"}, {"abc", ""}, {"50%_X", "T50%_x"}, {"50%", ""}, {"5_%_x", ""}, {"o'B", "TO'b"},
    };
    const QString text = S("SELECT EmpNo FROM TF_Emp WHERE ") + Dialect::of(db()).textEquals(S("Duty"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(sql::scalar(db(), text, {S(c.typed)}).toString(), S(c.found));
    }
}

// The plan of a SELECT, its lines joined; PostgreSQL is told to avoid whole-table reads, so that a
// plan without the index shows where an index could serve (the tables here are tiny).
QString CodeLookup::planOf(const QString& select)
{
    // SET and EXPLAIN run unprepared: PostgreSQL prepares neither.
    if (isPg())
        direct(S("SET enable_seqscan = off"));
    QSqlQuery q = direct((isPg() ? S("EXPLAIN ") : S("EXPLAIN QUERY PLAN ")) + select);
    const int col = isPg() ? 0 : q.record().indexOf(S("detail"));
    QStringList lines;
    while (q.next())
        lines << q.value(col).toString();
    if (isPg())
        direct(S("SET enable_seqscan = on"));
    return lines.join(S(" | "));
}

QSqlQuery CodeLookup::direct(const QString& text)
{
    QSqlQuery q(db());
    EXPECT_TRUE(q.exec(text)) << text.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
}

// Every read by code is one seek in the table's case-blind code index, on both engines: the
// conditions as the lookups write them, with codes written in (EXPLAIN takes no bound values).
TEST_P(CodeLookup, CodeReadsServedByTheCodeIndexes)
{
    const Dialect d = Dialect::of(db());
    const auto with = [](QString where, const char* code) { return where.replace(S("?"), S("'%1'").arg(S(code))); };
    const struct {
        QString select;
        const char* index;
    } cases[] = {
        {S("SELECT FullName FROM TF_Provider WHERE ") + with(d.codeEquals(S("ProviderNo")), "ab1"), "ux_tf_provider_providerno"},
        {S("SELECT * FROM TF_Client WHERE ") + with(d.codeEquals(S("ClientNo")), "kh1"), "ux_tf_client_clientno"},
        {S("SELECT EmpName FROM TF_Emp WHERE ") + with(d.codeEquals(S("EmpNo")), "ye1"), "ux_tf_emp_empno"},
        {S("SELECT StoreNo FROM TF_Store WHERE ") + with(d.codeEquals(S("StoreNo")), "k1"), "ux_tf_store_storeno"},
        {S("SELECT PayModeName FROM TD_PayMode WHERE ") + with(d.codeEquals(S("PayModeNo")), "001"), "ux_td_paymode_paymodeno"},
        {S("SELECT PdtNo FROM TF_Pdt WHERE ") + with(d.codeEquals(S("PdtNo")), "yp1"), "ux_tf_pdt_pdtno"},
        {S("SELECT PdtNo FROM TF_Pdt WHERE ") + with(d.codeEquals(S("HelpCode")), "abc") + S(" ORDER BY PdtNo"), "ix_tf_pdt_helpcode_ci"},
        {S("SELECT PdtNo FROM TF_Pdt WHERE ") + with(d.codeIn(S("PdtNo"), 2), "yp1"), "ux_tf_pdt_pdtno"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select.toStdString());
        const QString p = planOf(c.select);
        EXPECT_TRUE(p.contains(S(c.index))) << p.toStdString();
    }
}

// A store of the version before the help code's case-blind index gets it from the upgrade, and
// loses the plain one no read used.
TEST_P(CodeLookup, OlderStoreGetsTheHelpCodeIndex)
{
    direct(S("DROP INDEX ix_tf_pdt_helpcode_ci"));
    direct(S("CREATE INDEX ix_tf_pdt_helpcode ON TF_Pdt (HelpCode)"));
    sql::exec(db(), S("UPDATE TS_SchemaVersion SET Version=17"));
    schemasetup::ensure(db(), schema::Store::Dat);
    const QString where = Dialect::of(db()).codeEquals(S("HelpCode")).replace(S("?"), S("'abc'"));
    const QString p = planOf(S("SELECT PdtNo FROM TF_Pdt WHERE ") + where + S(" ORDER BY PdtNo"));
    EXPECT_TRUE(p.contains(S("ix_tf_pdt_helpcode_ci"))) << p.toStdString();
    EXPECT_EQ(scalar(db(), isPg() ? S("SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'ix_tf_pdt_helpcode'")
                                 : S("SELECT COUNT(*) FROM sqlite_master WHERE name = 'ix_tf_pdt_helpcode'"))
                  .toInt(),
              0);
    EXPECT_EQ(lookup::drugsByHelpCode(db(), S("ABC")), (QStringList{S("Yp1"), S("yp2")}));
}

// Several drug codes at once (Dialect::codeIn), each in either case, the others literal.
TEST_P(CodeLookup, SeveralCodesAtOnce)
{
    const QStringList codes{S("YP1"), S("Yp2"), S("yp_"), S("o'b")};
    const QString text = S("SELECT PdtNo FROM TF_Pdt WHERE %1 ORDER BY PdtNo").arg(Dialect::of(db()).codeIn(S("PdtNo"), int(codes.size())));
    QSqlQuery q = sql::exec(db(), text, QVariantList(codes.begin(), codes.end()));
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    EXPECT_EQ(found, (QStringList{S("Yp1"), S("yp2")}));
}

MEDI_INSTANTIATE_DB_TEST(CodeLookup);
