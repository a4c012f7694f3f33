// The delivery, return and order windows offscreen, driven by keys: what only a window shows
// (the choice boxes of the stop flag and the refund mode, the audit stamp and read-only state
// after an approval by Ctrl+A, the bills' own commands and their buttons).

#include "tests/support/WindowTest.h"
#include "core/BatchDate.h"
#include "core/Question.h"
#include "framework/RowSetModel.h"
#include "framework/ui_DBControls.h"
#include "framework/ui_GridTools.h"
#include "purchase/udmBuyBack.h"
#include "purchase/udmBuyOrder.h"
#include "purchase/ufrmBuyPick.h"
#include "core/ufrmShowChild.h"
#include "purchase/ufrmPurchase.h"
#include "bills/ui_BillExtras.h"
#include "sales/ufrmSales.h"
#include "sales/ufrmSalePick.h"
#include "tests/sales/SaleFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QTest>
#include <QToolButton>

using namespace medi::test;

namespace {

void showActive(QWidget* w) { medi::test::showActive(w, QSize(1100, 600)); }

void pickCode(TfrmBaseBill1& w, const char* column, const char* code)
{
    auto* box = qobject_cast<TZtDBLookupComboBoxEx*>(w.headerEditor(QString::fromLatin1(column)));
    ASSERT_TRUE(box) << column;
    box->edit()->setFocus();
    QTest::keyClicks(box->edit(), QString::fromLatin1(code));
    QTest::keyClick(box->edit(), Qt::Key_Return);
}

// Types into a grid cell: the first key opens the editor, the rest goes into it, Enter commits.
void typeCell(TfrmBaseBill1& w, int row, const char* column, const QString& text)
{
    TDBGrid* g = w.DBGrid1;
    g->setFocus();
    g->setCurrentIndex(w.itemModel->index(row, w.items().indexOf(QString::fromLatin1(column))));
    QTest::keyClick(g, text.at(0).toLatin1());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, g);
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
}

// One row of A01 as the program fills it.
void addRow(TfrmBaseBill1& w)
{
    RowSet& s = w.items();
    ASSERT_TRUE(s.append());
    ASSERT_TRUE(s.setValue(QStringLiteral("PdtNo"), QStringLiteral("A01")));
    ASSERT_TRUE(s.setValue(QStringLiteral("Quantity"), 1));
    ASSERT_TRUE(s.setValue(QStringLiteral("Price"), 10));
    s.post();
}

} // namespace

class SaleWindows : public SaleTest {
protected:
    ScopedQuestionHandler questions{[](const QString&, const QString&, Answer pre) { return pre; }};
};

TEST_P(SaleWindows, DeliveryEnteredSavedAndApprovedWithTheKeyboard)
{
    receive(QStringLiteral("A01"), 5, 6, QStringLiteral("L2"), QStringLiteral("20280101"));
    receive(QStringLiteral("A01"), 5, 8, QStringLiteral("L1"), QStringLiteral("20270101"));
    TfrmSalePick w(db());
    showActive(&w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("销售单"));
    EXPECT_TRUE(w.MSDBEdit1->text().startsWith(QStringLiteral("XS")));
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("lblDays")));
    for (const char* name : {"btnUseOrder", "btnPriceHis", "btnStockView"})
        EXPECT_NE(w.findChild<QToolButton*>(QString::fromLatin1(name)), nullptr) << name;
    pickCode(w, "ClientNo", "c1");
    pickCode(w, "EmpNo", "E1");

    // The drug typed in the grid brings its first-expiring batch, its dates and the price.
    TDBGrid* g = w.DBGrid1;
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Return);
    ASSERT_EQ(w.items().count(), 1);
    typeCell(w, 0, "PdtNo", QStringLiteral("a01"));
    RowSet& s = w.items();
    EXPECT_EQ(s.value(0, QStringLiteral("PdtNo")).toString(), QStringLiteral("A01"));
    EXPECT_EQ(s.value(0, QStringLiteral("BatchNo")).toString(), QStringLiteral("L1"));
    EXPECT_EQ(s.value(0, QStringLiteral("AbateDate")).toString(), QStringLiteral("20270101"));
    EXPECT_DOUBLE_EQ(s.value(0, QStringLiteral("Price")).toDouble(), 12);
    typeCell(w, 0, "Quantity", QStringLiteral("3"));
    // The dates and the unit are never typed; the cost is not shown.
    for (const char* c : {"ManuDate", "AbateDate", "UnitName", "OrderBillNo"})
        EXPECT_FALSE(w.itemModel->flags(w.itemModel->index(0, s.indexOf(QString::fromLatin1(c)))) & Qt::ItemIsEditable) << c;
    EXPECT_TRUE(g->isColumnHidden(s.indexOf(QStringLiteral("Cost"))));
    EXPECT_TRUE(w.mnuStockView->isEnabled());
    EXPECT_FALSE(w.mnuPriceHis->isEnabled());   // no price-history window installed here

    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(w.MDataSet1->hasPendingChanges()) << sink.texts().join(QLatin1Char('|')).toStdString();
    const QString no = w.head().value(QStringLiteral("BillNo")).toString();
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(isAudit(QStringLiteral("T_Sale_Pick"), no), 1);
    EXPECT_DOUBLE_EQ(lotQty(QStringLiteral("01"), QStringLiteral("A01"), QStringLiteral("L1")), 2);
    EXPECT_TRUE(w.imgAudit->isVisible());
    EXPECT_EQ(w.btnAudit->text(), QStringLiteral("反审"));
    EXPECT_TRUE(g->readOnlyGrid);
    EXPECT_FALSE(w.mnuUseOrder->isEnabled());
    // The stamped cost reached the shown rows: the margin is measured against it now.
    EXPECT_NEAR(s.value(0, QStringLiteral("SaleRate")).toDouble(), (12.0 - 7) / 7 * 100, 1e-9);
    snapshot(&w, QStringLiteral("salepick-approved"));

    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(isAudit(QStringLiteral("T_Sale_Pick"), no), 0);
    EXPECT_FALSE(w.imgAudit->isVisible());
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 10);
}

// The refund mode is shown by its text and chosen from its list; it stands still once approved.
// A delivery to a retail customer names the buyer of ephedrine compounds in its header; the
// approval (Ctrl+A) refuses it without one and takes it with one.
TEST_P(SaleWindows, TheDeliveryHeaderTakesTheBuyerOfEphedrineCompounds)
{
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET Ephedrine = 1 WHERE PdtNo = 'A01'"));
    execOk(db(), QStringLiteral("UPDATE TF_Client SET IsRetail = 1 WHERE ClientNo = 'C1'"));
    receive(QStringLiteral("A01"), 5, 6, QStringLiteral("L1"), QStringLiteral("20280101"));
    TfrmSalePick w(db());
    showActive(&w);
    pickCode(w, "ClientNo", "c1");
    pickCode(w, "EmpNo", "E1");
    addRow(w);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(w.MDataSet1->hasPendingChanges()) << sink.texts().join(QLatin1Char('|')).toStdString();
    const QString no = w.head().value(QStringLiteral("BillNo")).toString();
    sink.clear();
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(isAudit(QStringLiteral("T_Sale_Pick"), no), 0);
    EXPECT_TRUE(sink.texts().join(QLatin1Char('\n')).contains(QStringLiteral("购买含麻黄碱类复方制剂须登记购药人姓名和身份证号!")))
        << sink.texts().join(QLatin1Char('|')).toStdString();

    for (const auto& [column, typed] : {std::pair{"BuyerName", QStringLiteral("张三")}, std::pair{"BuyerIdNo", QStringLiteral("11010519491231002X")}}) {
        QWidget* e = w.headerEditor(QString::fromLatin1(column));
        ASSERT_TRUE(e) << column;
        e->setFocus();
        commitText(e, typed);
        QTest::keyClick(e, Qt::Key_Return);
    }
    snapshot(&w, QStringLiteral("salepick-buyer"));
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(isAudit(QStringLiteral("T_Sale_Pick"), no), 1) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT BuyerIdNo FROM T_Sale_Pick WHERE BillNo=?"), {no}).toString(),
              QStringLiteral("11010519491231002X"));
}

TEST_P(SaleWindows, ReturnsChooseTheirRefundModeFromTheList)
{
    {
        TfrmTradeBill w(*findTradeBillWindow(salesBillWindows(), kSaleBackKind), db());
        showActive(&w);
        ASSERT_TRUE(w.cbxRefundMode);
        QStringList texts;
        for (int i = 0; i < w.cbxRefundMode->count(); ++i)
            texts << w.cbxRefundMode->itemText(i);
        EXPECT_EQ(texts, (QStringList{QStringLiteral("冲应收"), QStringLiteral("转预收"), QStringLiteral("退现款")}));
        EXPECT_EQ(w.cbxRefundMode->currentText(), QStringLiteral("冲应收"));
        w.cbxRefundMode->setFocus();
        QTest::keyClick(w.cbxRefundMode, Qt::Key_Down);
        QTest::keyClick(w.cbxRefundMode, Qt::Key_Down);
        EXPECT_EQ(w.head().value(QStringLiteral("RefundMode")).toInt(), 2);
        // Copying a delivery needs a customer first.
        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("您没有选择客户，不能做此操作！")});
        pickCode(w, "ClientNo", "C1");
        pickCode(w, "EmpNo", "E1");
        addRow(w);   // a bill without rows is not saved
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(w.MDataSet1->hasPendingChanges()) << sink.texts().join(QLatin1Char('|')).toStdString();
        const QString no = w.head().value(QStringLiteral("BillNo")).toString();
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT RefundMode FROM T_Sale_Back WHERE BillNo=?"), {no}).toInt(), 2);
        QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(isAudit(QStringLiteral("T_Sale_Back"), no), 1);
        EXPECT_FALSE(w.cbxRefundMode->isEnabled());
        EXPECT_EQ(w.cbxRefundMode->currentText(), QStringLiteral("退现款"));
        EXPECT_FALSE(w.mnuUsePick->isEnabled());
    }
    TfrmTradeBill b(*findTradeBillWindow(purchaseBillWindows(), kBuyBackKind), db());
    showActive(&b);
    QStringList texts;
    for (int i = 0; i < b.cbxRefundMode->count(); ++i)
        texts << b.cbxRefundMode->itemText(i);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("冲应付"), QStringLiteral("转预付"), QStringLiteral("退现款")}));
    EXPECT_EQ(b.windowTitle(), QStringLiteral("进货退货单"));
}

// Orders: the stop flag by its text, the grid's export offered, stock untouched by approval.
TEST_P(SaleWindows, OrdersShowTheirStopFlagAndOfferExcel)
{
    TfrmTradeBill w(*findTradeBillWindow(salesBillWindows(), kSaleOrderKind), db());
    showActive(&w);
    ASSERT_TRUE(w.cbxIsStop);
    EXPECT_EQ(w.cbxIsStop->currentText(), QStringLiteral("正常"));
    EXPECT_TRUE(w.commandAction(Cmd::Excel)->isVisible());
    auto* excel = w.findChild<QToolButton*>(QStringLiteral("btnExcel"));
    ASSERT_TRUE(excel);
    EXPECT_EQ(excel->text(), QStringLiteral("Excel"));
    EXPECT_FALSE(w.commandAction(Cmd::Modify)->isVisible());
    pickCode(w, "ClientNo", "C1");
    pickCode(w, "EmpNo", "E1");
    w.cbxIsStop->setFocus();
    QTest::keyClick(w.cbxIsStop, Qt::Key_Down);
    EXPECT_EQ(w.head().value(QStringLiteral("IsStop")).toInt(), 1);
    addRow(w);   // a bill without rows is not saved
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(w.MDataSet1->hasPendingChanges()) << sink.texts().join(QLatin1Char('|')).toStdString();
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(w.cbxIsStop->isEnabled());
    EXPECT_EQ(w.cbxIsStop->currentText(), QStringLiteral("中止"));

    TfrmTradeBill b(*findTradeBillWindow(purchaseBillWindows(), kBuyOrderKind), db());
    showActive(&b);
    EXPECT_EQ(b.windowTitle(), QStringLiteral("订购单"));

    // Every bill of this group opens from its command.
    registerPurchaseWindows();
    registerSalesWindows();
    for (const char* name : {"订购单", "进货退货单", "订销单", "销售单", "销售退货单"})
        EXPECT_TRUE(WindowRegistry::instance().has(QString::fromUtf8(name))) << name;
    EXPECT_EQ(b.cbxIsStop->currentText(), QStringLiteral("正常"));
    EXPECT_TRUE(b.findChild<QToolButton*>(QStringLiteral("btnExcel")));
}

MEDI_INSTANTIATE_DB_TEST(SaleWindows);

// Batch dates typed in any common form are stored as yyyymmdd, a non-date is refused,
// and the delivery then proposes the batch that expires first. The receipt runs in the MDI area
// at its default size, as the clerk sees it.
TEST_P(SaleWindows, TypedBatchDatesAreStoredAsYyyymmddAndTheDeliveryTakesTheEarliestExpiry)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1280, 900);
    setMdiArea(area);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    // One receipt of three lots of A01, each expiry typed in another form.
    auto* w = qobject_cast<TfrmBuyPick*>(
        ShowChild(QStringLiteral("TfrmBuyPick"), [this] { return new TfrmBuyPick(db()); }, ShowMode::NonModal));
    ASSERT_TRUE(w);
    QCoreApplication::processEvents();
    snapshot(w, QStringLiteral("buypick-default-size"));
    pickCode(*w, "ProviderNo", "P1");
    pickCode(*w, "EmpNo", "E1");
    const struct {
        const char* batch;
        const char* typed;
        const char* stored;
    } lots[] = {{"L9", "2028-10-31", "20281031"}, {"L8", "2027.03.05", "20270305"}, {"L7", "2027/12/1", "20271201"}};
    RowSet& s = w->items();
    for (int r = 0; r < 3; ++r) {
        if (r > 0) {
            w->DBGrid1->setFocus();
            QTest::keyClick(w->DBGrid1, Qt::Key_Insert, Qt::ShiftModifier);
        } else {
            w->DBGrid1->setFocus();
            QTest::keyClick(w->DBGrid1, Qt::Key_Return);
        }
        ASSERT_EQ(s.count(), r + 1);
        typeCell(*w, r, "PdtNo", QStringLiteral("a01"));
        typeCell(*w, r, "BatchNo", QString::fromLatin1(lots[r].batch));
        typeCell(*w, r, "AbateDate", QString::fromLatin1(lots[r].typed));
        EXPECT_EQ(s.value(r, QStringLiteral("AbateDate")).toString(), QString::fromLatin1(lots[r].stored)) << lots[r].typed;
        typeCell(*w, r, "Quantity", QStringLiteral("2"));
    }
    // Not a date: refused with the system's message, the typed text kept in the cell for mending.
    sink.clear();
    typeCell(*w, 0, "ManuDate", QStringLiteral("garbage!"));
    ASSERT_EQ(sink.texts(), QStringList{batchdate::message(QStringLiteral("ManuDate"))});
    EXPECT_EQ(s.value(0, QStringLiteral("ManuDate")).toString(), QString());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    QTest::keyClick(editor, Qt::Key_Escape);   // Esc leaves the cell, not the window
    EXPECT_TRUE(w->isVisible());
    QTest::keyClick(w->DBGrid1, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(w->MDataSet1->hasPendingChanges()) << sink.texts().join(QLatin1Char('|')).toStdString();
    QTest::keyClick(w->DBGrid1, Qt::Key_A, Qt::ControlModifier);
    const QString no = w->head().value(QStringLiteral("BillNo")).toString();
    EXPECT_EQ(isAudit(QStringLiteral("T_Buy_Pick"), no), 1);
    for (const auto& l : lots)
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT AbateDate FROM TF_PdtStockItem WHERE PdtNo='A01' AND BatchNo=?"),
                         {QString::fromLatin1(l.batch)})
                      .toString(),
                  QString::fromLatin1(l.stored));
    QTest::keyClick(w->DBGrid1, Qt::Key_Escape);   // closes window and frame
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(area->subWindowList().size(), 0);

    // The delivery proposes L8, which expires first (2027-03-05), not the later lots.
    auto* d = qobject_cast<TfrmSalePick*>(
        ShowChild(QStringLiteral("TfrmSalePick"), [this] { return new TfrmSalePick(db()); }, ShowMode::NonModal));
    ASSERT_TRUE(d);
    QCoreApplication::processEvents();
    pickCode(*d, "ClientNo", "C1");
    pickCode(*d, "EmpNo", "E1");
    d->DBGrid1->setFocus();
    for (const QChar c : QStringLiteral("a01"))   // typed into the empty grid: the first row starts
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(d->items().count(), 1);
    EXPECT_EQ(d->items().value(0, QStringLiteral("BatchNo")).toString(), QStringLiteral("L8"));
    EXPECT_EQ(d->items().value(0, QStringLiteral("AbateDate")).toString(), QStringLiteral("20270305"));
    area->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setMdiArea(nullptr);
}
