// The settlement and prepayment windows of both sides offscreen, driven by keys: open bills ticked
// in the selection with Space and taken with Enter, the payment typed into its cell, a row the
// user tries to add dropped, save and approval by Ctrl+S and Ctrl+A, the header-only prepayment.

#include "tests/support/WindowTest.h"
#include "core/Dialect.h"
#include "core/ufrmShowChild.h"
#include "core/Question.h"
#include "framework/RowSetModel.h"
#include "framework/ufrmFindSelect.h"
#include "framework/ui_DBControls.h"
#include "framework/ui_GridTools.h"
#include "purchase/ufrmPurchase.h"
#include "sales/ufrmSales.h"
#include "tests/sales/SaleFixture.h"
#include "bills/ui_BillExtras.h"
#include "trade/ufrmPayBill.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace medi::test;

namespace {

void showActive(QWidget* w) { medi::test::showActive(w, QSize(1000, 560)); }

// Types the code into the header lookup box of the column and confirms it with Return. An ASSERT
// failing here returns only from this helper, and the calling test goes on.
void pickCode(TfrmBaseBill1& w, const QString& column, const QString& code)
{
    auto* box = qobject_cast<TZtDBLookupComboBoxEx*>(w.headerEditor(column));
    ASSERT_TRUE(box) << column.toStdString();
    box->edit()->setFocus();
    QTest::keyClicks(box->edit(), code);
    QTest::keyClick(box->edit(), Qt::Key_Return);
}

} // namespace

class PayWindows : public SaleTest {
protected:
    // Every question a window asks gets its preset answer, so no modal question box stops the
    // keyboard flow.
    ScopedQuestionHandler questions{[](const QString&, const QString&, Answer pre) { return pre; }};

    // Writes an approved (IsAudit 1) and unpaid (IsPaid 0) bill dated today for the party. It has
    // one row of A01, quantity 1, at the given price. The tables and the party column come from
    // the side, so one helper serves buying and selling.
    void pick(const trade::Side& p, const QString& no, const QString& party, double amount)
    {
        execOk(db(), QStringLiteral("INSERT INTO %1 (BillNo, BillDate, %2, EmpNo, IsAudit, IsPaid) VALUES (?,?,?,'E1',1,0)")
                         .arg(p.pickHeader, p.partyColumn),
               {no, Dialect(engine()).dateValue(QDate::currentDate()), party});
        execOk(db(), QStringLiteral("INSERT INTO %1 (BillNo, PdtNo, UnitName, Quantity, Price, Agio) VALUES (?,'A01','盒',1,?,100)")
                         .arg(p.pickItems),
               {no, amount});
    }
    // Reads the amount still open on one picked bill from the cope view of the side's catalogue.
    Money open(const trade::Side& p, const QString& no)
    {
        return Money::fromVariant(scalar(db(), QStringLiteral("SELECT CopeAmt FROM %1 WHERE PickBillNo=?").arg(bills::tablesOf(p.catalogue).copeView), {no}));
    }

    // Pays part of the first and the whole of the third open bill of the party.
    void settleByKeyboard(TfrmPayBill& w, const trade::Side& p, const QString& party, const QString& shot)
    {
        // Three open bills of 100, 30 and 50. Ticking B1 and B3, typing 60 for B1 and taking B3
        // whole gives 60 + 50 = 110. It leaves 100 − 60 = 40 open on B1 and nothing on B3.
        pick(p, QStringLiteral("B1"), party, 100);
        pick(p, QStringLiteral("B2"), party, 30);
        pick(p, QStringLiteral("B3"), party, 50);
        showActive(&w);
        EXPECT_EQ(w.windowTitle(), paybill::settlement(p).name);
        ASSERT_TRUE(w.cbxPayType);
        EXPECT_EQ(w.cbxPayType->currentText(), p.payTypes.first().text);
        ASSERT_NE(w.findChild<QToolButton*>(QStringLiteral("btnUsePick")), nullptr);

        // Without a party nothing opens.
        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(sink.texts(), QStringList{p.noPartyMessage});
        sink.clear();
        pickCode(w, p.partyColumn, party);
        pickCode(w, QStringLiteral("EmpNo"), QStringLiteral("E1"));

        // The tick list: B1 and B3 ticked with Space, Enter takes them.
        bool seen = false;
        // Queued before the Ctrl+O below, so it runs inside the modal selection's own event loop.
        // If the active modal widget is not the selection, it returns, seen stays false and the
        // ASSERT after Ctrl+O fails.
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TfrmFindSelect*>(QApplication::activeModalWidget());
            if (!f)
                return;
            seen = true;
            snapshot(f, shot + QStringLiteral("-select"));
            QTableView* g = f->grid();
            g->setFocus();
            // Rows 0 and 2 of the list are ticked in column 1; the checks after Enter expect them
            // to be B1 and B3.
            g->setCurrentIndex(g->model()->index(0, 1));
            QTest::keyClick(g, Qt::Key_Space);
            g->setCurrentIndex(g->model()->index(2, 1));
            QTest::keyClick(g, Qt::Key_Space);
            QTest::keyClick(f, Qt::Key_Return);
        });
        // This key press blocks until the selection closes, so the lambda above has already run
        // when it returns.
        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
        ASSERT_TRUE(seen);
        ASSERT_EQ(w.items().count(), 2) << sink.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(w.items().value(0, w.items().indexOf(QStringLiteral("PickBillNo"))).toString(), QStringLiteral("B1"));
        EXPECT_EQ(w.items().value(1, w.items().indexOf(QStringLiteral("PickBillNo"))).toString(), QStringLiteral("B3"));

        // The payment of the first row typed in; the grid's Enter past the last cell adds nothing.
        TDBGrid* g = w.DBGrid1;
        // The closed selection had held the focus; the bill window is made active again so that
        // keys reach its grid.
        QApplication::setActiveWindow(&w);
        g->setFocus();
        g->setCurrentIndex(w.itemModel->index(0, w.items().indexOf(QStringLiteral("PaySum"))));
        // The first digit opens the cell editor with that key, and the focus moves to the editor.
        // The 0 typed into it makes 60, and Return commits it.
        QTest::keyClick(g, Qt::Key_6);
        QWidget* editor = QApplication::focusWidget();
        // If focus stayed on the grid, the key did not open an editor and typing the rest would go
        // to the grid.
        ASSERT_NE(editor, g);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("0"));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(Money::fromVariant(w.items().value(0, w.items().indexOf(QStringLiteral("PaySum")))), Money::fromDouble(60));
        // Return on the last row's payment cell and Shift+Insert would each add a row in other
        // windows. Here the count must stay at 2.
        g->setCurrentIndex(w.itemModel->index(1, w.items().indexOf(QStringLiteral("PaySum"))));
        QTest::keyClick(g, Qt::Key_Return);
        QTest::keyClick(g, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(w.items().count(), 2);
        // 110.00 is the 60 typed for B1 plus B3's 50, which was taken whole.
        EXPECT_TRUE(w.sumLabel->text().contains(QStringLiteral("110.00"))) << w.sumLabel->text().toStdString();
        snapshot(&w, shot);

        // Ctrl+S saves; no pending changes afterwards means the save went through, and the sink
        // texts explain a failure.
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(w.MDataSet1->hasPendingChanges()) << sink.texts().join(QLatin1Char('|')).toStdString();
        // The number is read after the save, the point where the checks below start looking for
        // the bill in the header table.
        const QString no = w.head().value(QStringLiteral("BillNo")).toString();
        // Approval sets IsAudit, shows the stamp and disables taking more bills. It also lowers
        // the open amounts: B1 to 40 and B3 to an empty Money.
        QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(isAudit(paybill::settlement(p).header, no), 1) << sink.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(w.imgAudit->isVisible());
        EXPECT_FALSE(w.mnuUsePick->isEnabled());
        EXPECT_EQ(open(p, QStringLiteral("B1")), Money::fromDouble(40));
        EXPECT_EQ(open(p, QStringLiteral("B3")), Money());
    }
};

TEST_P(PayWindows, SupplierPaidByKeyboard)
{
    // The buying side pays supplier P1; the last argument names the snapshot files.
    TfrmPayBill w(trade::buySide(), db());
    settleByKeyboard(w, trade::buySide(), QStringLiteral("P1"), QStringLiteral("buy-pay"));
}

TEST_P(PayWindows, CustomerCollectedByKeyboard)
{
    // The same flow on the selling side, collecting from customer C1.
    TfrmPayBill w(trade::saleSide(), db());
    settleByKeyboard(w, trade::saleSide(), QStringLiteral("C1"), QStringLiteral("sale-pay"));
}

TEST_P(PayWindows, PrepaymentIsAHeaderOnlyBill)
{
    // Each side gets its own window, destroyed at the end of its pass before the next side's
    // window is built.
    for (const trade::Side* p : {&trade::buySide(), &trade::saleSide()}) {
        auto w = std::make_unique<TfrmPayPreBill>(*p, db());
        showActive(w.get());
        EXPECT_EQ(w->windowTitle(), paybill::prepayment(*p).name);
        // A prepayment has no rows, so its grid is not shown.
        EXPECT_FALSE(w->DBGrid1->isVisible());
        pickCode(*w, p->partyColumn, p->buying ? QStringLiteral("P1") : QStringLiteral("C1"));
        pickCode(*w, QStringLiteral("EmpNo"), QStringLiteral("E1"));
        // Cleared so that the next check sees only the message of the first save, which is refused
        // while the sum is not positive.
        sink.clear();
        QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(sink.texts(), QStringList{p->preSumNotPositive});
        auto* sum = qobject_cast<QLineEdit*>(w->headerEditor(QStringLiteral("PaySum")));
        ASSERT_TRUE(sum);
        sum->setFocus();
        // Selecting all lets the typed 250 replace whatever the field held.
        sum->selectAll();
        QTest::keyClicks(sum, QStringLiteral("250"));
        QTest::keyClick(sum, Qt::Key_Return);
        snapshot(w.get(), p->buying ? QStringLiteral("buy-paypre") : QStringLiteral("sale-paypre"));
        QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
        // Saved and then approved. After that the party's prepaid balance is the 250 just typed.
        ASSERT_FALSE(w->MDataSet1->hasPendingChanges()) << sink.texts().join(QLatin1Char('|')).toStdString();
        QTest::keyClick(w.get(), Qt::Key_A, Qt::ControlModifier);
        const QString party = p->buying ? QStringLiteral("P1") : QStringLiteral("C1");
        EXPECT_EQ(paybill::prepaidBalance(db(), *p, party), Money::fromDouble(250));
        EXPECT_TRUE(w->imgAudit->isVisible());
    }
}

// The back office's four commands open these windows.
TEST(PayWindowRegistry, TheFourCommandsHaveTheirWindows)
{
    // Both groups are registered first; the registry is looked up by the command names given in
    // UTF-8.
    registerPurchaseWindows();
    registerSalesWindows();
    for (const char* command : {"进货结算单", "进货预付款", "销售结算单", "销售预收款"})
        EXPECT_TRUE(WindowRegistry::instance().has(QString::fromUtf8(command))) << command;
}

// Instantiates the parameterized PayWindows tests; without it none of the TEST_P bodies run.
MEDI_INSTANTIATE_DB_TEST(PayWindows);
