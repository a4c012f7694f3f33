// Purchase and sales statistics over bills posted through the real approvals: totals and grouped
// details by partner and drug, gross profit with a counter sale, the year report.

#include "tests/reports/ReportFixture.h"

#include <QSqlError>

namespace medi::test {
namespace {

using report::RowKind;

class TradeStats : public ReportTest {
protected:
    // A trade bill of one row for a partner, with a discount, saved and approved.
    QString postFor(Kind k, const QString& party, const QDate& date, const QString& pdt, double qty, double price,
                    const QString& unit = QString(), double agio = 100, bool approve = true)
    {
        Bill b = newBill(k, party);
        b.head().setValue(QStringLiteral("BillDate"), at(date));
        const bool order = k == Kind::BuyOrder || k == Kind::SaleOrder;   // order lines carry no batch
        b.add(pdt, qty, price, order ? QString() : QStringLiteral("B1"), unit);
        EXPECT_TRUE(b.items().setValue(QStringLiteral("Agio"), agio));
        EXPECT_TRUE(b.save()) << sink.texts().join(QStringLiteral(" | ")).toStdString();
        if (approve)
            EXPECT_EQ(b.approve(), BillAudit::Result::Done) << sink.texts().join(QStringLiteral(" | ")).toStdString();
        return b.billNo();
    }

    // March 2024 of the buying side: two suppliers, a line in tablets (10 to the box) at 90 %, a
    // return; an unapproved receipt and one in April stay out.
    void purchaseMonth()
    {
        const QString P1 = QStringLiteral("P1"), P2 = QStringLiteral("P2"), A01 = QStringLiteral("A01"), D04 = QStringLiteral("D04");
        postFor(Kind::Receipt, P1, QDate(2024, 3, 5), A01, 10, 10);                                // 100
        postFor(Kind::Receipt, P1, QDate(2024, 3, 6), A01, 20, 1.2, QStringLiteral("片"), 90);      // 21.60, 2 boxes
        postFor(Kind::Receipt, P2, QDate(2024, 3, 7), D04, 5, 7);                                  // 35
        postFor(Kind::BuyBack, P1, QDate(2024, 3, 8), A01, 2, 10);                                 // -20
        postFor(Kind::Receipt, P2, QDate(2024, 3, 9), D04, 100, 7, QString(), 100, false);         // unapproved
        postFor(Kind::Receipt, P1, QDate(2024, 4, 2), A01, 1, 10);                                 // April
    }

    static QStringList column(const report::Result& r, const char* field)
    {
        QStringList out;
        for (const report::Row& row : r.rows)
            out << row.value(QString::fromLatin1(field)).toString();
        return out;
    }
};

TEST_P(TradeStats, SupplierAndDrugTotals)
{
    purchaseMonth();
    const QDate from(2024, 3, 1), to(2024, 3, 31);
    const report::Result s = run("供应商供货汇总表", from, to);
    ASSERT_EQ(s.rows.size(), 3);
    EXPECT_EQ(column(s, "ProviderNo"), (QStringList{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("合计")}));
    EXPECT_EQ(s.rows[0].value(QStringLiteral("ShortName")).toString(), QStringLiteral("康华医药"));
    EXPECT_DOUBLE_EQ(num(s.rows[0], "Amt"), 101.6);
    EXPECT_DOUBLE_EQ(num(s.rows[1], "Amt"), 35);
    EXPECT_DOUBLE_EQ(num(s.rows[2], "Amt"), 136.6);
    EXPECT_EQ(s.kinds.last(), RowKind::Total);

    const report::Result d = run("药品进货汇总表", from, to);
    EXPECT_DOUBLE_EQ(num(rowOf(d, QStringLiteral("A01")), "Quantity"), 10);   // 10 + 2 boxes of tablets - 2 returned
    EXPECT_DOUBLE_EQ(num(rowOf(d, QStringLiteral("A01")), "Amt"), 101.6);
    EXPECT_EQ(rowOf(d, QStringLiteral("A01")).value(QStringLiteral("UnitName")).toString(), QStringLiteral("盒"));
    EXPECT_DOUBLE_EQ(num(rowOf(d, QStringLiteral("D04")), "Quantity"), 5);
    EXPECT_DOUBLE_EQ(num(d.rows.last(), "Quantity"), 15);

    // "明细" on P2 lists only its lines.
    const report::Declaration* total = report::find(QStringLiteral("供应商供货汇总表"));
    report::Params p;
    p.from = from;
    p.to = to;
    const auto drill = report::detailOf(*total, p, s.rows[1].toMap(), RowKind::Data);
    ASSERT_TRUE(drill);
    EXPECT_EQ(drill->target->caption, QStringLiteral("供应商供货明细表"));
    const report::Result only = report::run(db(), *drill->target, drill->params);
    EXPECT_EQ(only.dataRows(), 1);
}

TEST_P(TradeStats, GroupedDetailRowsInOrder)
{
    purchaseMonth();
    const report::Result r = run("供应商供货明细表", QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QList<RowKind> kinds{RowKind::GroupHeader, RowKind::Data,     RowKind::Data,  RowKind::Data,     RowKind::Subtotal,
                               RowKind::Blank,       RowKind::GroupHeader, RowKind::Data, RowKind::Subtotal, RowKind::Blank,
                               RowKind::Total};
    ASSERT_EQ(r.kinds, kinds);
    EXPECT_EQ(r.rows[0].value(QStringLiteral("BillType")).toString(), QStringLiteral("康华医药"));
    EXPECT_EQ(r.rows[3].value(QStringLiteral("BillType")).toString(), QStringLiteral("进货退货"));
    EXPECT_DOUBLE_EQ(num(r.rows[3], "Amt"), -20);
    EXPECT_EQ(r.rows[4].value(QStringLiteral("BillType")).toString(), QStringLiteral("小计"));
    EXPECT_DOUBLE_EQ(num(r.rows[4], "Amt"), 101.6);
    EXPECT_EQ(r.rows[6].value(QStringLiteral("BillType")).toString(), QStringLiteral("O'Neil 药业"));
    EXPECT_DOUBLE_EQ(num(r.rows[10], "Amt"), 136.6);

    // Drug groups: the header names drug, strength and base unit; "小计" adds base units.
    const report::Result d = run("药品进货明细表", QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_EQ(d.rows[0].value(QStringLiteral("BillType")).toString(), QStringLiteral("阿莫西林胶囊.0.25g*24  单位：盒"));
    EXPECT_EQ(d.kinds[4], RowKind::Subtotal);
    EXPECT_DOUBLE_EQ(num(d.rows[4], "BaseQty"), 10);
    EXPECT_DOUBLE_EQ(num(d.rows[2], "Quantity"), 20);   // the line keeps its own unit

    const report::Result e = run("业务员进货明细表", QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_EQ(e.rows[0].value(QStringLiteral("BillType")).toString(), QStringLiteral("张三(编号:E1)"));
}

// A filter with "或者" stays inside the period: the April receipt never shows.
TEST_P(TradeStats, FilterWithOrIsBracketed)
{
    purchaseMonth();
    const report::Declaration* d = report::find(QStringLiteral("供应商供货明细表"));
    ConditionList c;
    ASSERT_FALSE(report::addFilter(*d, c, QStringLiteral("药品编号 等于 A01")));
    const auto pdt = std::find_if(d->catalogue.begin(), d->catalogue.end(),
                                  [](const CatalogueEntry& e) { return e.caption == QStringLiteral("药品编号"); });
    ASSERT_NE(pdt, d->catalogue.end());
    ASSERT_FALSE(c.add(*pdt, QStringLiteral("等于"), QStringLiteral("D04"), QString(), true));   // 或者
    report::Params p;
    p.from = QDate(2024, 3, 1);
    p.to = QDate(2024, 3, 31);
    p.conditions = c;
    EXPECT_EQ(report::run(db(), *d, p).dataRows(), 4);   // three A01 lines and one D04, none from April or unapproved
}

TEST_P(TradeStats, GrossProfitWithReturnAndCounterSale)
{
    const QDate d(2024, 3, 5);
    postFor(Kind::Receipt, QStringLiteral("P1"), d, QStringLiteral("A01"), 10, 10);   // cost 10 a box
    postFor(Kind::Delivery, QStringLiteral("C1"), d, QStringLiteral("A01"), 4, 15);   // 60, cost 40
    postFor(Kind::SaleBack, QStringLiteral("C1"), d, QStringLiteral("A01"), 1, 15);   // -15, cost -10
    counterSale(d, QStringLiteral("A01"), 1, 16);                                      // 16, cost 10
    const report::Result s = run("销售毛利汇总表", d, d);
    const report::Row a = rowOf(s, QStringLiteral("A01"));
    EXPECT_DOUBLE_EQ(num(a, "Amt"), 61);
    EXPECT_DOUBLE_EQ(num(a, "CostAmt"), 40);
    EXPECT_DOUBLE_EQ(num(a, "Profit"), 21);
    EXPECT_DOUBLE_EQ(num(a, "Quantity"), 4);
    EXPECT_DOUBLE_EQ(num(s.rows.last(), "Profit"), 21);

    const report::Result det = run("销售毛利明细表", d, d);
    EXPECT_EQ(det.dataRows(), 3);
    QStringList types;
    for (int i = 0; i < det.rows.size(); ++i)
        if (det.kinds[i] == RowKind::Data)
            types << det.rows[i].value(QStringLiteral("BillType")).toString();
    EXPECT_TRUE(types.contains(QStringLiteral("前台零售")));
    EXPECT_DOUBLE_EQ(num(det.rows.last(), "Profit"), 21);
    EXPECT_DOUBLE_EQ(num(det.rows.last(), "CostAmt"), 40);

    // The customer totals count the counter sale under its own (empty) customer.
    const report::Result c = run("客户销售汇总表", d, d);
    EXPECT_DOUBLE_EQ(num(c.rows.last(), "Amt"), 61);
}

TEST_P(TradeStats, LeapYearReportCountsFebruary29)
{
    postFor(Kind::Receipt, QStringLiteral("P1"), QDate(2024, 1, 10), QStringLiteral("A01"), 20, 10);
    postFor(Kind::Delivery, QStringLiteral("C1"), QDate(2024, 2, 29), QStringLiteral("A01"), 2, 15);
    postFor(Kind::Delivery, QStringLiteral("C1"), QDate(2024, 3, 1), QStringLiteral("A01"), 1, 15);
    postFor(Kind::Delivery, QStringLiteral("C1"), QDate(2025, 1, 1), QStringLiteral("A01"), 1, 15);
    const report::Declaration* d = report::find(QStringLiteral("销售年度报表"));
    ASSERT_NE(d, nullptr);
    report::Params p;
    p.year = 2024;
    const report::Result r = report::run(db(), *d, p);
    ASSERT_EQ(r.rows.size(), 13);
    EXPECT_EQ(r.rows[1].value(QStringLiteral("MonthNo")).toInt(), 2);
    EXPECT_DOUBLE_EQ(num(r.rows[1], "Amt"), 30);
    EXPECT_DOUBLE_EQ(num(r.rows[2], "Amt"), 15);
    EXPECT_DOUBLE_EQ(num(r.rows[0], "Amt"), 0);
    EXPECT_EQ(r.rows[12].value(QStringLiteral("YearText")).toString(), QStringLiteral("合计"));
    EXPECT_DOUBLE_EQ(num(r.rows[12], "Amt"), 45);
    EXPECT_EQ(d->title(p), QStringLiteral("2024年度销售报表"));
    const report::Result buy = report::run(db(), *report::find(QStringLiteral("进货年度报表")), p);
    EXPECT_DOUBLE_EQ(num(buy.rows[0], "Amt"), 200);
}

// The totals, the gross profit and the year report sum each kind of bill on its own and convert
// a drug's quantity per unit, not per line. They must still show what the lines show: the lines of
// the sales view summed one by one (each amount rounded to four decimals, each quantity divided by
// its unit's rate). Units of Rate 3 and 10, amounts below a cent that round, a return, a counter
// sale, an unapproved delivery and one out of the period; with and without a filter.
TEST_P(TradeStats, SummedReportsShowWhatTheirLinesAddUpTo)
{
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate, BuyPrice, SalePrice2) VALUES ('A01','板',3,3.5,4)"));
    const QDate d(2024, 3, 5), e(2024, 3, 20);
    postFor(Kind::Receipt, QStringLiteral("P1"), QDate(2024, 3, 1), QStringLiteral("A01"), 100, 10);
    postFor(Kind::Receipt, QStringLiteral("P1"), QDate(2024, 3, 1), QStringLiteral("D04"), 100, 7);
    for (int i = 0; i < 3; ++i)   // a third of a box each: 1.2345 at 33 % is 0.407385, shown 0.4074
        postFor(Kind::Delivery, QStringLiteral("C1"), d, QStringLiteral("A01"), 1, 1.2345, QStringLiteral("板"), 33);
    postFor(Kind::Delivery, QStringLiteral("C1"), d, QStringLiteral("A01"), 7, 1.3333, QStringLiteral("片"), 87);
    postFor(Kind::Delivery, QStringLiteral("C2"), e, QStringLiteral("A01"), 2, 15.005, QString(), 95);
    postFor(Kind::Delivery, QStringLiteral("C2"), e, QStringLiteral("D04"), 3, 9.99, QString(), 66.6);
    postFor(Kind::SaleBack, QStringLiteral("C2"), e, QStringLiteral("A01"), 1, 4.4449, QStringLiteral("板"), 40);
    postFor(Kind::Delivery, QStringLiteral("C1"), e, QStringLiteral("D04"), 50, 9, QString(), 100, false);   // unapproved
    postFor(Kind::Delivery, QStringLiteral("C1"), QDate(2024, 4, 1), QStringLiteral("A01"), 1, 15);           // April
    counterSale(d, QStringLiteral("A01"), 2, 4.1234, QStringLiteral("01"), QStringLiteral("板"));

    // The lines one by one, per key: what the reports showed when they summed the view's lines.
    const QVariant from = Dialect::of(db()).dateValue(QDate(2024, 3, 1)), to = Dialect::of(db()).dateValue(QDate(2024, 4, 1));
    auto perLine = [&](const QString& key, const QString& value, const QString& where) {
        QMap<QString, double> out;
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT %1, SUM(%2) FROM v_Sale_Item A LEFT JOIN TF_Pdt C ON C.PdtNo = A.PdtNo"
                                 " LEFT JOIN TF_Client B ON B.ClientNo = A.ClientNo WHERE A.BillDate >= ? AND A.BillDate < ?%3 GROUP BY %1")
                      .arg(key, value, where));
        q.addBindValue(from);
        q.addBindValue(to);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        while (q.next())
            out[q.value(0).toString()] = q.value(1).toDouble();
        return out;
    };
    const QString baseQty = QStringLiteral("A.Quantity/%1").arg(stock::UnitRateSql(QStringLiteral("A"), QStringLiteral("C")));
    const struct {
        const char* report;
        const char* keyField;   // the report's key column
        const char* key;        // the same key over the lines
        const char* field;
        QString value;
    } cases[] = {
        {"客户销售汇总表", "ClientNo", "A.ClientNo", "Amt", QStringLiteral("A.Amt")},
        {"业务员销售汇总表", "EmpNo", "A.EmpNo", "Amt", QStringLiteral("A.Amt")},
        {"药品销售汇总表", "PdtNo", "A.PdtNo", "Amt", QStringLiteral("A.Amt")},
        {"药品销售汇总表", "PdtNo", "A.PdtNo", "Quantity", baseQty},
        {"销售毛利汇总表", "PdtNo", "A.PdtNo", "Quantity", baseQty},
        {"销售毛利汇总表", "PdtNo", "A.PdtNo", "Amt", QStringLiteral("A.Amt")},
        {"销售毛利汇总表", "PdtNo", "A.PdtNo", "CostAmt", QStringLiteral("A.CostAmt")},
    };
    // No filter, a filter on the drug's name (reads the drug table per line) and one on the customer.
    const struct {
        const char* filter;
        const char* where;
    } filters[] = {{"", ""}, {"药品名称 包含 阿莫西林", " AND C.PdtName LIKE '%阿莫西林%'"}, {"客户简称 等于 仁和大药房", " AND B.ShortName = '仁和大药房'"}};
    for (const auto& f : filters) {
        for (const auto& c : cases) {
            const report::Declaration* decl = report::find(QString::fromUtf8(c.report));
            report::Params p;
            p.from = QDate(2024, 3, 1);
            p.to = QDate(2024, 3, 31);
            if (*f.filter && report::addFilter(*decl, p.conditions, QString::fromUtf8(f.filter)))
                continue;   // a report without that filter entry
            const report::Result r = report::run(db(), *decl, p);
            const QMap<QString, double> want = perLine(QString::fromLatin1(c.key), c.value, QString::fromUtf8(f.where));
            QMap<QString, double> got;
            for (int i = 0; i < r.rows.size(); ++i)
                if (r.kinds[i] == RowKind::Data)
                    got[r.rows[i].value(QString::fromLatin1(c.keyField)).toString()] = num(r.rows[i], c.field);
            ASSERT_EQ(got.keys(), want.keys()) << c.report << " " << c.field << " " << f.filter;
            for (auto it = want.begin(); it != want.end(); ++it)
                // Amounts to the last decimal; quantities as the report rounds them (six decimals).
                EXPECT_NEAR(got.value(it.key()), it.value(), c.value == baseQty ? 5e-7 : 1e-9) << c.report << " " << c.field << " " << f.filter << " "
                                                                  << it.key().toStdString();
        }
    }

    // Three lines of a third of a box are one box; the return (a third) counts against its drug.
    const report::Result drugs = run("药品销售汇总表", QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_NEAR(num(rowOf(drugs, QStringLiteral("A01")), "Quantity"), 1 + 0.7 + 2 - 1.0 / 3 + 2.0 / 3, 5e-7);

    // The year report's months are the same lines summed per month.
    const report::Result year = report::run(db(), *report::find(QStringLiteral("销售年度报表")), [] {
        report::Params p;
        p.year = 2024;
        return p;
    }());
    ASSERT_EQ(year.rows.size(), 13);
    double march = 0;
    for (double v : perLine(QStringLiteral("A.ClientNo"), QStringLiteral("A.Amt"), QString()))
        march += v;
    EXPECT_NEAR(num(year.rows[2], "Amt"), march, 1e-9);
    EXPECT_DOUBLE_EQ(num(year.rows[3], "Amt"), 15);   // April
    EXPECT_NEAR(num(year.rows[12], "Amt"), march + 15, 1e-9);
}

TEST_P(TradeStats, OrderExecutionStates)
{
    const QDate d(2024, 3, 5);
    const QString o1 = postFor(Kind::BuyOrder, QStringLiteral("P1"), d, QStringLiteral("A01"), 10, 10);
    const QString o2 = postFor(Kind::BuyOrder, QStringLiteral("P1"), d, QStringLiteral("A01"), 10, 10);
    // Over-delivered in tablets (130 tablets = 13 boxes), and a part of the second.
    auto receiveFor = [&](const QString& order, double qty, const QString& unit, double price) {
        Bill b = newBill(Kind::Receipt, QStringLiteral("P1"));
        b.head().setValue(QStringLiteral("BillDate"), at(d));
        b.add(QStringLiteral("A01"), qty, price, QStringLiteral("B1"), unit);
        EXPECT_TRUE(b.items().setValue(QStringLiteral("OrderBillNo"), order));
        EXPECT_TRUE(b.save());
        EXPECT_EQ(b.approve(), BillAudit::Result::Done);
    };
    receiveFor(o1, 130, QStringLiteral("片"), 1);
    receiveFor(o2, 4, QString(), 10);
    execOk(db(), QStringLiteral("UPDATE T_Buy_Order SET IsStop=1 WHERE BillNo=?"), {o2});
    const report::Result r = run("订购单清单", d, d);
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(column(r, "ExecState"), (QStringList{QStringLiteral("已完成"), QStringLiteral("未完成")}));
    EXPECT_EQ(column(r, "StopState"), (QStringList{QString(), QStringLiteral("被中止")}));
    EXPECT_DOUBLE_EQ(num(r.rows[0], "OrderAmt"), 100);
    EXPECT_DOUBLE_EQ(num(r.rows[0], "PickAmt"), 130);
    EXPECT_DOUBLE_EQ(num(r.rows[1], "PickAmt"), 40);
    // "单据" opens the order with the order window's right.
    QString refusal;
    const auto open = report::billToOpen(*report::find(QStringLiteral("订购单清单")), r.rows[1].toMap(), RowKind::Data, rightsWithout({}), &refusal);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->target.command, QStringLiteral("订购单"));
    EXPECT_EQ(open->billNo, o2);
}

// A credit and a cash delivery: the salesman sold 90, got 30 at once and is owed 60; only the
// credit delivery is unpaid.
TEST_P(TradeStats, SalesmanPerformanceAndUnpaidDeliveries)
{
    const QDate d(2024, 3, 5);
    postFor(Kind::Receipt, QStringLiteral("P1"), d, QStringLiteral("A01"), 20, 10);
    const QString credit = postFor(Kind::Delivery, QStringLiteral("C1"), d, QStringLiteral("A01"), 4, 15);
    Bill cash = newBill(Kind::Delivery, QStringLiteral("C2"));
    cash.head().setValue(QStringLiteral("BillDate"), at(d));
    cash.set("IsPaid", 1);
    cash.add(QStringLiteral("A01"), 2, 15, QStringLiteral("B1"));
    ASSERT_TRUE(cash.save());
    ASSERT_EQ(cash.approve(), BillAudit::Result::Done);

    const report::Result v = run("业务员业绩统计表", d, d);
    ASSERT_EQ(v.rows.size(), 2);
    EXPECT_EQ(v.rows[0].value(QStringLiteral("EmpName")).toString(), QStringLiteral("张三"));
    EXPECT_DOUBLE_EQ(num(v.rows[0], "BillAmt"), 90);
    EXPECT_DOUBLE_EQ(num(v.rows[0], "PaidAmt"), 30);
    EXPECT_DOUBLE_EQ(num(v.rows[0], "ArrAmt"), 60);
    EXPECT_DOUBLE_EQ(num(v.rows[1], "ArrAmt"), 60);

    const report::Result u = run("未收款销售单", d, d);
    ASSERT_EQ(u.rows.size(), 1);   // only the credit delivery
    EXPECT_EQ(u.rows[0].value(QStringLiteral("BillNo")).toString(), credit);
    EXPECT_DOUBLE_EQ(num(u.rows[0], "CopeAmt"), 60);
    EXPECT_EQ(u.rows[0].value(QStringLiteral("DueDate")).toString(), d.toString(Qt::ISODate));

    const report::Result b = run("销售单毛利表", d, d);
    EXPECT_EQ(b.dataRows(), 2);
    EXPECT_DOUBLE_EQ(num(b.rows.last(), "Amt"), 90);
    EXPECT_DOUBLE_EQ(num(b.rows.last(), "Profit"), 30);
}

TEST_P(TradeStats, EveryStatisticsReportRuns)
{
    purchaseMonth();
    for (const char* c : {"供应商供货汇总表", "供应商供货明细表", "药品进货汇总表", "药品进货明细表", "业务员进货汇总表",
                          "业务员进货明细表", "进货年度报表", "客户销售汇总表", "客户销售明细表", "药品销售汇总表",
                          "药品销售明细表", "业务员销售汇总表", "业务员销售明细表", "销售年度报表", "销售毛利汇总表",
                          "销售毛利明细表", "订购单清单", "订销单清单", "未付款进货单", "未收款销售单", "业务员业绩统计表", "销售单毛利表"}) {
        const report::Declaration* d = report::find(QString::fromUtf8(c));
        ASSERT_NE(d, nullptr) << c;
        EXPECT_NO_THROW(report::run(db(), *d, report::Params{})) << c;
        const QString name = QString::fromUtf8(c);
        const bool buy = name.contains(QStringLiteral("进货")) || name.startsWith(QStringLiteral("供应商")) || name == QStringLiteral("订购单清单");
        EXPECT_EQ(d->right, buy ? 63 : 62) << c;
    }
}

MEDI_INSTANTIATE_DB_TEST(TradeStats);

} // namespace
} // namespace medi::test
