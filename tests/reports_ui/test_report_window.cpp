// The report window offscreen, driven by keys: what only the window shows (the marker rows in
// the grid, the store box rerunning, F5, the drill-down window opening with the key's condition,
// the bill command's refusal without the bill's right).

#include "core/MessageSink.h"
#include "reports/ufrmBaseRpt.h"
#include "reports/ufrmFinanceRptCopeAnalyze.h"
#include "sales/ufrmSales.h"
#include "purchase/ufrmPurchase.h"
#include "tests/reports/ReportFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace medi::test;

namespace {

void snapshot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("MEDI_SCREENSHOTS");
    if (!dir.isEmpty())
        w->window()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void showActive(QWidget* w)
{
    w->resize(1200, 500);
    w->show();
    QApplication::setActiveWindow(w->window());
    w->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
}

QStringList column(QTableView* g, int c)
{
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        out << g->model()->index(r, c).data().toString();
    return out;
}

class ReportWindow : public ReportTest {
protected:
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmBaseRpt*>(w))
                delete w;
        WindowRegistry::instance().remove(QStringLiteral("库存明细表"));
        ReportTest::TearDown();
    }
};

TEST_P(ReportWindow, SummaryDrillsIntoTheLedgerByKeys)
{
    const QDate d = QDate::currentDate().addDays(-1 * (QDate::currentDate().day() > 1 ? 1 : 0));
    post(Kind::Receipt, d, QStringLiteral("A01"), 10, 10);
    post(Kind::Receipt, d, QStringLiteral("D04"), 4, 7, QStringLiteral("02"));
    counterSale(d, QStringLiteral("A01"), 3, 16);
    const report::Declaration* ledgerDecl = report::find(QStringLiteral("库存明细表"));
    WindowRegistry::instance().add(QStringLiteral("库存明细表"),
                                   [this, ledgerDecl] { return static_cast<QWidget*>(new TfrmBaseRpt(*ledgerDecl, db())); });

    auto* w = new TfrmBaseRpt(*report::find(QStringLiteral("库存汇总表")), db());
    showActive(w);
    // The store box starts on the workstation's store (01): D04 lies in 02 only.
    EXPECT_EQ(w->storeBox()->currentText(), QStringLiteral("一号库"));
    EXPECT_EQ(column(w->grid(), 0), QStringList{QStringLiteral("A01")});
    w->storeBox()->setCurrentIndex(0);   // <全部>
    EXPECT_EQ(column(w->grid(), 0), (QStringList{QStringLiteral("A01"), QStringLiteral("D04")}));
    snapshot(w, QStringLiteral("stock_sum"));

    // A sale after opening shows on F5.
    counterSale(d, QStringLiteral("A01"), 1, 16);
    showActive(w);   // the wait window of the last run took the activation
    w->grid()->setFocus();
    QTest::keyClick(w->grid(), Qt::Key_F5);
    const int outCol = 9;   // 本期发出数量
    EXPECT_EQ(w->grid()->model()->headerData(outCol, Qt::Horizontal).toString(), QStringLiteral("本期发出数量"));
    EXPECT_EQ(w->grid()->model()->index(0, outCol).data().toString().toDouble(), 4);

    // Ctrl+D on A01 opens the ledger with the same period and the key's condition.
    w->grid()->setCurrentIndex(w->grid()->model()->index(0, 0));
    showActive(w);
    QTest::keyClick(w->grid(), Qt::Key_D, Qt::ControlModifier);
    TfrmBaseRpt* ledger = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<TfrmBaseRpt*>(t); r && r != w)
            ledger = r;
    ASSERT_TRUE(ledger);
    EXPECT_EQ(ledger->dateFrom()->date(), w->dateFrom()->date());
    EXPECT_EQ(ledger->params().conditions.readableLines(), QStringList{QStringLiteral("“药品编号”等于“A01”")});
    const QStringList types = column(ledger->grid(), 0);
    EXPECT_EQ(types.first(), QStringLiteral("阿莫西林胶囊.0.25g*24  单位：盒")) << types.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(types.contains(QStringLiteral("上期结存")));
    EXPECT_TRUE(types.contains(QStringLiteral("本期结存")));
    EXPECT_EQ(types.count(QStringLiteral("前台零售")), 2);
    showActive(ledger);
    snapshot(ledger, QStringLiteral("stock_ledger"));

    // Ctrl+B on a delivery line without the delivery's right: the refusal, nothing opens.
    CurrentRights = rightsWithout({22});
    const int row = int(types.indexOf(QStringLiteral("进货入库")));
    ASSERT_GE(row, 0);
    showActive(ledger);
    ledger->grid()->setFocus();
    ledger->grid()->setCurrentIndex(ledger->grid()->model()->index(row, 0));
    sink.clear();
    QTest::keyClick(ledger->grid(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("您查看该单据的权限,请与管理员联系!")});
    // On the opening row it does nothing at all.
    sink.clear();
    ledger->grid()->setCurrentIndex(ledger->grid()->model()->index(1, 0));
    showActive(ledger);
    QTest::keyClick(ledger->grid(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(sink.texts().isEmpty());
}

TEST_P(ReportWindow, EmptyAlertListReportsItself)
{
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET LowerLimit=0"));
    auto* w = new TfrmBaseRpt(*report::find(QStringLiteral("缺货药品清单")), db());
    EXPECT_TRUE(w->listIsEmpty());
    delete w;
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET LowerLimit=3 WHERE PdtNo='A01'"));
    post(Kind::Receipt, QDate::currentDate(), QStringLiteral("A01"), 1, 10);   // below its lower limit 3
    auto* w2 = new TfrmBaseRpt(*report::find(QStringLiteral("缺货药品清单")), db());
    EXPECT_FALSE(w2->listIsEmpty());
    showActive(w2);
    snapshot(w2, QStringLiteral("warn_lower"));
    delete w2;
}

// A bill's "查历史进价" request fills the drug, the party and the last 365 days; the list shows
// the drug's approved receipts, newest first.
TEST_P(ReportWindow, PriceHistoryTakesTheBillsRequest)
{
    const QDate today = QDate::currentDate();
    post(Kind::Receipt, today.addDays(-20), QStringLiteral("D04"), 10, 7);
    post(Kind::Receipt, today.addDays(-5), QStringLiteral("D04"), 10, 7.5);
    post(Kind::Receipt, today.addDays(-400), QStringLiteral("D04"), 10, 6);   // before the period
    auto* w = new TfrmBaseRpt(*report::find(QStringLiteral("查历史进价")), db());
    showActive(w);
    w->showHistory({QStringLiteral("P1"), QStringLiteral("D04"), today.addDays(-365), today});
    EXPECT_EQ(column(w->grid(), 3), (QStringList{QStringLiteral("7.5"), QStringLiteral("7")}));
    EXPECT_EQ(w->dateFrom()->date(), today.addDays(-365));
    snapshot(w, QStringLiteral("buy_price"));
    delete w;
}

// The year box reruns the year report and titles the window with the year.
TEST_P(ReportWindow, YearBoxTitlesTheYearReport)
{
    post(Kind::Receipt, QDate(2024, 1, 5), QStringLiteral("A01"), 10, 10);
    post(Kind::Delivery, QDate(2024, 2, 29), QStringLiteral("A01"), 2, 15);
    auto* w = new TfrmBaseRpt(*report::find(QStringLiteral("销售年度报表")), db());
    showActive(w);
    w->yearBox()->setValue(2023);
    w->yearBox()->setFocus();
    QTest::keyClick(w->yearBox(), Qt::Key_Up);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("2024年度销售报表"));
    ASSERT_EQ(w->grid()->model()->rowCount(), 13);
    EXPECT_EQ(w->grid()->model()->index(1, 2).data().toString().toDouble(), 30);
    EXPECT_EQ(w->grid()->model()->index(12, 0).data().toString(), QStringLiteral("合计"));
    snapshot(w, QStringLiteral("sale_year"));
}

// "操作日志": who did what, newest first, with what changed; F5 shows a change made after opening.
TEST_P(ReportWindow, ChangeLogListsTheNewestFirstAndF5ShowsALaterChange)
{
    const QString receipt = post(Kind::Receipt, QDate::currentDate(), QStringLiteral("A01"), 10, 10);
    auto* w = new TfrmBaseRpt(*report::find(QStringLiteral("操作日志")), db());
    showActive(w);
    const int actionCol = 5, keyCol = 7;
    ASSERT_GE(w->grid()->model()->rowCount(), 2);
    EXPECT_EQ(w->grid()->model()->headerData(actionCol, Qt::Horizontal).toString(), QStringLiteral("操作"));
    EXPECT_EQ(column(w->grid(), actionCol).first(), QStringLiteral("审核"));
    EXPECT_EQ(column(w->grid(), keyCol).first(), receipt);
    snapshot(w, QStringLiteral("change_log"));

    const QString sale = counterSale(QDate::currentDate(), QStringLiteral("A01"), 1, 16);
    showActive(w);
    w->grid()->setFocus();
    QTest::keyClick(w->grid(), Qt::Key_F5);
    EXPECT_EQ(column(w->grid(), actionCol).first(), QStringLiteral("结算"));
    EXPECT_EQ(column(w->grid(), keyCol).first(), sale);
}

// The ageing dialog: a band row added by Down, refusals keep it open, a ticked customer runs it.
TEST_P(ReportWindow, AgeingDialogTicksPartnersAndOpensTheResult)
{
    post(Kind::Receipt, QDate(2024, 1, 5), QStringLiteral("A01"), 10, 10);
    post(Kind::Delivery, QDate(2024, 3, 1), QStringLiteral("A01"), 2, 15);
    report::saveBands(db(), *report::parseBands(QStringLiteral("0-30,31-60")));
    const report::Declaration* d = report::find(QStringLiteral("应收款帐龄分析"));
    auto* dlg = new TfrmFinanceRptCopeAnalyze(*d, db());
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    showActive(dlg);
    dlg->cutOffBox()->setDate(QDate(2024, 3, 31));
    ASSERT_EQ(dlg->bandGrid()->rowCount(), 2);
    dlg->bandGrid()->setFocus();
    dlg->bandGrid()->setCurrentCell(1, 0);
    QTest::keyClick(dlg->bandGrid(), Qt::Key_Down);
    EXPECT_EQ(dlg->bandGrid()->rowCount(), 3);   // a new row 0-0
    dlg->bandGrid()->item(2, 0)->setText(QStringLiteral("61-90天"));
    dlg->bandGrid()->item(2, 1)->setText(QStringLiteral("61"));
    dlg->bandGrid()->item(2, 2)->setText(QStringLiteral("90"));

    sink.clear();
    dlg->confirm();   // nothing ticked
    EXPECT_TRUE(sink.texts().join(QString()).contains(QStringLiteral("必须选中1个以上,10个以下客户！")));
    EXPECT_TRUE(dlg->isVisible());

    ASSERT_GE(dlg->partnerList()->count(), 1);
    dlg->partnerList()->setFocus();
    dlg->partnerList()->setCurrentRow(0);
    QTest::keyClick(dlg->partnerList(), Qt::Key_Space);
    ASSERT_EQ(dlg->partnerList()->item(0)->checkState(), Qt::Checked);
    snapshot(dlg, QStringLiteral("ageing_dialog"));
    dlg->confirm();
    TfrmBaseRpt* result = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<TfrmBaseRpt*>(w))
            result = r;
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->grid()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("61-90天"));
    EXPECT_EQ(column(result->grid(), 0), (QStringList{QStringLiteral("仁和大药房"), QStringLiteral("合计")}));
    EXPECT_EQ(report::storedBands(db()).size(), 3);
    showActive(result);
    snapshot(result, QStringLiteral("ageing_result"));
}

// The purchase record lists one supplier, starting on the first; choosing another by key reruns.
TEST_P(ReportWindow, GspPurchaseRecordFollowsTheSupplierBox)
{
    const QDate today = QDate::currentDate();
    post(Kind::Receipt, today, QStringLiteral("A01"), 3, 10);
    Bill b = newBill(Kind::Receipt, QStringLiteral("P2"));
    b.add(QStringLiteral("D04"), 4, 7, QStringLiteral("B1"));
    ASSERT_TRUE(b.save());
    ASSERT_EQ(b.approve(), BillAudit::Result::Done);
    auto* w = new TfrmBaseRpt(*report::find(QStringLiteral("药品购进记录")), db());
    showActive(w);
    auto* party = w->findChild<QComboBox*>(QStringLiteral("cbxParty"));
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(party->currentData().toString(), QStringLiteral("P1"));
    EXPECT_EQ(column(w->grid(), 4), QStringList{QStringLiteral("3")});
    party->setFocus();
    QTest::keyClick(party, Qt::Key_Down);
    EXPECT_EQ(party->currentData().toString(), QStringLiteral("P2"));
    EXPECT_EQ(column(w->grid(), 4), QStringList{QStringLiteral("4")});
    snapshot(w, QStringLiteral("gsp_buy_list"));
    delete w;
}

MEDI_INSTANTIATE_DB_TEST(ReportWindow);

} // namespace
