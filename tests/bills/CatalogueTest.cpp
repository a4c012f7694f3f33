// The bill catalogue against everything that reads it: every table and column a kind names is in
// the schema, the command table and the rights give each kind's command its window and right,
// every kind printed on a fixed layout has one, and every kind that moves stock or money has its
// branch in the views. A row that says something the rest does not fails here, not in a report.

#include "bills/Catalogue.h"
#include "core/CommandTable.h"
#include "core/Rights.h"
#include "printing/BillPrint.h"
#include "printing/CustomRpt.h"
#include "schema/SchemaDef.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

// Texts in failures read as texts.
void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

using namespace bills;

namespace {

std::string s(const QString& t) { return t.toStdString(); }

bool hasColumn(const QString& table, const QString& column) { return !schema::canonicalColumn(table, column).isEmpty(); }

// The columns a kind's row promises: of its header and, when it has them, of its items.
QStringList headerColumns(const BillKind& k)
{
    QStringList c{QStringLiteral("BillNo"), QStringLiteral("BillDate")};
    if (!k.party.isEmpty())
        c << k.party;
    if (!k.emp.isEmpty())
        c << k.emp;
    if (k.pay != PayFilter::None)
        c << QStringLiteral("PayType") << QStringLiteral("PaySum");
    if (k.role != Role::Register)
        c << QStringLiteral("IsAudit");
    for (const Leg& leg : legs(k))
        c << leg.store;
    return c;
}

QStringList itemColumns(const BillKind& k)
{
    QStringList c{QStringLiteral("BillNo")};
    if (k.print == PrintAmount::Pay)
        c << QStringLiteral("PickBillNo") << QStringLiteral("PaySum");
    else
        c << QStringLiteral("PdtNo") << QStringLiteral("UnitName") << QStringLiteral("Quantity") << QStringLiteral("Price");
    if (k.lines != Lines::None)
        c << QStringLiteral("BatchNo");
    if (k.agio || k.print == PrintAmount::Goods)
        c << QStringLiteral("Agio");
    if (k.lines == Lines::Count || k.print == PrintAmount::Check)
        c << QStringLiteral("StockQty");
    return c;
}

TEST(Catalogue, KeysAreUniqueAndLookupsFindTheirRow)
{
    QSet<QString> names, prefixes, types;
    QSet<int> classes, sorts;
    for (const BillKind& k : catalogue()) {
        SCOPED_TRACE(s(k.name));
        EXPECT_FALSE(names.contains(k.name));
        EXPECT_FALSE(prefixes.contains(k.prefix));
        EXPECT_EQ(k.prefix.size(), 2);
        EXPECT_FALSE(sorts.contains(k.sort));
        names << k.name;
        prefixes << k.prefix;
        sorts << k.sort;
        EXPECT_EQ(byName(k.name), &k);
        EXPECT_TRUE(byHeader(k.header).contains(&k));
        if (k.role != Role::Register) {   // the three registers share side and role; their names tell them apart
            EXPECT_EQ(of(k.side, k.role), &k);
        }
        if (k.classNo != 0) {
            EXPECT_FALSE(classes.contains(k.classNo));
            classes << k.classNo;
            EXPECT_EQ(byClass(k.classNo), &k);
        }
        if (!k.billType.isEmpty()) {
            EXPECT_FALSE(types.contains(k.billType));
            types << k.billType;
            EXPECT_EQ(byBillType(k.billType), &k);
        }
        if (!k.command.isEmpty()) {
            EXPECT_EQ(byCommand(k.command), &k);
        }
        // The views count every line with a sign; a kind in no view has none.
        EXPECT_EQ(k.billType.isEmpty(), k.sign == 0);
    }
    // The number rules are listed 1, 2, 3 ... in the settings window.
    for (int n = 1; n <= int(catalogue().size()); ++n) {
        EXPECT_TRUE(sorts.contains(n)) << n;
    }
    EXPECT_EQ(byName(QStringLiteral("没有的单据")), nullptr);
    EXPECT_EQ(byClass(0), nullptr);
    EXPECT_EQ(byBillType(QString()), nullptr);
}

TEST(Catalogue, EveryTableAndColumnItNamesIsInTheSchema)
{
    for (const BillKind& k : catalogue()) {
        SCOPED_TRACE(s(k.name));
        ASSERT_NE(schema::findTable(k.header), nullptr) << s(k.header);
        for (const QString& c : headerColumns(k)) {
            EXPECT_TRUE(hasColumn(k.header, c)) << s(k.header) << "." << s(c);
        }
        if (k.items.isEmpty()) {
            // Header-only kinds are the prepayments and the registers.
            EXPECT_TRUE(k.role == Role::Prepayment || k.role == Role::Register);
            continue;
        }
        ASSERT_NE(schema::findTable(k.items), nullptr) << s(k.items);
        for (const QString& c : itemColumns(k)) {
            EXPECT_TRUE(hasColumn(k.items, c)) << s(k.items) << "." << s(c);
        }
        // A trading kind's party is its side's.
        if (k.side != Side::None && !k.party.isEmpty()) {
            EXPECT_EQ(k.party, tablesOf(k.side).partyColumn);
        }
    }
    for (Side side : {Side::Buy, Side::Sell}) {
        const SideTables& t = tablesOf(side);
        EXPECT_TRUE(hasColumn(t.partyTable, t.partyColumn)) << s(t.partyTable);
        EXPECT_TRUE(hasColumn(t.priceList, t.partyColumn)) << s(t.priceList);
        for (const QString& view : {t.itemView, t.flowView, t.copeView, t.accountView}) {
            EXPECT_TRUE(hasColumn(view, t.partyColumn)) << s(view);
        }
    }
}

TEST(Catalogue, CommandTableRightsAndNavigationAgreeWithTheKinds)
{
    for (const BillKind& k : catalogue()) {
        SCOPED_TRACE(s(k.name));
        if (k.command.isEmpty()) {
            EXPECT_EQ(k.right, 0);
            continue;
        }
        const commands::Command* c = commands::find(k.command);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->windowClass, k.window);
        EXPECT_EQ(commands::RightOfCommand(k.command), k.right);
    }
    // A bill's right is its own: no other command asks for it (the registers share the GSP
    // reports' right on purpose).
    const int gspRight = 5;
    for (const commands::Command& c : commands::table())
        if (c.right > 0 && c.right != gspRight && !byCommand(c.name)) {
            EXPECT_TRUE(namesOfRight(c.right).isEmpty()) << s(c.name) << " " << c.right;
        }
    // The rights window lists each position once; a bill's right under its side's tab, captioned
    // with every kind that needs it.
    const QHash<Side, QString> tabOf{{Side::Buy, QStringLiteral("进货管理")}, {Side::Sell, QStringLiteral("销售管理")},
                                     {Side::None, QStringLiteral("库存管理")}};
    QHash<int, QString> listed;
    for (const rights::Tab& tab : rights::tabs())
        for (const rights::Item& item : tab.items) {
            EXPECT_FALSE(listed.contains(item.position)) << item.position;
            listed.insert(item.position, tab.caption);
            if (item.position != gspRight && !namesOfRight(item.position).isEmpty()) {
                EXPECT_EQ(item.caption, namesOfRight(item.position)) << item.position;
            }
        }
    for (const BillKind& k : catalogue())
        if (k.right > 0 && k.right != gspRight) {
            EXPECT_EQ(listed.value(k.right), tabOf.value(k.side)) << s(k.name);
        }
    // The navigation window offers every trading and stock bill that has a window, on its side's page.
    QHash<QString, QString> pageOf;
    for (const commands::NavGroup& g : commands::navigationGroups())
        for (const QString& b : g.bills)
            pageOf.insert(b, g.caption);
    for (const BillKind& k : catalogue())
        if (!k.command.isEmpty() && k.role != Role::Register) {
            EXPECT_EQ(pageOf.value(k.command), tabOf.value(k.side)) << s(k.name);
        }
}

TEST(Catalogue, EveryPrintedKindHasItsLayouts)
{
    for (const BillKind& k : catalogue()) {
        SCOPED_TRACE(s(k.name));
        const bool fixed = printing::printableKinds().contains(k.name);
        EXPECT_EQ(fixed, k.print != PrintAmount::None);
        if (fixed) {
            EXPECT_FALSE(printing::formatsOf(k.name).isEmpty());
        }
    }
    // A designed print's class is its kind's.
    for (int cls : printing::customClasses()) {
        const BillKind* k = byClass(cls);
        ASSERT_NE(k, nullptr) << cls;
        EXPECT_EQ(printing::classOfKind(k->name), cls) << s(k->name);
        EXPECT_EQ(printing::classSources(cls)->billKind, k->name);
    }
}

TEST(Catalogue, EveryKindThatMovesHasItsBranchInTheViews)
{
    for (const BillKind& k : catalogue()) {
        SCOPED_TRACE(s(k.name));
        const QString moves = movementView(k);
        EXPECT_EQ(moves.isEmpty(), k.lines == Lines::None);
        if (!moves.isEmpty()) {
            EXPECT_TRUE(schema::movementTypes(moves).contains(k.billType)) << s(moves);
            // Approving the bill posts its lines to the kept day sums.
            EXPECT_FALSE(schema::daySumPosting(k.header, true, schema::Engine::SQLite).isEmpty());
        }
        const QString flow = flowView(k);
        if (!flow.isEmpty()) {
            const schema::View* v = schema::findView(flow);
            ASSERT_NE(v, nullptr) << s(flow);
            EXPECT_TRUE(v->sqlite.contains(QStringLiteral("'%1'").arg(k.billType))) << s(flow);
        }
        // Every trading kind is in its side's flow; the stock bills and the registers in none.
        EXPECT_EQ(flow.isEmpty(), k.side == Side::None);
    }
    // And nothing else is: every bill type a movement view gives is a kind's.
    for (const char* view : {"v_Buy_Item", "v_Sale_Item", "v_Store_Item"})
        for (const QString& t : schema::movementTypes(QString::fromLatin1(view))) {
            EXPECT_NE(byBillType(t), nullptr) << s(t);
        }
}

} // namespace
