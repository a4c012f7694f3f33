// The search catalogues of the purchase and sales bills: their entries, and that every base
// query, every entry's condition and the selections' fixed conditions run on both engines and
// find what they should.

#include "core/Dialect.h"
#include "framework/SearchCatalogue.h"
#include "trade/TradeSearch.h"
#include "tests/purchase/BuyFixture.h"

using namespace medi::test;
using buycat::BillCat;

namespace {

// Collects the captions of a catalogue's condition entries in catalogue order. Tests can then
// compare the whole list, count it, or ask whether one caption is present.
QStringList captions(const SearchCatalogue& c)
{
    QStringList out;
    for (const CatalogueEntry& e : c.conditions)
        out << e.caption;
    return out;
}

// Returns the first entry whose caption matches exactly, or nullptr when none does. The callers
// here dereference the result without a check, so every caption they ask for must exist in that
// catalogue.
const CatalogueEntry* entryOf(const SearchCatalogue& c, const QString& caption)
{
    for (const CatalogueEntry& e : c.conditions)
        if (e.caption == caption)
            return &e;
    return nullptr;
}

// A value each kind of entry accepts.
QVariant sampleValue(const CatalogueEntry& e)
{
    // Picks a value per entry kind so that every entry's condition can be built and run.
    switch (e.kind) {
    case CondKind::N: return QStringLiteral("1");
    case CondKind::D: return QDate::currentDate();
    // Takes the value of the entry's first choice, so an entry of this kind must carry at least
    // one choice.
    case CondKind::LSN: return e.choices().first().value;
    // The text "01" is a code that exists in the seeded stores and in the payment modes.
    case CondKind::LKC: return QStringLiteral("01");
    // The fallback text holds a single quote, so every text condition has to bind or escape it for
    // its query to run.
    default: return QStringLiteral("x'1");
    }
}

} // namespace

// Needs no database. It pins each catalogue's entries, captions and date ranges against a fixed
// day.
TEST(BillCatalogues, EntriesInTheirOrderOnBothSides)
{
    // A fixed day makes the default ranges exact dates. For the order catalogue, minus and plus 45
    // days give 2024-01-16 to 2024-04-15, across the leap-year February.
    const QDate today(2024, 3, 1);
    const SearchCatalogue order = buycat::findCatalogue(trade::buySide(), BillCat::Order, today);
    EXPECT_EQ(captions(order),
              (QStringList{"单号", "业务员编号", "业务员姓名", "订货日期", "供应商编号", "供应商简称", "交货日期", "交货地点",
                           "结算方式", "付款期限", "操作员", "备注", "审核", "中止", "药品编号", "药品名称", "规格", "生产厂家",
                           "数量", "单价", "折扣"}));
    EXPECT_EQ(order.date1.column, QStringLiteral("A.BillDate"));
    EXPECT_EQ(order.date1.caption, QStringLiteral("订货日期"));
    EXPECT_EQ(order.date2.column, QStringLiteral("A.DeliveryDate"));
    EXPECT_EQ(order.date1.from, today.addDays(-45));
    EXPECT_EQ(order.date1.to, today.addDays(45));
    EXPECT_EQ(order.label, QStringLiteral("单据中含"));
    EXPECT_EQ(order.keyColumn, QStringLiteral("BillNo"));
    // The result fields include columns from the joined tables F and H but not B.Quantity.
    EXPECT_TRUE(order.fields.contains(QStringLiteral("F.PayModeName")));
    EXPECT_TRUE(order.fields.contains(QStringLiteral("H.PdtName")));
    EXPECT_FALSE(order.fields.contains(QStringLiteral("B.Quantity")));

    const SearchCatalogue pick = FindBuyPick();
    // These counts pin the number of entries in each catalogue, so adding or removing an entry in
    // any of them means updating its count here.
    EXPECT_EQ(pick.conditions.size(), 22);
    EXPECT_EQ(captions(SelectBuyOrder(QStringLiteral("P1"))).size(), 19);
    // The order selection has no 中止 entry and the receipt selection below has no 审核 entry. This
    // matches the fixed conditions that the database test checks later.
    EXPECT_FALSE(captions(SelectBuyOrder(QStringLiteral("P1"))).contains(QStringLiteral("中止")));
    EXPECT_EQ(captions(SelectBuyPick(QStringLiteral("P1"))).size(), 21);
    EXPECT_FALSE(captions(SelectBuyPick(QStringLiteral("P1"))).contains(QStringLiteral("审核")));
    EXPECT_EQ(FindBuyBack().conditions.size(), 21);
    EXPECT_FALSE(FindBuyBack().fields.contains(QStringLiteral("F.PayModeName")));
    EXPECT_EQ(FindBuyPay().conditions.size(), 13);
    EXPECT_EQ(FindBuyPayPre().conditions.size(), 11);
    EXPECT_EQ(FindSaleHis().conditions.size(), 17);

    // The sales side: the customer and the sales words.
    const SearchCatalogue salePick = FindSalePick();
    // The sales receipt catalogue must use the customer and sales captions in place of the
    // supplier ones.
    for (const char* c : {"销售仓库编号", "销售仓库名称", "销售日期", "客户编号", "客户简称", "收款期限", "订销单编号"})
        EXPECT_TRUE(captions(salePick).contains(QString::fromUtf8(c))) << c;
    EXPECT_EQ(entryOf(salePick, QStringLiteral("客户编号"))->expression, QStringLiteral("A.ClientNo"));
    EXPECT_TRUE(salePick.baseQuery.contains(QStringLiteral("T_Sale_PickItem")));
    EXPECT_FALSE(salePick.baseQuery.contains(QStringLiteral("Provider")));
    // The lookUp text pairs captions with values as caption|value separated by semicolons. Both
    // sides use the values 0, 1 and 2, and only the captions differ.
    EXPECT_EQ(entryOf(FindSaleBack(), QStringLiteral("退货方式"))->lookUp, QStringLiteral("冲应收|0;转预收|1;退现款|2"));
    EXPECT_EQ(entryOf(FindBuyBack(), QStringLiteral("退货方式"))->lookUp, QStringLiteral("冲应付|0;转预付|1;退现款|2"));
    EXPECT_TRUE(captions(FindSaleBack()).contains(QStringLiteral("销售单编号")));
    EXPECT_EQ(entryOf(FindSalePay(), QStringLiteral("收款类型"))->lookUp, QStringLiteral("应收款|1;预收转应收|2"));
    EXPECT_TRUE(captions(FindSalePay()).contains(QStringLiteral("本次收款金额")));
    EXPECT_TRUE(captions(FindSalePayPre()).contains(QStringLiteral("预收日期")));
    EXPECT_TRUE(captions(FindSalePayPre()).contains(QStringLiteral("收款金额")));
    EXPECT_EQ(FindSaleOrder().date1.caption, QStringLiteral("预售日期"));

    // selectCope takes a side, a party, a list of bills to leave out (empty here), a dialect and
    // the day. Its range runs from 60 days back to 30 ahead, which here gives 2024-01-01 to
    // 2024-03-31.
    const SearchCatalogue cope = buycat::selectCope(trade::buySide(), QStringLiteral("P1"), {}, Dialect(), today);
    EXPECT_EQ(cope.tickColumn, QStringLiteral("选"));
    EXPECT_EQ(cope.date1.from, today.addDays(-60));
    EXPECT_EQ(cope.date1.to, today.addDays(30));
    EXPECT_TRUE(buycat::selectCope(trade::saleSide(), QStringLiteral("C1"), {}, Dialect(), today).baseQuery.contains(QStringLiteral("经办人")));
}

// Seeds bills on top of BuyTest. JH1 is approved for P1 with three lines, JH2 is unapproved for
// P1, and JH3 is approved for P2. Orders DG1, DG2 and DG3 are approved, stopped and unapproved.
// XS1 is an approved sale to C1.
class Catalogues : public BuyTest {
protected:
    void SetUp() override
    {
        BuyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // Table and party column names are spliced into the text, and the values are bound. The
        // memo holds a quote and a percent sign, so free-text searches over it meet both
        // characters.
        auto bill = [&](const char* table, const char* no, const char* party, int audit, const char* partyCol) {
            execOk(db(), QStringLiteral("INSERT INTO %1 (BillNo, BillDate, %2, EmpNo, IsAudit, Memo) VALUES (?,?,?,'E1',?,?)")
                             .arg(QString::fromLatin1(table), QString::fromLatin1(partyCol)),
                   {QString::fromLatin1(no), dialect().dateValue(QDate::currentDate()), QString::fromUtf8(party), audit,
                    QStringLiteral("备注 O'Neil 100%")});
        };
        // Every line is 2 units of 盒 at a price of 3, so only the bill and the drug differ between
        // lines.
        auto line = [&](const char* table, const char* no, const char* pdt) {
            execOk(db(), QStringLiteral("INSERT INTO %1 (BillNo, PdtNo, UnitName, Quantity, Price) VALUES (?,?,'盒',2,3)")
                             .arg(QString::fromLatin1(table)),
                   {QString::fromLatin1(no), QString::fromLatin1(pdt)});
        };
        Q_UNUSED(today);
        bill("T_Buy_Pick", "JH1", "P1", 1, "ProviderNo");
        line("T_Buy_PickItem", "JH1", "A01");
        line("T_Buy_PickItem", "JH1", "D04");
        // A01 appears twice on JH1 with D04 between the two lines. The bill list must still show
        // JH1 once.
        line("T_Buy_PickItem", "JH1", "A01");
        bill("T_Buy_Pick", "JH2", "P1", 0, "ProviderNo");
        line("T_Buy_PickItem", "JH2", "B02");
        bill("T_Buy_Pick", "JH3", "P2", 1, "ProviderNo");
        line("T_Buy_PickItem", "JH3", "A01");
        bill("T_Buy_Order", "DG1", "P1", 1, "ProviderNo");
        line("T_Buy_OrderItem", "DG1", "A01");
        bill("T_Buy_Order", "DG2", "P1", 1, "ProviderNo");
        // The bill helper sets no IsStop, so DG2 is stopped by a separate update.
        execOk(db(), QStringLiteral("UPDATE T_Buy_Order SET IsStop=1 WHERE BillNo='DG2'"));
        bill("T_Buy_Order", "DG3", "P1", 0, "ProviderNo");
        execOk(db(), QStringLiteral("INSERT INTO TF_Client (ClientNo, ShortName) VALUES ('C1','仁和诊所')"));
        bill("T_Sale_Pick", "XS1", "C1", 1, "ClientNo");
        line("T_Sale_PickItem", "XS1", "A01");
    }
    Dialect dialect() const { return Dialect(engine()); }
    // Runs the catalogue's base query, combined by withCondition with an optional extra condition.
    // It returns the key column of each row in result order, so tests that compare lists also pin
    // the base query's ordering.
    QStringList keys(const SearchCatalogue& c, const SqlCondition& cond = {})
    {
        const SqlCondition q = withCondition(c.baseQuery, c.baseBinds, cond);
        QueryRows rows;
        rows.load(db(), q.text, q.binds);
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, c.keyColumn).toString();
        return out;
    }
};

// Instantiated for each engine by the macro at the end of the file. It builds every side and
// category catalogue plus the selections, then runs free text and each entry's condition.
TEST_P(Catalogues, EveryQueryAndEveryEntryRunsOnThisEngine)
{
    QList<SearchCatalogue> all;
    for (const trade::Side* side : {&trade::buySide(), &trade::saleSide()})
        for (BillCat cat : {BillCat::Order, BillCat::Pick, BillCat::Back, BillCat::Pay, BillCat::PayPre}) {
            all << buycat::findCatalogue(*side, cat);
        }
    // The receipt selection gets the party P'1 with a quote, so its fixed condition must bind the
    // party rather than splice it.
    all << SelectBuyOrder(QStringLiteral("P1")) << SelectBuyPick(QStringLiteral("P'1")) << SelectSaleOrder(QStringLiteral("C1"))
        << SelectSalePick(QStringLiteral("C1")) << FindSaleHis();
    for (const SearchCatalogue& c : all) {
        SCOPED_TRACE(c.baseQuery.left(120).toStdString());
        // Free text (with a quote, a percent sign and Chinese) and the default dates.
        SearchSession s(SearchSession::Mode::Advanced, c, db());
        s.open(QString());
        s.setText(QStringLiteral("O'Neil 100%"));
        // The test only checks that the query runs. What it finds is checked in the next test.
        EXPECT_NO_THROW(s.search());
        // Each entry's condition, with its first operator.
        for (const CatalogueEntry& e : c.conditions) {
            ConditionList l;
            // An empty optional from add means the condition was accepted. Any value stops the
            // test and names the caption.
            ASSERT_FALSE(l.add(e, operatorsFor(e.kind).first(), sampleValue(e)).has_value()) << e.caption.toStdString();
            EXPECT_NO_THROW(s.searchConditions(l)) << e.caption.toStdString();
        }
    }
}

TEST_P(Catalogues, BillsAreListedOnceAndSelectionsKeepTheirConditions)
{
    // Three rows, one line in the list; a drug finds every bill holding it.
    EXPECT_EQ(keys(FindBuyPick()), (QStringList{"JH1", "JH2", "JH3"}));
    SearchSession s(SearchSession::Mode::Advanced, FindBuyPick(), db());
    s.open(QString());
    s.setText(QStringLiteral("阿莫西林"));
    ASSERT_TRUE(s.search());
    QStringList found;
    for (int r = 0; r < s.rows().rowCount(); ++r)
        found << s.keyOf(r);
    // JH2 holds only B02, so the drug name finds JH1 and JH3.
    EXPECT_EQ(found, (QStringList{"JH1", "JH3"}));
    // Searching by supplier name through the join.
    s.setText(QStringLiteral("康华"));
    ASSERT_TRUE(s.search());
    // The text 康华 is P1's short name, and P1 owns JH1 and JH2.
    EXPECT_EQ(s.rows().rowCount(), 2);

    // Approved, not stopped orders of the supplier; approved receipts of the supplier.
    EXPECT_EQ(keys(SelectBuyOrder(QStringLiteral("P1"))), QStringList{"DG1"});
    EXPECT_EQ(keys(SelectBuyPick(QStringLiteral("P1"))), QStringList{"JH1"});
    EXPECT_EQ(keys(SelectBuyPick(QStringLiteral("P2"))), QStringList{"JH3"});
    // An OR typed by the user cannot widen a selection's fixed condition.
    ConditionList l;
    l.add(*entryOf(SelectBuyPick(QStringLiteral("P1")), QStringLiteral("单号")), QStringLiteral("等于"), QStringLiteral("JH2"));
    // The final true marks this condition as OR-ed with the one before. JH2 is unapproved and JH3
    // belongs to P2, so either bill showing up would mean the user's OR escaped the fixed
    // conditions.
    l.add(*entryOf(SelectBuyPick(QStringLiteral("P1")), QStringLiteral("单号")), QStringLiteral("等于"), QStringLiteral("JH3"),
          QString(), true);
    EXPECT_EQ(keys(SelectBuyPick(QStringLiteral("P1")), l.result(dialect())), QStringList());
    EXPECT_EQ(keys(SelectSalePick(QStringLiteral("C1"))), QStringList{"XS1"});
}

TEST_P(Catalogues, UnpaidReceiptsWithTheirDueDate)
{
    // A 30-day term from 2024-01-30 puts JH1's due date on 2024-02-29, a leap day.
    execOk(db(), QStringLiteral("UPDATE T_Buy_Pick SET BillDate=?, GatheringTerm=30 WHERE BillNo='JH1'"),
           {dialect().dateValue(QDate(2024, 1, 30))});
    // Approves JH2 with term 0, so its due date equals its bill date, 2024-02-01.
    execOk(db(), QStringLiteral("UPDATE T_Buy_Pick SET IsAudit=1, BillDate=?, GatheringTerm=0 WHERE BillNo='JH2'"),
           {dialect().dateValue(QDate(2024, 2, 1))});
    // Both approved receipts of P1 owe their whole amount (v_Buy_Cope).
    const SearchCatalogue all = SelectBuyCope(QStringLiteral("P1"), {}, dialect());
    EXPECT_EQ(keys(all), (QStringList{"JH1", "JH2"}));
    // The second argument lists bills to leave out. "x'y" matches nothing but carries a quote that
    // must not break the query.
    EXPECT_EQ(keys(SelectBuyCope(QStringLiteral("P1"), {QStringLiteral("JH2"), QStringLiteral("x'y")}, dialect())),
              QStringList{"JH1"});
    EXPECT_EQ(keys(SelectBuyCope(QStringLiteral("P1"), {QStringLiteral("JH1"), QStringLiteral("JH2")}, dialect())), QStringList());

    QueryRows rows;
    rows.load(db(), all.baseQuery, all.baseBinds);
    ASSERT_EQ(rows.rowCount(), 2);
    // The rows come in JH1, JH2 order, as the keys above showed.
    EXPECT_EQ(Dialect::readDate(rows.value(0, QStringLiteral("付款期限"))).date(), QDate(2024, 2, 29));
    EXPECT_EQ(Dialect::readDate(rows.value(1, QStringLiteral("付款期限"))).date(), QDate(2024, 2, 1));
}

MEDI_INSTANTIATE_DB_TEST(Catalogues);
