// The counter's windows offscreen, driven by real key presses: the sale screen's keys, held
// bills, payment, discount, the receipt on paper and the receipt designer.

#include "core/uPublic_Var.h"
#include "core/ufrmSelectDlg.h"
#include "masterdata/ufrmMasterData.h"
#include "masterdata/ufrmPdtDlg.h"
#include "pos/PdtFinder.h"
#include "pos/ufrmFindPdtPos.h"
#include "tests/support/SysFixture.h"
#include "pos/PosItemModel.h"
#include "pos/ufrmAgio.h"
#include "pos/ufrmPay.h"
#include "pos/ufrmPos.h"
#include "pos/ufrmPosGrid.h"
#include "pos/ufrmPosPrint.h"
#include "pos/ufrmPosSetting.h"
#include "pos/ufrmPosSettingItem.h"
#include "pos/urptPosBill.h"
#include "stock/StockView.h"
#include "tests/pos/PosFixture.h"
#include "tests/support/SaleStop.h"
#include "tests/support/WindowTest.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QDialog>
#include <QPointer>
#include <QTimer>

using namespace medi::test;

namespace {
const QString P1 = QStringLiteral("P1");
const QString P2 = QStringLiteral("P2");


void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(w, Qt::Key(key), mods); }

QString pdfInfo(const QString& file, const QString& field)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    return {};
}
} // namespace

class PosWindows : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addDrug(P1, QStringLiteral("瓶"), 12.5, QStringLiteral("感冒灵颗粒"), false, QStringLiteral("GML"));
        addUnit(P1, QStringLiteral("盒"), 0.5, 24);
        addDrug(P2, QStringLiteral("支"), 3, QStringLiteral("眼药水"));
        receive(QStringLiteral("01"), P1, QStringLiteral("瓶"), {{"A", 4, 5, "20360101"}, {"B", 6, 5, "20370101"}});
        receive(QStringLiteral("01"), P2, QStringLiteral("支"), {{"X1", 10, 1, "20360301"}});
        CurrentStoreNo = QStringLiteral("01");
        CurrentOperAcc = QStringLiteral("收银员");
        CurrentRights = QString(250, QLatin1Char('1'));
        AmtFormat = QStringLiteral("#,##0.00");
        QtyFormat = QStringLiteral("#,##0.##");
        w = std::make_unique<TfrmPos>(db(), m_temp);
        w->startSession();
        w->resize(1280, 800);
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void TearDown() override
    {
        w.reset();
        PosTest::TearDown();
    }
    // After a modal window the screen becomes active again before its keys work.
    void reactivate()
    {
        QApplication::setActiveWindow(w.get());
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void scan(const QString& code, const QString& qty = QStringLiteral("1"))
    {
        press(w.get(), Qt::Key_Insert);
        w->quantityBox()->setText(qty);
        QTest::keyClicks(w->codeBox(), code);
        press(w->codeBox(), Qt::Key_Return);
    }
    std::unique_ptr<TfrmPos> w;
};

TEST_P(PosWindows, EntryKeysAndTheGrid)
{
    scan(QStringLiteral("p1"));
    scan(QStringLiteral("gml"), QStringLiteral("2"));
    ASSERT_EQ(w->dm()->lineCount(), 2);
    EXPECT_TRUE(w->codeBox()->text().isEmpty());
    EXPECT_EQ(w->quantityBox()->text(), QStringLiteral("1"));
    EXPECT_EQ(w->focusWidget(), w->codeBox());
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("edtStock"))->text(), QStringLiteral("10 瓶"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblAmt"))->text(), QStringLiteral("37.50"));

    press(w.get(), Qt::Key_PageDown);
    EXPECT_TRUE(w->quantityBox()->hasFocus());
    press(w.get(), Qt::Key_PageUp);
    EXPECT_TRUE(w->grid()->hasFocus());
    EXPECT_EQ(w->grid()->currentIndex().column(), int(PosItemModel::Quantity));

    // Typing into the quantity cell and Enter stores it and moves to the next column.
    QTest::keyClicks(w->grid(), QStringLiteral("3"));
    press(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(w->dm()->lines()[w->grid()->currentIndex().row()].quantity, 3);
    EXPECT_EQ(w->grid()->currentIndex().column(), int(PosItemModel::Price));
    press(w->grid(), Qt::Key_Return);
    EXPECT_EQ(w->grid()->currentIndex().column(), int(PosItemModel::Agio));

    // A quantity of 0 is refused and the line keeps its quantity.
    press(w.get(), Qt::Key_PageUp);
    const int row = w->grid()->currentIndex().row();
    sink.clear();
    QTest::keyClicks(w->grid(), QStringLiteral("0"));
    press(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("数量不正确！")});
    EXPECT_DOUBLE_EQ(w->dm()->lines()[row].quantity, 3);

    // Del outside the grid deletes no line; in the grid it deletes the current one.
    press(w.get(), Qt::Key_Insert);
    QTest::keyClicks(w->codeBox(), QStringLiteral("ab"));
    press(w->codeBox(), Qt::Key_Home);
    press(w->codeBox(), Qt::Key_Delete);
    EXPECT_EQ(w->codeBox()->text(), QStringLiteral("b"));
    EXPECT_EQ(w->dm()->lineCount(), 2);
    w->codeBox()->clear();
    press(w.get(), Qt::Key_F5);
    EXPECT_TRUE(w->grid()->hasFocus());
    press(w->grid(), Qt::Key_Delete);
    EXPECT_EQ(w->dm()->lineCount(), 1);
    // A real Tab leaves the grid.
    press(w->grid(), Qt::Key_Tab);
    EXPECT_FALSE(w->grid()->hasFocus());
}

TEST_P(PosWindows, HoldAndPickSlotsAndShiftChange)
{
    scan(P1);
    press(w.get(), Qt::Key_F1);
    EXPECT_EQ(w->dm()->currentSlot(), QStringLiteral("000002"));
    EXPECT_EQ(w->dm()->lineCount(), 0);
    scan(P2);
    scan(P2);
    press(w.get(), Qt::Key_F2);
    EXPECT_TRUE(w->slotBox()->hasFocus());
    EXPECT_EQ(w->slotBox()->count(), 2);
    press(w->slotBox(), Qt::Key_Up);
    EXPECT_EQ(w->dm()->currentSlot(), QStringLiteral("000001"));
    EXPECT_EQ(w->dm()->lineCount(), 1);
    EXPECT_EQ(w->dm()->lines()[0].pdtNo, P1);

    // F4: a cancelled login changes nothing; a login discards every held bill.
    int answer = 0;
    w->setLoginRunner([&answer](QWidget*) { return answer; });
    press(w.get(), Qt::Key_F4);
    EXPECT_EQ(w->slotBox()->count(), 2);
    answer = 1;
    press(w.get(), Qt::Key_F4);
    EXPECT_EQ(w->slotBox()->count(), 1);
    EXPECT_EQ(w->slotBox()->currentText(), QStringLiteral("000001"));
    EXPECT_EQ(w->dm()->lineCount(), 0);
}

TEST_P(PosWindows, EnterOnAnEmptyCodeSettlesOnlyWithLinesAndPaymentTurnsTheSlotOver)
{
    // No lines: Enter and F12 open nothing.
    press(w->codeBox(), Qt::Key_Return);
    press(w.get(), Qt::Key_F12);
    EXPECT_FALSE(w->payWindow()->isVisible());
    EXPECT_TRUE(sink.entries.isEmpty());

    scan(P1, QStringLiteral("2"));   // 25.00
    sink.answers = {false};          // no receipt
    bool shown = false;
    whenModal(w.get(), [&](QWidget* m) {
        shown = m == w->payWindow();
        EXPECT_EQ(w->payWindow()->findChild<QLabel*>(QStringLiteral("lblDue"))->text(), QStringLiteral("25.00"));
        QLineEdit* paid = w->payWindow()->paidBox();
        QTest::keyClicks(paid, QStringLiteral("2x0.5.0"));   // letters and a second point are ignored
        EXPECT_EQ(paid->text(), QStringLiteral("20.50"));
        press(paid, Qt::Key_Return);                       // too little: stays
        EXPECT_TRUE(w->payWindow()->isVisible());
        paid->clear();
        QTest::keyClicks(paid, QStringLiteral("100"));
        EXPECT_EQ(w->payWindow()->findChild<QLabel*>(QStringLiteral("lblChange"))->text(), QStringLiteral("75.00"));
        press(paid, Qt::Key_Return);
        // A second Enter after the sale settles nothing more.
        press(paid, Qt::Key_Return);
    });
    press(w->codeBox(), Qt::Key_Return);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(sink.texts().contains(QStringLiteral("收款金额不能少于应收金额。")));
    EXPECT_TRUE(sink.texts().contains(QStringLiteral("打印小票吗？")));
    EXPECT_EQ(count(QStringLiteral("T_Sale_Pos")), 1);
    EXPECT_EQ(w->dm()->currentSlot(), QStringLiteral("000002"));
    EXPECT_EQ(w->slotBox()->count(), 1);
    EXPECT_EQ(w->dm()->lineCount(), 0);
    EXPECT_EQ(w->focusWidget(), w->codeBox());
    EXPECT_DOUBLE_EQ(lot(QStringLiteral("01"), P1, QStringLiteral("A")), 2);
}

TEST_P(PosWindows, APrintThatCannotHappenStillTurnsTheSlotOver)
{
    scan(P2, QStringLiteral("3"));
    sink.answers = {true};   // print the receipt
    whenModal(w.get(), [&](QWidget*) {
        QTest::keyClicks(w->payWindow()->paidBox(), QStringLiteral("9"));
        press(w->payWindow()->paidBox(), Qt::Key_Return);
    });
    press(w.get(), Qt::Key_F12);
    EXPECT_EQ(count(QStringLiteral("T_Sale_Pos")), 1);
    EXPECT_EQ(w->dm()->lineCount(), 0);
    if (QPrinterInfo::defaultPrinter().isNull()) {
        EXPECT_TRUE(sink.texts().contains(QStringLiteral("没有找到可用的打印机，小票未打印；本单已结算。")));
    }
}

TEST_P(PosWindows, DiscountWindowChecksTheRateOnConfirm)
{
    scan(P1);   // 12.50
    scan(P2);   // 3.00
    whenModal(w.get(), [&](QWidget*) {
        TfrmAgio* a = w->agioWindow();
        QLineEdit* rate = a->rateBox();
        rate->clear();
        QTest::keyClicks(rate, QStringLiteral("0"));   // on the way to 0.5: no complaint yet
        EXPECT_TRUE(sink.texts().isEmpty());
        press(rate, Qt::Key_Return);                   // 0 confirmed: refused, back to 100
        EXPECT_EQ(rate->text(), QStringLiteral("100"));
        rate->clear();
        QTest::keyClicks(rate, QStringLiteral("0.5"));
        press(rate, Qt::Key_Return);
    });
    press(w.get(), Qt::Key_F3);
    reactivate();
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("折扣输入错误,折扣必须在0-100之间(包含100)!")});
    EXPECT_DOUBLE_EQ(w->dm()->lines()[0].agio, 0.5);
    EXPECT_EQ(w->dm()->totalAmount(), Money::fromString(QStringLiteral("0.0775")));
    EXPECT_EQ(w->focusWidget(), w->codeBox());

    // Single items with nothing ticked: said so, the window stays, nothing changes.
    sink.clear();
    whenModal(w.get(), [&](QWidget*) {
        TfrmAgio* a = w->agioWindow();
        a->singleItems()->setChecked(true);
        EXPECT_EQ(a->lines()->rowCount(), 2);
        a->rateBox()->setText(QStringLiteral("80"));
        press(a->rateBox(), Qt::Key_Return);
        EXPECT_TRUE(a->isVisible());
        EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("请先用空格键勾选要打折的药品!")});
        press(a, Qt::Key_Escape);
    });
    bool opened = false;
    QTimer::singleShot(0, w.get(), [&] { opened = QApplication::activeModalWidget() == w->agioWindow(); });
    w->discount();
    EXPECT_TRUE(opened);
    EXPECT_DOUBLE_EQ(w->dm()->lines()[0].agio, 0.5);
    EXPECT_DOUBLE_EQ(w->dm()->lines()[1].agio, 0.5);
}

TEST_P(PosWindows, AltF4IsSwallowedAndCtrlF4Asks)
{
    press(w.get(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(sink.entries.isEmpty());
    sink.answers = {false};
    press(w.get(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(sink.entries.size(), 1);
    EXPECT_EQ(sink.entries[0].text, QStringLiteral("真的关闭POS前台系统吗?"));
    EXPECT_EQ(sink.entries[0].caption, QStringLiteral("关闭"));
    EXPECT_TRUE(sink.entries[0].question);
    sink.answers = {true};
    press(w.get(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(w->isVisible());
}

TEST_P(PosWindows, PrescriptionDrugOpensTheRegistrationFirst)
{
    addDrug(QStringLiteral("RX"), QStringLiteral("盒"), 30, QStringLiteral("处方药"), true);
    scan(QStringLiteral("RX"));
    // Cancelling the registration leaves the bill unsettled, without a message.
    whenModal(w.get(), [&](QWidget* m) {
        EXPECT_EQ(m->objectName(), QStringLiteral("TfrmCFReg"));
        press(m, Qt::Key_Escape);
    });
    press(w.get(), Qt::Key_F12);
    reactivate();
    EXPECT_EQ(count(QStringLiteral("T_Sale_Pos")), 0);
    EXPECT_TRUE(sink.entries.isEmpty());

    // Filled in (Enter moves from field to field), then paid.
    whenModal(w.get(), [&](QWidget* m) {
        fillPrescription(m, QStringLiteral("张三"), QStringLiteral("市一院"), QStringLiteral("李医生"), QStringLiteral("阿莫西林"));
        QTest::mouseClick(m->findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
        sink.answers = {false};
        whenModal(w.get(), [&](QWidget*) {
            QTest::keyClicks(w->payWindow()->paidBox(), QStringLiteral("30"));
            press(w->payWindow()->paidBox(), Qt::Key_Return);
        });
    });
    press(w.get(), Qt::Key_F12);
    EXPECT_EQ(count(QStringLiteral("T_Sale_Pos")), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Doctor FROM T_Sale_Pos")).toString(), QStringLiteral("李医生"));
}

// An ephedrine compound asks for the buyer in one dialog worked by the keyboard alone: Enter
// moves from the name to the ID number and confirms there; a wrong ID number is refused and the
// dialog stays; over the limit the sale is refused before the payment window.
TEST_P(PosWindows, AnEphedrineCompoundAsksForTheBuyerByKeyboard)
{
    addDrug(QStringLiteral("EP"), QStringLiteral("盒"), 20, QStringLiteral("复方感冒片"));
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET Ephedrine = 1 WHERE PdtNo = 'EP'"));
    receive(QStringLiteral("01"), QStringLiteral("EP"), QStringLiteral("盒"), {{"E1", 10, 8, "20370101"}});
    scan(QStringLiteral("EP"));

    sink.answers = {false};   // no receipt
    bool paid = false;
    whenModal(w.get(), [&](QWidget* m) {
        ASSERT_EQ(m->objectName(), QStringLiteral("TfrmBuyerReg"));
        auto* name = m->findChild<QLineEdit*>(QStringLiteral("edtBuyerName"));
        auto* id = m->findChild<QLineEdit*>(QStringLiteral("edtBuyerIdNo"));
        EXPECT_TRUE(name->hasFocus());
        commitText(name, QStringLiteral("张三"));
        press(name, Qt::Key_Return);
        EXPECT_TRUE(id->hasFocus());
        QTest::keyClicks(id, QStringLiteral("440301199003071231"));
        medi::test::snapshot(m, QStringLiteral("TfrmBuyerReg"));
        press(id, Qt::Key_Return);
        EXPECT_TRUE(m->isVisible()) << "a wrong ID number keeps the dialog";
        EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("身份证号不正确，请核对: 440301199003071231")});
        EXPECT_TRUE(id->hasFocus());
        QTest::keyClicks(id, QStringLiteral("440301199003071230"));   // typed over the selected number
        EXPECT_EQ(id->text(), QStringLiteral("440301199003071230"));
        whenModal(w.get(), [&](QWidget* pay) {
            paid = pay == w->payWindow();
            QTest::keyClicks(w->payWindow()->paidBox(), QStringLiteral("20"));
            press(w->payWindow()->paidBox(), Qt::Key_Return);
        });
        press(id, Qt::Key_Return);
    });
    press(w.get(), Qt::Key_F12);
    EXPECT_TRUE(paid);
    ASSERT_EQ(count(QStringLiteral("T_Sale_Pos")), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT BuyerName FROM T_Sale_Pos")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT BuyerIdNo FROM T_Sale_Pos")).toString(), QStringLiteral("440301199003071230"));

    // Three boxes: the buyer registered, the refusal comes before any money is taken.
    reactivate();
    scan(QStringLiteral("EP"), QStringLiteral("3"));
    sink.clear();
    bool payShown = false;
    whenModal(w.get(), [&](QWidget* m) {
        ASSERT_EQ(m->objectName(), QStringLiteral("TfrmBuyerReg"));
        commitText(m->findChild<QLineEdit*>(QStringLiteral("edtBuyerName")), QStringLiteral("李四"));
        QTest::keyClicks(m->findChild<QLineEdit*>(QStringLiteral("edtBuyerIdNo")), QStringLiteral("11010519491231002x"));
        press(m->findChild<QLineEdit*>(QStringLiteral("edtBuyerIdNo")), Qt::Key_Return);
        QTimer::singleShot(0, w.get(), [&] { payShown = w->payWindow()->isVisible(); });
    });
    press(w.get(), Qt::Key_F12);
    EXPECT_FALSE(payShown);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("含麻黄碱类复方制剂每次限购2个最小包装，本单3个:\n第1行 EP(复方感冒片) 3盒")});
    EXPECT_EQ(count(QStringLiteral("T_Sale_Pos")), 1);
    EXPECT_EQ(w->dm()->header().buyerIdNo, QStringLiteral("11010519491231002X"));
}

TEST_P(PosWindows, AltDownPicksTheBatchFromTheStoresStock)
{
    scan(P1);
    press(w.get(), Qt::Key_F5);
    w->grid()->setCurrentIndex(w->grid()->model()->index(0, PosItemModel::BatchNo));
    whenModal(w.get(), [&](QWidget* m) {
        auto* pick = qobject_cast<TfrmPosPick*>(m);
        ASSERT_TRUE(pick);
        // Batches with stock, first expiring first: A, B.
        EXPECT_EQ(pick->grid()->model()->rowCount(), 2);
        QTest::keyClicks(pick->filterBox(), QStringLiteral("b"));
        EXPECT_EQ(pick->grid()->model()->rowCount(), 1);
        press(pick->filterBox(), Qt::Key_Return);
    });
    press(w->grid(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(w->dm()->lines()[0].batchNo, QStringLiteral("B"));
}

// A cashier's round by keyboard: three drugs scanned by barcode, a quantity changed in the grid,
// the bill held; a second bill with a discount and a prescription drug settled; the first
// recalled and settled; the stock view shows the drug's batches taken first-expiring first.
TEST_P(PosWindows, ACashiersRound)
{
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET BarCode='6901' WHERE PdtNo='P1'"));
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtBarcode (PdtNo, Barcode, BatchNo) VALUES ('P2', '6902', 'X1')"));
    addDrug(QStringLiteral("P3"), QStringLiteral("盒"), 8, QStringLiteral("维生素C"), false, QString(), QStringLiteral("6903"));
    addDrug(QStringLiteral("RX"), QStringLiteral("盒"), 30, QStringLiteral("阿莫西林胶囊"), true, QString(), QStringLiteral("6904"));
    receive(QStringLiteral("01"), QStringLiteral("RX"), QStringLiteral("盒"), {{"R1", 5, 20, "20361201"}});

    for (const char* code : {"6901", "6902", "6903"})
        scan(QString::fromLatin1(code));
    ASSERT_EQ(w->dm()->lineCount(), 3);
    // The package barcode names the drug; the batch is left to the allocation.
    EXPECT_EQ(w->dm()->lines()[1].batchNo, QString());
    // The first line's quantity becomes 3 in the grid.
    press(w.get(), Qt::Key_F5);
    w->grid()->setCurrentIndex(w->grid()->model()->index(0, PosItemModel::Quantity));
    QTest::keyClicks(w->grid(), QStringLiteral("3"));
    press(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(w->dm()->lines()[0].quantity, 3);
    press(w.get(), Qt::Key_F1);
    ASSERT_EQ(w->dm()->currentSlot(), QStringLiteral("000002"));

    // The second bill: a prescription drug and P1, 90 % on the whole bill.
    scan(QStringLiteral("6904"));
    scan(QStringLiteral("6901"));
    whenModal(w.get(), [&](QWidget*) {
        w->agioWindow()->rateBox()->setText(QStringLiteral("90"));
        press(w->agioWindow()->rateBox(), Qt::Key_Return);
    });
    press(w.get(), Qt::Key_F3);
    reactivate();
    EXPECT_EQ(w->dm()->totalAmount(), Money::fromString(QStringLiteral("38.25")));   // (30 + 12.50) x 0.9
    sink.answers = {false};
    whenModal(w.get(), [&](QWidget* m) {
        fillPrescription(m, QStringLiteral("王五"), QStringLiteral("市人民医院"), QStringLiteral("赵医生"), QStringLiteral("阿莫西林胶囊 0.25g 一日三次"));
        QTest::mouseClick(m->findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
        whenModal(w.get(), [&](QWidget*) {
            QTest::keyClicks(w->payWindow()->paidBox(), QStringLiteral("50"));
            press(w->payWindow()->paidBox(), Qt::Key_Return);
        });
    });
    press(w.get(), Qt::Key_F12);
    reactivate();
    EXPECT_EQ(count(QStringLiteral("T_Sale_Pos")), 1);
    EXPECT_EQ(w->slotBox()->count(), 2);

    // Recall the held bill and settle it.
    press(w.get(), Qt::Key_F2);
    w->slotBox()->setCurrentIndex(-1);
    press(w->slotBox(), Qt::Key_Home);
    ASSERT_EQ(w->dm()->currentSlot(), QStringLiteral("000001"));
    ASSERT_EQ(w->dm()->lineCount(), 3);
    sink.answers = {false};
    whenModal(w.get(), [&](QWidget*) {
        QTest::keyClicks(w->payWindow()->paidBox(), QStringLiteral("100"));
        press(w->payWindow()->paidBox(), Qt::Key_Return);
    });
    press(w.get(), Qt::Key_F12);
    EXPECT_EQ(count(QStringLiteral("T_Sale_Pos")), 2);
    // Each settlement opened a fresh slot: the one after the second bill and this one.
    EXPECT_EQ(w->dm()->slotList(), (QStringList{"000003", "000004"}));
    EXPECT_EQ(w->dm()->currentSlot(), QStringLiteral("000004"));

    // P1: batch A (expires first) gave the 1 of the second bill and the 3 of the first; B is whole.
    QMap<QString, double> lots;
    for (const stockview::Lot& l : stockview::pdtLots(db(), P1))
        lots.insert(l.batchNo, l.quantity);
    EXPECT_DOUBLE_EQ(lots.value(QStringLiteral("A")), 0);
    EXPECT_DOUBLE_EQ(lots.value(QStringLiteral("B")), 6);
    EXPECT_DOUBLE_EQ(lot(QStringLiteral("01"), P2, QStringLiteral("X1")), 9);
    EXPECT_DOUBLE_EQ(lot(QStringLiteral("01"), QStringLiteral("RX"), QStringLiteral("R1")), 4);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Sale_Pos WHERE IsAudit=1 AND IllName='王五'")).toInt(), 1);
}


// Under a window manager a closing dialog does not always give the activation back; each case
// takes it away as the dialog closes (and starts from the grid, not the code box): the screen
// must end up active with the focus in the code box.
TEST_P(PosWindows, FocusGoesBackIntoTheCodeBoxAfterEveryDialog)
{
    scan(P1);
    struct Case {
        const char* what;
        std::function<void()> open;
    } cases[] = {
        {"discount", [&] { press(w.get(), Qt::Key_F3); }},
        {"prescription registration", [&] { press(w.get(), Qt::Key_F9); }},
        {"column chooser", [&] { press(w.get(), Qt::Key_F8); }},
        {"payment", [&] { press(w.get(), Qt::Key_F12); }},
        {"shift change", [&] { press(w.get(), Qt::Key_F4); }},
        {"drug picker", [&] {
             press(w.get(), Qt::Key_Insert);
             QTest::keyClicks(w->codeBox(), QStringLiteral("zzz"));
             press(w->codeBox(), Qt::Key_Return);
         }},
    };
    w->setLoginRunner([](QWidget* parent) {
        QDialog login(parent);
        login.exec();
        return 0;
    });
    for (const Case& c : cases) {
        press(w.get(), Qt::Key_F5);
        ASSERT_EQ(QApplication::focusWidget(), w->grid()) << c.what;
        bool opened = false;
        whenModal(w.get(), [&](QWidget* m) {
            opened = true;
            press(m, Qt::Key_Escape);
            // What the window manager sometimes does: no window is active after the dialog.
            QApplication::setActiveWindow(nullptr);
        });
        c.open();
        QCoreApplication::processEvents();
        EXPECT_TRUE(opened) << c.what;
        EXPECT_TRUE(w->isActiveWindow()) << c.what;
        EXPECT_EQ(QApplication::focusWidget(), w->codeBox()) << c.what;
        EXPECT_EQ(w->dm()->lineCount(), 1) << c.what;
    }
    // A refused quantity hands the focus to the quantity box instead.
    sink.clear();
    scan(P1, QStringLiteral("0"));
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("数量不正确！")});
    EXPECT_EQ(QApplication::focusWidget(), w->quantityBox());
}

// Single items by keyboard alone: the rate, the mode by arrow keys, Space ticks the line under
// the cursor, Enter confirms; the rate reaches the line's stored Agio and no other line.
TEST_P(PosWindows, SingleItemDiscountByKeyboard)
{
    scan(P1);
    scan(P2);
    whenModal(w.get(), [&](QWidget*) {
        TfrmAgio* a = w->agioWindow();
        ASSERT_EQ(QApplication::focusWidget(), a->rateBox());
        a->rateBox()->clear();
        QTest::keyClicks(a->rateBox(), QStringLiteral("80"));
        // Back to the mode: the arrow key (or Space on the other button) switches it.
        press(a->rateBox(), Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* radio = QApplication::focusWidget();
        EXPECT_TRUE(radio == a->wholeBill() || radio == a->singleItems());
        press(radio, radio == a->singleItems() ? Qt::Key_Space : Qt::Key_Right);
        EXPECT_TRUE(a->singleItems()->isChecked());
        press(QApplication::focusWidget(), Qt::Key_Tab);
        press(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() != a->lines()) {
            ADD_FAILURE() << "the list is not reached by Tab";
            press(a, Qt::Key_Escape);
            return;
        }
        press(a->lines(), Qt::Key_Down);
        press(a->lines(), Qt::Key_Space);
        EXPECT_EQ(a->lines()->item(1, 0)->checkState(), Qt::Checked);
        EXPECT_EQ(a->lines()->item(0, 0)->checkState(), Qt::Unchecked);
        // Space again unticks, a third time ticks: Space alone decides the tick.
        press(a->lines(), Qt::Key_Space);
        EXPECT_EQ(a->lines()->item(1, 0)->checkState(), Qt::Unchecked);
        press(a->lines(), Qt::Key_Space);
        EXPECT_EQ(a->lines()->item(1, 0)->checkState(), Qt::Checked);
        press(a->lines(), Qt::Key_Return);
    });
    press(w.get(), Qt::Key_F3);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->agioWindow()->isVisible());
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(w->dm()->lines()[0].agio, 100);
    EXPECT_DOUBLE_EQ(w->dm()->lines()[1].agio, 80);
    EXPECT_DOUBLE_EQ(scalar(m_temp, QStringLiteral("SELECT Agio FROM TMP_PosItem WHERE PdtNo='P2'")).toDouble(), 80);
    EXPECT_DOUBLE_EQ(scalar(m_temp, QStringLiteral("SELECT Agio FROM TMP_PosItem WHERE PdtNo='P1'")).toDouble(), 100);
    EXPECT_EQ(w->dm()->totalAmount(), Money::fromString(QStringLiteral("14.90")));   // 12.50 + 3.00 x 0.8
}

// A package barcode registered with the newest lot: the sale still takes the lot that expires
// first, unless the cashier picks one.
TEST_P(PosWindows, AScannedPackageBarcodeSellsTheEarliestExpiringLot)
{
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtBarcode (PdtNo, Barcode, BatchNo) VALUES ('P1', '6911', 'B')"));
    scan(QStringLiteral("6911"), QStringLiteral("3"));
    ASSERT_EQ(w->dm()->lineCount(), 1);
    EXPECT_EQ(w->dm()->lines()[0].batchNo, QString());
    sink.answers = {false};
    whenModal(w.get(), [&](QWidget*) {
        QTest::keyClicks(w->payWindow()->paidBox(), QStringLiteral("100"));
        press(w->payWindow()->paidBox(), Qt::Key_Return);
    });
    press(w.get(), Qt::Key_F12);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT BatchNo FROM T_Sale_PosItem")).toString(), QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(lot(QStringLiteral("01"), P1, QStringLiteral("A")), 1);
    EXPECT_DOUBLE_EQ(lot(QStringLiteral("01"), P1, QStringLiteral("B")), 6);
}

// Enter on a focused 确定 presses it; the unit list moves with the arrow keys while the filter
// box has the focus, and Enter takes the highlighted row.
TEST_P(PosWindows, DialogsWorkWithEnterAndTheArrowKeys)
{
    scan(P1);
    // The column chooser: Down to 规格, Space unticks it, Enter on the focused 确定.
    whenModal(w.get(), [&](QWidget* m) {
        auto* list = m->findChild<QListWidget*>(QStringLiteral("lstColumns"));
        if (!list) {
            ADD_FAILURE() << "not the column chooser";
            press(m, Qt::Key_Escape);
            return;
        }
        list->setFocus();
        list->setCurrentRow(0);
        press(list, Qt::Key_Down);
        press(list, Qt::Key_Down);
        press(list, Qt::Key_Space);
        auto* ok = m->findChild<QPushButton*>(QStringLiteral("btnOK"));
        ok->setFocus();
        press(ok, Qt::Key_Return);
    });
    press(w.get(), Qt::Key_F8);
    QCoreApplication::processEvents();   // the screen takes the activation back
    EXPECT_TRUE(w->grid()->isColumnHidden(PosItemModel::PdtSpec));

    // The prescription registration: filled in, then Enter on the focused 确定.
    whenModal(w.get(), [&](QWidget* m) {
        fillPrescription(m, QStringLiteral("王五"), QStringLiteral("市人民医院"), QStringLiteral("赵医生"), QStringLiteral("一日三次"));
        auto* ok = m->findChild<QPushButton*>(QStringLiteral("btnOk"));
        ok->setFocus();
        press(ok, Qt::Key_Return);
    });
    press(w.get(), Qt::Key_F9);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->dm()->header().illName, QStringLiteral("王五"));

    // The unit list: 瓶 then 盒; Down from the filter box highlights 盒 and Enter takes it.
    press(w.get(), Qt::Key_F5);
    w->grid()->setCurrentIndex(w->grid()->model()->index(0, PosItemModel::UnitName));
    whenModal(w.get(), [&](QWidget* m) {
        auto* pick = qobject_cast<TfrmSelectDlg*>(m);
        if (!pick) {
            ADD_FAILURE() << "not the unit list";
            press(m, Qt::Key_Escape);
            return;
        }
        EXPECT_EQ(QApplication::focusWidget(), pick->filterBox());
        press(pick->filterBox(), Qt::Key_Down);
        EXPECT_EQ(pick->grid()->currentIndex().data().toString(), QStringLiteral("盒"));
        press(pick->filterBox(), Qt::Key_Up);
        press(pick->filterBox(), Qt::Key_Down);
        press(pick->filterBox(), Qt::Key_Return);
    });
    press(w->grid(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(w->dm()->lines()[0].unitName, QStringLiteral("盒"));
    QCoreApplication::processEvents();
    // The picker belonged to the grid: the grid keeps the focus.
    EXPECT_EQ(QApplication::focusWidget(), w->grid());
}

// 库存 in the quantity format; 规格 as wide as its text while the grid has room.
TEST_P(PosWindows, StockInTheQuantityFormatAndTheStrengthColumnUncut)
{
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET PdtSpec=? WHERE PdtNo='P2'"),
           {QStringLiteral("0.5ml:0.25mg(以氧氟沙星计)*10支/盒")});
    // A third of a bottle broken out of a lot: the sum has six decimals.
    execOk(db(), QStringLiteral("UPDATE TF_PdtStockItem SET Quantity=6.166667 WHERE PdtNo='P1' AND BatchNo='B'"));
    QtyFormat = QStringLiteral("#,##0.00");
    scan(P2);
    scan(P1);
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("edtStock"))->text(), QStringLiteral("10.17 瓶"));
    EXPECT_GE(w->grid()->columnWidth(PosItemModel::PdtSpec), w->grid()->contentWidth(PosItemModel::PdtSpec));
}


// "更改" (Ctrl+M) in the drug picker opens the counter's copy of the drug dialog on the current
// drug; the changed name is saved, the list shows it and the drug is taken. Without right 12
// nothing opens and the message says why.
TEST_P(PosWindows, CtrlMInThePickerEditsTheCurrentDrug)
{
    auto sys = startSys(scratch(), folder(), Program::Counter);
    ASSERT_TRUE(sys && sys->connected());
    TfrmFindPdtPos::setDrugDialogs([](QWidget* p) { return NewPdtDialog(p, true).value_or(QString()); },
                                   [](QWidget* p, const QString& no) { return EditPdtDialog(p, no, true).value_or(QString()); });
    struct Uninstall {
        ~Uninstall() { TfrmFindPdtPos::setDrugDialogs({}, {}); }
    } uninstall;
    const QString newName = QStringLiteral("玻璃酸钠滴眼液");
    // Without the right: the message, no dialog, and the picker stays open.
    CurrentRights[11] = QLatin1Char('0');
    bool dialogOpened = false, pickerStayed = false;
    whenModal(w.get(), [&](QWidget* m) {
        auto* picker = qobject_cast<TfrmFindPdtPos*>(m);
        if (!picker) {
            ADD_FAILURE() << "not the picker";
            press(m, Qt::Key_Escape);
            return;
        }
        QApplication::setActiveWindow(picker);
        press(picker->filterBox(), Qt::Key_M, Qt::ControlModifier);
        for (QWidget* t : QApplication::topLevelWidgets())
            dialogOpened = dialogOpened || (qobject_cast<TfrmPdtDlg*>(t) && t->isVisible());
        pickerStayed = picker->isVisible();
        press(picker, Qt::Key_Escape);
    });
    press(w.get(), Qt::Key_Insert);
    QTest::keyClicks(w->codeBox(), QStringLiteral("P"));
    press(w->codeBox(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogOpened);
    EXPECT_TRUE(pickerStayed);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("您没有执行该功能的权限,请与管理员联系!")});
    EXPECT_EQ(w->dm()->lineCount(), 0);

    // With it: P2 highlighted, Ctrl+M, a new name, saved.
    CurrentRights[11] = QLatin1Char('1');
    sink.clear();
    QString edited;
    whenModal(w.get(), [&](QWidget* m) {
        auto* picker = qobject_cast<TfrmFindPdtPos*>(m);
        if (!picker) {
            ADD_FAILURE() << "not the picker";
            press(m, Qt::Key_Escape);
            return;
        }
        QApplication::setActiveWindow(picker);
        press(picker->filterBox(), Qt::Key_Down);
        edited = picker->model()->pdtNoAt(picker->grid()->currentIndex().row());
        whenModal(picker, [&](QWidget* d) {
            auto* dlg = qobject_cast<TfrmPdtDlg*>(d);
            if (!dlg) {
                ADD_FAILURE() << "not the drug dialog";
                press(d, Qt::Key_Escape);
                return;
            }
            QApplication::setActiveWindow(dlg);
            EXPECT_EQ(dlg->fieldWidget(QStringLiteral("PdtType")), nullptr);   // the counter's copy
            auto* name = qobject_cast<QLineEdit*>(dlg->fieldWidget(QStringLiteral("PdtName")));
            if (!name) {
                ADD_FAILURE() << "no name box";
                press(d, Qt::Key_Escape);
                return;
            }
            name->setFocus();
            name->selectAll();
            press(name, Qt::Key_Delete);
            commitText(name, newName);
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
        press(picker->filterBox(), Qt::Key_M, Qt::ControlModifier);
        // The list was read again and shows the new name.
        bool shown = false;
        for (int r = 0; r < picker->model()->rowCount(); ++r)
            for (int c = 0; c < picker->model()->columnCount(); ++c)
                shown = shown || picker->model()->index(r, c).data().toString() == newName;
        EXPECT_TRUE(shown);
        if (picker->isVisible()) {
            ADD_FAILURE() << "the saved drug was not taken";
            press(picker, Qt::Key_Escape);
        }
    });
    press(w.get(), Qt::Key_Insert);
    QTest::keyClicks(w->codeBox(), QStringLiteral("P"));
    press(w->codeBox(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(edited, P2);
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT PdtName FROM TF_Pdt WHERE PdtNo='P2'")).toString(), newName);
    ASSERT_EQ(w->dm()->lineCount(), 1);
    EXPECT_EQ(w->dm()->lines()[0].pdtNo, P2);
    EXPECT_EQ(w->dm()->lines()[0].pdtName, newName);
    EXPECT_EQ(QApplication::focusWidget(), w->codeBox());
}

// The scanner types into whatever has the focus and ends with Enter. After a code the till
// refuses, the next scan must replace it, not join it ("P1P2").
TEST_P(PosWindows, TheNextScanReplacesARefusedCode)
{
    stopSale(db(), QStringLiteral("N1"), P1, QString());
    struct Case {
        const char* what;
        const char* code;
        bool fromQuantityBox;   // Enter pressed in the quantity box
        bool picker;            // the code is unknown: the picker opens and is left with Esc
    } cases[] = {
        {"stopped drug", "P1", false, false},
        {"stopped drug, Enter in the quantity box", "P1", true, false},
        {"unknown code", "ZZZ", false, true},
    };
    int lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        press(w.get(), Qt::Key_Insert);
        QTest::keyClicks(w->codeBox(), QString::fromLatin1(c.code));
        if (c.fromQuantityBox)
            press(w.get(), Qt::Key_PageDown);
        sink.clear();
        bool pickerShown = false;
        if (c.picker)
            whenModal(w.get(), [&](QWidget* m) {
                pickerShown = m == w->finder();
                press(m, Qt::Key_Escape);
            });
        press(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(pickerShown, c.picker);
        EXPECT_EQ(sink.texts().size(), c.picker ? 0 : 1);
        EXPECT_EQ(w->dm()->lineCount(), lines);

        QTest::keyClicks(QApplication::focusWidget(), P2);
        EXPECT_EQ(w->codeBox()->text(), P2);
        if (w->codeBox()->text() != P2)
            continue;   // Enter would open the picker on the joined codes
        press(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(w->dm()->lineCount(), ++lines);
        EXPECT_EQ(w->dm()->lines().last().pdtNo, P2);
        EXPECT_TRUE(w->codeBox()->text().isEmpty());
    }
}

// Del in the grid deletes the current line and makes the next one current (the one before, for
// the last line), in the same column: Del pressed as often as there are lines empties the bill.
TEST_P(PosWindows, DelDeletesLineAfterLine)
{
    for (int i = 1; i <= 21; ++i)
        ASSERT_TRUE(w->dm()->addLine(i % 2 ? P1 : P2, i));
    press(w.get(), Qt::Key_F5);
    ASSERT_EQ(QApplication::focusWidget(), w->grid());
    w->grid()->setCurrentIndex(w->grid()->model()->index(1, PosItemModel::Quantity));

    press(w->grid(), Qt::Key_Delete);
    ASSERT_EQ(w->dm()->lineCount(), 20);
    EXPECT_EQ(w->grid()->currentIndex().row(), 1);
    EXPECT_EQ(w->grid()->currentIndex().column(), int(PosItemModel::Quantity));
    EXPECT_DOUBLE_EQ(w->dm()->lines()[1].quantity, 3);   // the line after the deleted one

    // From the last line the one before becomes current.
    w->grid()->setCurrentIndex(w->grid()->model()->index(19, PosItemModel::PdtNo));
    press(w->grid(), Qt::Key_Delete);
    EXPECT_EQ(w->grid()->currentIndex().row(), 18);
    EXPECT_DOUBLE_EQ(w->dm()->lines()[18].quantity, 20);

    w->grid()->setCurrentIndex(w->grid()->model()->index(0, PosItemModel::PdtNo));
    for (int i = 0; i < 19; ++i)
        press(w->grid(), Qt::Key_Delete);
    EXPECT_EQ(w->dm()->lineCount(), 0);
    EXPECT_EQ(scalar(m_temp, QStringLiteral("SELECT COUNT(*) FROM TMP_PosItem")).toInt(), 0);
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblAmt"))->text(), QStringLiteral("0.00"));
}

// Typed into the grid: a rate outside above 0 .. 100 (or an amount that would make one) and a
// batch number wider than its column are refused with the rule's message; the cell shows the
// stored value again and the line is unchanged.
TEST_P(PosWindows, TheGridRefusesWhatTheColumnRulesRefuse)
{
    scan(P1, QStringLiteral("2"));   // 25.00
    const QString agioMsg = QStringLiteral("折扣必须大于0并且少于或等于100!");
    struct Case {
        const char* typed;
        int column;
        QString message;   // empty: taken
    } cases[] = {
        {"0", PosItemModel::Agio, agioMsg},
        {"150", PosItemModel::Agio, agioMsg},
        {"-5", PosItemModel::Agio, agioMsg},
        {"30", PosItemModel::Amt, agioMsg},
        {"B2024-0001-0002-0003-X", PosItemModel::BatchNo, QStringLiteral("批号不能超过20个字符!")},
        {"80", PosItemModel::Agio, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        press(w.get(), Qt::Key_F5);
        w->grid()->setCurrentIndex(w->grid()->model()->index(0, c.column));
        sink.clear();
        // Key by key to whatever has the focus: the first key opens the cell's editor.
        for (const QChar ch : QString::fromLatin1(c.typed))
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        press(QApplication::focusWidget(), Qt::Key_Return);
        const pos::PosLine& l = w->dm()->lines()[0];
        if (c.message.isEmpty()) {
            EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_DOUBLE_EQ(l.agio, 80);
            continue;
        }
        EXPECT_EQ(sink.texts(), QStringList{c.message});
        EXPECT_DOUBLE_EQ(l.agio, 100);
        EXPECT_EQ(l.batchNo, QString());
        EXPECT_DOUBLE_EQ(scalar(m_temp, QStringLiteral("SELECT Agio FROM TMP_PosItem")).toDouble(), 100);
        EXPECT_EQ(w->grid()->model()->index(0, c.column).data().toString(),
                  c.column == PosItemModel::BatchNo ? QString() : c.column == PosItemModel::Agio ? QStringLiteral("100")
                                                                                                 : QStringLiteral("25.00"));
    }
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblAmt"))->text(), QStringLiteral("20.00"));
}

// The batch list (Alt+Down in 批号): the batches that may be sold first, first expiring first;
// an expired and a stopped batch after them, greyed, with why. Picking the expired one is
// refused as typing it would be. 库存 beside the drug says what may be sold, of how much.
TEST_P(PosWindows, TheBatchListMarksWhatMayNotBeSold)
{
    receive(QStringLiteral("01"), P1, QStringLiteral("瓶"), {{"OLD", 2, 5, "20200101"}, {"S", 3, 5, "20350101"}});
    stopSale(db(), QStringLiteral("N1"), P1, QStringLiteral("S"));
    scan(P1);
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("edtStock"))->text(), QStringLiteral("可售 10 / 共 15 瓶"));
    medi::test::snapshot(w.get(), QStringLiteral("TfrmPos-stock"));
    press(w.get(), Qt::Key_F5);
    w->grid()->setCurrentIndex(w->grid()->model()->index(0, PosItemModel::BatchNo));
    QStringList shown;
    whenModal(w.get(), [&](QWidget* m) {
        auto* pick = qobject_cast<TfrmPosPick*>(m);
        ASSERT_TRUE(pick);
        QAbstractItemModel* rows = pick->grid()->model();
        int state = -1;
        for (int c = 0; c < rows->columnCount(); ++c)
            if (rows->headerData(c, Qt::Horizontal).toString() == QStringLiteral("状态"))
                state = c;
        ASSERT_GE(state, 0);
        for (int r = 0; r < rows->rowCount(); ++r)
            shown << (rows->index(r, 0).data().toString() + QLatin1Char(' ') + rows->index(r, state).data().toString()).trimmed();
        // The first row is what the sale would take; the greyed rows are told apart by colour too.
        EXPECT_EQ(pick->grid()->currentIndex().row(), 0);
        EXPECT_NE(rows->index(3, 0).data(Qt::ForegroundRole), rows->index(0, 0).data(Qt::ForegroundRole));
        medi::test::snapshot(pick, QStringLiteral("TfrmPosPick-batches"));
        // Down to OLD and Enter.
        press(pick->filterBox(), Qt::Key_Down);
        press(pick->filterBox(), Qt::Key_Down);
        press(pick->filterBox(), Qt::Key_Return);
    });
    sink.clear();
    press(w->grid(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(shown, (QStringList{"A", "B", "OLD 已过期", "S 已停售"}));
    ASSERT_EQ(sink.texts().size(), 1);
    EXPECT_TRUE(sink.texts()[0].contains(QStringLiteral("批号OLD已过有效期"))) << sink.texts()[0].toStdString();
    EXPECT_EQ(w->dm()->lines()[0].batchNo, QString());
}

// The picker's stock column is read each time it opens: stock received after the counter
// started shows the next time.
TEST_P(PosWindows, ThePickerReadsTheStockWhenItOpens)
{
    auto stockShown = [&] {
        QString figure;
        whenModal(w.get(), [&](QWidget* m) {
            auto* picker = qobject_cast<TfrmFindPdtPos*>(m);
            if (!picker) {
                ADD_FAILURE() << "not the picker";
                press(m, Qt::Key_Escape);
                return;
            }
            const int row = picker->model()->rowOf(P1);
            figure = row < 0 ? QString() : picker->model()->index(row, PdtFinderModel::Quantity).data().toString();
            medi::test::snapshot(picker, QStringLiteral("TfrmFindPdtPos"));
            press(picker, Qt::Key_Escape);
        });
        press(w.get(), Qt::Key_Insert);
        QTest::keyClicks(w->codeBox(), QStringLiteral("P"));   // no drug's code: the picker opens on P1 and P2
        press(w->codeBox(), Qt::Key_Return);
        QCoreApplication::processEvents();
        return figure;
    };
    EXPECT_EQ(stockShown(), QStringLiteral("10"));
    receive(QStringLiteral("02"), P1, QStringLiteral("瓶"), {{"C", 5, 5, "20380101"}});
    EXPECT_EQ(stockShown(), QStringLiteral("15"));
}

MEDI_INSTANTIATE_DB_TEST(PosWindows);

// ---- receipt and designer ----

class PosPrint : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pos::EnsurePosBillSetting(db());
        AmtFormat = QStringLiteral("#,##0.00");
        QtyFormat = QStringLiteral("#,##0.##");
    }
    pos::ReceiptData receipt(int lines)
    {
        pos::ReceiptData d;
        d.billNo = QStringLiteral("LS202401000007");
        d.printedAt = QDateTime(QDate(2024, 1, 5), QTime(9, 30, 0));
        d.due = Money::fromString(QStringLiteral("65.80"));
        d.tendered = Money::fromString(QStringLiteral("100"));
        for (int i = 0; i < lines; ++i) {
            pos::PosLine l;
            l.pdtName = QStringLiteral("感冒灵颗粒");
            l.pdtSpec = QStringLiteral("10g");
            l.batchNo = QStringLiteral("B%1").arg(i);
            l.quantity = 1;
            l.price = Money::fromString(QStringLiteral("21.93"));
            l.amt = l.price;
            d.lines << l;
        }
        return d;
    }
};

TEST_P(PosPrint, ReceiptIsAsLongAsItsLines)
{
    const pos::BillLayout l = pos::loadBillLayout(db());
    const QString one = folder() + QStringLiteral("/one.pdf");
    const QString three = folder() + QStringLiteral("/three.pdf");
    {
        // The receipt window's own print path, on a PDF writer instead of the printer.
        QPdfWriter pdf(one);
        pdf.setResolution(600);
        ASSERT_TRUE(TfrmPosPrint(l, receipt(1)).printTo(&pdf, pdf.resolution()));
    }
    ASSERT_TRUE(pos::writeReceiptPdf(three, l, receipt(3)));
    EXPECT_EQ(pdfInfo(one, QStringLiteral("Pages")), QStringLiteral("1"));
    auto size = [](const QString& text) {
        // "164.409 x 244.488 pts"
        const QStringList p = text.split(QLatin1Char(' '));
        return QSizeF(p.value(0).toDouble(), p.value(2).toDouble());
    };
    const QSizeF a = size(pdfInfo(one, QStringLiteral("Page size")));
    const QSizeF b = size(pdfInfo(three, QStringLiteral("Page size")));
    const double ptPerMm = 72.0 / 25.4;
    EXPECT_NEAR(a.width(), 58 * ptPerMm, 0.5);
    EXPECT_NEAR(a.height(), l.pageLengthMm(1) * ptPerMm, 0.5);
    // Two more lines, two more line bands: 2 x 36 pixels at 96 dpi.
    EXPECT_NEAR(b.height() - a.height(), 2 * 36 * 72.0 / 96.0, 0.5);

    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), three, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* want : {"单号:LS202401000007", "2024-01-05 09:30:00", "感冒灵颗粒10gB2", "21.93", "65.80", "100.00",
                             "34.20", "谢谢惠顾"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << "\n" << text.toStdString();
}

TEST_P(PosPrint, DesignerKeepsAClearedBoxAndSavesItems)
{
    TfrmPosSetting::setItemEditor([](const pos::BillItem& item, QWidget*) -> std::optional<pos::BillItem> {
        pos::BillItem changed = item;
        changed.caption = QStringLiteral("O'Neil's 大药房");
        changed.align = 0;
        return changed;
    });
    {
        TfrmPosSetting dlg(db());
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.itemList()->count(), 26);
        QLineEdit* width = dlg.pageBox(QStringLiteral("页宽"));
        QLineEdit* line = dlg.pageBox(QStringLiteral("行高"));
        EXPECT_EQ(width->text(), QStringLiteral("58"));
        width->selectAll();
        press(width, Qt::Key_Backspace);
        QTest::keyClicks(width, QStringLiteral("x"));   // dropped
        EXPECT_TRUE(width->text().isEmpty());
        EXPECT_EQ(dlg.billLayout().pageWidth, 58);
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("40"));
        EXPECT_EQ(dlg.billLayout().lineHeight, 40);
        // Clicking the main title opens its dialog.
        const QRectF r = pos::itemRect(dlg.billLayout(), *dlg.billLayout().item(QStringLiteral("主标题")));
        QTest::mouseClick(dlg.designView(), Qt::LeftButton, Qt::NoModifier, r.center().toPoint());
        EXPECT_EQ(dlg.billLayout().item(QStringLiteral("主标题"))->caption, QStringLiteral("O'Neil's 大药房"));
        EXPECT_TRUE(dlg.save());
    }
    const pos::BillLayout saved = pos::loadBillLayout(db());
    EXPECT_EQ(saved.pageWidth, 58);
    EXPECT_EQ(saved.lineHeight, 40);
    EXPECT_EQ(saved.item(QStringLiteral("主标题"))->caption, QStringLiteral("O'Neil's 大药房"));
    EXPECT_EQ(saved.item(QStringLiteral("主标题"))->align, 0);

    // Cancel keeps the table as it was.
    {
        TfrmPosSetting dlg(db());
        dlg.pageBox(QStringLiteral("表头"))->setText(QStringLiteral("300"));
        dlg.reject();
    }
    EXPECT_EQ(pos::loadBillLayout(db()).headerHeight, 112);
    TfrmPosSetting::setItemEditor(nullptr);
}

TEST_P(PosPrint, ItemDialogReturnsWhatItShows)
{
    pos::BillItem it = *pos::loadBillLayout(db()).item(QStringLiteral("合计"));
    TfrmPosSettingItem::setFontChooser([](const QFont& start, QWidget*) -> std::optional<QFont> {
        QFont f = start;
        f.setFamily(QStringLiteral("WenQuanYi Micro Hei"));
        f.setPointSize(11);
        f.setBold(true);
        return f;
    });
    TfrmPosSettingItem dlg(it);
    dlg.findChild<QLineEdit*>(QStringLiteral("edtCaption"))->setText(QStringLiteral("应付:"));
    dlg.findChild<QRadioButton*>(QStringLiteral("rbRight"))->setChecked(true);
    dlg.findChild<QSpinBox*>(QStringLiteral("spnTop"))->setValue(20);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnFont")), Qt::LeftButton);
    const pos::BillItem out = dlg.item();
    EXPECT_EQ(out.caption, QStringLiteral("应付:"));
    EXPECT_EQ(out.align, 1);
    EXPECT_EQ(out.top, 20);
    EXPECT_EQ(out.fontName, QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(out.fontSize, 11);
    EXPECT_TRUE(out.bold);
    EXPECT_EQ(out.name, QStringLiteral("合计"));
    TfrmPosSettingItem::setFontChooser(nullptr);
}

MEDI_INSTANTIATE_DB_TEST(PosPrint);

// ---- pictures to look at, written only when MEDI_SCREENSHOT_DIR names a folder ----

TEST_P(PosWindows, Screenshots)
{
    const QString dir = qEnvironmentVariable("MEDI_SCREENSHOT_DIR");
    if (dir.isEmpty() || isPg())
        GTEST_SKIP() << "set MEDI_SCREENSHOT_DIR to write the pictures";
    scan(P1, QStringLiteral("2"));
    scan(P2, QStringLiteral("3"));
    scan(QStringLiteral("gml"));
    QTest::qWait(100);
    w->grab().save(dir + QStringLiteral("/TfrmPos.png"));
    whenModal(w.get(), [&](QWidget*) {
        TfrmAgio* a = w->agioWindow();
        a->singleItems()->setChecked(true);
        a->lines()->setFocus();
        press(a->lines(), Qt::Key_Down);
        press(a->lines(), Qt::Key_Space);
        QTest::qWait(50);
        a->grab().save(dir + QStringLiteral("/TfrmAgio.png"));
        press(a, Qt::Key_Escape);
    });
    press(w.get(), Qt::Key_F3);
    QCoreApplication::processEvents();
    whenModal(w.get(), [&](QWidget*) {
        QTest::keyClicks(w->payWindow()->paidBox(), QStringLiteral("100"));
        QTest::qWait(50);
        w->payWindow()->grab().save(dir + QStringLiteral("/TfrmPay.png"));
        press(w->payWindow()->paidBox(), Qt::Key_Escape);
    });
    w->payWindow()->resize(1024, 700);
    press(w.get(), Qt::Key_F12);
    pos::EnsurePosBillSetting(db());
    pos::ReceiptData d;
    d.billNo = QStringLiteral("LS202401000007");
    d.printedAt = QDateTime::currentDateTime();
    d.lines = w->dm()->lines();
    d.due = w->dm()->totalAmount();
    d.tendered = Money::fromString(QStringLiteral("100"));
    pos::receiptImage(pos::loadBillLayout(db()), d, 2.0).save(dir + QStringLiteral("/receipt.png"));
    TfrmPosSetting designer(db());
    designer.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&designer));
    designer.grab().save(dir + QStringLiteral("/TfrmPosSetting.png"));
}
