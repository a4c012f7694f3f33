// The stock bill windows offscreen, driven by keys, for what only a window shows: the count
// filled by "自动盘点" (Ctrl+H and the scope dialog), counted and approved; the transfer's two
// store boxes, the batch dates of the issuing store, and the commands each window offers.

#include "core/Question.h"
#include "framework/RowSetModel.h"
#include "framework/ui_DBControls.h"
#include "framework/ui_GridTools.h"
#include "stock/bills/ufrmSelectPdt.h"
#include "stock/bills/ufrmStoreBill.h"
#include "tests/stockbills/StoreFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace medi::test;

namespace {

// With MEDI_SCREENSHOTS=DIR the window is saved as a picture for a look by eye.
void snapshot(QWidget* w, const QString& name)
{
    // Nothing is saved unless the variable is set.
    const QString dir = qEnvironmentVariable("MEDI_SCREENSHOTS");
    if (!dir.isEmpty())
        w->window()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Key clicks go to the active window's focus widget, so the window must really be active before
// any keys are sent.
void showActive(QWidget* w)
{
    w->resize(1100, 600);
    w->show();
    QApplication::setActiveWindow(w->window());
    w->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
}

// Selecting all first makes the typed code replace whatever the box held, and Enter commits the
// lookup.
void typeCode(TZtDBLookupComboBoxEx* box, const QString& code)
{
    box->edit()->setFocus();
    box->edit()->selectAll();
    QTest::keyClicks(box->edit(), code);
    QTest::keyClick(box->edit(), Qt::Key_Return);
}

// Types into the grid cell of the current row's column and ends with Enter.
void typeCell(TfrmBaseBill1& w, int row, const QString& column, const QString& text)
{
    // The first character is typed into the grid, which opens the cell's editor and moves focus to
    // it. The rest goes to that editor, which is why the editor must not be the grid itself.
    TDBGrid* g = w.DBGrid1;
    // A dialog may have had the focus last.
    QApplication::setActiveWindow(w.window());
    g->setFocus();
    // The model column is found by the column's position in items(), so the grid's model columns
    // are taken to follow items()' column order.
    g->setCurrentIndex(w.itemModel->index(row, w.items().indexOf(column)));
    QTest::keyClicks(g, text.left(1));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor);
    ASSERT_NE(editor, g);
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
}

} // namespace

class StoreWindows : public StoreBillTest {
protected:
    // Every question is answered with its preset answer, so no message box blocks the
    // keyboard-driven test.
    ScopedQuestionHandler questions{[](const QString&, const QString&, Answer pre) { return pre; }};
};

TEST_P(StoreWindows, CountFilledByTheAutomaticCountFromTheKeyboardThenCountedAndApproved)
{
    // Seeds two drugs, one batched and one unbatched, with prices, so the automatic count has
    // stock to fill in.
    approved(StoreBill::In, [](Bill& b) {
        b.add(QStringLiteral("A01"), 10, QStringLiteral("L1"), 2);
        b.add(QStringLiteral("B02"), 4, QString(), 1);
    });
    TfrmStoreCheck w(db());
    showActive(&w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("盘点单"));
    ASSERT_NE(w.mnuAutoCount, nullptr);
    // A count window offers no stock view and shows no total line.
    EXPECT_EQ(w.mnuStockView, nullptr);
    EXPECT_FALSE(w.sumLabel && w.sumLabel->isVisible());
    for (QLabel* l : w.findChildren<QLabel*>())
        EXPECT_FALSE(l->isVisible() && l->text() == QStringLiteral("合计:"));
    auto* emp = qobject_cast<TZtDBLookupComboBoxEx*>(w.headerEditor(QStringLiteral("EmpNo")));
    ASSERT_TRUE(emp);
    typeCode(emp, QStringLiteral("E1"));
    ASSERT_EQ(w.head().value(QStringLiteral("EmpNo")).toString(), QStringLiteral("E1"));
    // The count's number may be typed.
    EXPECT_FALSE(w.MSDBEdit1->isReadOnly());

    // Ctrl+H, then in the scope dialog: "全部药品" by Space, Enter.
    bool dialogSeen = false;
    // The Ctrl+H click below blocks inside the modal dialog's event loop, and this zero-delay
    // timer fires from within that loop. If no modal dialog is up, it returns and dialogSeen stays
    // false, which fails the assertion after the click.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TfrmSelectPdt*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        dialogSeen = true;
        // The dialog opens with the single-drug choice selected and its drug box on A01.
        EXPECT_TRUE(dlg->rbOne->isChecked());
        EXPECT_EQ(dlg->cbxPdt->dataSet()->value(QStringLiteral("PdtNo")).toString(), QStringLiteral("A01"));
        snapshot(dlg, QStringLiteral("stockcheck-scope"));
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
        dlg->rbAll->setFocus();
        QTest::keyClick(dlg->rbAll, Qt::Key_Space);
        EXPECT_TRUE(dlg->rbAll->isChecked());
        EXPECT_FALSE(dlg->cbxPdt->isEnabled());
        QTest::keyClick(dlg->rbAll, Qt::Key_Return);
    });
    QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(dialogSeen);
    // Two rows are expected, one for each stocked drug.
    ASSERT_EQ(w.items().count(), 2) << sink.texts().join(QLatin1Char('|')).toStdString();
    // The filled rows count as not yet changed.
    EXPECT_FALSE(w.MDataSet1->hasPendingChanges());
    EXPECT_EQ(w.items().value(0, QStringLiteral("PdtNo")).toString(), QStringLiteral("A01"));
    EXPECT_DOUBLE_EQ(w.items().value(0, QStringLiteral("StockQty")).toDouble(), 10);

    // Counted 7 of A01: a loss of 3 at the weighted price 2.
    typeCell(w, 0, QStringLiteral("Quantity"), QStringLiteral("7"));
    // CheckQty is counted minus stock: 7 − 10 = −3. Amt is −3 × 2 = −6.
    EXPECT_DOUBLE_EQ(w.items().value(0, QStringLiteral("CheckQty")).toDouble(), -3);
    EXPECT_DOUBLE_EQ(w.items().value(0, QStringLiteral("Amt")).toDouble(), -6);
    snapshot(&w, QStringLiteral("stockcheck-counted"));
    // Ctrl+S saves; Ctrl+A, below, approves.
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(w.MDataSet1->hasPendingChanges()) << sink.texts().join(QLatin1Char('|')).toStdString();
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(w.bill().isAudited()) << sink.texts().join(QLatin1Char('|')).toStdString();
    // After approval the lot in store 01 holds the counted 7, not the former 10.
    EXPECT_DOUBLE_EQ(lot("01", "A01", "L1"), 7);
    // Approved: no automatic count, no typed number.
    EXPECT_FALSE(w.mnuAutoCount->isEnabled());
    EXPECT_TRUE(w.MSDBEdit1->isReadOnly());
    snapshot(&w, QStringLiteral("stockcheck-approved"));
}

TEST_P(StoreWindows, TransferTakesBothStoresByTheirBoxesAndBatchDatesFromTheIssuingStore)
{
    // The same batch lies in two stores with different dates. The drug total is set to 6 + 2 = 8,
    // so the books agree and the final problems() check starts from a consistent state.
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate, AbateDate) VALUES "
                                "('01','A01','L1',6,'20250101','20270101')"));
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate, AbateDate) VALUES "
                                "('02','A01','L1',2,'20240202','20260202')"));
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET Quantity=8 WHERE PdtNo='A01'"));
    TfrmStoreShift w(db());
    showActive(&w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("调拨单"));
    EXPECT_EQ(w.mnuAutoCount, nullptr);
    ASSERT_NE(w.mnuStockView, nullptr);
    auto* out = qobject_cast<TZtDBLookupComboBoxEx*>(w.headerEditor(QStringLiteral("StoreNo_Out")));
    auto* in = qobject_cast<TZtDBLookupComboBoxEx*>(w.headerEditor(QStringLiteral("StoreNo_In")));
    auto* emp = qobject_cast<TZtDBLookupComboBoxEx*>(w.headerEditor(QStringLiteral("EmpNo")));
    ASSERT_TRUE(out && in && emp);
    // The issuing store starts as 01, shown by its name; the receiving store starts empty.
    EXPECT_EQ(w.head().value(QStringLiteral("StoreNo_Out")).toString(), QStringLiteral("01"));
    EXPECT_EQ(out->text(), QStringLiteral("一号库"));
    EXPECT_EQ(w.head().value(QStringLiteral("StoreNo_In")).toString(), QString());

    // Saved without a receiving store: both of its messages.
    typeCode(emp, QStringLiteral("E1"));
    // Clearing the sink makes message 0 the save's own.
    sink.clear();
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    // Both complaints arrive in one text, separated by newlines.
    EXPECT_EQ(sink.texts().value(0).split(QLatin1Char('\n')), (QStringList{QStringLiteral("调入仓库不能为空!"), QStringLiteral("仓库不存在!")}));

    // Issuing store 02, receiving 01: the batch's dates are the issuing store's.
    typeCode(out, QStringLiteral("02"));
    typeCode(in, QStringLiteral("01"));
    EXPECT_EQ(w.head().value(QStringLiteral("StoreNo_Out")).toString(), QStringLiteral("02"));
    EXPECT_EQ(w.head().value(QStringLiteral("StoreNo_In")).toString(), QStringLiteral("01"));
    EXPECT_EQ(in->text(), QStringLiteral("一号库"));
    TDBGrid* g = w.DBGrid1;
    g->setFocus();
    // Enter on the empty grid appends the first row.
    QTest::keyClick(g, Qt::Key_Return);   // the first row
    ASSERT_EQ(w.items().count(), 1);
    typeCell(w, 0, QStringLiteral("PdtNo"), QStringLiteral("A01"));
    typeCell(w, 0, QStringLiteral("BatchNo"), QStringLiteral("L1"));
    // The abate date is the one inserted for store 02, the issuing store, not store 01's.
    EXPECT_EQ(w.items().value(0, QStringLiteral("AbateDate")).toString(), QStringLiteral("20260202"));
    typeCell(w, 0, QStringLiteral("Quantity"), QStringLiteral("2"));
    // Enter on the last column opened a new row; the approval's save drops it untyped.
    EXPECT_EQ(w.items().count(), 2);
    // The price is the cost price, not typed.
    EXPECT_FALSE(w.itemModel->flags(w.itemModel->index(0, w.items().indexOf(QStringLiteral("Price")))) & Qt::ItemIsEditable);
    snapshot(&w, QStringLiteral("stockshift"));
    // Approval moves 2 from store 02 to 01: store 02 goes from 2 to 0, and store 01 goes from 6 to
    // 8.
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(w.bill().isAudited()) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(lot("02", "A01", "L1"), 0);
    EXPECT_DOUBLE_EQ(lot("01", "A01", "L1"), 8);
    EXPECT_EQ(problems(), QStringList());
}

TEST_P(StoreWindows, StockInAndOutOfferTheStockViewAndATotal)
{
    for (int k = 0; k < 2; ++k) {
        // Both windows run through the same checks through a pointer to their common base.
        std::unique_ptr<TfrmStoreBill> w;
        if (k == 0)
            w = std::make_unique<TfrmStoreIn>(db());
        else
            w = std::make_unique<TfrmStoreOut>(db());
        showActive(w.get());
        EXPECT_EQ(w->windowTitle(), k == 0 ? QStringLiteral("入库单") : QStringLiteral("出库单"));
        ASSERT_NE(w->mnuStockView, nullptr);
        EXPECT_FALSE(w->mnuStockView->isEnabled());   // no row yet
        ASSERT_NE(w->sumLabel, nullptr);
        EXPECT_TRUE(w->sumLabel->isVisible());
        // The Barcode column exists and is visible only on the stock-in window.
        EXPECT_EQ(w->items().indexOf(QStringLiteral("Barcode")) >= 0 && !w->DBGrid1->isColumnHidden(w->items().indexOf(QStringLiteral("Barcode"))),
                  k == 0);
        snapshot(w.get(), k == 0 ? QStringLiteral("storein") : QStringLiteral("storeout"));
    }
}

MEDI_INSTANTIATE_DB_TEST(StoreWindows);
