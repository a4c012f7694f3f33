// The master-data windows offscreen, with real key presses, for what only a window does: the
// drug dialog's Enter chain, a new drug from a bill's lookup landing in the bill, a grid edit
// checked when its row is left, and a series of child entries typed into the tree.

#include "core/MessageSink.h"
#include "core/Question.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/Text.h"
#include "core/ufrmShowChild.h"
#include "core/uPublic_Var.h"
#include "framework/ui_DBControls.h"
#include "framework/ui_GridTools.h"
#include "masterdata/ufrmDictConst.h"
#include "masterdata/ufrmClient.h"
#include "masterdata/ufrmDictGrade.h"
#include "masterdata/ufrmEmp.h"
#include "masterdata/ufrmMasterData.h"
#include "masterdata/ufrmPdt.h"
#include "tests/support/DbTest.h"
#include "tests/support/SysFixture.h"
#include "tests/support/WindowTest.h"

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace medi::test;

namespace {

class MdWindows : public DbEngineTest {
protected:
    // Runs the base setup first; when it skipped or failed fatally there is no database to build
    // on, so nothing else is prepared. Otherwise it creates the Dat schema and saves the global
    // CurrentRights for TearDown.
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        m_rights = CurrentRights;
        // A run of 200 '1' characters, so any rights position the windows read, up to 200, reads
        // as granted and no button is disabled for want of a right.
        CurrentRights = QString(200, QLatin1Char('1'));
    }
    void TearDown() override
    {
        // Puts the saved rights back before the base teardown, so later tests see the global as it
        // was.
        CurrentRights = m_rights;
        DbEngineTest::TearDown();
    }
    // Counts rows matching a WHERE clause pasted into the SQL as text; values that need quoting,
    // such as the Chinese names, go in binds.
    int count(const QString& table, const QString& where, const QVariantList& binds = {})
    {
        return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), binds).toInt();
    }
    // Saves a picture of the widget into the folder named by MEDI_SCREENSHOT_DIR, creating the
    // folder if needed. It does nothing when the variable is unset or isPg() is true.
    void shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("MEDI_SCREENSHOT_DIR");
        if (!dir.isEmpty() && !isPg()) {
            QDir().mkpath(dir);
            w->grab().save(dir + QLatin1Char('/') + name);
        }
    }

    // Declared before scoped, so the sink is built first and destroyed last; scoped holds its
    // address for the fixture's whole life.
    RecordingSink sink;
    ScopedMessageSink scoped{&sink};
    // Every question a window asks is answered No. A step that needed a Yes would therefore be
    // refused, which lets the tests show that no question was asked.
    ScopedQuestionHandler questions{[](const QString&, const QString&, Answer) { return Answer::No; }};
    QString m_rights;
};

TEST_P(MdWindows, EnterInTheLastDrugFieldSavesAndStartsTheNextDrug)
{
    // The store row is what the drug dialog's store-dependent fields draw on.
    execOk(db(), S("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01', '主仓')"));
    TfrmPdt list(db());
    list.resize(1000, 500);
    list.show();
    QApplication::setActiveWindow(&list);
    bool ran = false;
    // The callback runs once the modal dialog is up, inside the runCommand call below. It has to
    // end by closing the dialog, here with Esc, or runCommand would not return.
    whenShown([&] {
        auto* dlg = modal<TfrmPdtDlg>();
        ASSERT_NE(dlg, nullptr);
        ran = true;
        QApplication::setActiveWindow(dlg);
        QLineEdit* no = lineOf(dlg->fieldWidget(S("PdtNo")));
        QLineEdit* name = lineOf(dlg->fieldWidget(S("PdtName")));
        QLineEdit* unit = lineOf(dlg->fieldWidget(S("UnitName")));
        QLineEdit* last = lineOf(dlg->fieldWidget(S("GSP_JobPrice")));
        // The dialog opens with focus in the drug number, so the keys below go straight into it.
        EXPECT_EQ(QApplication::focusWidget(), no);
        QTest::keyClicks(no, S("P1"));
        // Enter moves on to the next field, the class box.
        QTest::keyClick(no, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), lineOf(dlg->fieldWidget(S("PdtClsNo"))));
        name->setFocus();
        // The Chinese text goes in through commitText, the way an input method commits it, rather
        // than through keyClicks.
        commitText(name, S("板蓝根颗粒"));
        unit->setFocus();
        commitText(unit, S("袋"));
        last->setFocus();
        last->selectAll();
        QTest::keyClicks(last, S("3.5"));
        shot(dlg, S("pdtdlg.png"));
        // Enter in "国家批价": saved, and the next drug starts on the first tab in "药品编号".
        dlg->pgcPdt->setCurrentIndex(0);
        QTest::keyClick(last, Qt::Key_Return);
        // After Enter in the last field the dialog saves and is back in Insert state, which is how
        // the start of a fresh drug shows in the data.
        EXPECT_EQ(dlg->data().master().state(), RowSet::State::Insert);
        EXPECT_EQ(dlg->pgcPdt->currentIndex(), 0);
        EXPECT_EQ(QApplication::focusWidget(), no);
        EXPECT_TRUE(no->text().isEmpty());
        // The second drug is left unfinished: Esc drops it.
        QTest::keyClick(no, Qt::Key_Escape);
    });
    ASSERT_TRUE(list.runCommand(Cmd::New));
    EXPECT_TRUE(ran);
    // An empty list means the save raised no message at all, neither an error nor a warning.
    EXPECT_EQ(sink.texts(), QStringList());
    // HelpCode was never typed, so finding 'BLGKL' shows the dialog fills it from the name on
    // save.
    EXPECT_EQ(count(S("TF_Pdt"), S("PdtNo='P1' AND PdtName=? AND UnitName=? AND GSP_JobPrice=3.5 AND HelpCode='BLGKL'"),
                    {S("板蓝根颗粒"), S("袋")}),
              1);
    // Only one drug in the table: the second, dropped by Esc, was never written.
    EXPECT_EQ(count(S("TF_Pdt"), S("1=1")), 1);
    // The list shows the drug saved in the dialog.
    EXPECT_EQ(list.list().count(), 1);
    EXPECT_EQ(list.list().value(0, S("PdtNo")).toString(), S("P1"));
    shot(&list, S("pdtlist.png"));
}

TEST_P(MdWindows, AKeyInTheEmptyUnitGridStartsARowAndAFailedSaveKeepsTheDialog)
{
    execOk(db(), S("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName) VALUES ('P1', 'x', '盒')"));
    TfrmPdt list(db());
    list.show();
    bool ran = false;
    whenShown([&] {
        auto* dlg = modal<TfrmPdtDlg>();
        ASSERT_NE(dlg, nullptr);
        ran = true;
        QApplication::setActiveWindow(dlg);
        dlg->pgcPdt->setCurrentIndex(1);
        dlg->grdUnit->setFocus();
        // A printable key in a grid with no rows starts a new unit row, as the count of 1
        // confirms.
        QTest::keyClick(dlg->grdUnit, Qt::Key_A);
        ASSERT_EQ(dlg->data().units()->count(), 1);
        // The unit repeats the base unit: the save is refused and the dialog stays open.
        dlg->data().units()->setValue(S("UnitName"), S(" 盒 "));
        shot(dlg, S("pdtdlg-units.png"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        // A refused save leaves the dialog open with the unit row still there, so the user can
        // correct it.
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->data().units()->count(), 1);
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    ASSERT_TRUE(list.runCommand(Cmd::Modify));
    EXPECT_TRUE(ran);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("计量单位不能与核算单位相同!")});
    // Nothing reached TF_PdtUnit, neither from the refused save nor from the Esc that followed.
    EXPECT_EQ(count(S("TF_PdtUnit"), S("1=1")), 0);
}

TEST_P(MdWindows, ANewDrugFromALookupLandsInTheBillRow)
{
    // A started system with a connection is needed here, because NewPdt and EditPdt open the
    // dialog through the dialog registry rather than through a list window.
    auto sys = startSys(scratch(), folder());
    ASSERT_TRUE(sys && sys->connected());
    registerMasterDataDialogs();
    // A batch-mode row set over bill items with one appended row plays the role of the bill line
    // from which the lookup starts.
    RowSet items(S("T_Store_InItem"), RowSet::Mode::Batch);
    items.open(db());
    ASSERT_TRUE(items.append());
    bool ran = false;
    whenShown([&] {
        auto* dlg = modal<TfrmPdtDlg>();
        ASSERT_NE(dlg, nullptr);
        ran = true;
        QApplication::setActiveWindow(dlg);
        QLineEdit* no = lineOf(dlg->fieldWidget(S("PdtNo")));
        QTest::keyClicks(no, S("N1"));
        QLineEdit* name = lineOf(dlg->fieldWidget(S("PdtName")));
        name->setFocus();
        commitText(name, S("阿莫西林胶囊"));
        QLineEdit* unit = lineOf(dlg->fieldWidget(S("UnitName")));
        unit->setFocus();
        commitText(unit, S("盒"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    // NewPdt opens the drug dialog and, once it is saved, writes the new drug's number into the
    // PdtNo field of the current row.
    EXPECT_TRUE(NewPdt(items, S("PdtNo")));
    EXPECT_TRUE(ran);
    EXPECT_EQ(items.value(S("PdtNo")).toString(), S("N1"));
    EXPECT_EQ(count(S("TF_Pdt"), S("PdtNo='N1'")), 1);

    // "更改" from the finder: the drug in the row opens; its saved number comes back.
    ran = false;
    whenShown([&] {
        auto* dlg = modal<TfrmPdtDlg>();
        ASSERT_NE(dlg, nullptr);
        ran = true;
        QApplication::setActiveWindow(dlg);
        // The dialog opens on the drug already named in the row, found by the row's PdtNo.
        EXPECT_EQ(lineOf(dlg->fieldWidget(S("PdtNo")))->text(), S("N1"));
        QLineEdit* spec = lineOf(dlg->fieldWidget(S("PdtSpec")));
        spec->setFocus();
        QTest::keyClicks(spec, S("0.25g"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(EditPdt(items, S("PdtNo")));
    EXPECT_TRUE(ran);
    EXPECT_EQ(count(S("TF_Pdt"), S("PdtNo='N1' AND PdtSpec='0.25g'")), 1);
}

TEST_P(MdWindows, AGridEditIsCheckedWhenItsRowIsLeft)
{
    // The table is emptied first, so the grid holds exactly the two entries inserted next.
    execOk(db(), S("DELETE FROM TD_PayMode"));
    execOk(db(), S("INSERT INTO TD_PayMode (PayModeNo, PayModeName) VALUES ('01', '现金'), ('02', '支票')"));
    TfrmDictConst w(db());
    w.show();
    QApplication::setActiveWindow(&w);
    TDBGrid* g = w.grdDict;
    ASSERT_EQ(w.data().entries().count(), 2);
    const int codeCol = g->columnOfField(S("PayModeNo"));
    g->setFocus();
    // Focus on the second row's code cell, whose value is '02'.
    g->setCurrentIndex(g->model()->index(1, codeCol));
    // Type "01" over "02", commit the cell, and leave the row.
    QTest::keyClick(g, Qt::Key_0);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, g);
    QTest::keyClick(editor, Qt::Key_1);
    QTest::keyClick(editor, Qt::Key_Return);
    // Up tries to leave the row, and that is when the edit is checked. The two processEvents calls
    // let the posted check and its message run before the assertions.
    QTest::keyClick(g, Qt::Key_Up);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.texts(), QStringList{S("编号不能重复!")});
    // The duplicate keeps the grid on row 1, and the count of one '01' shows the bad value was not
    // written.
    EXPECT_EQ(g->currentIndex().row(), 1);
    EXPECT_EQ(count(S("TD_PayMode"), S("PayModeNo='01'")), 1);

    // Mended, it is written when the row is left.
    sink.clear();
    g->setCurrentIndex(g->model()->index(1, codeCol));
    QTest::keyClick(g, Qt::Key_0);
    editor = QApplication::focusWidget();
    QTest::keyClick(editor, Qt::Key_9);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(g, Qt::Key_Up);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.texts(), QStringList());
    // The name '支票' is unchanged, so the row that was written is the same entry with its new code
    // '09'.
    EXPECT_EQ(count(S("TD_PayMode"), S("PayModeNo='09' AND PayModeName=?"), {S("支票")}), 1);

    // "删除" removes the current entry without a question.
    QTest::mouseClick(w.btnDelete, Qt::LeftButton);
    EXPECT_EQ(count(S("TD_PayMode"), S("1=1")), 1);
    EXPECT_TRUE(sink.entries.isEmpty());
}

TEST_P(MdWindows, ChildrenTypedOneAfterAnotherAppearUnderTheirParent)
{
    execOk(db(), S("INSERT INTO TDT_Area (AreaNo, AreaName, ParentNo) VALUES ('01', '华东', '')"));
    TfrmDictGrade w(md::Dict::Area, db());
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_EQ(w.tvDict->topLevelItemCount(), 1);
    QTreeWidgetItem* east = w.tvDict->topLevelItem(0);
    // The selected node becomes the parent of the entries the child dialog adds, so the tree must
    // have it current before the button is clicked.
    w.tvDict->setCurrentItem(east);
    bool ran = false;
    whenShown([&] {
        auto* dlg = modal<TfrmDictGradeDlg>();
        ASSERT_NE(dlg, nullptr);
        ran = true;
        QApplication::setActiveWindow(dlg);
        EXPECT_EQ(dlg->windowTitle(), S("<地区资料> 批量添加"));
        EXPECT_EQ(dlg->lblParent->text(), S("华东"));
        auto* code = qobject_cast<QLineEdit*>(dlg->edtCode);
        auto* name = qobject_cast<QLineEdit*>(dlg->edtName);
        // Each pass types a code, moves to the name with Enter, and saves with Enter in the name,
        // leaving the dialog ready for the next child.
        for (const auto& [c, n] : {std::pair{"011", "上海"}, std::pair{"012", "江苏"}}) {
            code->setFocus();
            QTest::keyClicks(code, S(c));
            QTest::keyClick(code, Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), name);
            commitText(name, S(n));
            QTest::keyClick(name, Qt::Key_Return);   // saves and starts the next entry
        }
        // Esc on the empty third entry closes the dialog without saving anything more.
        QTest::keyClick(code, Qt::Key_Escape);
    });
    QTest::mouseClick(w.btnNewChild, Qt::LeftButton);
    EXPECT_TRUE(ran);
    EXPECT_EQ(sink.texts(), QStringList());
    EXPECT_EQ(count(S("TDT_Area"), S("ParentNo='01'")), 2);
    // The tree is updated in place: the same item pointer now has both children, in the order they
    // were typed.
    ASSERT_EQ(east->childCount(), 2);
    EXPECT_EQ(east->child(0)->text(0), S("上海"));
    EXPECT_EQ(east->child(1)->text(0), S("江苏"));
    shot(&w, S("dictgrade.png"));

    // The parent has children now: refused, and nothing is asked.
    w.tvDict->setCurrentItem(east);
    QTest::mouseClick(w.btnDelete, Qt::LeftButton);
    // The refusal comes as a message before any question, and both the row and the tree node stay.
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("已有下级，不能删除!")});
    EXPECT_EQ(count(S("TDT_Area"), S("AreaNo='01'")), 1);
    EXPECT_EQ(w.tvDict->topLevelItemCount(), 1);
}

// Pictures to look at, written only when MEDI_SCREENSHOT_DIR names a folder.
TEST_P(MdWindows, PicturesOfTheEmployeeDialogAndTheCustomerList)
{
    // The test only makes pictures, so without the folder, or when isPg() is true, it has nothing
    // to do.
    if (qEnvironmentVariable("MEDI_SCREENSHOT_DIR").isEmpty() || isPg())
        GTEST_SKIP() << "set MEDI_SCREENSHOT_DIR to write the pictures";
    execOk(db(), S("INSERT INTO TDT_Dept (DeptNo, DeptName, ParentNo) VALUES ('01', '采购部', '')"));
    execOk(db(), S("INSERT INTO TDT_Area (AreaNo, AreaName, ParentNo) VALUES ('01', '华东', '')"));
    execOk(db(), S("INSERT INTO TF_Client (ClientNo, ShortName, FullName, AreaNo, Phone) VALUES ('C01', '仁和', '仁和大药房', '01', '0571-1234')"));
    TfrmEmp emps(db());
    emps.show();
    whenShown([&] {
        auto* dlg = modal<TfrmEmpDlg>();
        ASSERT_NE(dlg, nullptr);
        // Values are set on the master row directly, not typed, because only the picture matters
        // here.
        dlg->data().master().setValue(S("EmpNo"), S("E01"));
        dlg->data().master().setValue(S("EmpName"), S("张三"));
        dlg->data().master().setValue(S("DeptNo"), S("01"));
        shot(dlg, S("empdlg.png"));
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    emps.runCommand(Cmd::New);
    TfrmClient clients(db());
    clients.resize(900, 300);
    clients.show();
    // The client row holds only AreaNo '01', so the area name must come from TDT_Area through the
    // list's query.
    EXPECT_EQ(clients.list().value(0, S("AreaName")).toString(), S("华东"));
    shot(&clients, S("clientlist.png"));
}

// A master list previews its grid under its print title.
TEST_P(MdWindows, ListPreviewsItsGridPrint)
{
    // CompanyName is a global the print reads. It is set so the preview has a company to put in
    // its heading.
    CompanyName = S("康宁大药房");
    execOk(db(), S("INSERT INTO TF_Client (ClientNo, ShortName, FullName) VALUES ('C01', '仁和', '仁和大药房')"));
    TfrmClient clients(db());
    clients.resize(900, 300);
    clients.show();
    QApplication::setActiveWindow(&clients);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&clients));
    QString title;
    // If Ctrl+W opens no modal widget, title stays empty and the check below fails.
    whenShown([&] {
        if (QWidget* preview = QApplication::activeModalWidget()) {
            title = preview->windowTitle();
            shot(preview, S("clientlist-preview.png"));
            preview->close();
        }
    });
    // Ctrl+W in the grid opens the grid's print preview. The callback closes it, and then keyClick
    // returns.
    QTest::keyClick(clients.DBGrid1, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(title, S("客户档案"));
    EXPECT_TRUE(sink.entries.isEmpty());
}

MEDI_INSTANTIATE_DB_TEST(MdWindows);

} // namespace

// The dictionaries close by Esc and Ctrl+F4 as by their button, frame and all.
TEST_P(MdWindows, DictionariesCloseByEscAndCtrlF4LeavingNoFrame)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1200, 800);
    // setMdiArea points ShowChild at this area, so the dictionaries open as MDI sub-windows. It is
    // reset to nullptr at the end so later tests see no area.
    setMdiArea(area);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    const QList<std::pair<QString, FormFactory>> windows = {
        {S("TfrmDictConst"), [this] { return new TfrmDictConst(db()); }},
        {S("TfrmDictGrade"), [this] { return new TfrmDictGrade(md::Dict::Area, db()); }},
    };
    for (const auto& [cls, make] : windows) {
        // Each window is opened and closed once for each key, so both Esc and Ctrl+F4 are shown to
        // close it fully.
        for (const auto key : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL | Qt::Key_F4)}) {
            QWidget* w = ShowChild(cls, make, ShowMode::NonModal);
            ASSERT_TRUE(w);
            QCoreApplication::processEvents();
            QApplication::setActiveWindow(&main);
            area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
            // The key has to reach a widget inside the dictionary, so the first visible child that
            // takes Tab focus gets it.
            for (QWidget* c : w->findChildren<QWidget*>())
                if (c->isVisible() && (c->focusPolicy() & Qt::TabFocus)) {
                    c->setFocus();
                    break;
                }
            ASSERT_TRUE(QApplication::focusWidget() && w->isAncestorOf(QApplication::focusWidget())) << cls.toStdString();
            QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
            QCoreApplication::processEvents();
            // Flushes deleteLater, so a sub-window or form that is only scheduled for deletion is
            // really gone before it is counted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(area->subWindowList().size(), 0) << cls.toStdString() << " " << QKeySequence(key).toString().toStdString();
            // FormExists checks that the form is gone from the open-form registry as well, not
            // only its frame from the area.
            EXPECT_FALSE(FormExists(cls));
        }
    }
    setMdiArea(nullptr);
}
