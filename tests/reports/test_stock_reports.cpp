// The stock reports over books posted through the real approvals, the counter and the stock
// engine: the backward balances, the ledger, the filter and drill-down rules, the alert lists.

#include "core/DbError.h"
#include "core/Failure.h"
#include "demo/DemoGenerator.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/SysFixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <random>
#include <tuple>

// Amounts in a failure message as the books show them.
inline void PrintTo(const Money& m, std::ostream* os) { *os << m.toString().toStdString(); }

namespace medi::test {
namespace {

using report::RowKind;

TEST(ReportPeriod, BothEndDaysCountWhicheverOrder)
{
    struct Case {
        QDate from, to, begin, end;
    } cases[] = {
        {QDate(2024, 3, 1), QDate(2024, 3, 20), QDate(2024, 3, 1), QDate(2024, 3, 21)},
        {QDate(2024, 3, 20), QDate(2024, 3, 1), QDate(2024, 3, 1), QDate(2024, 3, 21)},   // reversed: swapped
        {QDate(2024, 3, 5), QDate(2024, 3, 5), QDate(2024, 3, 5), QDate(2024, 3, 6)},     // one day
        {QDate(2024, 2, 1), QDate(2024, 2, 29), QDate(2024, 2, 1), QDate(2024, 3, 1)},    // leap year
        {QDate(2024, 12, 31), QDate(2024, 12, 1), QDate(2024, 12, 1), QDate(2025, 1, 1)},
    };
    for (const Case& c : cases) {
        const report::Period p{c.from, c.to};
        EXPECT_EQ(p.begin(), c.begin) << c.from.toString().toStdString();
        EXPECT_EQ(p.endExclusive(), c.end) << c.from.toString().toStdString();
    }
    EXPECT_EQ(report::Period::defaultFor(QDate(2024, 5, 17)).from, QDate(2024, 5, 1));
}

TEST(ReportBills, BillTypesOpenTheirWindowsWithTheirRights)
{
    EXPECT_EQ(report::billTarget(QStringLiteral("进货入库"))->right, 22);
    EXPECT_EQ(report::billTarget(QStringLiteral("进货退款"))->command, QStringLiteral("进货退货单"));
    EXPECT_EQ(report::billTarget(QStringLiteral("销售退货"))->busyMessage, QStringLiteral("正在编辑退货单,请先保存退货单再重试!"));
    EXPECT_EQ(report::billTarget(QStringLiteral("药品出库"))->right, 42);
    EXPECT_FALSE(report::billTarget(QStringLiteral("前台零售")).has_value());   // the counter's bills open nothing
    EXPECT_FALSE(report::billTarget(QString()).has_value());
}

TEST(ReportBills, BillCommandNeedsTheBillsRightAndADetailRow)
{
    const report::Declaration* ledger = report::find(QStringLiteral("库存明细表"));
    const QVariantMap row{{QStringLiteral("BillType"), QStringLiteral("往来销售")}, {QStringLiteral("BillNo"), QStringLiteral("XS-1")}};
    QString refusal;
    auto open = report::billToOpen(*ledger, row, RowKind::Data, rightsWithout({}), &refusal);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->target.command, QStringLiteral("销售单"));
    EXPECT_EQ(open->billNo, QStringLiteral("XS-1"));
    EXPECT_FALSE(report::billToOpen(*ledger, row, RowKind::Data, rightsWithout({32}), &refusal));
    EXPECT_EQ(refusal, QStringLiteral("您查看该单据的权限,请与管理员联系!"));
    for (RowKind k : {RowKind::Opening, RowKind::Subtotal, RowKind::GroupHeader, RowKind::Total}) {
        EXPECT_FALSE(report::billToOpen(*ledger, row, k, rightsWithout({}), &refusal));
        EXPECT_TRUE(refusal.isEmpty());
    }
    // The summary has no bill command.
    EXPECT_FALSE(report::billToOpen(*report::find(QStringLiteral("库存汇总表")), row, RowKind::Data, rightsWithout({}), &refusal));
}

class StockReports : public ReportTest {};

// Two months of books: receipts, a purchase return, a delivery, a sales return, counter sales, a
// stock-out, a count and a transfer. March is the period.
TEST_P(StockReports, SummaryAndLedgerOverTwoMonths)
{
    const QDate feb(2024, 2, 10), mar1(2024, 3, 1), mar15(2024, 3, 15), mar31(2024, 3, 31), apr(2024, 4, 5);
    post(Kind::Receipt, feb, QStringLiteral("A01"), 100, 10);                       // +100 @10
    post(Kind::Receipt, mar1, QStringLiteral("A01"), 50, 12);                       // +50 @12
    post(Kind::Receipt, mar1, QStringLiteral("A01"), 20, 12, QStringLiteral("01"), QStringLiteral("B1"), QStringLiteral("片"));   // +2 boxes
    post(Kind::Delivery, mar15, QStringLiteral("A01"), 30, 15);                     // -30
    post(Kind::SaleBack, mar15, QStringLiteral("A01"), 5, 15);                      // +5 (received)
    counterSale(mar15, QStringLiteral("A01"), 4, 16);                              // -4
    post(Kind::BuyBack, mar31, QStringLiteral("A01"), 3, 12);                       // -3 (issued)
    storeBill(StoreKind::Out, mar15, QStringLiteral("A01"), 2, 10);                 // -2
    storeBill(StoreKind::Shift, mar15, QStringLiteral("A01"), 10, 10);              // 01 -> 02: 10
    post(Kind::Delivery, apr, QStringLiteral("A01"), 7, 15);                        // after the period
    counterSale(apr, QStringLiteral("A01"), 1, 16);

    // All stores: the transfer moves nothing.
    const report::Result all = run("库存汇总表", mar1, mar31);
    const report::Row a = rowOf(all, QStringLiteral("A01"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_DOUBLE_EQ(num(a, "OpenQty"), 100);
    EXPECT_DOUBLE_EQ(num(a, "InQty"), 50 + 2 + 5 + 10);   // receipts, sales return, transfer in
    EXPECT_DOUBLE_EQ(num(a, "OutQty"), 30 + 4 + 3 + 2 + 10);
    EXPECT_DOUBLE_EQ(num(a, "CloseQty"), 100 + 67 - 49);
    EXPECT_DOUBLE_EQ(num(a, "CloseQty"), drugQty(QStringLiteral("A01")) + 7 + 1);
    // The period's value balances: opening, what came in and went out, closing. A sales return is
    // received at its cost, positive.
    EXPECT_GT(num(a, "InAmt"), 50 * 12 + 20 * 1.2);
    EXPECT_NEAR(num(a, "OpenAmt") + num(a, "InAmt") - num(a, "OutAmt"), num(a, "CloseAmt"), 0.01);

    // One store: the transfer goes out of 01 and into 02.
    const report::Row s1 = rowOf(run("库存汇总表", mar1, mar31, QStringLiteral("01")), QStringLiteral("A01"));
    EXPECT_DOUBLE_EQ(num(s1, "InQty"), 57);
    EXPECT_DOUBLE_EQ(num(s1, "OutQty"), 49);
    const report::Row s2 = rowOf(run("库存汇总表", mar1, mar31, QStringLiteral("02")), QStringLiteral("A01"));
    EXPECT_DOUBLE_EQ(num(s2, "OpenQty"), 0);
    EXPECT_DOUBLE_EQ(num(s2, "InQty"), 10);
    EXPECT_DOUBLE_EQ(num(s2, "CloseQty"), 10);

    // The ledger of store 01: header, 上期结存, the movements in date order, 本期结存, separator.
    const report::Result l = run("库存明细表", mar1, mar31, QStringLiteral("01"));
    QStringList shape;
    for (int i = 0; i < l.rows.size(); ++i)
        shape << QString::number(int(l.kinds[i])) + QLatin1Char(':') + l.rows[i].value(QStringLiteral("BillType")).toString();
    ASSERT_GE(l.rows.size(), 4) << shape.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(l.kinds.first(), RowKind::GroupHeader);
    EXPECT_EQ(l.rows.first().value(QStringLiteral("BillType")).toString(), QStringLiteral("阿莫西林胶囊.0.25g*24  单位：盒"));
    EXPECT_EQ(l.rows[1].value(QStringLiteral("BillType")).toString(), QStringLiteral("上期结存"));
    EXPECT_DOUBLE_EQ(num(l.rows[1], "Quantity"), 100);
    QStringList types;
    double moved = 0;
    int closing = -1;
    for (int i = 0; i < l.rows.size(); ++i) {
        if (l.kinds[i] == RowKind::Data)
            types << l.rows[i].value(QStringLiteral("BillType")).toString();
        if (l.kinds[i] == RowKind::Closing)
            closing = i;
    }
    // By date, then bill number.
    EXPECT_EQ(types, (QStringList{QStringLiteral("进货入库"), QStringLiteral("进货入库"), QStringLiteral("前台零售"),
                                  QStringLiteral("药品出库"), QStringLiteral("库存调拨"), QStringLiteral("往来销售"),
                                  QStringLiteral("销售退货"), QStringLiteral("进货退货")}))
        << shape.join(QLatin1Char(' ')).toStdString();
    ASSERT_GT(closing, 0);
    EXPECT_EQ(l.rows[closing].value(QStringLiteral("BillType")).toString(), QStringLiteral("本期结存"));
    EXPECT_DOUBLE_EQ(num(l.rows[closing], "Quantity"), 100 + 57 - 49);
    EXPECT_EQ(l.kinds.last(), RowKind::Blank);
    // Sales show negated, in the bill's unit; the receipt in tablets shows 20 片.
    for (const report::Row& r : l.rows) {
        if (r.value(QStringLiteral("BillType")).toString() == QStringLiteral("往来销售")) {
            EXPECT_DOUBLE_EQ(num(r, "Quantity"), -30);
        }
        if (r.value(QStringLiteral("UnitName")).toString() == QStringLiteral("片"))
            moved += num(r, "Quantity");
    }
    EXPECT_DOUBLE_EQ(moved, 20);
}

// The books' contract: every movement the stock engine applies is in the movement views, so the
// stock before the first bill is 0, each period closes where the next opens, and the stock today
// is the current stock, for every drug and store.
// A report only reads: when the engine cannot read (a table gone, here), the person is told the
// data could not be read, not that something was not saved, and no engine text is shown.
TEST_P(StockReports, AReportThatCannotReadSaysSo)
{
    post(Kind::Receipt, QDate(2024, 3, 1), QStringLiteral("A01"), 10, 10);
    QSqlQuery drop(db());   // not prepared: PostgreSQL prepares no DDL
    ASSERT_TRUE(drop.exec(isPg() ? QStringLiteral("DROP TABLE TF_Pdt CASCADE") : QStringLiteral("DROP TABLE TF_Pdt")));
    for (const char* caption : {"库存汇总表", "库存明细表"}) {
        try {
            run(caption, QDate(2024, 3, 1), QDate(2024, 3, 31));
            ADD_FAILURE() << caption << " read without its table";
        } catch (const DbError& e) {
            EXPECT_EQ(failure::describe(e, QStringLiteral("report")), QStringLiteral("读取数据失败,请稍后再试!")) << caption;
        }
    }
}

TEST_P(StockReports, RandomMixBalancesPerStore)
{
    std::mt19937 rnd(20240301);
    auto pick = [&rnd](int n) { return int(rnd() % unsigned(n)); };
    const QDate today = QDate::currentDate();
    const QDate start = today.addDays(-80);
    const QStringList drugs{QStringLiteral("A01"), QStringLiteral("B02"), QStringLiteral("D04")};
    const QStringList stores{QStringLiteral("01"), QStringLiteral("02")};
    for (const QString& s : stores)
        for (const QString& p : drugs)
            post(Kind::Receipt, start, p, 500, 5, s);
    for (int i = 0; i < 36; ++i) {
        const QDate d = start.addDays(1 + pick(80));
        const QString p = drugs[pick(3)], s = stores[pick(2)];
        const QString unit = p == QLatin1String("A01") && pick(3) == 0 ? QStringLiteral("片") : QString();
        const double q = 1 + pick(6);
        switch (i % 9) {
        case 0: post(Kind::Receipt, d, p, q * 3, 6, s, QStringLiteral("B1"), unit); break;
        case 1: post(Kind::BuyBack, d, p, q, 6, s, QStringLiteral("B1"), unit); break;
        case 2: post(Kind::Delivery, d, p, q, 9, s, QStringLiteral("B1"), unit); break;
        case 3: post(Kind::SaleBack, d, p, q, 9, s, QStringLiteral("B1"), unit); break;
        case 4: counterSale(d, p, q, 9, s, unit); break;
        case 5: storeBill(StoreKind::In, d, p, q, 5, s, QStringLiteral("B1"), unit); break;
        case 6: storeBill(StoreKind::Out, d, p, q, 5, s, QStringLiteral("B1"), unit); break;
        case 7: storeBill(StoreKind::Check, d, p, 40 + q, 5, s, QStringLiteral("B1"), unit, QString(), 40); break;
        case 8: storeBill(StoreKind::Shift, d, p, q, 5, s, QStringLiteral("B1"), unit, stores[1 - stores.indexOf(s)]); break;
        }
        ASSERT_FALSE(HasFailure()) << "step " << i;
    }
    const QDate mid = start.addDays(30), mid2 = start.addDays(55);
    // Every store together (read from the drugs' own stock totals) is the sum of the stores.
    for (const auto& [from, to] : {std::pair{start, mid}, std::pair{mid.addDays(1), today}}) {
        const report::Result all = run("库存汇总表", from, to), one = run("库存汇总表", from, to, stores[0]),
                             two = run("库存汇总表", from, to, stores[1]);
        for (const QString& p : drugs)
            for (const char* f : {"OpenQty", "InQty", "OutQty", "CloseQty", "OpenAmt", "InAmt", "OutAmt", "CloseAmt"})
                // each figure is shown rounded (amounts to four decimals): two roundings apart at most
                EXPECT_NEAR(num(rowOf(all, p), f), num(rowOf(one, p), f) + num(rowOf(two, p), f), 1.5e-4) << p.toStdString() << ' ' << f;
    }
    for (const QString& s : stores) {
        const report::Result before = run("库存汇总表", start.addDays(-20), start.addDays(-1), s);
        const report::Result first = run("库存汇总表", start, mid, s);
        const report::Result second = run("库存汇总表", mid.addDays(1), mid2, s);
        const report::Result last = run("库存汇总表", mid2.addDays(1), today, s);
        for (const QString& p : drugs) {
            const QString at = (s + QLatin1Char('/') + p);
            const report::Row b = rowOf(before, p), f = rowOf(first, p), m = rowOf(second, p), l = rowOf(last, p);
            EXPECT_NEAR(num(b, "CloseQty"), 0, 1e-6) << at.toStdString();
            EXPECT_NEAR(num(f, "OpenQty"), 0, 1e-6) << at.toStdString();
            for (const report::Row& r : {f, m, l})
                EXPECT_NEAR(num(r, "OpenQty") + num(r, "InQty") - num(r, "OutQty"), num(r, "CloseQty"), 1e-6) << at.toStdString();
            EXPECT_NEAR(num(f, "CloseQty"), num(m, "OpenQty"), 1e-6) << at.toStdString();
            EXPECT_NEAR(num(m, "CloseQty"), num(l, "OpenQty"), 1e-6) << at.toStdString();
            const double onHand = scalar(db(), QStringLiteral("SELECT COALESCE(SUM(Quantity),0) FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo=?"),
                                         {s, p}).toDouble();
            EXPECT_NEAR(num(l, "CloseQty"), onHand, 1e-6) << at.toStdString();
        }
    }
}

// The summary's value is what the books hold: a period before the first bill opens and closes at
// exactly 0, each period closes where the next opens, the period that ends today closes at the
// drug's kept value (TF_Pdt.Amount) to the ten-thousandth, and the stores add up to it. Receipts
// at awkward prices, sales at the weighted average with fractions, both returns, a unit of ten,
// and every stock bill: among them a stock-in whose line SQLite rounds a ten-thousandth apart
// when it is computed as quantity x price instead of the movement view's quantity x price x 100
// / 100. The kept value is also exactly the sum of the movement views' lines.
TEST_P(StockReports, ValueOpensAtZeroChainsAndClosesAtTheKeptValue)
{
    const QDate today = QDate::currentDate(), start = today.addDays(-60);
    const QString a01 = QStringLiteral("A01"), b02 = QStringLiteral("B02"), d04 = QStringLiteral("D04");
    const QString s1 = QStringLiteral("01"), s2 = QStringLiteral("02"), b1 = QStringLiteral("B1"), pian = QStringLiteral("片");
    auto day = [&](int n) { return start.addDays(n); };
    post(Kind::Receipt, day(0), a01, 3, 0.3333, s1);
    post(Kind::Receipt, day(1), a01, 7, 1.2345, s2);
    post(Kind::Receipt, day(2), a01, 20, 0.1237, s1, b1, pian);
    post(Kind::Receipt, day(2), b02, 11, 2.6667, s1);
    post(Kind::Receipt, day(3), b02, 13, 19.99, s2);
    post(Kind::Delivery, day(10), a01, 1.7, 5, s1);
    counterSale(day(12), a01, 3, 0.6, s1, pian);
    counterSale(day(12), b02, 2.3, 30, s1);
    post(Kind::SaleBack, day(15), a01, 0.4, 5, s1);
    storeBill(StoreKind::In, day(20), d04, 73313.5, 154.5253, s1);
    post(Kind::BuyBack, day(22), a01, 1, 1.2345, s2);
    storeBill(StoreKind::Out, day(25), d04, 10.25, 154.5253, s1);
    post(Kind::Receipt, day(25), b02, 0.7, 3.3333, s1);
    storeBill(StoreKind::Shift, day(30), a01, 2, 0.9, s2, b1, QString(), s1);
    storeBill(StoreKind::Check, day(35), b02, 12.5, 11.7, s2, b1, QString(), QString(), 13);
    counterSale(day(41), d04, 1.3, 200, s1);
    post(Kind::Delivery, day(45), a01, 0.9, 5, s1);
    storeBill(StoreKind::Out, day(50), b02, 1.15, 2.6667, s1);
    ASSERT_FALSE(HasFailure());

    const QStringList drugs{a01, b02, d04};
    auto money = [](double v) { return Money::fromDouble(v); };
    auto amt = [&](const report::Row& r, const char* f) { return money(num(r, f)); };
    // The kept value is the sum of the lines the views record, in the stock's sign.
    for (const QString& p : drugs) {
        Money lines;
        for (const auto& [view, sign, col] : {std::tuple{"v_Buy_Item", 1, "Amt"}, std::tuple{"v_Store_Item", 1, "Amt"},
                                              std::tuple{"v_Sale_Item", -1, "CostAmt"}}) {
            QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT %1 FROM %2 WHERE PdtNo=?").arg(QLatin1String(col), QLatin1String(view)), {p});
            while (q.next())
                lines += sign > 0 ? Money::fromVariant(q.value(0)) : -Money::fromVariant(q.value(0));
        }
        EXPECT_EQ(lines, drugAmount(p)) << p.toStdString();
    }

    const QList<std::pair<QDate, QDate>> periods{{day(0), day(20)}, {day(21), day(40)}, {day(41), today}};
    for (const QString& store : {QString(), s1, s2}) {
        const std::string where = store.isEmpty() ? std::string("every store") : store.toStdString();
        const report::Result before = run("库存汇总表", start.addDays(-30), start.addDays(-1), store);
        QList<report::Result> r;
        for (const auto& [from, to] : periods)
            r << run("库存汇总表", from, to, store);
        for (const QString& p : drugs) {
            const std::string at = where + " " + p.toStdString();
            if (p == d04 && store == s2)
                continue;   // never in that store
            const report::Row b = rowOf(before, p);
            ASSERT_FALSE(b.isEmpty()) << at;
            for (const char* f : {"OpenQty", "InQty", "OutQty", "CloseQty"})
                EXPECT_EQ(num(b, f), 0.0) << at << ' ' << f;
            for (const char* f : {"OpenAmt", "InAmt", "OutAmt", "CloseAmt"})
                EXPECT_EQ(amt(b, f), Money()) << at << ' ' << f;
            EXPECT_EQ(amt(rowOf(r[0], p), "OpenAmt"), Money()) << at;
            for (int i = 0; i < r.size(); ++i) {
                const report::Row x = rowOf(r[i], p);
                EXPECT_EQ(amt(x, "OpenAmt") + amt(x, "InAmt") - amt(x, "OutAmt"), amt(x, "CloseAmt")) << at << " period " << i;
                if (i + 1 < r.size()) {
                    EXPECT_EQ(amt(x, "CloseAmt"), amt(rowOf(r[i + 1], p), "OpenAmt")) << at << " period " << i;
                    EXPECT_NEAR(num(x, "CloseQty"), num(rowOf(r[i + 1], p), "OpenQty"), 1e-9) << at << " period " << i;
                }
            }
            const report::Row last = rowOf(r.last(), p);
            if (store.isEmpty()) {
                EXPECT_EQ(amt(last, "CloseAmt"), drugAmount(p)) << at;
                EXPECT_NEAR(num(last, "CloseQty"), drugQty(p), 1e-9) << at;
            } else {
                const double onHand = scalar(db(), QStringLiteral("SELECT COALESCE(SUM(Quantity),0) FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo=?"),
                                             {store, p}).toDouble();
                EXPECT_NEAR(num(last, "CloseQty"), onHand, 1e-9) << at;
            }
        }
    }
    // The stores add up to the whole, value and all, in every period.
    for (const auto& [from, to] : periods) {
        const report::Result all = run("库存汇总表", from, to), one = run("库存汇总表", from, to, s1), two = run("库存汇总表", from, to, s2);
        for (const QString& p : drugs)
            for (const char* f : {"OpenAmt", "InAmt", "OutAmt", "CloseAmt"})
                EXPECT_EQ(amt(rowOf(all, p), f), amt(rowOf(one, p), f) + amt(rowOf(two, p), f)) << p.toStdString() << ' ' << f;
    }
    // The ledger's opening row before the first bill is 0 as well, and today's closing the stock.
    for (const QString& p : drugs) {
        const report::Declaration* ledger = report::find(QStringLiteral("库存明细表"));
        ConditionList c;
        ASSERT_FALSE(report::addFilter(*ledger, c, QStringLiteral("药品编号 等于 ") + p));
        for (const auto& [from, to, opening, closing] : {std::tuple{start.addDays(-30), start.addDays(-1), 0.0, 0.0},
                                                         std::tuple{day(41), today, -1.0, drugQty(p)}}) {
            const report::Result l = run("库存明细表", from, to, QString(), c);
            for (int i = 0; i < l.rows.size(); ++i) {
                if (l.kinds[i] == RowKind::Opening && opening >= 0) {
                    EXPECT_EQ(num(l.rows[i], "Quantity"), opening) << p.toStdString();
                }
                if (l.kinds[i] == RowKind::Closing) {
                    EXPECT_NEAR(num(l.rows[i], "Quantity"), closing, 1e-9) << p.toStdString();
                }
            }
        }
    }
}

// The summary sums each unit's lines before converting them to the base unit. It must show what
// converting line by line shows: units of Rate 2 and 3 (thirds that do not add up exactly line
// by line), amounts that round per line, sales and returns of the same unit in one period (kept
// apart as issued and received), and lines after the period in the same units.
TEST_P(StockReports, SummaryAgreesWithLineByLineConversion)
{
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES ('D04','板',3)"));
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES ('D04','半盒',2)"));
    const QString d04 = QStringLiteral("D04"), s1 = QStringLiteral("01"), b1 = QStringLiteral("B1");
    const QString ban = QStringLiteral("板"), half = QStringLiteral("半盒");
    const QDate feb(2024, 2, 10), mar1(2024, 3, 1), mar9(2024, 3, 9), mar20(2024, 3, 20), mar31(2024, 3, 31), apr(2024, 4, 2);
    post(Kind::Receipt, feb, d04, 40, 7);
    for (int i = 0; i < 4; ++i)   // 0.35 x 1.2345 = 0.432075 each: 0.4321 per line
        post(Kind::Receipt, mar1, d04, 0.35, 1.2345, s1, b1, half);
    post(Kind::Receipt, mar1, d04, 1, 2.3333, s1, b1, ban);
    post(Kind::Receipt, mar9, d04, 2, 2.3333, s1, b1, ban);
    counterSale(mar9, d04, 1, 3.5, s1, ban);
    counterSale(mar9, d04, 1, 3.5, s1, ban);
    post(Kind::Delivery, mar20, d04, 5, 3.5, s1, b1, ban);
    post(Kind::SaleBack, mar20, d04, 2, 3.5, s1, b1, ban);
    post(Kind::BuyBack, mar20, d04, 1, 2.3333, s1, b1, half);
    storeBill(StoreKind::Check, mar20, d04, 7, 2.3333, s1, b1, ban, QString(), 5);
    counterSale(apr, d04, 1, 3.5, s1, ban);
    post(Kind::Receipt, apr, d04, 0.35, 1.2345, s1, b1, half);

    // Line by line: each movement of D04 converted by its own unit's rate, in the stock's sign.
    struct Line {
        QDate date;
        double q, amt;
    };
    QList<Line> lines;
    const QString rate = stock::UnitRateSql(QStringLiteral("A"), QStringLiteral("B"));
    for (const auto& [view, sign, amt] : {std::tuple{"v_Buy_Item", 1.0, "A.Amt"}, std::tuple{"v_Sale_Item", -1.0, "A.CostAmt"},
                                          std::tuple{"v_Store_Item", 1.0, "A.Amt"}}) {
        QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT A.BillDate, A.Quantity/%1, %2 FROM %3 A JOIN TF_Pdt B ON B.PdtNo = A.PdtNo"
                                                     " WHERE A.PdtNo = 'D04'")
                                          .arg(rate, QString::fromLatin1(amt), QString::fromLatin1(view)));
        while (q.next())
            lines << Line{QDate::fromString(q.value(0).toString().left(10), QStringLiteral("yyyy-MM-dd")), sign * q.value(1).toDouble(), sign * q.value(2).toDouble()};
    }
    ASSERT_EQ(lines.size(), 15);
    // Every store: the drug's kept stock and value, which the lines are taken back from.
    double stockQ = 0;
    {
        QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT A.Quantity FROM TF_PdtStockItem A WHERE A.PdtNo = 'D04'"));
        while (q.next())
            stockQ += q.value(0).toDouble();
    }
    const double stockAmt = drugAmount(d04).toDouble();
    double openQ = stockQ, openA = stockAmt, inQ = 0, inA = 0, outQ = 0, outA = 0, closeQ = stockQ, closeA = stockAmt;
    for (const Line& l : lines) {
        if (l.date < mar1)
            continue;
        openQ -= l.q;
        openA -= l.amt;
        if (l.date > mar31) {
            closeQ -= l.q;
            closeA -= l.amt;
        } else if (l.q > 0) {
            inQ += l.q;
            inA += l.amt;
        } else {
            outQ -= l.q;
            outA -= l.amt;
        }
    }
    // Received: 1.4 half boxes = 0.7, 3 板 = 1, the sales return's 2 板, the count's gain of 2 板.
    EXPECT_NEAR(inQ, 0.7 + 1 + 2.0 / 3 + 2.0 / 3, 1e-9);
    EXPECT_NEAR(outQ, 7.0 / 3 + 0.5, 1e-9);

    const report::Row r = rowOf(run("库存汇总表", mar1, mar31), d04);
    ASSERT_FALSE(r.isEmpty());
    // Shown as the report shows them: quantities to six decimals, amounts to four.
    const struct {
        const char* field;
        double expected, scale;
    } cells[] = {{"OpenQty", openQ, 1e6}, {"InQty", inQ, 1e6}, {"OutQty", outQ, 1e6}, {"CloseQty", closeQ, 1e6},
                 {"OpenAmt", openA, 1e4}, {"InAmt", inA, 1e4}, {"OutAmt", outA, 1e4}, {"CloseAmt", closeA, 1e4}};
    for (const auto& c : cells)
        EXPECT_NEAR(num(r, c.field), std::round(c.expected * c.scale) / c.scale, 1e-7) << c.field;
    // The four receipts in half boxes count 0.4321 each, as their bills show them.
    EXPECT_NEAR(num(r, "InAmt") - num(rowOf(run("库存汇总表", mar9, mar31), d04), "InAmt"), 4 * 0.4321 + 2.3333, 1e-6);

    // The ledger's balances are the summary's.
    const report::Declaration* ledger = report::find(QStringLiteral("库存明细表"));
    ConditionList c;
    ASSERT_FALSE(report::addFilter(*ledger, c, QStringLiteral("药品编号 等于 D04")));
    const report::Result l = run("库存明细表", mar1, mar31, QString(), c);
    double opening = -1, closing = -1;
    for (int i = 0; i < l.rows.size(); ++i) {
        if (l.kinds[i] == RowKind::Opening)
            opening = num(l.rows[i], "Quantity");
        if (l.kinds[i] == RowKind::Closing)
            closing = num(l.rows[i], "Quantity");
    }
    EXPECT_NEAR(opening, num(r, "OpenQty"), 1e-6);
    EXPECT_NEAR(closing, num(r, "CloseQty"), 1e-6);
}

// A filter with "或者" stays inside the period and the approval test: it is bracketed as a whole.
TEST_P(StockReports, FilterWithOrIsBracketed)
{
    const QDate jan(2024, 1, 10), mar(2024, 3, 10);
    post(Kind::Receipt, jan, QStringLiteral("A01"), 10, 10);
    post(Kind::Receipt, jan, QStringLiteral("D04"), 10, 7);
    post(Kind::Receipt, mar, QStringLiteral("D04"), 5, 7);
    // An unapproved receipt in the period.
    Bill open = newBill(Kind::Receipt);
    open.head().setValue(QStringLiteral("BillDate"), at(mar));
    open.add(QStringLiteral("A01"), 99, 10);
    ASSERT_TRUE(open.save());

    const report::Declaration* ledger = report::find(QStringLiteral("库存明细表"));
    ConditionList c;
    ASSERT_FALSE(report::addFilter(*ledger, c, QStringLiteral("药品编号 等于 A01")));
    ASSERT_FALSE(c.add(ledger->catalogue[0], QStringLiteral("等于"), QStringLiteral("D04"), QString(), true));
    const report::Result r = run("库存明细表", QDate(2024, 3, 1), QDate(2024, 3, 31), QString(), c);
    QStringList bills;
    for (int i = 0; i < r.rows.size(); ++i)
        if (r.kinds[i] == RowKind::Data)
            bills << r.rows[i].value(QStringLiteral("BillDate")).toString() + QLatin1Char(' ')
                         + QString::number(num(r.rows[i], "Quantity"));
    EXPECT_EQ(bills, QStringList{QStringLiteral("2024-03-10 5")});
}

TEST_P(StockReports, DrugCodeConditionIgnoresLetterCaseInTheIndexedForm)
{
    const QDate jan(2024, 1, 10);
    post(Kind::Receipt, jan, QStringLiteral("A01"), 10, 10);
    post(Kind::Receipt, jan, QStringLiteral("D04"), 4, 7);
    const report::Declaration* ledger = report::find(QStringLiteral("库存明细表"));
    for (const QString& asked : {QStringLiteral("A01"), QStringLiteral("a01"), QStringLiteral(" a01 ")}) {
        SCOPED_TRACE(asked.toStdString());
        ConditionList c;
        ASSERT_FALSE(c.add(ledger->catalogue[0], QStringLiteral("等于"), asked));
        // The form the drug code indexes of the bill and stock rows serve.
        EXPECT_EQ(c.result(Dialect::of(db())).text, QLatin1Char('(') + Dialect::of(db()).codeEquals(QStringLiteral("A.PdtNo")) + QLatin1Char(')'));
        const report::Result r = run("库存明细表", QDate(2024, 1, 1), QDate(2024, 1, 31), QString(), c);
        // A01's receipt of 10, not D04's of 4.
        QStringList moves;
        for (int i = 0; i < r.rows.size(); ++i)
            if (r.kinds[i] == RowKind::Data)
                moves << QString::number(num(r.rows[i], "Quantity"));
        EXPECT_EQ(moves, QStringList{QStringLiteral("10")});
    }
}

TEST_P(StockReports, DetailCarriesTheFilterAndTheKey)
{
    const report::Declaration* sum = report::find(QStringLiteral("库存汇总表"));
    report::Params p;
    p.from = QDate(2024, 3, 1);
    p.to = QDate(2024, 3, 31);
    p.store = QStringLiteral("01");
    const QVariantMap row{{QStringLiteral("PdtNo"), QStringLiteral("A01")}};
    // No filter: the key's line alone, without "并且，".
    auto d = report::detailOf(*sum, p, row, RowKind::Data);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->target->caption, QStringLiteral("库存明细表"));
    EXPECT_EQ(d->params.conditions.readableLines(), QStringList{QStringLiteral("“药品编号”等于“A01”")});
    EXPECT_EQ(d->params.store, QStringLiteral("01"));
    EXPECT_EQ(d->params.from, p.from);
    // With a filter: "并且，" and the filter bracketed when it holds an "或者".
    ASSERT_FALSE(report::addFilter(*sum, p.conditions, QStringLiteral("生产厂家 包含 华北")));
    ASSERT_FALSE(p.conditions.add(sum->catalogue[1], QStringLiteral("包含"), QStringLiteral("胶囊"), QString(), true));
    d = report::detailOf(*sum, p, row, RowKind::Data);
    ASSERT_TRUE(d);
    const QStringList lines = d->params.conditions.readableLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], QStringLiteral("并且，“药品编号”等于“A01”"));
    const SqlCondition sql = d->params.conditions.result(Dialect::of(db()));
    EXPECT_TRUE(sql.text.startsWith(QStringLiteral("(("))) << sql.text.toStdString();
    // The 合计 row and marker rows lead nowhere.
    EXPECT_FALSE(report::detailOf(*sum, p, row, RowKind::Total));
    EXPECT_FALSE(report::detailOf(*sum, p, QVariantMap(), RowKind::Data));
}

TEST_P(StockReports, FilterTextIsCheckedAgainstTheCatalogue)
{
    const report::Declaration* sum = report::find(QStringLiteral("库存汇总表"));
    ConditionList c;
    EXPECT_TRUE(report::addFilter(*sum, c, QStringLiteral("单价 等于 3")));      // not in the catalogue
    EXPECT_TRUE(report::addFilter(*sum, c, QStringLiteral("药品编号 大于 A")));  // no such operator for text
    EXPECT_TRUE(report::addFilter(*sum, c, QStringLiteral("药品编号")));
    EXPECT_EQ(c.count(), 0);
    // A quote in the value is a value.
    EXPECT_FALSE(report::addFilter(*sum, c, QStringLiteral("药品名称 包含 O'Neil's 50%")));
    EXPECT_NO_THROW(run("库存汇总表", QDate(2024, 1, 1), QDate(2024, 1, 31), QString(), c));
}

// Only eight-digit expiry dates take part; today's batch is in neither list.
TEST_P(StockReports, ExpiredAndSellDownLists)
{
    const QDate today = QDate::currentDate();
    auto ymd = [](const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); };
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET CYC=30"));
    struct Lot {
        const char* batch;
        QString abate;
    } lots[] = {{"EMPTY", QString()}, {"OLD", ymd(today.addDays(-3))}, {"TODAY", ymd(today)},
                {"SOON", ymd(today.addDays(10))}, {"LATER", ymd(today.addDays(90))}, {"BAD", QStringLiteral("2020-1-1")}};
    for (const Lot& l : lots)
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, AbateDate) VALUES ('01','A01',?,5,?)"),
               {QString::fromLatin1(l.batch), l.abate});
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, AbateDate) VALUES ('02','A01','OLD2',0,?)"),
           {ymd(today.addDays(-3))});   // nothing on hand: not listed
    auto batches = [&](const char* caption, const QString& store = QString()) {
        QStringList out;
        const report::Result r = run(caption, today, today, store);
        for (const report::Row& row : r.rows)
            out << row.value(QStringLiteral("BatchNo")).toString();
        return out;
    };
    EXPECT_EQ(batches("过期药品清单"), QStringList{QStringLiteral("OLD")});
    EXPECT_EQ(batches("催销药品清单"), QStringList{QStringLiteral("SOON")});
    EXPECT_TRUE(batches("过期药品清单", QStringLiteral("02")).isEmpty());
}

// The expired list's date range is served by the expiry index, in a new store and in one brought
// up from version 12.
TEST_P(StockReports, ExpiredListReadsTheExpiryIndex)
{
    // EXPLAIN and SET run unprepared (PostgreSQL prepares neither), so the date is written in.
    auto direct = [this](const QString& text) {
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(text)) << text.toStdString();
        return q;
    };
    const QString cond = QStringLiteral("A.AbateDate < '20260630' AND A.Quantity > 0 AND ")
                       + Dialect::of(db()).isDigits(QStringLiteral("A.AbateDate"), 8);
    auto plan = [&] {
        if (isPg())
            direct(QStringLiteral("SET enable_seqscan = off"));
        QSqlQuery q = direct((isPg() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN "))
                             + QStringLiteral("SELECT A.PdtNo FROM TF_PdtStockItem A WHERE ") + cond);
        const int col = isPg() ? 0 : q.record().indexOf(QStringLiteral("detail"));
        QStringList lines;
        while (q.next())
            lines << q.value(col).toString();
        if (isPg())
            direct(QStringLiteral("SET enable_seqscan = on"));
        return lines.join(QStringLiteral(" | "));
    };
    EXPECT_TRUE(plan().contains(QStringLiteral("ix_tf_pdtstockitem_abatedate"))) << plan().toStdString();
    direct(QStringLiteral("DROP INDEX ix_tf_pdtstockitem_abatedate"));
    execOk(db(), QStringLiteral("UPDATE TS_SchemaVersion SET Version=12"));
    schemasetup::ensure(db(), schema::Store::Dat);
    EXPECT_TRUE(plan().contains(QStringLiteral("ix_tf_pdtstockitem_abatedate"))) << plan().toStdString();
}

TEST_P(StockReports, ShortageListAndItsOrderLines)
{
    post(Kind::Receipt, QDate(2024, 1, 5), QStringLiteral("A01"), 1, 10);     // 1 < LowerLimit 3
    post(Kind::Receipt, QDate(2024, 1, 5), QStringLiteral("D04"), 150, 7);    // above nothing
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET LowerLimit=0 WHERE PdtNo='B02'"));   // never listed
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET UpperLimit=100 WHERE PdtNo='D04'"));
    report::Params p;
    const QList<report::OrderLine> lines = report::shortageOrderLines(db(), p);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].pdtNo, QStringLiteral("A01"));
    EXPECT_EQ(lines[0].unitName, QStringLiteral("盒"));
    EXPECT_DOUBLE_EQ(lines[0].quantity, 2);
    EXPECT_EQ(lines[0].price, Money::fromDouble(10));   // the purchase price: an order line needs one to be saved
    const report::Result over = run("积压药品清单", QDate(), QDate());
    ASSERT_EQ(over.rows.size(), 1);
    EXPECT_EQ(over.rows[0].value(QStringLiteral("PdtNo")).toString(), QStringLiteral("D04"));
}

// The stock place: one column per store (up to ten, in store order), a drug's stock per store
// and its total; beyond ten stores the chosen ones, else only the workstation's.
TEST_P(StockReports, StockPlaceColumnsPerStore)
{
    post(Kind::Receipt, QDate(2024, 1, 5), QStringLiteral("A01"), 4, 10, QStringLiteral("01"));
    post(Kind::Receipt, QDate(2024, 1, 5), QStringLiteral("A01"), 6, 10, QStringLiteral("02"), QStringLiteral("B2"));
    post(Kind::Receipt, QDate(2024, 1, 5), QStringLiteral("D04"), 3, 7, QStringLiteral("02"));
    const report::Declaration* d = report::find(QStringLiteral("药品货位表"));
    ASSERT_NE(d, nullptr);
    auto lines = [&](const QStringList& stores) {
        report::Params p;
        p.stores = stores;
        const report::Result r = report::run(db(), *d, p);
        QStringList out;
        QStringList head;
        for (int c = 5; c < r.columns.size(); ++c)   // after the drug's five columns
            head << r.columns[c].title;
        out << head.join(QLatin1Char(' '));
        for (const report::Row& row : r.rows) {
            QStringList cells{row.value(QStringLiteral("PdtNo")).toString()};
            for (int c = 5; c < r.columns.size(); ++c)
                cells << report::display(r.columns[c], row.value(r.columns[c].field));
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    };
    EXPECT_EQ(lines({}), (QStringList{QStringLiteral("一号库 二号库 总计"), QStringLiteral("A01 4 6 10"), QStringLiteral("D04 0 3 3")}));

    for (int i = 3; i <= 11; ++i)
        execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES (?, ?)"),
               {QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("库%1").arg(i)});
    EXPECT_EQ(lines({QStringLiteral("02"), QStringLiteral("07")}),
              (QStringList{QStringLiteral("二号库 库7 总计"), QStringLiteral("A01 6 0 6"), QStringLiteral("D04 3 0 3")}));
    EXPECT_EQ(lines({}), (QStringList{QStringLiteral("一号库 总计"), QStringLiteral("A01 4 4")}));
}

TEST_P(StockReports, FlowLedgersAndProfitHaveTotals)
{
    const QDate d(2024, 3, 5);
    post(Kind::Receipt, d, QStringLiteral("A01"), 10, 10);
    post(Kind::Delivery, d, QStringLiteral("A01"), 4, 15);
    counterSale(d, QStringLiteral("A01"), 1, 16);
    storeBill(StoreKind::In, d, QStringLiteral("D04"), 3, 7);
    const report::Result r = run("期间流水帐", d, d);
    QMap<QString, double> byType;
    for (int i = 0; i < r.rows.size(); ++i)
        if (r.kinds[i] == RowKind::Data)
            byType[r.rows[i].value(QStringLiteral("BillType")).toString()] += num(r.rows[i], "Amt");
    EXPECT_DOUBLE_EQ(byType.value(QStringLiteral("进货入库")), 100);
    EXPECT_DOUBLE_EQ(byType.value(QStringLiteral("往来销售")), 60);
    EXPECT_DOUBLE_EQ(byType.value(QStringLiteral("前台零售")), 16);
    EXPECT_DOUBLE_EQ(byType.value(QStringLiteral("药品入库")), 21);
    ASSERT_EQ(r.kinds.last(), RowKind::Total);
    EXPECT_EQ(r.rows.last().value(QStringLiteral("BillType")).toString(), QStringLiteral("合计"));
    EXPECT_DOUBLE_EQ(num(r.rows.last(), "Amt"), 197);
    // The customer ledger: only the sales side.
    const report::Result c = run("客户流水帐", d, d);
    EXPECT_EQ(c.dataRows(), 2);
    const report::Result profit = run("库存利润预测", QDate(), QDate());
    ASSERT_EQ(profit.kinds.last(), RowKind::Total);
    EXPECT_GT(num(profit.rows.last(), "StockCost"), 0);
}

TEST_P(StockReports, PriceHistoriesBothWays)
{
    const QDate d1(2024, 3, 5), d2(2024, 3, 9);
    post(Kind::Receipt, d1, QStringLiteral("A01"), 10, 10);
    post(Kind::Receipt, d2, QStringLiteral("A01"), 10, 12);
    Bill other = newBill(Kind::Receipt, QStringLiteral("P2"));
    other.head().setValue(QStringLiteral("BillDate"), at(d2));
    other.add(QStringLiteral("A01"), 1, 11);
    ASSERT_TRUE(other.save());   // unapproved: never listed
    post(Kind::Delivery, d2, QStringLiteral("A01"), 2, 15);
    for (bool reversed : {false, true}) {
        report::Params p;
        p.from = reversed ? d2 : d1;
        p.to = reversed ? d1 : d2;
        p.drug = QStringLiteral("A01");
        p.party = QStringLiteral("P1");
        const report::Result r = report::run(db(), *report::find(QStringLiteral("查历史进价")), p);
        ASSERT_EQ(r.rows.size(), 2);
        EXPECT_DOUBLE_EQ(num(r.rows[0], "Price"), 12);   // newest first
        EXPECT_DOUBLE_EQ(num(r.rows[1], "Rate1"), 50);   // 15 over 10
    }
    report::Params s;
    s.from = d1;
    s.to = d2;
    s.drug = QStringLiteral("A01");
    s.allParties = true;
    const report::Result r = report::run(db(), *report::find(QStringLiteral("查历史售价")), s);
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_DOUBLE_EQ(num(r.rows[0], "Amt"), 30);
    EXPECT_FALSE(r.rows[0].value(QStringLiteral("Rate")).isNull());
}

MEDI_INSTANTIATE_DB_TEST(StockReports);

// The demo pharmacy, made through the real logic (receipts and orders at its own prices, counter
// sales and deliveries at the average cost, returns of both kinds): no drug's value is off. Before
// the first bill every drug opens and closes at 0, the periods chain, the last closes at the
// drug's kept value, and the stores add up to it.
class DemoStockSummary : public DbEngineTest {};

TEST_P(DemoStockSummary, NoDrugIsOffInTheDemoPharmacy)
{
    auto sys = startSys(scratch(), folder(), Program::Tool);
    ASSERT_TRUE(sys->connected());
    const QSqlDatabase cnn = sys->cnn();
    demo::Options o;
    o.seed = 11;
    o.drugs = 40;
    o.days = 14;
    o.salesPerDay = 12;
    o.until = QDate(2026, 3, 31);
    demo::generate(cnn, o);

    const report::Declaration* sum = report::find(QStringLiteral("库存汇总表"));
    auto run = [&](const QDate& from, const QDate& to, const QString& store) {
        report::Params p;
        p.from = from;
        p.to = to;
        p.store = store;
        p.today = o.until;
        QHash<QString, report::Row> byDrug;
        const report::Result r = report::run(cnn, *sum, p);
        for (int i = 0; i < r.rows.size(); ++i)
            if (r.kinds[i] == report::RowKind::Data)
                byDrug.insert(r.rows[i].value(QStringLiteral("PdtNo")).toString(), r.rows[i]);
        return byDrug;
    };
    auto amt = [](const report::Row& r, const char* f) { return Money::fromDouble(r.value(QString::fromLatin1(f)).toDouble()); };
    QStringList stores{QString()};
    {
        QSqlQuery q = sql::exec(cnn, QStringLiteral("SELECT StoreNo FROM TF_Store ORDER BY StoreNo"));
        while (q.next())
            stores << q.value(0).toString();
    }
    ASSERT_EQ(stores.size(), 4);
    QHash<QString, Money> kept;
    {
        QSqlQuery q = sql::exec(cnn, QStringLiteral("SELECT PdtNo, Amount FROM TF_Pdt WHERE Quantity <> 0 OR Amount <> 0"));
        while (q.next())
            kept.insert(q.value(0).toString(), Money::fromVariant(q.value(1)));
    }
    ASSERT_GT(kept.size(), 20);

    const QDate mid = o.until.addDays(-6);
    QHash<QString, Money> storesClose;
    for (const QString& store : stores) {
        const auto before = run(o.until.addDays(-60), o.until.addDays(-30), store);
        const auto first = run(o.until.addDays(-29), mid, store), last = run(mid.addDays(1), o.until, store);
        for (auto it = first.cbegin(); it != first.cend(); ++it) {
            const QString& p = it.key();
            const std::string at = (store.isEmpty() ? QStringLiteral("*") : store).toStdString() + " " + p.toStdString();
            if (before.contains(p)) {
                EXPECT_EQ(amt(before[p], "OpenAmt"), Money()) << at;
                EXPECT_EQ(amt(before[p], "CloseAmt"), Money()) << at;
            }
            EXPECT_EQ(amt(it.value(), "OpenAmt"), Money()) << at;
            ASSERT_TRUE(last.contains(p)) << at;
            EXPECT_EQ(amt(it.value(), "CloseAmt"), amt(last[p], "OpenAmt")) << at;
            const Money close = amt(last[p], "CloseAmt");
            EXPECT_EQ(amt(last[p], "OpenAmt") + amt(last[p], "InAmt") - amt(last[p], "OutAmt"), close) << at;
            if (store.isEmpty())
                EXPECT_EQ(close, kept.value(p)) << at;
            else
                storesClose[p] += close;
        }
    }
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        EXPECT_EQ(storesClose.value(it.key()), it.value()) << it.key().toStdString();
}

MEDI_INSTANTIATE_DB_TEST(DemoStockSummary);


} // namespace
} // namespace medi::test
