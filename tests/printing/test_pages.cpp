// The print engine's page model: what goes on which page of a bill layout and of the grid print.

#include "core/uPublic_Var.h"
#include "printing/BillPrint.h"
#include "printing/GridPrint.h"

#include <gtest/gtest.h>

namespace {

using printing::BillData;
using printing::Document;
using printing::Record;

// One item row of product A01. Quantity and Agio are stored as numbers, while Price is stored as
// text, so the money amounts are built from the decimal string.
Record item(double qty, const char* price, double agio = 100)
{
    Record r;
    r.set(QStringLiteral("PdtNo"), QStringLiteral("A01"));
    r.set(QStringLiteral("PdtName"), QStringLiteral("阿莫西林胶囊"));
    r.set(QStringLiteral("UnitName"), QStringLiteral("盒"));
    r.set(QStringLiteral("Quantity"), qty);
    r.set(QStringLiteral("Price"), QString::fromLatin1(price));
    r.set(QStringLiteral("Agio"), agio);
    return r;
}

// A bill head with a number, a date and an operator, plus the given number of identical item rows.
// Each row's amount is qty × price × agio / 100, for example 21 for the defaults.
BillData bill(int rows, double qty = 1, const char* price = "21", double agio = 100)
{
    BillData b;
    b.head.set(QStringLiteral("BillNo"), QStringLiteral("JH202612000001"));
    b.head.set(QStringLiteral("BillDate"), QDateTime(QDate(2026, 12, 13), QTime()));
    b.head.set(QStringLiteral("OperAcc"), QStringLiteral("王会计"));
    for (int i = 0; i < rows; ++i)
        b.items << item(qty, price, agio);
    return b;
}

// Lists, per page, the item rows and the blank padding rows, so a whole pagination can be compared
// in one check.
QList<std::pair<int, int>> rowsPerPage(const Document& d)
{
    QList<std::pair<int, int>> out;
    for (const printing::Page& p : d.pages)
        out << std::pair{p.itemRows, p.blankRows};
    return out;
}

bool anyPageHas(const Document& d, const QString& text)
{
    for (const printing::Page& p : d.pages)
        if (p.hasText(text))
            return true;
    return false;
}

class PrintPages : public ::testing::Test {
protected:
    // Sets the globals CompanyName and QtyFormat. The expected texts below depend on them: the
    // letterhead title 康宁大药房进货(结算)单 and quantities printed with two decimals.
    void SetUp() override
    {
        CompanyName = QStringLiteral("康宁大药房");
        QtyFormat = QStringLiteral("#,##0.00");
    }
};

// The bill form holds six rows a page and always adds one to six blank rows, so a full last page
// is followed by a page of blank rows; the grand total is on every page's footer.
TEST_F(PrintPages, BillFormPadsToSixRowsAndCarriesTheTotalOnEveryPage)
{
    using P = QList<std::pair<int, int>>;
    // 0 rows give one page of six blanks. 6 rows fill a page and add a page of six blanks. 7 rows
    // give 6 on the first page and 1 plus 5 blanks on the second.
    const struct {
        int rows;
        P pages;
    } cases[] = {{0, P{{0, 6}}}, {6, P{{6, 0}, {0, 6}}}, {7, P{{6, 0}, {1, 5}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        const Document d = printing::billDocument(QStringLiteral("进货单"), 0, bill(c.rows));
        EXPECT_EQ(d.paperMm, QSizeF(210.08, 135));
        EXPECT_EQ(rowsPerPage(d), c.pages);
        // The total is 21 per row, for example 7 × 21 = 147.00. The same text must stand on every
        // page, with the page number appended to the bill number.
        const QString total = QStringLiteral("〈小写:〉￥") + (c.rows ? QString::number(21 * c.rows) + QStringLiteral(".00") : QStringLiteral("0.00"));
        for (int p = 0; p < d.pages.size(); ++p) {
            EXPECT_TRUE(d.pages[p].hasText(total)) << p;
            EXPECT_TRUE(d.pages[p].hasText(QStringLiteral("NO：JH202612000001-%1").arg(p + 1))) << p;
            EXPECT_TRUE(d.pages[p].hasText(QStringLiteral("进  货  单")));
        }
    }
    const Document seven = printing::billDocument(QStringLiteral("进货单"), 0, bill(7));
    EXPECT_TRUE(seven.pages[1].hasText(QStringLiteral("〈大写:〉壹佰肆拾柒元整")));
    EXPECT_TRUE(seven.pages[0].hasText(QStringLiteral("开单日期：2026-12-13")));
}

TEST_F(PrintPages, LetterheadSubtotalsPerPageOfTen)
{
    // Format 1 holds ten rows a page. 13 rows give 10 and then 3 with 7 blanks. Page subtotals are
    // 10 × 21 = 210.00 and 3 × 21 = 63.00, and the grand total is 273.00 on both pages.
    const Document d = printing::billDocument(QStringLiteral("进货单"), 1, bill(13));
    ASSERT_EQ(d.pages.size(), 2);
    EXPECT_EQ(rowsPerPage(d), (QList<std::pair<int, int>>{{10, 0}, {3, 7}}));
    EXPECT_TRUE(d.pages[0].hasText(QStringLiteral("210.00")));
    EXPECT_FALSE(d.pages[0].hasText(QStringLiteral("63.00")));
    EXPECT_TRUE(d.pages[1].hasText(QStringLiteral("63.00")));
    EXPECT_TRUE(d.pages[0].hasText(QStringLiteral("10")));   // the page's quantity
    EXPECT_TRUE(d.pages[1].hasText(QStringLiteral("3")));
    for (const printing::Page& p : d.pages) {
        EXPECT_TRUE(p.hasText(QStringLiteral("共2页")));
        EXPECT_TRUE(p.hasText(QStringLiteral("金额总计(大写)：贰佰柒拾叁元整")));
        EXPECT_TRUE(p.hasText(QStringLiteral("总金额：273.00")));
        EXPECT_TRUE(p.hasText(QStringLiteral("康宁大药房进货(结算)单")));
        EXPECT_TRUE(p.hasText(QStringLiteral("制单日期：2026.12.13")));
    }
    EXPECT_TRUE(d.pages[1].hasText(QStringLiteral("第2页")));

    const Document ten = printing::billDocument(QStringLiteral("进货单"), 1, bill(10));
    EXPECT_EQ(rowsPerPage(ten), (QList<std::pair<int, int>>{{10, 0}}));
    EXPECT_TRUE(ten.pages[0].hasText(QStringLiteral("共1页")));
    EXPECT_TRUE(ten.pages[0].hasText(QStringLiteral("210.00")));

    // An empty bill: one page, no rows, no subtotals, a page count of 0.
    const Document none = printing::billDocument(QStringLiteral("进货单"), 1, bill(0));
    // Unlike format 0, an empty bill here gets no blank rows, and its page count reads 0.
    EXPECT_EQ(rowsPerPage(none), (QList<std::pair<int, int>>{{0, 0}}));
    EXPECT_TRUE(none.pages[0].hasText(QStringLiteral("共0页")));
    EXPECT_FALSE(none.pages[0].hasText(QStringLiteral("0.00")));
}

// The net unit price of the letterhead list is Price x Agio / 100; the order's discount column
// prints 95% and nothing for 100.
TEST_F(PrintPages, DiscountColumnAndNetPrice)
{
    // An Agio of 100 prints nothing in the discount column, neither "100%" nor "100".
    const Document full = printing::billDocument(QStringLiteral("订购单"), 0, bill(1, 2, "10", 100));
    EXPECT_FALSE(anyPageHas(full, QStringLiteral("100%")));
    EXPECT_FALSE(anyPageHas(full, QStringLiteral("100")));
    const Document cut = printing::billDocument(QStringLiteral("订购单"), 0, bill(1, 2, "10", 95));
    EXPECT_TRUE(anyPageHas(cut, QStringLiteral("95%")));
    EXPECT_TRUE(anyPageHas(cut, QStringLiteral("19.00")));   // 2 x 10 x 95%
    // Format 1 prints the net unit price 10 × 95 / 100 = 9.50.
    const Document net = printing::billDocument(QStringLiteral("订购单"), 1, bill(1, 2, "10", 95));
    EXPECT_TRUE(anyPageHas(net, QStringLiteral("9.50")));
}

TEST_F(PrintPages, ReturnsPrintMinusBeforeQuantityAndAmount)
{
    // Both return kinds print quantity 2 as -2.00 and amount 2 × 5 = 10 as -10.00. The lower-case
    // total stays unsigned at 10.00.
    for (const QString& kind : {QStringLiteral("进货退货单"), QStringLiteral("销售退货单")}) {
        const Document d = printing::billDocument(kind, 0, bill(1, 2, "5"));
        EXPECT_TRUE(anyPageHas(d, QStringLiteral("-2.00"))) << qPrintable(kind);
        EXPECT_TRUE(anyPageHas(d, QStringLiteral("-10.00"))) << qPrintable(kind);
        EXPECT_TRUE(anyPageHas(d, QStringLiteral("〈小写:〉￥10.00"))) << qPrintable(kind);
    }
}

TEST_F(PrintPages, StockCountPrintsItsSignedTotal)
{
    // A count row with StockQty 2 and Quantity 1 at 250.5. The difference is 1 − 2 = −1, so the
    // signed total is −250.50 and its words start with 负. The count form is on A4 and pads to
    // eight rows.
    BillData b = bill(0);
    Record r = item(1, "250.5");
    r.set(QStringLiteral("StockQty"), 2.0);
    b.items << r;
    const Document d = printing::billDocument(QStringLiteral("盘点单"), 0, b);
    EXPECT_EQ(d.paperMm, QSizeF(210, 297));
    EXPECT_EQ(rowsPerPage(d), (QList<std::pair<int, int>>{{1, 7}}));
    EXPECT_TRUE(anyPageHas(d, QStringLiteral("〈大写:〉负贰佰伍拾元伍角")));
    EXPECT_TRUE(anyPageHas(d, QStringLiteral("〈小写:〉￥-250.50")));
    EXPECT_TRUE(anyPageHas(d, QStringLiteral("-1.00")));   // the difference

    BillData even = bill(0);
    // The same row with StockQty raised to 1 has no difference, so the words read 零. A positive
    // amount gets no 负 prefix.
    r.set(QStringLiteral("StockQty"), 1.0);
    even.items << r;
    EXPECT_TRUE(anyPageHas(printing::billDocument(QStringLiteral("盘点单"), 0, even), QStringLiteral("〈大写:〉零")));
    EXPECT_EQ(printing::signedChinese(Money::fromString(QStringLiteral("12.5"))), QStringLiteral("拾贰元伍角"));
}

// The stock forms take 35 rows on the first A4 page, repeat the page header, and print the
// column headings and the summary once.
TEST_F(PrintPages, StockFormFlowsOverPages)
{
    // Forty rows at 21 fill two A4 pages without padding. The total of 840.00 appears only on the
    // second page, where the summary stands.
    const Document d = printing::billDocument(QStringLiteral("入库单"), 0, bill(40));
    ASSERT_EQ(d.pages.size(), 2);
    EXPECT_EQ(d.pages[0].itemRows + d.pages[1].itemRows, 40);
    EXPECT_EQ(d.pages[0].blankRows + d.pages[1].blankRows, 0);
    EXPECT_TRUE(d.pages[1].hasText(QStringLiteral("单号：JH202612000001-2")));
    EXPECT_TRUE(d.pages[0].hasText(QStringLiteral("药  品  名  称")));
    EXPECT_FALSE(d.pages[1].hasText(QStringLiteral("药  品  名  称")));
    EXPECT_FALSE(d.pages[0].hasText(QStringLiteral("〈小写:〉￥840.00")));
    EXPECT_TRUE(d.pages[1].hasText(QStringLiteral("〈小写:〉￥840.00")));
    // An empty stock bill: eight blank rows.
    EXPECT_EQ(rowsPerPage(printing::billDocument(QStringLiteral("出库单"), 0, bill(0))), (QList<std::pair<int, int>>{{0, 8}}));
}

TEST_F(PrintPages, SettlementShowsWhatIsLeftOpen)
{
    BillData b = bill(0);
    b.head.set(QStringLiteral("PayBillNo"), QStringLiteral("ZP-001"));
    // Two rows of 500 each give 1,000.00 billed. Payments of 400 and 200 give 600.00 paid, leaving
    // 1,000.00 − 600.00 = 400.00 open. The head's PayBillNo prints as the cheque number.
    for (const char* pay : {"400", "200"}) {
        Record r;
        r.set(QStringLiteral("PickBillNo"), QStringLiteral("JH202612000009"));
        r.set(QStringLiteral("BillAmt"), 500.0);
        r.set(QStringLiteral("CopeAmt"), 500.0);
        r.set(QStringLiteral("PaySum"), QString::fromLatin1(pay));
        b.items << r;
    }
    const Document d = printing::billDocument(QStringLiteral("进货结算单"), 0, b);
    EXPECT_EQ(rowsPerPage(d), (QList<std::pair<int, int>>{{2, 3}}));
    for (const char* t : {"进货金额：￥1,000.00", "应付金额：￥1,000.00", "本次付款：￥600.00", "未结算金额：￥400.00", "支票号：ZP-001",
                          "〈大写:〉陆佰元整"})
        EXPECT_TRUE(anyPageHas(d, QString::fromUtf8(t))) << t;
    // The same data printed as a sale settlement only changes the labels, to 应收金额 and 销售单编号.
    const Document sale = printing::billDocument(QStringLiteral("销售结算单"), 0, b);
    EXPECT_TRUE(anyPageHas(sale, QStringLiteral("应收金额：￥1,000.00")));
    EXPECT_TRUE(anyPageHas(sale, QStringLiteral("销售单编号")));

    BillData pre = bill(0);
    pre.head.set(QStringLiteral("PaySum"), 1234.5);
    // The prepayment form uses a paper 98 mm tall and reads its amount from the head's PaySum.
    const Document p = printing::billDocument(QStringLiteral("销售预收款"), 0, pre);
    EXPECT_EQ(p.paperMm, QSizeF(210.08, 98));
    EXPECT_TRUE(anyPageHas(p, QStringLiteral("收款金额：1,234.50")));
    EXPECT_TRUE(anyPageHas(p, QStringLiteral("〈大写:〉壹仟贰佰叁拾肆元伍角")));
}

TEST_F(PrintPages, EveryKindHasItsFormats)
{
    int layouts = 0;
    // Every format index of every printable kind must give pages. The index just past the last
    // format gives an empty document, and the kinds have 21 formats in all.
    for (const QString& kind : printing::printableKinds()) {
        const QStringList f = printing::formatsOf(kind);
        layouts += int(f.size());
        for (int i = 0; i < f.size(); ++i)
            EXPECT_FALSE(printing::billDocument(kind, i, bill(3)).pages.isEmpty()) << qPrintable(kind) << i;
        EXPECT_TRUE(printing::billDocument(kind, int(f.size()), bill(3)).pages.isEmpty());
    }
    EXPECT_EQ(layouts, 21);
    EXPECT_EQ(printing::formatsOf(QStringLiteral("销售单")),
              (QStringList{QStringLiteral("格式一"), QStringLiteral("格式二"), QStringLiteral("格式三")}));
    EXPECT_EQ(printing::layoutName(QStringLiteral("调拨单"), 0), QStringLiteral("TrptStoreShift"));
    EXPECT_TRUE(printing::formatsOf(QStringLiteral("门诊销售")).isEmpty());
}

// ---- the grid print

TEST(GridPrint, ColumnsShareTheBandHalfToEven)
{
    // Column widths 100, 200 and 100 are shared out over a band 717 units wide. Each slot gets a
    // left edge, a width and a separator position.
    const QList<printing::GridSlot> s = printing::gridSlots({100, 200, 100});
    ASSERT_EQ(s.size(), 3);
    // 717 x 200/400 = 358.5 -> 358; 717 x 300/400 = 537.75 -> 538.
    EXPECT_EQ(s[0].left, 4);
    EXPECT_EQ(s[0].width, 173);
    EXPECT_EQ(s[0].separator, 179);
    EXPECT_EQ(s[1].left, 183);
    EXPECT_EQ(s[1].width, 352);
    EXPECT_EQ(s[1].separator, 537);
    EXPECT_EQ(s[2].left, 542);
    EXPECT_EQ(s[2].width, 173);
    EXPECT_EQ(s[2].separator, 717);

    // 25 visible columns: 20 printed, the shares over all 25, so the band's right end stays empty.
    const QList<printing::GridSlot> many = printing::gridSlots(QList<int>(25, 10));
    ASSERT_EQ(many.size(), 20);
    EXPECT_EQ(many[19].left, 545 + 4);
    EXPECT_EQ(many[19].separator, 545 + 23 + 6);
}

TEST(GridPrint, EmptyListPrintsTitleHeaderAndDate)
{
    // A grid with columns but no rows still gives one A4 page with the title, info line, headings,
    // page number and print date.
    printing::GridPrint g;
    g.title = QStringLiteral("客户档案");
    g.info1 = QStringLiteral("编制单位：康宁大药房");
    g.columns = {{QStringLiteral("客户编号"), 80}, {QStringLiteral("客户名称"), 160}};
    g.printDate = QDate(2026, 12, 13);
    const Document d = printing::gridDocument(g);
    ASSERT_EQ(d.pages.size(), 1);
    EXPECT_EQ(d.paperMm, QSizeF(210, 297));
    for (const char* t : {"客户档案", "编制单位：康宁大药房", "客户编号", "客户名称", "第1页", "打印日期：2026-12-13"})
        EXPECT_TRUE(d.pages[0].hasText(QString::fromUtf8(t))) << t;
    EXPECT_EQ(d.pages[0].itemRows, 0);
}

TEST(GridPrint, LongListsFlowWithTheHeaderOnTheFirstPageOnly)
{
    // 25 columns by 100 rows. Only columns 0 to 19 are printed, the headings appear on the first
    // page only, and all 100 rows are spread over more than two pages.
    printing::GridPrint g;
    g.title = QStringLiteral("药品档案");
    for (int c = 0; c < 25; ++c)
        g.columns << printing::GridColumn{QStringLiteral("列%1").arg(c), 10};
    for (int r = 0; r < 100; ++r) {
        QStringList row;
        for (int c = 0; c < 25; ++c)
            row << QStringLiteral("r%1c%2").arg(r).arg(c);
        g.rows << row;
    }
    const Document d = printing::gridDocument(g);
    ASSERT_GT(d.pages.size(), 2);
    int rows = 0;
    for (const printing::Page& p : d.pages)
        rows += p.itemRows;
    EXPECT_EQ(rows, 100);
    EXPECT_TRUE(d.pages[0].hasText(QStringLiteral("列19")));
    EXPECT_FALSE(d.pages[0].hasText(QStringLiteral("列20")));
    EXPECT_FALSE(d.pages[0].hasText(QStringLiteral("r0c20")));
    EXPECT_FALSE(d.pages[1].hasText(QStringLiteral("列0")));
    EXPECT_TRUE(d.pages.last().hasText(QStringLiteral("r99c0")));
}

// The prepayment form names the direction of the money by its side.
TEST_F(PrintPages, PrepaymentSaysPaidOrReceivedBySide)
{
    // A head holding only PaySum. The purchase side labels it 付款金额 and the sales side 收款金额.
    BillData b;
    b.head.set(QStringLiteral("PaySum"), 100.0);
    const Document paid = printing::billDocument(QStringLiteral("进货预付款"), 0, b);
    const Document received = printing::billDocument(QStringLiteral("销售预收款"), 0, b);
    ASSERT_EQ(paid.pages.size(), 1);
    ASSERT_EQ(received.pages.size(), 1);
    EXPECT_TRUE(paid.pages[0].texts().join(QLatin1Char('|')).contains(QStringLiteral("付款金额：")));
    EXPECT_TRUE(received.pages[0].texts().join(QLatin1Char('|')).contains(QStringLiteral("收款金额：")));
}

} // namespace
