// The quality registers' windows offscreen, with real key presses: the record dialog's Enter in
// the last field (saves and starts the next record back in the drug box, or keeps the record with
// the checks' message), the write-off's price and amount following the drug typed, and
// "自动养护" after its question.

#include "core/MessageSink.h"
#include "core/SchemaSetup.h"
#include "core/Text.h"
#include "core/uPublic_Var.h"
#include "framework/ui_DBControls.h"
#include "gsp/GspMaintenance.h"
#include "gsp/ufrmFirstCheck.h"
#include "gsp/ufrmGspRegister.h"
#include "tests/support/DbTest.h"
#include "tests/support/Session.h"
#include "tests/support/WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace medi::test;
using gsp::Register;

namespace {

// Types into a field as a user does: focus, replace, the keys.
void type(QLineEdit* e, const QString& text)
{
    e->setFocus();
    // Selecting everything first means the keys replace any value the dialog put in the field,
    // rather than being appended to it.
    e->selectAll();
    QTest::keyClicks(e, text);
}

// The stock rows matter to automatic maintenance. A01 batch L1 holds 5, B02 batch L2 holds 0 and
// B02 batch L3 holds 2, so only two rows hold goods.
class GspWindows : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // If the base fixture skipped or failed, there is no database to fill.
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        CurrentRights = rightsWithout({});
        for (const char* text :
             {"INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','一号库')",
              "INSERT INTO TF_Emp (EmpNo, EmpName) VALUES ('E1','张三')",
              "INSERT INTO TF_Pdt (PdtNo, PdtName, PdtSpec, Manufacturer, UnitName, Cost) VALUES ('A01','阿莫西林胶囊','0.25g*24','华北制药','盒',12.5)",
              "INSERT INTO TF_Pdt (PdtNo, PdtName, PdtSpec, Manufacturer, UnitName, Cost) VALUES ('B02','板蓝根颗粒','10g*20','白云山','袋',3)",
              "INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate, AbateDate) VALUES ('01','A01','L1',5,'20240101','20260101')",
              "INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate, AbateDate) VALUES ('01','B02','L2',0,'','')",
              "INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate, AbateDate) VALUES ('01','B02','L3',2,'','')"})
            execOk(db(), S(text));
    }
    int count(const QString& table, const QString& where = S("1=1"))
    {
        // The table and condition are spliced into the SQL text. The tests pass only literals
        // here.
        return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    void shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("MEDI_SCREENSHOT_DIR");
        // Screenshots are written only when MEDI_SCREENSHOT_DIR is set and isPg() is false, so one
        // engine's run produces them.
        if (!dir.isEmpty() && !isPg()) {
            QDir().mkpath(dir);
            w->grab().save(dir + QLatin1Char('/') + name);
        }
    }

    SessionGlobals globals;
    RecordingSink sink;
    // Members are destroyed in reverse order, so scoped uninstalls the sink before sink itself is
    // destroyed.
    ScopedMessageSink scoped{&sink};
};

TEST_P(GspWindows, EnterInTheLastNoticeFieldSavesAndStartsTheNextInTheDrugBox)
{
    TfrmGspRegister list(Register::SaleStop, db());
    list.resize(1100, 500);
    list.show();
    bool ran = false;
    // The callback is registered before runCommand opens the dialog. ran proves it was called.
    whenShown([&] {
        auto* dlg = modal<TfrmGspRegisterDlg>();
        // A failed ASSERT here only leaves the lambda. ran then stays false and the check after
        // runCommand fails.
        ASSERT_NE(dlg, nullptr);
        ran = true;
        // This makes the dialog the active window, so focusWidget and key events refer to it.
        QApplication::setActiveWindow(dlg);
        QLineEdit* drug = lineOf(dlg->fieldWidget(S("PdtNo")));
        QLineEdit* last = lineOf(dlg->fieldWidget(S("EmpNo_Done")));
        EXPECT_EQ(QApplication::focusWidget(), drug);
        // Lower-case "a01" still resolves to A01, as the filled-in specification shows.
        QTest::keyClicks(drug, S("a01"));
        QTest::keyClick(drug, Qt::Key_Return);   // resolved, on to the next field
        EXPECT_EQ(dlg->findChild<QLineEdit*>(S("edtPdtSpec"))->text(), S("0.25g*24"));
        type(lineOf(dlg->fieldWidget(S("BatchNo"))), S("L1"));
        type(last, S("E1"));
        shot(dlg, S("gsp_salestop_dlg.png"));
        // EmpNo_Done is the last field, so Enter here saves the record.
        QTest::keyClick(last, Qt::Key_Return);
        EXPECT_EQ(sink.texts(), QStringList());
        // Saved; a new notice, its number drawn, the focus back in the drug box.
        EXPECT_EQ(dlg->data().records().state(), RowSet::State::Insert);
        EXPECT_EQ(QApplication::focusWidget(), drug);
        EXPECT_TRUE(drug->text().isEmpty());
        // A non-empty BillNo shows that the new record already has its number drawn.
        EXPECT_FALSE(lineOf(dlg->fieldWidget(S("BillNo")))->text().isEmpty());

        // Enter again without a drug: the message, the record kept for correction.
        last->setFocus();
        QTest::keyClick(last, Qt::Key_Return);
        EXPECT_EQ(sink.texts(), QStringList{S("药品不能为空!")});
        EXPECT_EQ(dlg->data().records().state(), RowSet::State::Insert);
        // Escape closes the dialog and drops the unsaved second record, so the table ends with one
        // row.
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    ASSERT_TRUE(list.runCommand(Cmd::New));
    EXPECT_TRUE(ran);
    EXPECT_EQ(count(S("T_GSP_SaleStop")), 1);
    EXPECT_EQ(count(S("T_GSP_SaleStop"), S("PdtNo='A01' AND BatchNo='L1' AND EmpNo_Done='E1'")), 1);
    ASSERT_EQ(list.list().count(), 1);
    // The list shows the drug's name from TF_Pdt, while the saved row holds only PdtNo.
    EXPECT_EQ(list.list().value(0, S("PdtName")).toString(), S("阿莫西林胶囊"));
    shot(&list, S("gsp_salestop_list.png"));
}

TEST_P(GspWindows, WriteOffPriceAndAmountFollowTheDrugTyped)
{
    TfrmGspRegister list(Register::BadPdt, db());
    list.resize(1100, 500);
    list.show();
    bool ran = false;
    whenShown([&] {
        auto* dlg = modal<TfrmGspRegisterDlg>();
        ASSERT_NE(dlg, nullptr);
        ran = true;
        QApplication::setActiveWindow(dlg);
        QLineEdit* price = lineOf(dlg->fieldWidget(S("Price")));
        // The price is typed before the drug. Resolving the drug then replaces 99 with the drug's
        // Cost.
        type(price, S("99"));
        QTest::keyClick(price, Qt::Key_Return);
        QLineEdit* drug = lineOf(dlg->fieldWidget(S("PdtNo")));
        type(drug, S("A01"));
        QTest::keyClick(drug, Qt::Key_Return);
        EXPECT_EQ(lineOf(dlg->fieldWidget(S("UnitName")))->text(), S("盒"));
        EXPECT_EQ(price->text().toDouble(), 12.5);
        QLineEdit* qty = lineOf(dlg->fieldWidget(S("Quantity")));
        type(qty, S("3"));
        QTest::keyClick(qty, Qt::Key_Return);
        // The amount is 3 × 12.5 = 37.5.
        EXPECT_EQ(dlg->findChild<QLineEdit*>(S("edtAmt"))->text().toDouble(), 37.5);
        QLineEdit* reason = lineOf(dlg->fieldWidget(S("Reason")));
        reason->setFocus();
        QInputMethodEvent e;   // Chinese arrives as an input method commits it
        e.setCommitString(S("破损"));
        QApplication::sendEvent(reason, &e);
        shot(dlg, S("gsp_badpdt_dlg.png"));
        // ok() saves without a key press.
        dlg->ok();
    });
    ASSERT_TRUE(list.runCommand(Cmd::New));
    EXPECT_TRUE(ran);
    EXPECT_EQ(sink.texts(), QStringList());
    // The row is stored with the drug's 12.5, not the 99 typed first.
    EXPECT_EQ(count(S("T_GSP_BadPdt"), S("PdtNo='A01' AND Price=12.5 AND Quantity=3 AND UnitName='盒'")), 1);
    shot(&list, S("gsp_badpdt_list.png"));
}

TEST_P(GspWindows, AutoMaintainAsksThenAddsTheStockRowsToTheList)
{
    TfrmGspRegister list(Register::StockCheck, db());
    list.resize(1100, 500);
    list.show();
    ASSERT_NE(list.mnuAutoMaintain, nullptr);
    // With the answer no, the question is asked once and nothing is generated.
    sink.answers = {false};
    list.mnuAutoMaintain->trigger();
    ASSERT_EQ(sink.entries.size(), 1);
    EXPECT_EQ(sink.entries[0].text, QStringLiteral("自动养护自动生成养护记录，继续吗？"));
    EXPECT_EQ(count(S("T_GSP_StockCheck")), 0);

    sink.answers = {true};
    list.mnuAutoMaintain->trigger();
    // Of the three stock rows, B02's L2 holds 0 and is left out.
    ASSERT_EQ(list.list().count(), 2);   // the rows holding goods, in drug-code order
    EXPECT_EQ(list.list().value(0, S("PdtNo")).toString(), S("A01"));
    EXPECT_EQ(list.list().value(0, S("AbateDate")).toString(), S("20260101"));
    EXPECT_EQ(list.list().value(1, S("PdtNo")).toString(), S("B02"));
    shot(&list, S("gsp_stockcheck_list.png"));

    // Checks of another period are not listed.
    const QDate lastYear = QDate::currentDate().addYears(-1);
    // A period a year back lists nothing, while today's period lists the two rows again, so the
    // generated checks are dated today.
    list.setPeriod(lastYear, lastYear.addDays(30));
    EXPECT_EQ(list.list().count(), 0);
    list.setPeriod(QDate::currentDate(), QDate::currentDate());
    EXPECT_EQ(list.list().count(), 2);

    // Enter in "备注" saves the check and starts the next one.
    bool ran = false;
    whenShown([&] {
        auto* dlg = modal<TfrmGspRegisterDlg>();
        ASSERT_NE(dlg, nullptr);
        ran = true;
        QApplication::setActiveWindow(dlg);
        type(lineOf(dlg->fieldWidget(S("PdtNo"))), S("B02"));
        QLineEdit* memo = lineOf(dlg->fieldWidget(S("Memo")));
        type(memo, S("ok"));
        shot(dlg, S("gsp_stockcheck_dlg.png"));
        QTest::keyClick(memo, Qt::Key_Return);
        EXPECT_EQ(dlg->data().records().state(), RowSet::State::Insert);
        // Escape discards the blank record that the save started.
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    ASSERT_TRUE(list.runCommand(Cmd::New));
    EXPECT_TRUE(ran);
    EXPECT_EQ(count(S("T_GSP_StockCheck"), S("Memo='ok' AND PdtNo='B02'")), 1);
    // The list now includes the check saved from the dialog, on top of the two generated rows.
    EXPECT_EQ(list.list().count(), 3);
}

// "首营审核": the kind and the search narrow the list; the keys approve and stop the current row,
// which the list then shows with who did it (Ctrl+A approves, as on a bill; Ctrl+T stops).
TEST_P(GspWindows, FirstCheckApprovesAndStopsTheRowUnderTheKeys)
{
    // After this insert, the first kind in ownerBox lists a single unapproved row.
    execOk(db(), S("INSERT INTO TF_Provider (ProviderNo, ShortName, FullName) VALUES ('P1','康华','康华医药有限公司')"));
    // This operator's name is what column 4 shows after approval.
    CurrentOperAcc = S("质管员");
    TfrmGSPFirstCheck w(db());
    showActive(&w, QSize(760, 420));
    ASSERT_EQ(w.grid()->rowCount(), 1);
    EXPECT_EQ(w.grid()->item(0, 3)->text(), S("未审核"));

    w.ownerBox()->setCurrentIndex(1);   // drugs
    ASSERT_EQ(w.grid()->rowCount(), 2);
    w.searchEdit()->setFocus();
    // The text arrives as an input method commit. Return then filters to B02 and moves the focus
    // to the grid.
    commitText(w.searchEdit(), S("板蓝"));
    QTest::keyClick(w.searchEdit(), Qt::Key_Return);
    ASSERT_EQ(w.grid()->rowCount(), 1);
    EXPECT_TRUE(w.grid()->hasFocus());
    QTest::keyClick(w.grid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.grid()->item(0, 3)->text(), S("已审核"));
    EXPECT_EQ(w.grid()->item(0, 4)->text(), S("质管员"));
    // Approving sets FirstState to 1, and stopping sets it to 2.
    EXPECT_EQ(scalar(db(), S("SELECT FirstState FROM TF_Pdt WHERE PdtNo='B02'")).toInt(), 1);
    snapshot(&w, S("first-check"));

    QTest::keyClick(w.grid(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(scalar(db(), S("SELECT FirstState FROM TF_Pdt WHERE PdtNo='B02'")).toInt(), 2);
    // Only stopped drugs: the one row; then unapproved ones: A01 alone.
    w.stateBox()->setCurrentIndex(3);
    ASSERT_EQ(w.grid()->rowCount(), 1);
    EXPECT_EQ(w.grid()->item(0, 0)->text(), S("B02"));
    w.searchEdit()->clear();
    w.stateBox()->setCurrentIndex(1);
    ASSERT_EQ(w.grid()->rowCount(), 1);
    EXPECT_EQ(w.grid()->item(0, 0)->text(), S("A01"));
    EXPECT_EQ(scalar(db(), S("SELECT FirstState FROM TF_Pdt WHERE PdtNo='A01'")).toInt(), 0);
}

// Every test of the fixture runs once for each database engine the macro supplies.
MEDI_INSTANTIATE_DB_TEST(GspWindows);

} // namespace
