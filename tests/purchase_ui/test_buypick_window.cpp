// The receipt window offscreen, driven by keys: a drug entered by its package barcode, the bill
// saved and approved, and the receipt's own commands.

#include "tests/support/WindowTest.h"
#include "core/Question.h"
#include "framework/RowSetModel.h"
#include "framework/ui_DBControls.h"
#include "framework/ui_GridTools.h"
#include "purchase/ufrmBuyPick.h"
#include "tests/purchase/BuyFixture.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QComboBox>

using namespace medi::test;

namespace {

// Shows the window at 1000x600, the size every test in this file uses.
void showActive(QWidget* w) { medi::test::showActive(w, QSize(1000, 600)); }

// The window with its stock view replaced by a note of the drug asked for.
class Window : public TfrmBuyPick {
public:
    using TfrmBuyPick::TfrmBuyPick;
    // Each drug number the stock command asks for is recorded here instead of opening the stock
    // view.
    QStringList stockAsked;
    // Returned in place of a file choice. The import test clears it so the import cannot open any
    // file.
    QString importFile;

protected:
    void showStock(const QString& pdtNo) override { stockAsked << pdtNo; }
    QString chooseImportFile() override { return importFile; }
};

} // namespace

// Adds to the purchase fixture a barcode and an empty stock row for drug A01, batch L7.
class BuyPickWindow : public BuyTest {
protected:
    void SetUp() override
    {
        BuyTest::SetUp();
        // Stops before inserting rows when the base setup skipped the test or failed fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Ties barcode 6901234567892 to A01 and batch L7, so scanning it fills both the drug and
        // the batch.
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtBarcode (PdtNo, Barcode, BatchNo) VALUES ('A01','6901234567892','L7')"));
        // Starts the batch at quantity 0. Approving 12 raises it to 12, and withdrawing brings it
        // back to 0. AbateDate 20360105 is the date the grid row is expected to show.
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate, AbateDate) "
                                    "VALUES ('01','A01','L7',0,'20240105','20360105')"));
    }
    // Each question is answered with the Answer it is passed as pre, so confirmations never block
    // the offscreen run.
    ScopedQuestionHandler questions{[](const QString&, const QString&, Answer pre) { return pre; }};
};

TEST_P(BuyPickWindow, ReceiptEnteredByBarcodeSavedAndApprovedWithTheKeyboard)
{
    Window w(db());
    showActive(&w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("进货单"));
    // A new bill is numbered as soon as the window opens, and the number starts with JH.
    EXPECT_TRUE(w.MSDBEdit1->text().startsWith(QStringLiteral("JH")));

    // Supplier and clerk by their codes.
    auto* provider = qobject_cast<TZtDBLookupComboBoxEx*>(w.headerEditor(QStringLiteral("ProviderNo")));
    auto* emp = qobject_cast<TZtDBLookupComboBoxEx*>(w.headerEditor(QStringLiteral("EmpNo")));
    ASSERT_TRUE(provider && emp);
    provider->edit()->setFocus();
    // The supplier is picked by typing its code and pressing Return.
    QTest::keyClicks(provider->edit(), QStringLiteral("P1"));
    QTest::keyClick(provider->edit(), Qt::Key_Return);
    emp->edit()->setFocus();
    // Typed in lower case, but stored as E1, as the check below shows.
    QTest::keyClicks(emp->edit(), QStringLiteral("e1"));
    QTest::keyClick(emp->edit(), Qt::Key_Return);
    EXPECT_EQ(w.head().value(QStringLiteral("ProviderNo")).toString(), QStringLiteral("P1"));
    EXPECT_EQ(w.head().value(QStringLiteral("EmpNo")).toString(), QStringLiteral("E1"));
    // A remark in Chinese.
    if (auto* memo = qobject_cast<QLineEdit*>(w.memo)) {
        memo->setFocus();
        commitText(memo, QStringLiteral("随货到"));
        QTest::keyClick(memo, Qt::Key_Return);
    }

    // The package barcode in the drug column gives the drug and its batch, and with them the
    // unit, the price and the batch's dates.
    TDBGrid* g = w.DBGrid1;
    g->setFocus();
    // Return on an empty grid appends the first item row.
    QTest::keyClick(g, Qt::Key_Return);
    ASSERT_EQ(w.items().count(), 1);
    g->setCurrentIndex(w.itemModel->index(0, w.items().indexOf(QStringLiteral("PdtNo"))));
    // The key 6 opens the cell editor holding that digit. The rest is typed into it, giving the
    // full barcode 6901234567892.
    QTest::keyClick(g, Qt::Key_6);
    QWidget* editor = QApplication::focusWidget();
    // The editor must have taken focus; otherwise the following keys would go to the grid.
    ASSERT_NE(editor, g);
    QTest::keyClicks(editor, QStringLiteral("901234567892"));
    QTest::keyClick(editor, Qt::Key_Return);
    RowSet& s = w.items();
    EXPECT_EQ(s.value(0, QStringLiteral("PdtNo")).toString(), QStringLiteral("A01"));
    EXPECT_EQ(s.value(0, QStringLiteral("BatchNo")).toString(), QStringLiteral("L7"));
    EXPECT_EQ(s.value(0, QStringLiteral("UnitName")).toString(), QStringLiteral("盒"));
    EXPECT_DOUBLE_EQ(s.value(0, QStringLiteral("Price")).toDouble(), 10);
    EXPECT_EQ(s.value(0, QStringLiteral("AbateDate")).toString(), QStringLiteral("20360105"));
    EXPECT_EQ(s.value(0, QStringLiteral("PdtName")).toString(), QStringLiteral("阿莫西林胶囊"));

    // The quantity.
    g->setFocus();
    g->setCurrentIndex(w.itemModel->index(0, s.indexOf(QStringLiteral("Quantity"))));
    // The first digit opens the editor and the second is appended: 1 then 2 gives 12.
    QTest::keyClick(g, Qt::Key_1);
    editor = QApplication::focusWidget();
    QTest::keyClicks(editor, QStringLiteral("2"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(s.value(0, QStringLiteral("Quantity")).toDouble(), 12);

    // The stock status of the row's drug.
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    // Ctrl+T asked for the stock of the current row's drug, and only once.
    EXPECT_EQ(w.stockAsked, QStringList{QStringLiteral("A01")});

    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    // No pending changes means the save reached the database. On failure, the collected messages
    // are printed.
    ASSERT_FALSE(w.MDataSet1->hasPendingChanges()) << sink.texts().join(QLatin1Char('|')).toStdString();
    const QString no = w.head().value(QStringLiteral("BillNo")).toString();
    // The Chinese remark survives the round trip to T_Buy_Pick.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Memo FROM T_Buy_Pick WHERE BillNo=?"), {no}).toString(), QStringLiteral("随货到"));
    EXPECT_EQ(w.commandAction(Cmd::Audit)->text(), QStringLiteral("审核"));
    snapshot(&w, QStringLiteral("buypick-saved"));

    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A approves the saved bill: IsAudit becomes 1 and the batch's stock rises from 0 to 12.
    EXPECT_EQ(isAudit(no), 1);
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT Quantity FROM TF_PdtStockItem WHERE StoreNo='01' AND PdtNo='A01' "
                                                 "AND BatchNo='L7'"))
                         .toDouble(),
                     12);
    EXPECT_TRUE(w.imgAudit->isVisible());
    // After approval, the audit command and its button are relabelled for withdrawal, and header,
    // grid, use-order and delete are locked.
    EXPECT_EQ(w.commandAction(Cmd::Audit)->text(), QStringLiteral("反审"));
    EXPECT_EQ(w.btnAudit->text(), QStringLiteral("反审"));
    EXPECT_TRUE(provider->edit()->isReadOnly());
    EXPECT_TRUE(g->readOnlyGrid);
    EXPECT_FALSE(w.mnuUseOrder->isEnabled());
    EXPECT_FALSE(w.commandAction(Cmd::Delete)->isEnabled());
    snapshot(&w, QStringLiteral("buypick-approved"));

    // Withdrawn with the same key: editable again, the stock gone.
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(isAudit(no), 0);
    EXPECT_FALSE(w.imgAudit->isVisible());
    EXPECT_FALSE(provider->edit()->isReadOnly());
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 0);
}

TEST_P(BuyPickWindow, UseOrderNeedsASupplierAndImportCancelledSaysSo)
{
    Window w(db());
    showActive(&w);
    // The toolbar buttons are found by object name. A missing one reports its name.
    for (const char* name : {"btnUseOrder", "btnPriceHis", "btnStockView"})
        EXPECT_NE(w.findChild<QToolButton*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_TRUE(w.mnuUseOrder->isEnabled());
    // Ctrl+O with no supplier chosen only shows the message.
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("您没有选择供应商，不能做此操作！")});
    // Cleared so the next check sees only the import's message.
    sink.clear();
    w.importFile.clear();
    QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("无法打开外部数据文件!")});
    // Hidden commands of the bill windows.
    EXPECT_FALSE(w.commandAction(Cmd::Modify)->isVisible());
    EXPECT_FALSE(w.commandAction(Cmd::Cancel)->isVisible());
    EXPECT_FALSE(w.commandAction(Cmd::Excel)->isVisible());
}

// Runs every TEST_P of this fixture once per database parameter, including the one defined below.
MEDI_INSTANTIATE_DB_TEST(BuyPickWindow);

// The formats of the receipt come from its print layouts; Ctrl+W previews the unsaved bill in the
// chosen one, and "自定义" wants a saved bill first.
TEST_P(BuyPickWindow, PreviewOfTheUnsavedBillInEachFormat)
{
    Window w(db());
    showActive(&w);
    QStringList formats;
    for (int i = 0; i < w.cbxPrintFormat->count(); ++i)
        formats << w.cbxPrintFormat->itemText(i);
    EXPECT_EQ(formats, (QStringList{QStringLiteral("格式一"), QStringLiteral("格式二"), QStringLiteral("自定义")}));

    auto* provider = qobject_cast<TZtDBLookupComboBoxEx*>(w.headerEditor(QStringLiteral("ProviderNo")));
    ASSERT_TRUE(provider);
    provider->edit()->setFocus();
    QTest::keyClicks(provider->edit(), QStringLiteral("P1"));
    QTest::keyClick(provider->edit(), Qt::Key_Return);
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_Return);
    ASSERT_EQ(w.items().count(), 1);
    // The row is filled directly, without keys, since only the preview is under test.
    ASSERT_TRUE(w.items().setValue(QStringLiteral("PdtNo"), QStringLiteral("A01")));
    ASSERT_TRUE(w.items().setValue(QStringLiteral("Quantity"), 3));

    // Ctrl+W is sent to the grid, so the window must be active again after each preview closes.
    // The lambda returns whether it became active.
    const auto activate = [&w] {
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        return QTest::qWaitForWindowActive(&w);
    };
    for (int format : {0, 1}) {
        ASSERT_TRUE(activate());
        w.cbxPrintFormat->setCurrentIndex(format);
        QStringList seen;
        // The preview is modal and runs its own event loop, so this zero-delay timer fires inside
        // it. It records the preview's name and title, takes a snapshot and closes it, which lets
        // keyClick return. If no preview opened, seen stays empty.
        QTimer::singleShot(0, [&seen, format] {
            QWidget* preview = QApplication::activeModalWidget();
            if (!preview)
                return;
            seen << preview->objectName() << preview->windowTitle();
            snapshot(preview, QStringLiteral("preview-%1").arg(format));
            preview->close();
        });
        QTest::keyClick(w.DBGrid1, Qt::Key_W, Qt::ControlModifier);
        // Either format's preview is titled with the bill's name, not with its layout's.
        EXPECT_EQ(seen, (QStringList{QStringLiteral("frmPrintPreview"), QStringLiteral("进货单")}));
    }
    // Neither preview produced any message.
    EXPECT_TRUE(sink.entries.isEmpty()) << qPrintable(sink.texts().join(QLatin1Char('\n')));

    ASSERT_TRUE(activate());
    // Index 2 is the custom format, which refuses an unsaved bill with a message instead of a
    // preview.
    w.cbxPrintFormat->setCurrentIndex(2);
    QTest::keyClick(w.DBGrid1, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("请先保存单据，再打印！")});
}
