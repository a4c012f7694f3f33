// The GSP quality lists over books posted through the real approvals: only approved bills, the
// partner box, the discounted unit price, the employees' age and the drug files.

#include "core/YqMath.h"
#include "gsp/GspSheets.h"
#include "tests/reports/ReportFixture.h"

namespace medi::test {
namespace {

class GspReports : public ReportTest {
protected:
    // Looks up the report declaration by its caption and runs it for March 2024 with the given
    // partner. When all is set, the run covers every partner through allParties. The today date
    // feeds the age and date columns, so AgeIsTheNearestWholeYear can pin it to a fixed day.
    report::Result runFor(const char* caption, const QString& party, bool all = false, const QDate& today = QDate::currentDate())
    {
        const report::Declaration* d = report::find(QString::fromUtf8(caption));
        EXPECT_NE(d, nullptr) << caption;
        report::Params p;
        p.from = QDate(2024, 3, 1);
        p.to = QDate(2024, 3, 31);
        p.party = party;
        p.allParties = all;
        p.today = today;
        return report::run(db(), *d, p);
    }
    // A receipt of one line, saved and approved when asked.
    QString receipt(const QString& provider, const QDate& date, double qty, double price, double agio, bool approve)
    {
        // Saves one receipt from the given provider. It has one line of A01 in batch B1, checker
        // E1 and a fixed memo. The purchase test later reads the memo back, and reads E1 back as
        // the employee name 张三.
        Bill b = newBill(Kind::Receipt, provider);
        b.head().setValue(QStringLiteral("BillDate"), at(date));
        b.set("EmpNo_Check", QStringLiteral("E1"));
        b.set("Memo", QStringLiteral("到货完好"));
        b.add(QStringLiteral("A01"), qty, price, QStringLiteral("B1"));
        // Agio is the line's discount in percent, set after add. With qty 3, price 12.5 and agio
        // 80, the list's NetPrice becomes 12.5 × 0.8 = 10.
        EXPECT_TRUE(b.items().setValue(QStringLiteral("Agio"), agio));
        EXPECT_TRUE(b.save()) << sink.texts().join(QStringLiteral(" | ")).toStdString();
        if (approve)
            EXPECT_EQ(b.approve(), BillAudit::Result::Done) << sink.texts().join(QStringLiteral(" | ")).toStdString();
        // The bill number lets the caller reopen this receipt later, to withdraw its approval.
        return b.billNo();
    }
};

TEST_P(GspReports, PurchaseListsTakeOnlyApprovedReceipts)
{
    // There are four receipts, but only this one is both approved and from P1 inside March. The P1
    // list must therefore show exactly this one.
    const QString approved = receipt(QStringLiteral("P1"), QDate(2024, 3, 5), 3, 12.5, 80, true);
    receipt(QStringLiteral("P1"), QDate(2024, 3, 6), 7, 9, 100, false);   // saved, never approved
    receipt(QStringLiteral("P2"), QDate(2024, 3, 4), 2, 10, 100, true);
    receipt(QStringLiteral("P1"), QDate(2024, 4, 2), 4, 10, 100, true);   // after the period

    // The P1 list leaves out the receipt that was never approved, as well as the April one outside
    // the period.
    const report::Result one = runFor("药品购进记录", QStringLiteral("P1"));
    ASSERT_EQ(one.dataRows(), 1);
    const report::Row& r = one.rows[0];
    EXPECT_DOUBLE_EQ(num(r, "Quantity"), 3);
    EXPECT_DOUBLE_EQ(num(r, "NetPrice"), 10);   // 12.50 at 80 %
    EXPECT_EQ(r.value(QStringLiteral("EmpName")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(r.value(QStringLiteral("Memo")).toString(), QStringLiteral("到货完好"));
    // Column 5 is the unit price column; its display form must keep the discounted 10.
    EXPECT_EQ(report::display(one.columns[5], r.value(QStringLiteral("NetPrice"))).toDouble(), 10.0);
    EXPECT_EQ(one.columns[5].title, QStringLiteral("单价(元)"));

    // "全部" and the acceptance list: both suppliers, still without the unapproved receipt, by date.
    const report::Result all = runFor("药品购进记录", QStringLiteral("P1"), true);
    // With allParties set, the list covers both approved March receipts, from P1 and P2, but still
    // not the unapproved one.
    EXPECT_EQ(all.dataRows(), 2);
    const report::Result qc = runFor("药品质量验收记录", QString());
    ASSERT_EQ(qc.dataRows(), 2);
    // Rows are in date order, so P2's receipt of 4 March with quantity 2 comes before P1's of 5
    // March with quantity 3.
    EXPECT_DOUBLE_EQ(num(qc.rows[0], "Quantity"), 2);
    EXPECT_DOUBLE_EQ(num(qc.rows[1], "Quantity"), 3);

    // A withdrawn approval takes the receipt off the lists.
    Bill b = open(Kind::Receipt, approved);
    // Withdrawing the approval must take the receipt back off the list, so the list for P1 becomes
    // empty.
    EXPECT_EQ(b.withdraw(), BillAudit::Result::Done) << sink.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(runFor("药品购进记录", QStringLiteral("P1")).dataRows(), 0);
}

TEST_P(GspReports, SalesListsForOneCustomerAndReturns)
{
    // Stocks 20 units of A01 first, so that the deliveries below have goods to send out.
    post(Kind::Receipt, QDate(2024, 3, 1), QStringLiteral("A01"), 20, 10);
    Bill d1 = newBill(Kind::Delivery, QStringLiteral("C1"));
    d1.head().setValue(QStringLiteral("BillDate"), at(QDate(2024, 3, 8)));
    d1.add(QStringLiteral("A01"), 5, 20, QStringLiteral("B1"));
    ASSERT_TRUE(d1.save());
    ASSERT_EQ(d1.approve(), BillAudit::Result::Done);
    Bill d2 = newBill(Kind::Delivery, QStringLiteral("C2"));
    d2.head().setValue(QStringLiteral("BillDate"), at(QDate(2024, 3, 9)));
    d2.add(QStringLiteral("A01"), 1, 20, QStringLiteral("B1"));
    // This delivery to C2 is saved but never approved, so C2's sales list stays empty and the
    // outgoing check list only counts d1.
    ASSERT_TRUE(d2.save());   // not approved
    post(Kind::SaleBack, QDate(2024, 3, 10), QStringLiteral("A01"), 2, 20);

    EXPECT_EQ(runFor("销售记录表", QStringLiteral("C1")).dataRows(), 1);
    EXPECT_EQ(runFor("销售记录表", QStringLiteral("C2")).dataRows(), 0);
    EXPECT_EQ(runFor("出库复核记录表", QString()).dataRows(), 1);
    const report::Result back = runFor("销货退回药品台帐", QString());
    ASSERT_EQ(back.dataRows(), 1);
    EXPECT_DOUBLE_EQ(num(back.rows[0], "Quantity"), 2);
    EXPECT_EQ(back.rows[0].value(QStringLiteral("EmpName")).toString(), QStringLiteral("张三"));
}

TEST_P(GspReports, AgeIsTheNearestWholeYear)
{
    // Today is fixed, so the birthdays below and the ages expected from them do not depend on when
    // the test runs.
    const QDate today(2024, 6, 1);
    struct Case {
        const char* no;
        QDate birthday;
        QVariant age;
    } cases[] = {
        {"G1", today.addDays(-30 * 365), 30},
        {"G2", today.addDays(-30 * 365 - 182), 30},   // 30.499 years
        {"G3", today.addDays(-30 * 365 - 183), 31},   // 30.501 years
        {"G4", today, 0},
        {"G5", QDate(), QVariant()},                  // no birthday: no age
    };
    // The dialect converts each birthday into the engine's stored date form. A case with no
    // birthday is inserted as NULL.
    const Dialect dl = Dialect::of(db());
    for (const Case& c : cases)
        execOk(db(), QStringLiteral("INSERT INTO TF_Emp (EmpNo, EmpName, Birthday) VALUES (?,?,?)"),
               {QString::fromLatin1(c.no), QStringLiteral("员工"), c.birthday.isValid() ? dl.dateValue(at(c.birthday)) : QVariant()});
    const report::Result r = runFor("健康检查汇总表", QString(), false, today);
    for (const Case& c : cases) {
        report::Row row;
        // Finds the row by employee number; it stays empty if the report left that employee out.
        for (const report::Row& x : r.rows)
            if (x.value(QStringLiteral("EmpNo")).toString() == QString::fromLatin1(c.no))
                row = x;
        ASSERT_FALSE(row.isEmpty()) << c.no;
        if (c.age.isValid())
            EXPECT_EQ(row.value(QStringLiteral("Age")).toInt(), c.age.toInt()) << c.no;
        else
            EXPECT_TRUE(row.value(QStringLiteral("Age")).isNull()) << c.no;
    }
}

TEST_P(GspReports, DrugFilesListEveryCodedDrug)
{
    // Counts the drugs that have a non-empty code; each of the three drug-file lists must have one
    // row for each of them.
    const int drugs = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_Pdt WHERE PdtNo <> ''")).toInt();
    ASSERT_GT(drugs, 0);
    for (const char* caption : {"首次经营药品审批表", "库存药品养护档案", "库存药品质量档案"})
        EXPECT_EQ(runFor(caption, QString()).dataRows(), drugs) << caption;
    bool validity = false;
    // The quality file must not have a GSP_Validity column.
    for (const report::Column& c : report::find(QStringLiteral("库存药品质量档案"))->columns)
        validity = validity || c.field == QLatin1String("GSP_Validity");
    EXPECT_FALSE(validity);
    // Every declaration whose window class starts with TfrmGSP must need right 5.
    for (const report::Declaration& d : report::all())
        if (d.windowClass.startsWith(QLatin1String("TfrmGSP")))
            EXPECT_EQ(d.right, 5) << d.caption.toStdString();
}

// The return notice: one per supplier, its lines valued at the discounted price, the total in
// capital figures; the line sheets one per row, the acceptance sheet with the dosage form the
// list does not show.
TEST_P(GspReports, SheetsOfTheListsAndTheReturnNoticeTotal)
{
    // Sets A01's dosage form, which the acceptance sheet prints even though the list does not show
    // it.
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET PdtType='胶囊剂' WHERE PdtNo='A01'"));
    // This receipt stocks 20 units of A01, so the buy-back bills below have goods to return.
    receipt(QStringLiteral("P1"), QDate(2024, 3, 2), 20, 10, 100, true);
    auto giveBack = [&](const char* provider, int day, double qty, double price, double agio) {
        Bill b = newBill(Kind::BuyBack, QString::fromLatin1(provider));
        b.head().setValue(QStringLiteral("BillDate"), at(QDate(2024, 3, day)));
        b.add(QStringLiteral("A01"), qty, price, QStringLiteral("B1"));
        EXPECT_TRUE(b.items().setValue(QStringLiteral("Agio"), agio));
        ASSERT_TRUE(b.save()) << sink.texts().join(QStringLiteral(" | ")).toStdString();
        ASSERT_EQ(b.approve(), BillAudit::Result::Done) << sink.texts().join(QStringLiteral(" | ")).toStdString();
    };
    // P1's notice gets two lines, 2 × 12.5 × 80 % = 20.00 and then 3 × 10.58 = 31.74, for a total
    // of 51.74.
    giveBack("P1", 5, 2, 12.5, 80);   // 20.00
    giveBack("P2", 6, 1, 5, 100);     // another supplier's notice
    giveBack("P1", 7, 3, 10.58, 100); // 31.74

    const report::Result r = runFor("购进退出记录", QString());
    QList<QVariantMap> rows;
    // Keeps only the data rows of the result, skipping any rows of other kinds, and turns them
    // into maps for the sheet builder.
    for (int i = 0; i < r.rows.size(); ++i)
        if (r.kinds[i] == report::RowKind::Data)
            rows << r.rows[i].toMap();
    ASSERT_EQ(rows.size(), 3);
    // The first data row is P1's return of 5 March, valued at the discounted price of 10.
    EXPECT_DOUBLE_EQ(sql::value(rows[0], QStringLiteral("NetPrice")).toDouble(), 10);

    const printing::Document notices = gsp::listSheets(gsp::Sheet::ReturnNotice, rows, QStringLiteral("仁和药店"));
    // One notice per supplier gives two pages: page 0 is P1's with two lines, and page 1 is P2's
    // with one line of 5.
    ASSERT_EQ(notices.pages.size(), 2);
    EXPECT_EQ(notices.pages[0].itemRows, 2);
    EXPECT_TRUE(notices.pages[0].hasText(QStringLiteral("合计金额：￥ 伍拾壹元柒角肆分"))) << notices.pages[0].texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(notices.pages[0].hasText(QStringLiteral("51.74")));
    EXPECT_EQ(notices.pages[1].itemRows, 1);
    EXPECT_TRUE(notices.pages[1].hasText(gsp::returnTotalLine(Money::fromDouble(5))));
    // An empty amount still prints a total line.
    EXPECT_EQ(gsp::returnTotalLine(Money()), QStringLiteral("合计金额：￥ 零元整"));

    const report::Result accepted = runFor("药品质量验收记录", QString());
    // Only the receipt of 2 March was approved, so row 0 of the acceptance list is that receipt.
    const printing::Document sheets = gsp::listSheets(gsp::Sheet::QualityAccept, {accepted.rows[0].toMap()}, QStringLiteral("仁和药店"));
    ASSERT_EQ(sheets.pages.size(), 1);
    EXPECT_TRUE(sheets.pages[0].hasText(QStringLiteral("胶囊剂")));
    EXPECT_TRUE(sheets.pages[0].hasText(QStringLiteral("到货日期：2024-03-02"))) << sheets.pages[0].texts().join(QLatin1Char('|')).toStdString();
    // The sale-back sheet makes one page per row, so the three returns give three pages.
    EXPECT_EQ(gsp::listSheets(gsp::Sheet::SaleBack, rows, QString()).pages.size(), 3);
}

// Runs every test of this suite once for each database parameter the macro supplies.
MEDI_INSTANTIATE_DB_TEST(GspReports);

} // namespace
} // namespace medi::test
