// Payables and receivables over bills posted through the real approvals and settlements written
// approved: the summary, the account of one partner and the open amounts agreeing.

#include "tests/reports/ReportFixture.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace medi::test {
namespace {

using report::RowKind;

// Tests the payables and receivables reports over bills posted the ordinary way: postFor saves and
// approves a single-line A01 bill, while pay writes an already approved settlement header and one
// item straight into the tables. Each test then runs a report and compares its sums with
// hand-traced figures and with the open amounts in the v_Buy_Cope or v_Sale_Cope view. The tests
// cover summary and drill-down, receivables, overdue bills, prepayments, ageing bands and their
// refusals, grouped display of amounts, and region lookups. Parties P1/P2 and C1/C2 are assumed to
// exist in the base fixture.
class FinanceReports : public ReportTest {
protected:
    // The optional callback runs after the line is added and before saving, so it can set header
    // fields or fill the line's PickBillNo. Save and approval failures are non-fatal, so the bill
    // number is returned even when posting failed.
    QString postFor(Kind k, const QString& party, const QDate& date, double qty, double price,
                    const std::function<void(Bill&)>& more = {})
    {
        Bill b = newBill(k, party);
        b.head().setValue(QStringLiteral("BillDate"), at(date));
        b.add(QStringLiteral("A01"), qty, price, QStringLiteral("B1"));
        if (more)
            more(b);
        EXPECT_TRUE(b.save()) << sink.texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(b.approve(), BillAudit::Result::Done) << sink.texts().join(QStringLiteral(" | ")).toStdString();
        return b.billNo();
    }

    // An approved settlement paying one bill.
    void pay(bool sale, const QString& no, const QString& party, const QDate& date, const QString& pick, double sum, int payType = 1)
    {
        const QString side = sale ? QStringLiteral("Sale") : QStringLiteral("Buy");
        const QString col = sale ? QStringLiteral("ClientNo") : QStringLiteral("ProviderNo");
        // Written with IsAudit=1 so the settlement counts as approved without going through an
        // approval. The side picks the table and party column: a sale gives T_Sale_Pay with
        // ClientNo, a purchase gives T_Buy_Pay with ProviderNo. The tests use payType 1 by
        // default, 0 for the prepayments and 2 for the applied one.
        execOk(db(), QStringLiteral("INSERT INTO T_%1_Pay (BillNo, BillDate, %2, EmpNo, PayType, PaySum, IsAudit) VALUES (?,?,?,?,?,?,1)")
                         .arg(side, col),
               {no, Dialect::of(db()).dateValue(at(date)), party, QStringLiteral("E1"), payType, sum});
        // One item ties the whole sum to the paid bill; the prepayments pass an empty PickBillNo.
        execOk(db(), QStringLiteral("INSERT INTO T_%1_PayItem (BillNo, PickBillNo, PaySum) VALUES (?,?,?)").arg(side), {no, pick, sum});
    }

    double openAmount(const char* view, const char* partyCol, const QString& party)
    {
        // COALESCE makes a party with no open rows read as 0 rather than NULL.
        return scalar(db(), QStringLiteral("SELECT COALESCE(SUM(CopeAmt), 0) FROM %1 WHERE %2 = ?")
                                .arg(QString::fromLatin1(view), QString::fromLatin1(partyCol)),
                      {party})
            .toDouble();
    }

    static report::Row rowWith(const report::Result& r, const char* field, const QString& value)
    {
        // Only Data rows are matched, so the total row is never returned. When nothing matches, an
        // empty Row comes back.
        for (int i = 0; i < r.rows.size(); ++i)
            if (r.kinds[i] == RowKind::Data && r.rows[i].value(QString::fromLatin1(field)).toString() == value)
                return r.rows[i];
        return {};
    }
};

// Opening 700; in March 500 bought on account, 30 in cash, 400 paid, a return "冲应付" of 10 and
// a cash refund of 20 that leaves the debt; closing 790, the sum of the open amounts.
TEST_P(FinanceReports, PayablesSummaryDetailAndOpenAmountsAgree)
{
    const QString P1 = QStringLiteral("P1");
    // Dated in February, before the period, so its 70 × 10 = 700 forms the opening balance.
    const QString r1 = postFor(Kind::Receipt, P1, QDate(2024, 2, 10), 70, 10);
    const QString r2 = postFor(Kind::Receipt, P1, QDate(2024, 3, 5), 50, 10);
    // Marked paid at once: the 30 appears on both sides, as "进货入库 30 30 0" in the detail.
    postFor(Kind::Receipt, P1, QDate(2024, 3, 6), 3, 10, [](Bill& b) { b.set("IsPaid", 1); });
    // The 400 pays r1, the February bill.
    pay(false, QStringLiteral("FK1"), P1, QDate(2024, 3, 10), r1, 400);
    // With RefundMode 0, the return of 10 only counts as paid: it lowers the debt.
    postFor(Kind::BuyBack, P1, QDate(2024, 3, 12), 1, 10, [&](Bill& b) {
        b.set("RefundMode", 0);
        EXPECT_TRUE(b.items().setValue(QStringLiteral("PickBillNo"), r2));
    });
    // With RefundMode 2, the 20 appears as both owed and paid, so it leaves the debt as it was.
    postFor(Kind::BuyBack, P1, QDate(2024, 3, 13), 2, 10, [&](Bill& b) {
        b.set("RefundMode", 2);
        EXPECT_TRUE(b.items().setValue(QStringLiteral("PickBillNo"), r2));
    });
    postFor(Kind::Receipt, QStringLiteral("P2"), QDate(2024, 4, 2), 1, 10);   // after the period: P2 not listed

    const QDate from(2024, 3, 1), to(2024, 3, 31);
    const report::Result s = run("应付款汇总表", from, to);
    // P1 plus the total row; P2 has no bill in the period.
    ASSERT_EQ(s.rows.size(), 2);
    const report::Row p1 = s.rows[0];
    EXPECT_EQ(p1.value(QStringLiteral("ProviderNo")).toString(), P1);
    EXPECT_DOUBLE_EQ(num(p1, "OpenAmt"), 700);
    EXPECT_DOUBLE_EQ(num(p1, "ThisCopeAmt"), 550);   // 500 + 30 cash + 20 refunded
    EXPECT_DOUBLE_EQ(num(p1, "ThisPaidAmt"), 460);   // 400 + 30 cash + 10 + 20
    // 700 + 550 − 460 = 790.
    EXPECT_DOUBLE_EQ(num(p1, "CloseAmt"), 790);
    EXPECT_EQ(s.rows[1].value(QStringLiteral("ProviderNo")).toString(), QStringLiteral("合计"));
    EXPECT_DOUBLE_EQ(num(s.rows[1], "CloseAmt"), 790);
    EXPECT_DOUBLE_EQ(openAmount("v_Buy_Cope", "ProviderNo", P1), 790);

    // "明细" opens the account of P1 for the same period.
    const auto drill = report::detailOf(*report::find(QStringLiteral("应付款汇总表")), report::Params{from, to}, p1.toMap(), RowKind::Data);
    ASSERT_TRUE(drill);
    EXPECT_EQ(drill->params.party, P1);
    const report::Result d = report::run(db(), *drill->target, drill->params);
    QStringList lines;
    for (const report::Row& row : d.rows)
        lines << row.value(QStringLiteral("BillType")).toString() + QLatin1Char(' ') + row.value(QStringLiteral("ThisCopeAmt")).toString()
                     + QLatin1Char(' ') + row.value(QStringLiteral("ThisPaidAmt")).toString() + QLatin1Char(' ')
                     + QString::number(num(row, "Balance"));
    // Each Balance is that line's owed minus paid, e.g. 0 − 400 = −400. The marker rows have empty
    // amount cells, hence three spaces before their balance.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("期初余额   700"), QStringLiteral("进货入库 500 0 500"), QStringLiteral("进货入库 30 30 0"),
                                  QStringLiteral("进货结算 0 400 -400"), QStringLiteral("进货退货 0 10 -10"),
                                  QStringLiteral("进货退款 20 20 0"), QStringLiteral("期末结存   790")}));
    EXPECT_EQ(d.kinds.first(), RowKind::Opening);
    EXPECT_EQ(d.kinds.last(), RowKind::Closing);

    // A partner without rows: only the two marker rows, with empty sums.
    report::Params none{from, to};
    none.party = QStringLiteral("P9");
    const report::Result empty = report::run(db(), *drill->target, none);
    ASSERT_EQ(empty.rows.size(), 2);
    // The opening marker of a partner with no rows has a NULL Balance, not 0.
    EXPECT_TRUE(empty.rows[0].value(QStringLiteral("Balance")).isNull());
}

TEST_P(FinanceReports, ReceivablesClosingIsTheSumOfOpenAmounts)
{
    // Receives 50 of A01 in batch B1 ahead of the deliveries that use it.
    postFor(Kind::Receipt, QStringLiteral("P1"), QDate(2024, 2, 1), 50, 10);
    const QString d1 = postFor(Kind::Delivery, QStringLiteral("C1"), QDate(2024, 2, 10), 10, 15.5);   // 155
    const QString d2 = postFor(Kind::Delivery, QStringLiteral("C1"), QDate(2024, 3, 3), 3, 12.35);    // 37.05
    postFor(Kind::Delivery, QStringLiteral("C2"), QDate(2024, 3, 4), 1, 20);
    // 100.01 pays d1, part of its 155.
    pay(true, QStringLiteral("SK1"), QStringLiteral("C1"), QDate(2024, 3, 9), d1, 100.01);
    // RefundMode 0 return of 12.35 against d2 lowers C1's debt by that much.
    postFor(Kind::SaleBack, QStringLiteral("C1"), QDate(2024, 3, 11), 1, 12.35, [&](Bill& b) {
        b.set("RefundMode", 0);
        EXPECT_TRUE(b.items().setValue(QStringLiteral("PickBillNo"), d2));
    });
    const report::Result s = run("应收款汇总表", QDate(2024, 3, 1), QDate(2024, 3, 31));
    for (const QString& c : {QStringLiteral("C1"), QStringLiteral("C2")})
        EXPECT_DOUBLE_EQ(num(rowWith(s, "ClientNo", c), "CloseAmt"), openAmount("v_Sale_Cope", "ClientNo", c)) << c.toStdString();
    EXPECT_DOUBLE_EQ(num(rowWith(s, "ClientNo", QStringLiteral("C1")), "CloseAmt"), 79.69);   // 155 + 37.05 - 100.01 - 12.35
    // The last row is the total: C1's 79.69 plus C2's 20 = 99.69.
    EXPECT_DOUBLE_EQ(num(s.rows.last(), "CloseAmt"), 99.69);
}

// Due on 11 March (10 days' term): overdue from the 12th, not on the day; a bill paid in full never.
TEST_P(FinanceReports, OverdueByTermFromTheDayAfterItsDueDay)
{
    postFor(Kind::Receipt, QStringLiteral("P1"), QDate(2024, 2, 1), 50, 10);
    // Ten days' term from 1 March gives the due date 11 March.
    const QString due = postFor(Kind::Delivery, QStringLiteral("C1"), QDate(2024, 3, 1), 2, 15,
                                [](Bill& b) { b.set("GatheringTerm", 10); });
    const QString paid = postFor(Kind::Delivery, QStringLiteral("C2"), QDate(2024, 3, 1), 1, 15);
    // C2's bill of 15 is paid in full, so it is listed on neither day.
    pay(true, QStringLiteral("SK1"), QStringLiteral("C2"), QDate(2024, 3, 2), paid, 15);
    const report::Declaration* d = report::find(QStringLiteral("超期应收款"));
    ASSERT_NE(d, nullptr);
    struct Case {
        QDate today;
        int rows;
    } cases[] = {{QDate(2024, 3, 11), 0}, {QDate(2024, 3, 12), 1}};
    for (const Case& c : cases) {
        report::Params p;
        // Only today is set; overdue is judged against it, not against a period.
        p.today = c.today;
        const report::Result r = report::run(db(), *d, p);
        ASSERT_EQ(r.rows.size(), c.rows) << c.today.toString().toStdString();
        if (c.rows) {
            EXPECT_EQ(r.rows[0].value(QStringLiteral("PickBillNo")).toString(), due);
            EXPECT_EQ(r.rows[0].value(QStringLiteral("DueDate")).toString(), QStringLiteral("2024-03-11"));
            // 2 × 15 = 30 still open.
            EXPECT_DOUBLE_EQ(num(r.rows[0], "CopeAmt"), 30);
            QString refusal;
            // With rights lacking nothing, the row opens its source bill under the command 销售单; a
            // refusal would fill the refusal string.
            const auto open = report::billToOpen(*d, r.rows[0].toMap(), RowKind::Data, rightsWithout({}), &refusal);
            ASSERT_TRUE(open);
            EXPECT_EQ(open->target.command, QStringLiteral("销售单"));
        }
    }
}

TEST_P(FinanceReports, PrepaidMoneyLessWhatWasApplied)
{
    // Prepayments carry no bill to pay: P1 500, P2 80.
    pay(false, QStringLiteral("YF1"), QStringLiteral("P1"), QDate(2024, 3, 1), QString(), 500, 0);
    pay(false, QStringLiteral("YF2"), QStringLiteral("P2"), QDate(2024, 3, 1), QString(), 80, 0);
    // 120 applied from P1's prepayment against bill JH-X leaves 500 − 120 = 380.
    pay(false, QStringLiteral("FK2"), QStringLiteral("P1"), QDate(2024, 3, 5), QStringLiteral("JH-X"), 120, 2);
    // Run with null from and to dates; both prepayments are still listed.
    const report::Result all = run("预付款汇总表", QDate(), QDate());
    ASSERT_EQ(all.rows.size(), 2);
    EXPECT_DOUBLE_EQ(num(all.rows[0], "PrePaidAmt"), 500);
    EXPECT_DOUBLE_EQ(num(all.rows[0], "UsedAmt"), 120);
    EXPECT_DOUBLE_EQ(num(all.rows[0], "Balance"), 380);
    // The filter's value is bound: a quote in it is text, and it keeps one supplier.
    ConditionList c;
    const report::Declaration* d = report::find(QStringLiteral("预付款汇总表"));
    // The apostrophe stays part of the value; for one row to come back, P2 must be the only
    // supplier whose short name contains O'Neil.
    ASSERT_FALSE(report::addFilter(*d, c, QStringLiteral("供应商简称 包含 O'Neil")));
    const report::Result one = run("预付款汇总表", QDate(), QDate(), QString(), c);
    ASSERT_EQ(one.rows.size(), 1);
    EXPECT_EQ(one.rows[0].value(QStringLiteral("ProviderNo")).toString(), QStringLiteral("P2"));
}

// Bands 0-30, 31-60, 61-90 at 31 March 2024: 1 March is 30 days old, 29 February 31; a bill of
// December is older than every band: it counts in the total owed but in no band.
TEST_P(FinanceReports, AgeingBandsTotalsAndRatios)
{
    // 100 units at 1 dated November 2023 give stock for every delivery below.
    postFor(Kind::Receipt, QStringLiteral("P1"), QDate(2023, 11, 1), 100, 1);
    postFor(Kind::Delivery, QStringLiteral("C1"), QDate(2024, 3, 1), 10, 10);     // 100, band 1
    postFor(Kind::Delivery, QStringLiteral("C1"), QDate(2024, 2, 29), 5, 10);     // 50, band 2
    postFor(Kind::Delivery, QStringLiteral("C2"), QDate(2024, 1, 1), 2, 10);      // 20, band 3 (90 days)
    postFor(Kind::Delivery, QStringLiteral("C1"), QDate(2023, 12, 1), 3, 10);     // 30, no band
    postFor(Kind::Delivery, QStringLiteral("C1"), QDate(2024, 4, 1), 1, 10);      // after the cut-off
    const report::Declaration* d = report::find(QStringLiteral("应收款帐龄分析"));
    ASSERT_NE(d, nullptr);
    report::Params p;
    // Ages are counted up to the cut-off p.to; the April bill after it is left out entirely.
    p.to = QDate(2024, 3, 31);
    p.parties = {QStringLiteral("C1"), QStringLiteral("C2")};
    // parseBands gives back an optional; it is dereferenced here because the text is known to
    // parse.
    p.bands = *report::parseBands(QStringLiteral("0-30,31-60,61-90"));

    // Renders every cell through report::display in column order, so the comparisons check the
    // formatted text.
    auto lines = [&](report::AgeKind kind) {
        p.ageKind = kind;
        const report::Result r = report::run(db(), *d, p);
        QStringList out;
        for (const report::Row& row : r.rows) {
            QStringList cells;
            for (const report::Column& c : r.columns)
                cells << report::display(c, row.value(c.field));
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    };
    EXPECT_EQ(lines(report::AgeKind::Total), (QStringList{QStringLiteral("仁和大药房 100.00 50.00 0.00 150.00"),
                                                          QStringLiteral("百姓诊所 0.00 0.00 20.00 20.00"),
                                                          QStringLiteral("合计 100.00 50.00 20.00 170.00")}));
    // The total owed is 200: the ratios sum to 85 while the ratio row's "合计" shows 100.
    EXPECT_EQ(lines(report::AgeKind::Ratio).last(), QStringLiteral("比例(%) 50.00 25.00 10.00 100.00"));
    // Both shows only the total and ratio rows, without the per-partner rows.
    EXPECT_EQ(lines(report::AgeKind::Both), (QStringList{QStringLiteral("合计 100.00 50.00 20.00 170.00"),
                                                         QStringLiteral("比例(%) 50.00 25.00 10.00 100.00")}));
    const report::Result r = report::run(db(), *d, p);
    // Column 0 holds the partner's name, so the first band is column 1, titled with the 天 suffix.
    EXPECT_EQ(r.columns[1].title, QStringLiteral("0-30天"));
    EXPECT_EQ(r.columns.last().title, QStringLiteral("合计"));

    // Refusals: no partner, eleven partners, partners who owe nothing.
    struct Case {
        QStringList parties;
        const char* message;
    } cases[] = {{{}, "必须选中1个以上,10个以下客户！"},
                 {QStringList(11, QStringLiteral("C1")), "必须选中1个以上,10个以下客户！"},
                 {{QStringLiteral("C9")}, "没有欠款！"}};
    for (const Case& c : cases) {
        p.parties = c.parties;
        try {
            report::run(db(), *d, p);
            // Reached only when run did not throw; a non-fatal failure names the expected message.
            ADD_FAILURE() << c.message;
        } catch (const BusinessError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

// The ageing's amounts are read like every other amount: thousands grouped, two decimals.
TEST_P(FinanceReports, AgeingAmountsAreGroupedInThousands)
{
    // 100 × 12345.67 = 1,234,567.00, all in the first band.
    postFor(Kind::Delivery, QStringLiteral("C1"), QDate(2024, 3, 1), 100, 12345.67);   // 1,234,567.00
    const report::Declaration* d = report::find(QStringLiteral("应收款帐龄分析"));
    ASSERT_NE(d, nullptr);
    report::Params p;
    p.to = QDate(2024, 3, 31);
    p.parties = {QStringLiteral("C1")};
    p.bands = *report::parseBands(QStringLiteral("0-30,31-60"));
    p.ageKind = report::AgeKind::Both;
    const report::Result r = report::run(db(), *d, p);
    ASSERT_EQ(r.rows.size(), 2);
    QStringList cells;
    for (const report::Row& row : r.rows)
        for (const report::Column& c : r.columns)
            cells << report::display(c, row.value(c.field));
    // The cells of the total row and then the ratio row joined together: one partner, two bands
    // and the total column.
    EXPECT_EQ(cells.join(QLatin1Char(' ')),
              QStringLiteral("合计 1,234,567.00 0.00 1,234,567.00 比例(%) 100.00 0.00 100.00"));
}

// A region takes in every region below it, however deep, and no region whose number only
// begins with its own (12 is no sub-region of 1).
TEST_P(FinanceReports, RegionTakesItsSubRegions)
{
    // Each entry is number|name|parent; an empty parent marks a top-level region.
    for (const char* area : {"1|华东|", "11|上海|1", "111|浦东|11", "12|华北|", "2|华南|"}) {
        const QStringList f = QString::fromUtf8(area).split(QLatin1Char('|'));
        execOk(db(), QStringLiteral("INSERT INTO TDT_Area (AreaNo, AreaName, ParentNo) VALUES (?,?,?)"), {f[0], f[1], f[2]});
    }
    // C3 and C4 are added; C1 and C2 come from the fixture.
    execOk(db(), QStringLiteral("INSERT INTO TF_Client (ClientNo, ShortName) VALUES ('C3','北方药店')"));
    execOk(db(), QStringLiteral("INSERT INTO TF_Client (ClientNo, ShortName) VALUES ('C4','华南药店')"));
    for (const char* pair : {"C1|11", "C2|111", "C3|12", "C4|2"}) {
        const QStringList f = QString::fromLatin1(pair).split(QLatin1Char('|'));
        execOk(db(), QStringLiteral("UPDATE TF_Client SET AreaNo=? WHERE ClientNo=?"), {f[1], f[0]});
    }
    auto clients = [this](const char* area) {
        QStringList out;
        // With false, the lookup returns clients as pairs; first is the client number.
        for (const auto& p : report::partnersOfRegion(db(), false, QString::fromLatin1(area)))
            out << p.first;
        return out.join(QLatin1Char(','));
    };
    struct Case {
        const char* area;
        const char* clients;
    } cases[] = {{"1", "C1,C2"}, {"11", "C1,C2"}, {"111", "C2"}, {"12", "C3"}, {"2", "C4"}, {"", "C1,C2,C3,C4"}};
    for (const Case& c : cases)
        EXPECT_EQ(clients(c.area), QString::fromLatin1(c.clients)) << c.area;
}

TEST_P(FinanceReports, RegionPatternIsABoundValue)
{
    EXPECT_EQ(report::partnersOfRegion(db(), true, QString()).size(), 2);
    // A quoted injection text matches no partner, so the pattern is bound as a value.
    EXPECT_TRUE(report::partnersOfRegion(db(), true, QStringLiteral("' OR '1'='1")).isEmpty());
    // With false, "%" also matches nothing, so it is not treated as a wildcard for every client.
    EXPECT_TRUE(report::partnersOfRegion(db(), false, QStringLiteral("%")).isEmpty());
}

MEDI_INSTANTIATE_DB_TEST(FinanceReports);

} // namespace
} // namespace medi::test
