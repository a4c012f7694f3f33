// The report window offscreen, driven by keys: what only the window shows (the marker rows in
// the grid, the store box rerunning, F5, the drill-down window opening with the key's condition,
// the bill command's refusal without the bill's right).

#include "core/MessageSink.h"
#include "core/uPublic_Var.h"
#include "framework/ui_DBControls.h"
#include "purchase/udmBuyOrder.h"
#include "reports/ufrmBaseRpt.h"
#include "sales/ufrmCFFind.h"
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
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using namespace medi::test;

namespace {

// Saves a PNG of the whole top-level window under the folder named by MEDI_SCREENSHOTS, or does
// nothing when that variable is unset or empty, so runs without it write no files.
void snapshot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("MEDI_SCREENSHOTS");
    if (!dir.isEmpty())
        w->window()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Gives the window a fixed size, shows it and makes it the active window, because the key clicks
// below go to the focused widget and are lost if another window holds the activation. A failed
// wait ends only this helper, not the calling test, since a gtest fatal assertion returns from the
// function it is in.
void showActive(QWidget* w)
{
    w->resize(1200, 500);
    w->show();
    QApplication::setActiveWindow(w->window());
    w->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
}

// The captions of the window's tool buttons, in order.
QStringList toolButtons(QWidget* w)
{
    // Goes by findChildren, so the order is the order in which the window created its tool
    // buttons.
    QStringList out;
    for (QToolButton* b : w->findChildren<QToolButton*>())
        out << b->text();
    return out;
}

// Horizontal header captions of every model column, hidden columns included.
QStringList headers(QTableView* g)
{
    QStringList out;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        out << g->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Returns the first visible top-level widget of type T, or nullptr when none is shown; hidden
// windows left over from earlier steps are skipped.
template <class T>
T* topLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// The display text of column c on every model row, top to bottom; an empty model gives an empty
// list.
QStringList column(QTableView* g, int c)
{
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        out << g->model()->index(r, c).data().toString();
    return out;
}

class ReportWindow : public ReportTest {
protected:
    // Windows are gathered as QPointers first and deleted afterwards: when deleting one destroys
    // another, that pointer turns null and deleting null does nothing, so no window is deleted
    // twice. The two registry entries are removed because their factories capture this fixture and
    // must not outlive it.
    void TearDown() override
    {
        // Deleting one window may take others with it.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmBaseRpt*>(w) || qobject_cast<TfrmTradeBill*>(w) || qobject_cast<TfrmFinanceRptCopeAnalyze*>(w))
                windows << w;
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        WindowRegistry::instance().remove(QStringLiteral("库存明细表"));
        WindowRegistry::instance().remove(QStringLiteral("订购单"));
        ReportTest::TearDown();
    }
};

TEST_P(ReportWindow, SummaryDrillsIntoTheLedgerByKeys)
{
    // Yesterday, except on the first of the month, where it is today; so d never falls into the
    // previous month.
    const QDate d = QDate::currentDate().addDays(-1 * (QDate::currentDate().day() > 1 ? 1 : 0));
    // Receipts of A01 into the default store and of D04 into store 02, then a counter sale of 3
    // A01.
    post(Kind::Receipt, d, QStringLiteral("A01"), 10, 10);
    post(Kind::Receipt, d, QStringLiteral("D04"), 4, 7, QStringLiteral("02"));
    counterSale(d, QStringLiteral("A01"), 3, 16);
    const report::Declaration* ledgerDecl = report::find(QStringLiteral("库存明细表"));
    // The drill-down reaches the ledger window through this registry entry; TearDown removes it
    // again.
    WindowRegistry::instance().add(QStringLiteral("库存明细表"),
                                   [this, ledgerDecl] { return static_cast<QWidget*>(new TfrmBaseRpt(*ledgerDecl, db())); });

    auto* w = new TfrmBaseRpt(*report::find(QStringLiteral("库存汇总表")), db());
    showActive(w);
    // The store box starts on the workstation's store (01): D04 lies in 02 only.
    EXPECT_EQ(w->storeBox()->currentText(), QStringLiteral("一号库"));
    EXPECT_EQ(column(w->grid(), 0), QStringList{QStringLiteral("A01")});
    // Index 0 is the all-stores entry; changing the box reruns the report, and D04 appears.
    w->storeBox()->setCurrentIndex(0);   // <全部>
    EXPECT_EQ(column(w->grid(), 0), (QStringList{QStringLiteral("A01"), QStringLiteral("D04")}));
    snapshot(w, QStringLiteral("stock_sum"));

    // A sale after opening shows on F5.
    counterSale(d, QStringLiteral("A01"), 1, 16);
    // The rerun after the store change showed a wait window that took the activation, so the
    // report is activated again before F5.
    showActive(w);   // the wait window of the last run took the activation
    w->grid()->setFocus();
    QTest::keyClick(w->grid(), Qt::Key_F5);
    // Sales of 3 and then 1 make 4 units issued for A01 on row 0, which is only seen if F5 reran
    // the query after the second sale.
    const int outCol = 9;   // 本期发出数量
    EXPECT_EQ(w->grid()->model()->headerData(outCol, Qt::Horizontal).toString(), QStringLiteral("本期发出数量"));
    EXPECT_EQ(w->grid()->model()->index(0, outCol).data().toString().toDouble(), 4);

    // Ctrl+D on A01 opens the ledger with the same period and the key's condition.
    w->grid()->setCurrentIndex(w->grid()->model()->index(0, 0));
    showActive(w);
    QTest::keyClick(w->grid(), Qt::Key_D, Qt::ControlModifier);
    // Any visible report window other than w is taken as the ledger; if several exist, the last
    // one listed wins.
    TfrmBaseRpt* ledger = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<TfrmBaseRpt*>(t); r && r != w)
            ledger = r;
    ASSERT_TRUE(ledger);
    EXPECT_EQ(ledger->dateFrom()->date(), w->dateFrom()->date());
    EXPECT_EQ(ledger->params().conditions.readableLines(), QStringList{QStringLiteral("“药品编号”等于“A01”")});
    const QStringList types = column(ledger->grid(), 0);
    // Row 0 of the ledger holds the drug caption, and the opening and closing balance rows and the
    // two counter sales follow it.
    EXPECT_EQ(types.first(), QStringLiteral("阿莫西林胶囊.0.25g*24  单位：盒")) << types.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(types.contains(QStringLiteral("上期结存")));
    EXPECT_TRUE(types.contains(QStringLiteral("本期结存")));
    EXPECT_EQ(types.count(QStringLiteral("前台零售")), 2);
    showActive(ledger);
    snapshot(ledger, QStringLiteral("stock_ledger"));

    // Ctrl+B on a delivery line without the delivery's right: the refusal, nothing opens.
    CurrentRights = rightsWithout({22});
    // The first ledger row of the receipt type; indexOf gives -1 when there is none, which the
    // next assertion stops on.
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
    // Row 0 is the drug caption, so row 1 is the opening-balance row; Ctrl+B there must add
    // nothing to the sink.
    ledger->grid()->setCurrentIndex(ledger->grid()->model()->index(1, 0));
    showActive(ledger);
    QTest::keyClick(ledger->grid(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(sink.texts().isEmpty());
}

TEST_P(ReportWindow, EmptyAlertListReportsItself)
{
    // With every lower limit at 0 no drug can be short, so the list is built empty.
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET LowerLimit=0"));
    auto* w = new TfrmBaseRpt(*report::find(QStringLiteral("缺货药品清单")), db());
    EXPECT_TRUE(w->listIsEmpty());
    // The first window is deleted before the second is built, so the two never exist at the same
    // time.
    delete w;
    // One unit received against a lower limit of 3 puts A01 on the list.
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
    // Receipts of D04 at 7 twenty days ago and at 7.5 five days ago fall inside the 365-day
    // window; the one at 6 four hundred days ago falls outside it.
    post(Kind::Receipt, today.addDays(-20), QStringLiteral("D04"), 10, 7);
    post(Kind::Receipt, today.addDays(-5), QStringLiteral("D04"), 10, 7.5);
    post(Kind::Receipt, today.addDays(-400), QStringLiteral("D04"), 10, 6);   // before the period
    auto* w = new TfrmBaseRpt(*report::find(QStringLiteral("查历史进价")), db());
    showActive(w);
    // The request names party P1, drug D04 and the period from 365 days ago up to today.
    w->showHistory({QStringLiteral("P1"), QStringLiteral("D04"), today.addDays(-365), today});
    // Column 3 shows 7.5 before 7, newest first, and the price of 6 is missing because its receipt
    // lies outside the period.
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
    // The box is set to 2023 and then stepped up by a key, so the title and the rows come from the
    // value the key leaves, 2024.
    w->yearBox()->setValue(2023);
    w->yearBox()->setFocus();
    QTest::keyClick(w->yearBox(), Qt::Key_Up);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("2024年度销售报表"));
    // Twelve month rows plus the total row at index 12.
    ASSERT_EQ(w->grid()->model()->rowCount(), 13);
    // Row 1 is February, where 2 units were delivered at 15, so column 2 holds 30.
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
    // Column 5 holds the action and column 7 the key of the bill it touched.
    const int actionCol = 5, keyCol = 7;
    ASSERT_GE(w->grid()->model()->rowCount(), 2);
    EXPECT_EQ(w->grid()->model()->headerData(actionCol, Qt::Horizontal).toString(), QStringLiteral("操作"));
    // The receipt's approval is the newest entry, so it sorts to the top.
    EXPECT_EQ(column(w->grid(), actionCol).first(), QStringLiteral("审核"));
    EXPECT_EQ(column(w->grid(), keyCol).first(), receipt);
    snapshot(w, QStringLiteral("change_log"));

    const QString sale = counterSale(QDate::currentDate(), QStringLiteral("A01"), 1, 16);
    showActive(w);
    w->grid()->setFocus();
    QTest::keyClick(w->grid(), Qt::Key_F5);
    // The counter sale is logged after the window opened; only the F5 rerun brings its settlement
    // entry to row 0.
    EXPECT_EQ(column(w->grid(), actionCol).first(), QStringLiteral("结算"));
    EXPECT_EQ(column(w->grid(), keyCol).first(), sale);
}

// The ageing dialog: a band row added by Down, refusals keep it open, a ticked customer runs it.
TEST_P(ReportWindow, AgeingDialogTicksPartnersAndOpensTheResult)
{
    post(Kind::Receipt, QDate(2024, 1, 5), QStringLiteral("A01"), 10, 10);
    post(Kind::Delivery, QDate(2024, 3, 1), QStringLiteral("A01"), 2, 15);
    // Two bands are stored before the dialog opens, so its band grid starts with two rows.
    report::saveBands(db(), *report::parseBands(QStringLiteral("0-30,31-60")));
    const report::Declaration* d = report::find(QStringLiteral("应收款帐龄分析"));
    auto* dlg = new TfrmFinanceRptCopeAnalyze(*d, db());
    // The dialog deletes itself on close, so TearDown does not need to find it if it has gone.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    showActive(dlg);
    dlg->cutOffBox()->setDate(QDate(2024, 3, 31));
    ASSERT_EQ(dlg->bandGrid()->rowCount(), 2);
    dlg->bandGrid()->setFocus();
    dlg->bandGrid()->setCurrentCell(1, 0);
    // Down on the last band row appends a new row, which is then filled in as 61 to 90 days.
    QTest::keyClick(dlg->bandGrid(), Qt::Key_Down);
    EXPECT_EQ(dlg->bandGrid()->rowCount(), 3);   // a new row 0-0
    dlg->bandGrid()->item(2, 0)->setText(QStringLiteral("61-90天"));
    dlg->bandGrid()->item(2, 1)->setText(QStringLiteral("61"));
    dlg->bandGrid()->item(2, 2)->setText(QStringLiteral("90"));

    sink.clear();
    // With no customer ticked, confirm is refused with the message and the dialog stays visible.
    dlg->confirm();   // nothing ticked
    EXPECT_TRUE(sink.texts().join(QString()).contains(QStringLiteral("必须选中1个以上,10个以下客户！")));
    EXPECT_TRUE(dlg->isVisible());

    ASSERT_GE(dlg->partnerList()->count(), 1);
    dlg->partnerList()->setFocus();
    dlg->partnerList()->setCurrentRow(0);
    // Space on the current row toggles its check box, ticking the first customer.
    QTest::keyClick(dlg->partnerList(), Qt::Key_Space);
    ASSERT_EQ(dlg->partnerList()->item(0)->checkState(), Qt::Checked);
    snapshot(dlg, QStringLiteral("ageing_dialog"));
    dlg->confirm();
    TfrmBaseRpt* result = nullptr;
    // The result window is the last report window found among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<TfrmBaseRpt*>(w))
            result = r;
    ASSERT_NE(result, nullptr);
    // Column 0 is the customer, then one column per band in order, so the third band sits at
    // column 3.
    EXPECT_EQ(result->grid()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("61-90天"));
    EXPECT_EQ(column(result->grid(), 0), (QStringList{QStringLiteral("仁和大药房"), QStringLiteral("合计")}));
    // The confirm that ran stored the appended band, giving three.
    EXPECT_EQ(report::storedBands(db()).size(), 3);
    // Only the commands that mean something on an ageing result, on the bar and in the menu.
    const QStringList only{QStringLiteral("预览"), QStringLiteral("打印"), QStringLiteral("Excel"), QStringLiteral("刷新"),
                           QStringLiteral("关闭")};
    EXPECT_EQ(toolButtons(result), only);
    // Each of these commands must be absent, not just disabled.
    for (const char* none : {"定制", "过滤", "明细", "单据"})
        EXPECT_EQ(result->command(QString::fromUtf8(none)), nullptr) << none;
    // F5 reruns with the dialog's parameters.
    showActive(result);
    result->grid()->setFocus();
    // F5 must rerun with the cut-off date, bands and customer that the dialog passed on; the rows
    // come out the same as before.
    QTest::keyClick(result->grid(), Qt::Key_F5);
    EXPECT_EQ(column(result->grid(), 0), (QStringList{QStringLiteral("仁和大药房"), QStringLiteral("合计")}));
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
    // The supplier box starts on the first supplier, P1, whose receipt of 3 is the only row.
    EXPECT_EQ(party->currentData().toString(), QStringLiteral("P1"));
    EXPECT_EQ(column(w->grid(), 4), QStringList{QStringLiteral("3")});
    party->setFocus();
    // Down moves to P2 and reruns, so only P2's line of 4 D04 is listed.
    QTest::keyClick(party, Qt::Key_Down);
    EXPECT_EQ(party->currentData().toString(), QStringLiteral("P2"));
    EXPECT_EQ(column(w->grid(), 4), QStringList{QStringLiteral("4")});
    snapshot(w, QStringLiteral("gsp_buy_list"));
    delete w;
}

// A band deleted in the ageing dialog goes only with the "确定" that runs; "取消" and a refused
// "确定" leave the stored bands as they were.
TEST_P(ReportWindow, AgeingBandsChangeOnlyWithARunningConfirm)
{
    post(Kind::Receipt, QDate(2024, 1, 5), QStringLiteral("A01"), 10, 10);
    post(Kind::Delivery, QDate(2024, 3, 1), QStringLiteral("A01"), 2, 15);
    report::saveBands(db(), *report::parseBands(QStringLiteral("0-30,31-60,61-90")));
    const report::Declaration* d = report::find(QStringLiteral("应收款帐龄分析"));
    // The stored band titles joined by commas, read back from the database each time it is called.
    auto titles = [this] {
        QStringList out;
        for (const report::AgeBand& b : report::storedBands(db()))
            out << b.title;
        return out.join(QLatin1Char(','));
    };
    // Presses OK by focusing it and typing Space, the way the keyboard reaches it.
    auto pressOk = [](TfrmFinanceRptCopeAnalyze* dlg) {
        auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("btnOK"));
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Space);
    };
    // Deletes the second of three band rows, leaving two in the grid.
    auto deleteSecondBand = [](TfrmFinanceRptCopeAnalyze* dlg) {
        dlg->bandGrid()->setCurrentCell(1, 0);
        auto* del = dlg->findChild<QPushButton*>(QStringLiteral("btnDelete"));
        del->setFocus();
        QTest::keyClick(del, Qt::Key_Space);
        EXPECT_EQ(dlg->bandGrid()->rowCount(), 2);
    };

    {
        // A stack dialog inside its own scope, so it is destroyed at the closing brace, before the
        // stored bands are checked again.
        TfrmFinanceRptCopeAnalyze dlg(*d, db());
        showActive(&dlg);
        deleteSecondBand(&dlg);
        sink.clear();
        pressOk(&dlg);   // nothing ticked: refused, the dialog stays
        EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("必须选中1个以上,10个以下客户！")});
        // The refused confirm must not store the deletion.
        EXPECT_EQ(titles(), QStringLiteral("0-30天,31-60天,61-90天"));
        // Escape rejects the dialog; cancelling must leave the stored bands as they were as well.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    EXPECT_EQ(titles(), QStringLiteral("0-30天,31-60天,61-90天"));

    TfrmFinanceRptCopeAnalyze dlg(*d, db());
    showActive(&dlg);
    dlg.cutOffBox()->setDate(QDate(2024, 3, 31));
    ASSERT_EQ(dlg.bandGrid()->rowCount(), 3);
    // This time the second band is deleted, a customer is ticked and OK runs, so the stored bands
    // drop to 0-30 and 61-90.
    deleteSecondBand(&dlg);
    dlg.partnerList()->setFocus();
    dlg.partnerList()->setCurrentRow(0);
    QTest::keyClick(dlg.partnerList(), Qt::Key_Space);
    pressOk(&dlg);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(titles(), QStringLiteral("0-30天,61-90天"));
    TfrmBaseRpt* result = topLevel<TfrmBaseRpt>();
    ASSERT_NE(result, nullptr);
    // The result has one column per remaining band between the customer name and the total.
    EXPECT_EQ(headers(result->grid()), (QStringList{QStringLiteral("客户名称"), QStringLiteral("0-30天"), QStringLiteral("61-90天"),
                                                    QStringLiteral("合计")}));
}

// "处方查找" is a report: the period, 过滤, 定制, 打印, Excel of every report; Ctrl+D on a line
// opens "处方信息" on its sale with the two tabs.
TEST_P(ReportWindow, PrescriptionSearchOpensThePrescription)
{
    registerSalesWindows();   // registers the detail dialog
    const Dialect& d = Dialect::of(db());
    // A single approved prescription LS1 dated today at 10:00; the date goes through the dialect
    // so that each database receives its own date form.
    execOk(db(), QStringLiteral("INSERT INTO T_Sale_Pos (BillNo, BillDate, StoreNo, IllName, Sex, History, Doctor, Content, IsAudit) "
                                "VALUES ('LS1', ?, '01', '王小明', '男', '市一医院', '李医生', '阿莫西林 每日三次', 1)"),
           {d.dateValue(QDateTime(QDate::currentDate(), QTime(10, 0)))});
    // Three item lines under LS1, so the finder lists three rows that all carry LS1.
    for (const char* p : {"A01", "B02", "D04"})
        execOk(db(), QStringLiteral("INSERT INTO T_Sale_PosItem (BillNo, PdtNo, UnitName, BatchNo, Quantity, Price) VALUES ('LS1', ?, '盒', 'L1', 1, 10)"),
               {QString::fromLatin1(p)});
    auto* w = new TfrmBaseRpt(*report::find(QStringLiteral("处方查找")), db());
    showActive(w);
    EXPECT_EQ(w->objectName(), QStringLiteral("TfrmCFFind"));
    EXPECT_EQ(toolButtons(w), (QStringList{QStringLiteral("预览"), QStringLiteral("打印"), QStringLiteral("Excel"), QStringLiteral("定制"),
                                           QStringLiteral("过滤"), QStringLiteral("刷新"), QStringLiteral("明细"), QStringLiteral("关闭")}));
    EXPECT_EQ(headers(w->grid()), (QStringList{QStringLiteral("单号"), QStringLiteral("日期"), QStringLiteral("病人姓名"), QStringLiteral("性别"),
                                               QStringLiteral("医院名称"), QStringLiteral("医生姓名")}));
    EXPECT_EQ(column(w->grid(), 0), QStringList(3, QStringLiteral("LS1")));
    snapshot(w, QStringLiteral("prescriptions"));

    QString title, text;
    QStringList tabs;
    int drugs = -1;
    // Ctrl+D opens the detail dialog modally, and the key click returns only after it has closed.
    // This timer fires inside the dialog's event loop, reads the title, tabs, content and drug
    // count, then closes it with Escape. If no modal dialog is active it returns, leaving the
    // defaults in place so the expectations fail.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TfrmCFFindDlg*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        title = dlg->windowTitle();
        for (int i = 0; i < dlg->tabs->count(); ++i)
            tabs << dlg->tabs->tabText(i);
        text = dlg->memContent->toPlainText();
        drugs = dlg->grdDrugs->model()->rowCount();
        dlg->tabs->setCurrentIndex(1);
        snapshot(dlg, QStringLiteral("prescription_detail"));
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    w->grid()->setFocus();
    // Row 1 is the second item line of LS1; any of the three leads to the same sale.
    w->grid()->setCurrentIndex(w->grid()->model()->index(1, 0));
    QTest::keyClick(w->grid(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(title, QStringLiteral("处方信息"));
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("处方内容"), QStringLiteral("销售药品")}));
    EXPECT_EQ(text, QStringLiteral("阿莫西林 每日三次"));
    EXPECT_EQ(drugs, 3);

    // A period without prescriptions: no line, "明细" off.
    w->dateTo()->setDate(QDate::currentDate().addDays(-1));
    w->dateFrom()->setDate(QDate::currentDate().addDays(-9));
    EXPECT_EQ(w->grid()->model()->rowCount(), 0);
    EXPECT_FALSE(w->command(QStringLiteral("明细"))->isEnabled());
}

// "转订购单" from the shortage list: an order with one line per listed drug in its base unit for
// LowerLimit − stock, saved with the supplier typed; a second press while it is being edited is
// refused.
// The prescription finder and the purchase summary by salesman share a class number: the
// columns one keeps never hide the other's.
TEST_P(ReportWindow, TwoReportsOfOneClassNumberKeepTheirOwnColumns)
{
    const report::Declaration* finder = report::find(QStringLiteral("处方查找"));
    const report::Declaration* summary = report::find(QStringLiteral("业务员进货汇总表"));
    ASSERT_TRUE(finder && summary);
    // The two declarations share a class number; the test checks that saved column visibility
    // stays apart between them.
    ASSERT_EQ(finder->classNo, summary->classNo);
    const auto shown = [](QTableView* g) {
        QStringList out;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (!g->isColumnHidden(c))
                out << g->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    };
    // The window is returned in a unique_ptr, so it is deleted when each scope below ends.
    const auto open = [this](const report::Declaration* d) {
        auto* w = new TfrmBaseRpt(*d, db());
        showActive(w);
        return std::unique_ptr<TfrmBaseRpt>(w);
    };
    {
        auto w = open(finder);
        // Columns 2 onward are hidden, leaving the first two visible; close must return true for
        // the window to keep that layout.
        for (int c = 2; c < w->grid()->model()->columnCount(); ++c)   // the user keeps two columns
            w->grid()->setColumnHidden(c, true);
        EXPECT_TRUE(w->close());   // and the finder keeps them
    }
    QStringList summaryColumns;
    for (const report::Column& c : summary->columns)
        summaryColumns << c.title;
    {
        auto w = open(summary);
        // Every declared column of the summary is visible, whatever the finder kept.
        EXPECT_EQ(shown(w->grid()), summaryColumns);
        snapshot(w.get(), QStringLiteral("summary-after-finder"));
        EXPECT_TRUE(w->close());
    }
    auto w = open(finder);
    // On reopening, the finder shows just the two columns left visible before.
    EXPECT_EQ(shown(w->grid()), (QStringList{QStringLiteral("单号"), QStringLiteral("日期")}));
}

TEST_P(ReportWindow, ShortageListTurnsIntoAnOrder)
{
    // The order window is opened through this registry entry; TearDown removes it again.
    WindowRegistry::instance().add(QStringLiteral("订购单"), [this] {
        return static_cast<QWidget*>(new TfrmTradeBill(*findTradeBillWindow(purchaseBillWindows(), kBuyOrderKind), db()));
    });
    post(Kind::Receipt, QDate::currentDate(), QStringLiteral("A01"), 1, 10);   // 1 below its lower limit 3
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET LowerLimit=5 WHERE PdtNo='D04'"));   // none in stock
    auto* w = new TfrmBaseRpt(*report::find(QStringLiteral("缺货药品清单")), db());
    showActive(w);
    // A01 is short by 2 (1 in stock, limit 3) and D04 by 5 (none in stock, limit 5).
    EXPECT_EQ(column(w->grid(), 0), (QStringList{QStringLiteral("A01"), QStringLiteral("D04")}));
    auto press = [w] {
        showActive(w);
        auto* b = w->findChild<QToolButton*>(QStringLiteral("btnToOrder"));
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Space);
    };
    // The first press opens the order window filled from the list.
    press();
    auto* order = topLevel<TfrmTradeBill>();
    ASSERT_NE(order, nullptr);
    RowSet& items = order->items();
    ASSERT_EQ(items.count(), 2);
    QStringList lines;
    for (int r = 0; r < items.count(); ++r)
        lines << items.value(r, QStringLiteral("PdtNo")).toString() + QLatin1Char(' ') + items.value(r, QStringLiteral("UnitName")).toString()
                     + QLatin1Char(' ') + QString::number(items.value(r, QStringLiteral("Quantity")).toDouble()) + QLatin1Char(' ')
                     + QString::number(items.value(r, QStringLiteral("Price")).toDouble());
    // The purchase price of the unit, as a row typed by hand would take it.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("A01 盒 2 10"), QStringLiteral("D04 盒 5 7")}));

    sink.clear();
    // While the order window is open and unsaved, a second press gives the message and adds no
    // lines.
    press();
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("您正在编辑订购单，请先保存订购单再执行该操作！")});
    EXPECT_EQ(items.count(), 2);
    sink.clear();

    showActive(order);
    // Each entry splits at the bar into the header field and the text typed into its lookup box,
    // confirmed by Return.
    for (const char* field : {"ProviderNo|P1", "EmpNo|E1"}) {
        const QStringList f = QString::fromLatin1(field).split(QLatin1Char('|'));
        auto* box = qobject_cast<TZtDBLookupComboBoxEx*>(order->headerEditor(f[0]));
        ASSERT_NE(box, nullptr) << field;
        box->edit()->setFocus();
        QTest::keyClicks(box->edit(), f[1]);
        QTest::keyClick(box->edit(), Qt::Key_Return);
    }
    snapshot(order, QStringLiteral("shortage_order"));
    // Ctrl+S saves the order; the query then reads its head and lines back, ordered by drug
    // number, to compare them.
    QTest::keyClick(order, Qt::Key_S, Qt::ControlModifier);
    const QString no = order->head().value(QStringLiteral("BillNo")).toString();
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT A.ProviderNo, B.PdtNo, B.UnitName, B.Quantity, B.Price FROM T_Buy_Order A"
                                                 " JOIN T_Buy_OrderItem B ON B.BillNo = A.BillNo WHERE A.BillNo = ? ORDER BY B.PdtNo"),
                            {no});
    QStringList saved;
    while (q.next())
        saved << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), QString::number(q.value(3).toDouble()),
                             QString::number(q.value(4).toDouble())}
                     .join(QLatin1Char(' '));
    // The sink's texts are printed if the comparison fails, so a refusal to save shows up in the
    // output.
    EXPECT_EQ(saved, (QStringList{QStringLiteral("P1 A01 盒 2 10"), QStringLiteral("P1 D04 盒 5 7")})) << sink.texts().join(QLatin1Char('|')).toStdString();
}

// With more than ten stores the stock place asks which to show; cancelled, only the
// workstation's store.
TEST_P(ReportWindow, StockPlaceAsksForTheStoresBeyondTen)
{
    // Stores 03 to 11, zero-padded to two digits, are added to 01 and 02, making eleven.
    for (int i = 3; i <= 11; ++i)
        execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES (?, ?)"),
               {QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("库%1").arg(i)});
    post(Kind::Receipt, QDate::currentDate(), QStringLiteral("A01"), 4, 10, QStringLiteral("01"));
    post(Kind::Receipt, QDate::currentDate(), QStringLiteral("A01"), 6, 10, QStringLiteral("05"));
    const report::Declaration* place = report::find(QStringLiteral("药品货位表"));
    const QStringList fixed{QStringLiteral("药品编号"), QStringLiteral("药品名称"), QStringLiteral("规格"), QStringLiteral("核算单位"),
                            QStringLiteral("生产厂家")};

    // Ticks 二号库 and 库5 by keys.
    bool asked = false;
    // The report window puts up the store choice while it is being constructed, so the timer is
    // armed before new. It ticks row 1, moves down three rows to row 4, ticks that one too and
    // confirms with Return.
    QTimer::singleShot(0, [&] {
        auto* list = QApplication::activeModalWidget() ? QApplication::activeModalWidget()->findChild<QListWidget*>(QStringLiteral("lstStores"))
                                                       : nullptr;
        if (!list)
            return;
        asked = true;
        list->setFocus();
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Space);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Return);
    });
    auto* w = new TfrmBaseRpt(*place, db());
    EXPECT_TRUE(asked);
    // The ticked rows are store 02 and store 05, in list order.
    EXPECT_EQ(w->params().stores, (QStringList{QStringLiteral("02"), QStringLiteral("05")}));
    EXPECT_EQ(headers(w->grid()), (fixed + QStringList{QStringLiteral("二号库"), QStringLiteral("库5"), QStringLiteral("总计")}));
    // Five fixed columns come first, so column 6 is store 05, which holds the 6 received there.
    EXPECT_EQ(column(w->grid(), 6), QStringList{QStringLiteral("6")});
    showActive(w);
    snapshot(w, QStringLiteral("stock_place_chosen"));
    delete w;

    // Escape cancels the choice, and the report falls back to the workstation's store alone.
    QTimer::singleShot(0, [] {
        if (QWidget* dlg = QApplication::activeModalWidget())
            QTest::keyClick(dlg, Qt::Key_Escape);
    });
    w = new TfrmBaseRpt(*place, db());
    EXPECT_EQ(headers(w->grid()), (fixed + QStringList{QStringLiteral("一号库"), QStringLiteral("总计")}));
    // Column 5 is then store 01, holding the 4 received there.
    EXPECT_EQ(column(w->grid(), 5), QStringList{QStringLiteral("4")});
    delete w;
}

// Without this instantiation none of the TEST_P cases above would run.
MEDI_INSTANTIATE_DB_TEST(ReportWindow);

} // namespace
