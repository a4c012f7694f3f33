// The editing windows offscreen, driven by real key presses: a small stock-in bill declared the
// way every bill window will be, and a settlement-mode list with its record dialog.

#include "core/BatchDate.h"
#include "core/Dialect.h"
#include "core/ufrmMessageBox.h"
#include "core/ufrmShowChild.h"
#include "core/MessageSink.h"
#include "core/Question.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/uPublic_Var.h"
#include "framework/RowSetModel.h"
#include "framework/ufrmBaseBill1.h"
#include "framework/ufrmBaseDialog.h"
#include "framework/GridExport.h"
#include "framework/ufrmBaseList1.h"
#include "framework/ufrmFilter.h"
#include "framework/ufrmFindAdvanced.h"
#include "framework/ui_DBControls.h"
#include "framework/ui_GridTools.h"
#include "printing/CustomRpt.h"
#include "printing/ufrmDesigner.h"
#include "tests/framework/QtPrinters.h"
#include "tests/support/DbTest.h"
#include "tests/support/WindowTest.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QListWidget>
#include <QRadioButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QMdiSubWindow>
#include <QTest>
#include <QComboBox>
#include <QPointer>
#include <QTimer>

using namespace medi::test;

namespace {

// A stock-in bill: tables, fields, lookups, checks and one posting step, nothing else.
BillDef storeInBill()
{
    // The class number 401 given here is also the key under which the custom print layout is saved
    // and read back in the preview test, so bills sharing it share one design.
    BillDef d;
    d.billKind = QStringLiteral("入库单");
    d.title = QStringLiteral("入库单");
    d.headerTable = QStringLiteral("T_Store_In");
    d.itemTable = QStringLiteral("T_Store_InItem");
    d.classNo = 401;
    // The bracketed numbers match the widths given to the field definitions below. Amt appears
    // here although it is not among the item fields, because it comes from the calculated fields.
    d.defaultLayout = QStringLiteral("PdtNo[80]UnitName[50]BatchNo[80]Quantity[60]Price[70]Amt[80]");
    d.headerFields = {
        {QStringLiteral("BillDate"), QStringLiteral("入库日期："), HeaderField::Editor::Date},
        {QStringLiteral("StoreNo"), QStringLiteral("入库仓库："), HeaderField::Editor::Lookup, MasterKind::Store},
        {QStringLiteral("EmpNo"), QStringLiteral("业 务 员："), HeaderField::Editor::Lookup, MasterKind::Emp},
    };
    // Field names are ASCII and read as Latin-1, while labels are Chinese UTF-8 literals and must
    // be read with fromUtf8. The format defaults to Plain unless a caller passes one.
    auto field = [](const char* name, const char* label, int width, FieldFormat format = FieldFormat::Plain) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.label = QString::fromUtf8(label);
        f.width = width;
        f.format = format;
        return f;
    };
    // Only the five columns a clerk may type into are listed here. Amt is added as a calculated
    // field instead.
    d.itemFields = {field("PdtNo", "药品编号", 80), field("UnitName", "单位", 50), field("BatchNo", "批号", 80),
                    field("Quantity", "数量", 60, FieldFormat::Quantity), field("Price", "单价", 70, FieldFormat::Amount)};
    // Amt is built with the same helper so that it gets its Amount format and width. Its calc
    // function is what makes it derived rather than typed.
    FieldDef amt = field("Amt", "金额", 80, FieldFormat::Amount);
    // Each row's amount is worked out from its own Quantity, Price and Agio. The running-total
    // test relies on Quantity 4 at Price 2.5 giving 10.00 when no Agio has been set.
    amt.calc = [](const RowSet& s, int r) {
        return lineAmount(s.value(r, QStringLiteral("Quantity")).toDouble(), s.value(r, QStringLiteral("Price")),
                          s.value(r, QStringLiteral("Agio")).toDouble())
            .toDouble();
    };
    d.calculatedFields = {amt};
    // check(condition, text) adds the text when the condition is true. A store code that is empty
    // or only blanks therefore fails the header, and the close test uses exactly this to make a
    // save fail.
    d.validateHeader = [](ValidationMessages& m, const RowSet& h, const QSqlDatabase&) {
        m.check(h.value(QStringLiteral("StoreNo")).toString().trimmed().isEmpty(), QStringLiteral("入库仓库不能为空!"));
    };
    d.validateItem = [](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) {
        m.check(s.value(QStringLiteral("PdtNo")).toString().trimmed().isEmpty(), QStringLiteral("药品编号不能为空!"));
        m.check(s.value(QStringLiteral("Quantity")).toDouble() <= 0, QStringLiteral("数量必须大于零!"));
    };
    // The first three aliased columns are what the finder shows. BillNo and Memo are also selected
    // raw, so that keyColumn and the searched fields can refer to them.
    d.findCatalogue = [] {
        SearchCatalogue c;
        c.baseQuery = QStringLiteral("SELECT A.BillNo AS 单据号, A.BillDate AS 日期, A.Memo AS 备注, A.BillNo, A.Memo "
                                     "FROM T_Store_In A ORDER BY A.BillNo");
        c.label = QStringLiteral("单据中含");
        c.keyColumn = QStringLiteral("BillNo");
        // The typed search text is matched against these columns. The find test finds a bill by a
        // quote character that appears only in its Memo.
        c.fields = {QStringLiteral("A.BillNo"), QStringLiteral("A.Memo")};
        return c;
    };
    // Runs when the bill is approved. c.sign is pasted into the SQL as the operator, while the
    // bill number is bound as a parameter. The statement updates only product P1's stock row,
    // which the fixture seeds at quantity 0.
    d.posting << [](const AuditContext& c) {
        sql::exec(c.db,
                  QStringLiteral("UPDATE TF_PdtStockItem SET Quantity = Quantity %1 "
                                 "(SELECT COALESCE(SUM(Quantity),0) FROM T_Store_InItem WHERE BillNo=?) WHERE PdtNo='P1'")
                      .arg(c.sign),
                  {c.billNo});
    };
    return d;
}

// Shown at its own size and active.
void showActive(QWidget* w)
{
    // Keyboard shortcuts and focus checks below depend on the window being the active one. Showing
    // it alone is not enough offscreen, so activation is requested explicitly and then waited for.
    w->show();
    QApplication::setActiveWindow(w->window());
    w->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
}

} // namespace

// Each test gets a fresh schema with one store ('01'), one drug P1 whose help code is AMXL, and a
// zero stock row. It also gets global rights and a current store that are put back in TearDown.
class WindowTest : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // When the base fixture skipped (no engine available) or already failed, there is no
        // database to seed.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tables must exist before the inserts below.
        schemasetup::ensure(db(), schema::Store::Dat);
        execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','总库')"));
        execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName, HelpCode) VALUES ('P1','阿莫西林','盒','AMXL')"));
        // With Quantity 0 in the only stock row, approving a bill of 3 leaves exactly 3.0, which
        // the approve test checks.
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity) VALUES ('01','P1','',0)"));
        // CurrentRights and CurrentStoreNo are process-wide globals read by the windows. The old
        // rights are kept so later tests see them unchanged.
        m_rights = CurrentRights;
        CurrentRights = QStringLiteral("111");
        CurrentStoreNo = QStringLiteral("01");
    }
    void TearDown() override
    {
        CurrentRights = m_rights;
        // The store number is cleared rather than restored, so each test starts from whatever
        // SetUp sets.
        CurrentStoreNo.clear();
        DbEngineTest::TearDown();
    }
    // Reads the first column of the first row as an int. It is also used for single IsAudit
    // values, where it yields 0 or 1 rather than a count.
    int count(const QString& sqlText) { return scalar(db(), sqlText).toInt(); }
    // The answers to three-way questions, in order; the default answer when none is queued.
    QList<Answer> answers;
    // Every question text, in the order asked, so tests can check both which questions came and
    // how many.
    QStringList asked;
    // Takes queued answers first-in first-out. When the queue is empty, the question's own default
    // is returned, so a test that queues nothing never blocks.
    ScopedQuestionHandler questions{[this](const QString& text, const QString&, Answer pre) {
        asked << text;
        return answers.isEmpty() ? pre : answers.takeFirst();
    }};
    // Declared before scoped, so the sink exists when scoped installs it and, with members
    // destroyed in reverse order, outlives it.
    RecordingSink sink;
    ScopedMessageSink scoped{&sink};
    QString m_rights;
};

TEST_P(WindowTest, EnterMovesToTheNextFieldAndTypedTextReachesTheRecordOnCtrlS)
{
    // Each bill test builds its own window on the fixture's database.
    TfrmBaseBill1 w(storeInBill(), db());
    showActive(&w);
    // The header's store comes from CurrentStoreNo, which SetUp set to '01'.
    EXPECT_EQ(w.head().state(), RowSet::State::Insert);   // opens on a blank bill
    EXPECT_EQ(w.head().value(QStringLiteral("StoreNo")).toString(), "01");
    auto* date = qobject_cast<TZtDBEditDate*>(w.headerEditor(QStringLiteral("BillDate")));
    auto* store = qobject_cast<TZtDBLookupComboBoxEx*>(w.headerEditor(QStringLiteral("StoreNo")));
    ASSERT_TRUE(date && store);
    // The lookup shows the name of store '01' inserted in SetUp, not its code.
    EXPECT_EQ(store->text(), "总库");
    date->edit()->setFocus();
    // Enter in a header editor moves the focus to the next header field instead of committing the
    // bill.
    QTest::keyClick(date->edit(), Qt::Key_Return);
    EXPECT_TRUE(store->edit()->hasFocus());

    // An empty date is allowed.
    date->edit()->setFocus();
    // Select all and Delete leave the editor empty; Enter then commits a null date rather than
    // refusing it.
    date->edit()->selectAll();
    QTest::keyClick(date->edit(), Qt::Key_Delete);
    QTest::keyClick(date->edit(), Qt::Key_Return);
    EXPECT_TRUE(w.head().value(QStringLiteral("BillDate")).isNull());

    // Typed into the memo and saved without leaving it.
    auto* memo = qobject_cast<QLineEdit*>(w.memo);
    ASSERT_TRUE(memo);
    memo->setFocus();
    // A quote, a percent sign and an underscore are all typed. The query below doubles the quote
    // to match it literally, and with = the other two are plain characters.
    QTest::keyClicks(memo, QStringLiteral("abc'%_"));
    // Ctrl+S is pressed while the memo still has the focus, so the save must take the editor's
    // uncommitted text.
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(sink.entries.isEmpty()) << sink.texts().join('|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_Store_In WHERE Memo='abc''%_'")), 1);
    EXPECT_FALSE(w.MDataSet1->hasPendingChanges());
}

// A bill declared on the framework alone prints in the layouts of its kind: the stock-in form
// previews the bill on screen, and "自定义" on a saved bill says that nothing was designed.
TEST_P(WindowTest, DeclaredBillPreviewsTheLayoutOfItsKind)
{
    TfrmBaseBill1 w(storeInBill(), db());
    showActive(&w);
    // The kind offers exactly two print formats; index 1 is the custom one used below.
    ASSERT_EQ(w.cbxPrintFormat->count(), 2);
    EXPECT_EQ(w.cbxPrintFormat->itemText(0), QStringLiteral("格式一"));
    EXPECT_EQ(w.cbxPrintFormat->itemText(1), QStringLiteral("自定义"));
    QString shown;
    // Queued before the key press, this runs inside the preview's modal event loop. It records the
    // title and closes the preview so that keyClick can return.
    QTimer::singleShot(0, [&shown] {
        if (QWidget* preview = QApplication::activeModalWidget()) {
            shown = preview->windowTitle();
            preview->close();
        }
    });
    QTest::keyClick(w.DBGrid1, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(shown, QStringLiteral("入库单"));   // the bill's name, not its layout's

    // The modal preview took the activation, so it is handed back before the next shortcut.
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Saving first gives the bill a stored BillNo, which the custom preview below shows.
    QTest::keyClick(w.DBGrid1, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(w.MDataSet1->hasPendingChanges()) << sink.texts().join('|').toStdString();
    // Only the message from the print attempt is checked, so earlier ones are dropped.
    sink.entries.clear();
    w.cbxPrintFormat->setCurrentIndex(1);
    QTest::keyClick(w.DBGrid1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("没有自定义报表，请先设计报表！")});

    // Once designed, "自定义" previews the stored bill through the design.
    printing::CustomLayout layout;
    // A title band 10 high holding a single cell whose text is a field name in brackets. Once
    // saved under 401, the preview's title equals that bill's number.
    layout.band(printing::BandKind::Title).height = 10;
    printing::Cell c;
    c.text = QStringLiteral("[单号]");
    layout.band(printing::BandKind::Title).cells << c;
    printing::saveCustomRpt(db(), 401, layout);
    sink.entries.clear();
    // Read from the head's current row after the save, since the saved bill is what gets
    // previewed.
    const QString billNo = w.head().value(w.head().current(), QStringLiteral("BillNo")).toString();
    shown.clear();
    QTimer::singleShot(0, [&shown] {
        if (QWidget* preview = QApplication::activeModalWidget()) {
            shown = preview->windowTitle();
            preview->close();
        }
    });
    QTest::keyClick(w.DBGrid1, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(sink.entries.isEmpty()) << sink.texts().join('|').toStdString();
    EXPECT_EQ(shown, billNo);

    // "设计报表" opens the designer on the stored layout; what it leaves is stored on closing.
    auto* design = w.findChild<QAction*>(QStringLiteral("mnuDesign"));
    // The design action is found by its object name, so renaming it would break this lookup.
    ASSERT_NE(design, nullptr);
    int cellsShown = -1;
    // In the designer's modal loop: count the title cells it loaded (the one stored above), place
    // another field and close. Closing is what stores the layout.
    QTimer::singleShot(0, [&cellsShown] {
        if (auto* d = qobject_cast<printing::TfrmDesigner*>(QApplication::activeModalWidget())) {
            cellsShown = int(d->layout().band(printing::BandKind::Title).cells.size());
            d->placeField(QStringLiteral("仓库"));
            d->close();
        }
    });
    design->trigger();
    EXPECT_EQ(cellsShown, 1);
    // storedLayout returns an optional; the checks need a value holding both cells, with the newly
    // placed one second.
    const auto stored = printing::storedLayout(db(), 401);
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->band(printing::BandKind::Title).cells.size(), 2);
    EXPECT_EQ(stored->band(printing::BandKind::Title).cells[1].text, QStringLiteral("[仓库]"));
}

TEST_P(WindowTest, LookupBoxTakesACodeOrANameAndAFailedSearchCallsItsHandler)
{
    TfrmBaseBill1 w(storeInBill(), db());
    showActive(&w);
    auto* store = qobject_cast<TZtDBLookupComboBoxEx*>(w.headerEditor(QStringLiteral("StoreNo")));
    int failed = 0;
    // The handler receives the box itself; here it only counts how often a search fails.
    store->OnSearchFailed = [&](TZtDBLookupComboBoxEx*) { ++failed; };
    store->edit()->setFocus();
    store->edit()->selectAll();
    QTest::keyClick(store->edit(), Qt::Key_Delete);
    QTest::keyClick(store->edit(), Qt::Key_Return);   // cleared and left: the column is cleared
    EXPECT_EQ(w.head().value(QStringLiteral("StoreNo")).toString(), "");
    store->edit()->setFocus();
    // "nope" matches neither a store code nor a name, so the handler fires once. The edit then
    // shows the stored value's name, which is empty because the column was cleared just before.
    QTest::keyClicks(store->edit(), QStringLiteral("nope"));
    QTest::keyClick(store->edit(), Qt::Key_Return);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(store->text(), "");   // shows the stored value's name again
    // Chinese text comes through an input method.
    store->edit()->setFocus();
    // The commit string carries the store's name, which the lookup resolves to code '01'.
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("总库"));
    QApplication::sendEvent(store->edit(), &ime);
    QTest::keyClick(store->edit(), Qt::Key_Return);
    EXPECT_EQ(w.head().value(QStringLiteral("StoreNo")).toString(), "01");
}

TEST_P(WindowTest, GridEnterWalksTheCellsAndAppendsOnTheLastOneTabLeaves)
{
    TfrmBaseBill1 w(storeInBill(), db());
    showActive(&w);
    TDBGrid* g = w.DBGrid1;
    g->setFocus();
    // Enter on a grid without rows appends the first row rather than moving.
    QTest::keyClick(g, Qt::Key_Return);   // an empty grid gets its first row
    ASSERT_EQ(w.items().count(), 1);
    const QHeaderView* h = g->horizontalHeader();
    EXPECT_EQ(g->fieldOf(h->logicalIndex(0)), "PdtNo");   // the built-in layout of the class
    // Type a help code in the drug cell: Enter resolves it and moves on.
    g->setCurrentIndex(w.itemModel->index(0, w.items().indexOf(QStringLiteral("PdtNo"))));
    // Key A types an "a" into the new editor. With "mxl" that makes "amxl", which matches P1's
    // help code AMXL despite the different case.
    QTest::keyClick(g, Qt::Key_A);   // typing opens the cell editor
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, g);
    QTest::keyClicks(editor, QStringLiteral("mxl"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(w.items().value(0, QStringLiteral("PdtNo")).toString(), "P1");
    // After a drug is resolved, the cursor moves on to the next column, UnitName.
    EXPECT_EQ(g->currentField(), "UnitName");
    // From the last visible cell of the last row, Enter appends a row.
    int last = -1;
    // Walks visual positions from the right and stops at the first one not hidden, keeping its
    // logical index for setCurrentIndex.
    for (int v = h->count() - 1; v >= 0 && last < 0; --v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            last = h->logicalIndex(v);
    // On row 0, the only and so the last row, Enter from this cell appends row 1 and puts the
    // cursor on its PdtNo.
    g->setCurrentIndex(w.itemModel->index(0, last));
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(w.items().count(), 2);
    EXPECT_EQ(g->currentIndex().row(), 1);
    EXPECT_EQ(w.items().current(), 1);
    EXPECT_EQ(g->currentField(), "PdtNo");
    // Leaving the appended row untouched drops it again.
    g->setCurrentIndex(w.itemModel->index(0, last));
    EXPECT_EQ(w.items().count(), 1);
    // Shift+Del takes the row the grid is on; Shift+Ins gives a new one.
    QTest::keyClick(g, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(w.items().count(), 0);
    QTest::keyClick(g, Qt::Key_Insert, Qt::ShiftModifier);
    ASSERT_EQ(w.items().count(), 1);
    // Giving the new row a drug keeps it from being dropped as untouched when the cursor moves
    // below.
    w.items().setValue(QStringLiteral("PdtNo"), QStringLiteral("P1"));
    // Tab on the last cell leaves the grid and appends nothing.
    g->setCurrentIndex(w.itemModel->index(0, last));
    QTest::keyClick(g, Qt::Key_Tab);
    EXPECT_FALSE(g->hasFocus());
    EXPECT_EQ(w.items().count(), 1);
}

TEST_P(WindowTest, ApprovedBillRefusesItemKeysAndDisabledShortcutsDoNothing)
{
    TfrmBaseBill1 w(storeInBill(), db());
    showActive(&w);
    // One row with P1 and quantity 3 passes the item checks; runCommand(Cmd::Save) returns true
    // only if the save succeeded.
    w.items().append();
    w.items().setValue(QStringLiteral("PdtNo"), QStringLiteral("P1"));
    w.items().setValue(QStringLiteral("Quantity"), 3);
    ASSERT_TRUE(w.runCommand(Cmd::Save)) << sink.texts().join('|').toStdString();
    ASSERT_TRUE(w.MDataSet1->recordState() == TMDataSet::RecordState::Clean);
    // Ctrl+A on the window approves. IsAudit becomes 1 and the posting step adds 3 to the stock
    // row seeded at 0.
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);   // approve
    EXPECT_EQ(count(QStringLiteral("SELECT IsAudit FROM T_Store_In")), 1);
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT Quantity FROM TF_PdtStockItem")).toDouble(), 3.0);
    EXPECT_TRUE(w.imgAudit->isVisible());
    // The audit command and button now carry the withdraw label, and the grid refuses edits.
    EXPECT_EQ(w.commandAction(Cmd::Audit)->text(), "反审");
    EXPECT_EQ(w.btnAudit->text(), "反审");
    EXPECT_TRUE(w.DBGrid1->readOnlyGrid);

    w.DBGrid1->setFocus();
    // Both keys are refused on an approved bill: the single row stays.
    QTest::keyClick(w.DBGrid1, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(w.DBGrid1, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(w.items().count(), 1);
    // A fixed size makes the snapshot comparable between runs.
    w.resize(900, 560);
    snapshot(&w, QStringLiteral("bill-approved"));
    // Ctrl+Del on an approved bill: no question, nothing deleted.
    QTest::keyClick(w.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(sink.entries.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_Store_In")), 1);
    EXPECT_FALSE(w.runMessage(0x040D));
    // Typing into a header field of an approved bill changes nothing.
    auto* store = qobject_cast<TZtDBLookupComboBoxEx*>(w.headerEditor(QStringLiteral("StoreNo")));
    EXPECT_TRUE(store->edit()->isReadOnly());

    // Withdrawn, the grid takes rows again.
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(count(QStringLiteral("SELECT IsAudit FROM T_Store_In")), 0);
    EXPECT_FALSE(w.DBGrid1->readOnlyGrid);
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(w.items().count(), 2);
}

TEST_P(WindowTest, ShortcutsReachOnlyTheActiveMdiChild)
{
    // Two bill windows of the same kind live in one MDI area, to show that a shortcut reaches only
    // the active child.
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1000, 700);
    auto* a = new TfrmBaseBill1(storeInBill(), db());
    auto* b = new TfrmBaseBill1(storeInBill(), db());
    QMdiSubWindow* subA = area->addSubWindow(a);
    QMdiSubWindow* subB = area->addSubWindow(b);
    showActive(&main);
    subA->show();
    subB->show();
    // Both have a changed record; only the active one may be saved by Ctrl+S.
    for (TfrmBaseBill1* w : {a, b})
        w->head().setValue(QStringLiteral("Memo"), w == a ? QStringLiteral("A") : QStringLiteral("B"));
    // B is made active and the key is sent to whatever holds the focus inside it. Only B's memo is
    // saved, and A keeps its pending change.
    area->setActiveSubWindow(subB);
    b->DBGrid1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_Store_In WHERE Memo='B'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_Store_In WHERE Memo='A'")), 0);
    EXPECT_TRUE(a->MDataSet1->hasPendingChanges());
    // Activating A and repeating the shortcut now saves A's memo.
    area->setActiveSubWindow(subA);
    a->DBGrid1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_Store_In WHERE Memo='A'")), 1);
    // Leave without questions.
    area->closeAllSubWindows();
}

TEST_P(WindowTest, ClosingAChangedBillAsksAndAFailedSaveKeepsItOpen)
{
    TfrmBaseBill1 w(storeInBill(), db());
    showActive(&w);
    // An empty store code makes any save of this bill fail the header check.
    w.head().setValue(QStringLiteral("StoreNo"), QString());   // fails the header check
    // Yes tries to save. The save fails with the header check's message, close returns false and
    // the window stays up.
    answers = {Answer::Yes};
    EXPECT_FALSE(w.close());
    EXPECT_EQ(asked, QStringList{QStringLiteral("数据已被更改,保存吗?")});
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("入库仓库不能为空!")});
    EXPECT_TRUE(w.isVisible());
    // Cancel keeps the window open without saving.
    answers = {Answer::Cancel};
    EXPECT_FALSE(w.close());
    // No closes without saving, so no header row reaches the table.
    answers = {Answer::No};
    EXPECT_TRUE(w.close());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_Store_In")), 0);
}

namespace {
// A record dialog edits the current row of the list's row set, keyed by PayModeNo. The object
// names on its two edits are how the tests find them.
class PayModeDlg : public TfrmBaseDialog {
public:
    explicit PayModeDlg(RowSet* set, QWidget* parent = nullptr) : TfrmBaseDialog(parent)
    {
        setWindowTitle(QStringLiteral("结算方式"));
        setDataSet(set, QStringLiteral("PayModeNo"));
        addField(QStringLiteral("PayModeNo"), QStringLiteral("编号"))->setObjectName(QStringLiteral("edtNo"));
        addField(QStringLiteral("PayModeName"), QStringLiteral("名称"))->setObjectName(QStringLiteral("edtName"));
        // The text shown when the typed code already exists, as the duplicate check below expects.
        MDataSet1->DuplicateMessage = QStringLiteral("编号不能重复!");
        // Collects the checks and throws if any failed, which keeps the dialog open and sends the
        // message to the sink.
        MDataSet1->Validate = [](TMDataSet& ds) {
            ValidationMessages m;
            m.check(ds.MasterDataSource->value(QStringLiteral("PayModeNo")).toString().trimmed().isEmpty(),
                    QStringLiteral("编号不能为空!"));
            m.throwIfAny();
        };
    }
};

// A list over TD_PayMode keyed by PayModeNo with class number 9001. The Audit command is hidden,
// so its button does not show.
class PayModeList : public TfrmBaseList1 {
public:
    explicit PayModeList(const QSqlDatabase& db)
        : TfrmBaseList1(QStringLiteral("TD_PayMode"), QStringLiteral("PayModeNo"), 9001,
                        QStringLiteral("PayModeNo[60]PayModeName[120]"), db)
    {
        list().fieldRef(QStringLiteral("PayModeNo")).label = QStringLiteral("编号");
        list().fieldRef(QStringLiteral("PayModeName")).label = QStringLiteral("名称");
        HiddenCommands = {Cmd::Audit};
    }

protected:
    // The framework asks for this dialog when a record is to be edited. It is parented to the list
    // and edits the list's own row set.
    TfrmBaseDialog* createDialog() override { return new PayModeDlg(&list(), this); }
    // The filter offers one text condition, on PayModeName.
    QList<CatalogueEntry> conditionCatalogue() const override
    {
        return {{QStringLiteral("名称"), QStringLiteral("PayModeName"), CondKind::C, {}}};
    }
};

// Runs f on the record dialog once it is up.
void whenDialogShows(std::function<void(TfrmBaseDialog*)> f)
{
    // Deferred so that it runs inside the dialog's modal loop. It finds the first visible record
    // dialog, activates it and runs f. A dialog f left open is cancelled so that the loop ends and
    // the test cannot hang.
    QTimer::singleShot(0, [f] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TfrmBaseDialog*>(w); d && d->isVisible()) {
                QApplication::setActiveWindow(d);
                f(d);
                if (d->isVisible()) {
                    ADD_FAILURE() << "the dialog stayed open";
                    d->cancel();
                }
                return;
            }
        ADD_FAILURE() << "no dialog";
    });
}
} // namespace

TEST_P(WindowTest, SettlementModeListAndDialogEndToEnd)
{
    PayModeList w(db());
    showActive(&w);
    EXPECT_EQ(w.list().count(), 3);   // the seeded modes
    EXPECT_FALSE(w.btnAudit->isVisible());

    // Ctrl+N: a new row and the dialog on it; a missing code is refused and the dialog stays.
    whenDialogShows([this](TfrmBaseDialog* d) {
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("edtName"));
        name->setFocus();
        QInputMethodEvent ime;
        ime.setCommitString(QStringLiteral("医保卡"));
        QApplication::sendEvent(name, &ime);
        d->ok();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("编号不能为空!")});
        // With a code typed, clicking OK saves the row and closes the dialog.
        auto* no = d->findChild<QLineEdit*>(QStringLiteral("edtNo"));
        no->setFocus();
        QTest::keyClicks(no, QStringLiteral("009"));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    QTest::keyClick(w.DBGrid1, Qt::Key_N, Qt::ControlModifier);
    // The new row holds both values; the list grows from 3 to 4 and nothing is left pending.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TD_PayMode WHERE PayModeNo='009' AND PayModeName='医保卡'")), 1);
    EXPECT_EQ(w.list().count(), 4);
    EXPECT_FALSE(w.MDataSet1->hasPendingChanges());
    snapshot(&w, QStringLiteral("paymode-list"));

    // A duplicate code gives the kind's message; cancel drops the new row.
    sink.clear();
    // Code 009 now exists, so OK gives the kind's duplicate message. Escape in the code edit then
    // cancels, and the new row is dropped.
    whenDialogShows([this](TfrmBaseDialog* d) {
        auto* no = d->findChild<QLineEdit*>(QStringLiteral("edtNo"));
        no->setFocus();
        QTest::keyClicks(no, QStringLiteral("009"));
        d->ok();
        EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("编号不能重复!")});
        QTest::keyClick(no, Qt::Key_Escape);
    });
    w.runCommand(Cmd::New);
    EXPECT_EQ(w.list().count(), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TD_PayMode")), 4);

    // The filter narrows the list.
    ConditionList l;
    // A text condition on the name, with the operator text and the value as given. Rendered for
    // this database's dialect, only the new row matches.
    l.add({QStringLiteral("名称"), QStringLiteral("PayModeName"), CondKind::C, {}}, QStringLiteral("包含"), QStringLiteral("医保"));
    w.applyFilter(l.result(Dialect::of(db())));
    EXPECT_EQ(w.list().count(), 1);

    // Delete asks first; No keeps the record, Yes deletes it.
    sink.clear();
    // The record dialogs took the activation earlier, so the list is made active again before its
    // shortcut.
    showActive(&w);
    w.DBGrid1->setFocus();
    // The delete confirmation goes through the message sink, whose queued false answers it No.
    sink.answers = {false};
    QTest::keyClick(w.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(sink.entries.size(), 1);
    EXPECT_EQ(sink.entries[0].text, QStringLiteral("删除的数据将不能恢复，真的删除？"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TD_PayMode")), 4);
    // A true answer deletes the row. The list still has the filter on and its only match is gone,
    // so it shows 0 rows while the table keeps 3.
    sink.answers = {true};
    QTest::keyClick(w.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TD_PayMode")), 3);
    EXPECT_EQ(w.list().count(), 0);
}

// Googletest registers every TEST_P of the fixture with this instantiation, including those
// defined further down.
MEDI_INSTANTIATE_DB_TEST(WindowTest);

TEST_P(WindowTest, CalendarPicksWithEnterKeepsValidDaysAndEscLeavesTheDate)
{
    TfrmBaseBill1 w(storeInBill(), db());
    showActive(&w);
    auto* date = qobject_cast<TZtDBEditDate*>(w.headerEditor(QStringLiteral("BillDate")));
    // Starting on 31 January shows how stepping clamps to the month's length: February 2004 has 29
    // days and February 2003 has 28.
    w.head().setValue(QStringLiteral("BillDate"), QDateTime(QDate(2004, 1, 31), QTime(0, 0)));
    date->openCalendar();
    TCalendarBrower* cal = date->popup();
    ASSERT_TRUE(cal);
    EXPECT_EQ(cal->caption(), "2004年1月");
    cal->stepMonth(1);   // 31 January -> the last day of February
    EXPECT_EQ(cal->calendar()->selectedDate(), QDate(2004, 2, 29));
    cal->stepYear(-1);
    EXPECT_EQ(cal->calendar()->selectedDate(), QDate(2003, 2, 28));
    EXPECT_EQ(cal->caption(), "2003年2月");
    // Enter takes the calendar's date into the record, and the editor shows it as yyyy-MM-dd.
    QTest::keyClick(cal, Qt::Key_Return);
    EXPECT_EQ(Dialect::readDate(w.head().value(QStringLiteral("BillDate"))).date(), QDate(2003, 2, 28));
    EXPECT_EQ(date->edit()->text(), "2003-02-28");
    date->openCalendar();
    ASSERT_TRUE(date->popup());
    // Moving five months and then pressing Escape discards the move: the record keeps 2003-02-28.
    date->popup()->stepMonth(5);
    QTest::keyClick(date->popup(), Qt::Key_Escape);
    EXPECT_EQ(Dialect::readDate(w.head().value(QStringLiteral("BillDate"))).date(), QDate(2003, 2, 28));
}

TEST_P(WindowTest, RunningTotalFollowsEveryValueAndFindOnAChangedBillCanBeCancelled)
{
    TfrmBaseBill1 w(storeInBill(), db());
    showActive(&w);
    ASSERT_TRUE(w.sumLabel);
    // With no rows there is no total to show, not even 0.00.
    EXPECT_EQ(w.sumLabel->text(), "");   // a new bill has no total yet
    // 4 × 2.5 gives 10.00, shown with two decimals.
    w.items().append();
    w.items().setValue(QStringLiteral("PdtNo"), QStringLiteral("P1"));
    w.items().setValue(QStringLiteral("Price"), 2.5);
    w.items().setValue(QStringLiteral("Quantity"), 4);
    w.items().post();
    EXPECT_EQ(w.sumLabel->text(), "10.00");
    // The total follows a value that has not been posted yet: 10 × 2.5 = 25.00.
    w.items().setValue(QStringLiteral("Quantity"), 10);   // a row being edited counts at once
    EXPECT_EQ(w.sumLabel->text(), "25.00");
    w.items().post();
    EXPECT_EQ(w.sumLabel->text(), "25.00");

    // Find on the changed bill, answered Cancel: no search, the bill as it was.
    answers = {Answer::Cancel};
    EXPECT_TRUE(w.runCommand(Cmd::Find));
    EXPECT_EQ(asked, QStringList{QStringLiteral("数据未保存，保存吗？")});
    EXPECT_TRUE(w.MDataSet1->hasPendingChanges());
    EXPECT_EQ(w.items().count(), 1);
}

TEST_P(WindowTest, FilterWindowRefusesWordsForNumbersAndUnbalancedBrackets)
{
    // One numeric and one text field, starting from an empty condition list.
    const QList<CatalogueEntry> cat = {{QStringLiteral("数量"), QStringLiteral("Quantity"), CondKind::N, {}},
                                       {QStringLiteral("备注"), QStringLiteral("Memo"), CondKind::C, {}}};
    TfrmFilter f(cat, ConditionList(), db());
    f.show();
    // A word for a number is refused: addCondition returns false and the message carries the
    // input-error caption.
    f.selectEntry(0);
    f.textValue()->setText(QStringLiteral("五"));
    EXPECT_FALSE(f.addCondition());
    ASSERT_EQ(sink.entries.size(), 1);
    EXPECT_EQ(sink.entries[0].text, QStringLiteral("查找内容格式错误，请输入数值！"));
    EXPECT_EQ(sink.entries[0].caption, "输入错误");
    f.textValue()->setText(QStringLiteral("5"));
    EXPECT_TRUE(f.addCondition());
    f.selectEntry(1);
    // The full-width brackets are part of the value, not grouping brackets. The list entry shows
    // the OR joiner, the field label, the operator and the value.
    f.textValue()->setText(QStringLiteral("（胶囊）"));
    f.orButton()->setChecked(true);
    EXPECT_TRUE(f.addCondition());
    EXPECT_EQ(f.conditionList()->item(1)->text(), "或者，“备注”等于“（胶囊）”");
    // Only an opening bracket on row 1 leaves the expression unbalanced, so accepting is refused
    // with a message and the window stays.
    f.conditionList()->setCurrentRow(1);
    f.openBracket();
    sink.clear();
    f.accept();
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("括号不对称，条件表达式出错！")});
    EXPECT_TRUE(f.isVisible());
    // With the bracket closed, the dialog accepts and keeps both conditions.
    f.closeBracket();
    f.accept();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.conditions().count(), 2);
}

TEST_P(WindowTest, GridExportWritesTheVisibleColumnsOrSaysItCouldNot)
{
    PayModeList w(db());
    showActive(&w);
    QString opened;
    // The opener is replaced so that no outside program starts. Returning true stands for
    // "opened", and the path it receives must exist as a file.
    setExportOpener([&](const QString& path) {
        opened = path;
        return true;
    });
    EXPECT_TRUE(w.runCommand(Cmd::Excel));
    EXPECT_TRUE(QFileInfo::exists(opened));
    // The user is told where the file is.
    ASSERT_EQ(sink.entries.size(), 1);
    EXPECT_EQ(sink.entries[0].text, QStringLiteral("数据已导出到: ") + QDir::toNativeSeparators(opened));
    EXPECT_EQ(sink.entries[0].caption, QStringLiteral("提示"));
    // No program to show it: still written, and said where.
    sink.clear();
    // When the opener fails, the file is still written and the message adds that nothing here
    // could open it.
    setExportOpener([&](const QString& path) {
        opened = path;
        return false;
    });
    w.runCommand(Cmd::Excel);
    ASSERT_EQ(sink.entries.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(opened));
    EXPECT_EQ(sink.entries[0].text, QStringLiteral("数据已导出到: ") + QDir::toNativeSeparators(opened) + QStringLiteral(",但本机没有能打开它的程序!"));
    // A file that cannot be written: the old message.
    sink.clear();
    {
        // The export folder's place is taken by a file.
        QTemporaryDir tmp;
        // A plain file takes the place of the export folder, so the export cannot create it there.
        QFile blocker(tmp.filePath(QStringLiteral("medi-export")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // TMPDIR is pointed at the temporary folder for this one export and then put back, unset
        // if it held nothing before.
        const QByteArray was = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        w.runCommand(Cmd::Excel);
        if (was.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", was);
    }
    // Exactly one message, with the text and caption as they stand.
    ASSERT_EQ(sink.entries.size(), 1);
    EXPECT_EQ(sink.entries[0].text, QStringLiteral("Unload the Mircorsoft Excel,Please check your computer whether Mircorsoft Excel is installed."));
    EXPECT_EQ(sink.entries[0].caption, "Tips");
    // The opener is left reporting success, so later exports in this process show no program
    // launch.
    setExportOpener([](const QString&) { return true; });
}

TEST_P(WindowTest, FindMovesTheBillWindowToTheChosenBill)
{
    // RK-B's memo contains a single quote, written doubled in the SQL literal. RK-B also has one
    // item, which the window must load.
    execOk(db(), QStringLiteral("INSERT INTO T_Store_In (BillNo, StoreNo, Memo) VALUES ('RK-A','01','first')"));
    execOk(db(), QStringLiteral("INSERT INTO T_Store_In (BillNo, StoreNo, Memo) VALUES ('RK-B','01','含''引号')"));
    execOk(db(), QStringLiteral("INSERT INTO T_Store_InItem (BillNo, PdtNo, Quantity) VALUES ('RK-B','P1',7)"));
    TfrmBaseBill1 w(storeInBill(), db());
    showActive(&w);
    // No answers the save question for the blank bill, so it is dropped and the finder opens.
    answers = {Answer::No};   // the blank new bill is dropped
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TfrmFindAdvanced*>(top); f && f->isVisible()) {
                EXPECT_FALSE(f->grid()->isVisible());   // nothing listed before "查找"
                // The search text starts with a quote. Only RK-B's memo contains it, so exactly
                // one row is found before OK is clicked.
                f->textBox()->setText(QStringLiteral("'引"));
                f->find();
                EXPECT_EQ(f->session().rows().rowCount(), 1);
                QTest::mouseClick(f->okButton(), Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no finder";
    });
    // After OK the window shows RK-B with its one item, and nothing is pending.
    EXPECT_TRUE(w.runCommand(Cmd::Find));
    EXPECT_EQ(w.head().value(QStringLiteral("BillNo")).toString(), "RK-B");
    EXPECT_EQ(w.items().count(), 1);
    EXPECT_FALSE(w.MDataSet1->hasPendingChanges());
}

// ---- the clerk's day: windows that close, a grid the keyboard drives ------------------------

namespace {
// The stock-in bill with a read-only drug name between the drug and its unit, as every real bill has.
BillDef storeInBillWithName()
{
    // PdtName is read-only and calculated. Prepending puts it before Amt among the calculated
    // fields, and the layout puts it between the drug and its unit.
    BillDef d = storeInBill();
    d.defaultLayout = QStringLiteral("PdtNo[80]PdtName[120]UnitName[50]BatchNo[80]Quantity[60]Price[70]Amt[80]");
    FieldDef name;
    name.name = QStringLiteral("PdtName");
    name.label = QStringLiteral("药品名称");
    name.width = 120;
    name.readOnly = true;
    // Empty while the row has no drug code, otherwise a fixed name.
    name.calc = [](const RowSet& s, int r) {
        return s.value(r, QStringLiteral("PdtNo")).toString().isEmpty() ? QString() : QStringLiteral("阿莫西林");
    };
    d.calculatedFields.prepend(name);
    return d;
}

// The message box on screen, or nullptr.
QMessageBox* visibleBox()
{
    // Returns the first visible message box among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            return b;
    return nullptr;
}
} // namespace

TEST_P(WindowTest, EnterAndTabWalkOnlyTheCellsThatMayBeTypedInto)
{
    TfrmBaseBill1 w(storeInBillWithName(), db());
    showActive(&w);
    TDBGrid* g = w.DBGrid1;
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Return);   // the first row, at the drug column
    ASSERT_EQ(w.items().count(), 1);
    EXPECT_EQ(g->currentField(), "PdtNo");
    w.items().setValue(QStringLiteral("PdtNo"), QStringLiteral("P1"));
    QStringList walked;
    // From PdtNo, five presses of Enter visit UnitName, BatchNo, Quantity and Price, which skips
    // PdtName (read-only) and Amt (calculated). The fifth press, past Price, appends a row and
    // lands on its PdtNo.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(g, Qt::Key_Return);
        walked << g->currentField();
    }
    // The name and the amount are never stopped at.
    EXPECT_EQ(walked, QStringList({"UnitName", "BatchNo", "Quantity", "Price", "PdtNo"}));
    EXPECT_EQ(w.items().count(), 2);   // past the last editable cell: a new row
    // Tab walks the same cells and never appends: after the last one it leaves the grid.
    g->setCurrentIndex(w.itemModel->index(0, w.items().indexOf(QStringLiteral("PdtNo"))));
    QTest::keyClick(g, Qt::Key_Tab);
    EXPECT_EQ(g->currentField(), "UnitName");
    QTest::keyClick(g, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(g->currentField(), "PdtNo");
}

TEST_P(WindowTest, TypingIntoAnEmptyGridStartsTheFirstRowAtTheDrugColumn)
{
    TfrmBaseBill1 w(storeInBillWithName(), db());
    showActive(&w);
    TDBGrid* g = w.DBGrid1;
    g->setFocus();
    ASSERT_EQ(w.items().count(), 0);
    // The first key on the grid makes a row and opens an editor that takes the focus. Sending each
    // key to the current focus widget lets the rest reach that editor.
    for (const QChar c : QStringLiteral("amxl"))   // each key to whatever has the focus: nothing is lost
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    ASSERT_EQ(w.items().count(), 1);
    EXPECT_EQ(g->currentField(), "PdtNo");
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, g);
    // Enter resolves "amxl" to P1 and moves on to UnitName.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(w.items().value(0, QStringLiteral("PdtNo")).toString(), "P1");
    EXPECT_EQ(g->currentField(), "UnitName");

    // Shift+Insert gives a row whose drug cell is current: typing goes there at once.
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Insert, Qt::ShiftModifier);
    ASSERT_EQ(w.items().count(), 2);
    EXPECT_EQ(g->currentIndex().row(), 1);
    EXPECT_EQ(g->currentField(), "PdtNo");
    // A drug code typed directly resolves too: "P1" is stored as it stands.
    for (const QChar c : QStringLiteral("P1"))
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w.items().value(1, QStringLiteral("PdtNo")).toString(), "P1");
}

TEST_P(WindowTest, CtrlAInTheMemoApprovesTheBill)
{
    TfrmBaseBill1 w(storeInBill(), db());
    showActive(&w);
    w.items().append();
    w.items().setValue(QStringLiteral("PdtNo"), QStringLiteral("P1"));
    w.items().setValue(QStringLiteral("Quantity"), 2);
    auto* memo = qobject_cast<QLineEdit*>(w.memo);
    ASSERT_TRUE(memo);
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("note"));
    // In the memo, Ctrl+A approves the bill, saving it with the memo, rather than selecting the
    // text, so no selection is left.
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);   // 审核, not "select all"
    EXPECT_EQ(count(QStringLiteral("SELECT IsAudit FROM T_Store_In WHERE Memo='note'")), 1)
        << sink.texts().join('|').toStdString();
    EXPECT_TRUE(w.imgAudit->isVisible());
    EXPECT_EQ(memo->selectedText(), QString());
}

TEST_P(WindowTest, TheCloseQuestionSpeaksChineseAndAnUntouchedBillClosesWithoutIt)
{
    {
        // A bill just opened: nothing of the user's to lose, no question.
        TfrmBaseBill1 w(storeInBill(), db());
        showActive(&w);
        EXPECT_TRUE(w.close());
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_Store_In")), 0);
    }
    {
        // Enter on the empty grid gives an untouched row: still nothing to lose.
        TfrmBaseBill1 w(storeInBill(), db());
        showActive(&w);
        w.DBGrid1->setFocus();
        QTest::keyClick(w.DBGrid1, Qt::Key_Return);
        ASSERT_EQ(w.items().count(), 1);
        EXPECT_TRUE(w.close());
        EXPECT_TRUE(asked.isEmpty());
    }
    // A typed memo is a change: the real box asks, with the system's buttons.
    TfrmBaseBill1 w(storeInBill(), db());
    showActive(&w);
    auto* memo = qobject_cast<QLineEdit*>(w.memo);
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("x"));
    // The real question box replaces the fixture's handler while this scope object lives.
    ScopedQuestionHandler real{&AskBoxYesNoCancel};
    QStringList buttons;
    QString text;
    // Runs inside the box's modal loop, reading its text and button labels; Escape answers Cancel,
    // so close returns false.
    QTimer::singleShot(0, [&] {
        QMessageBox* box = visibleBox();
        if (!box) {
            ADD_FAILURE() << "no question";
            return;
        }
        text = box->text();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        QTest::keyClick(box, Qt::Key_Escape);   // Esc is 取消
    });
    EXPECT_FALSE(w.close());
    EXPECT_EQ(text, QStringLiteral("数据已被更改,保存吗?"));
    // Both lists are sorted so the comparison does not depend on the order in which the box lays
    // out its buttons.
    buttons.sort();
    QStringList want{QStringLiteral("是(&Y)"), QStringLiteral("否(&N)"), QStringLiteral("取消")};
    want.sort();
    EXPECT_EQ(buttons, want);
    EXPECT_TRUE(w.isVisible());
    answers = {Answer::No};
    // Installed after the real box, this handler is the one asked, and the queued No lets the
    // window close.
    ScopedQuestionHandler queued{[this](const QString& t, const QString&, Answer pre) {
        asked << t;
        return answers.isEmpty() ? pre : answers.takeFirst();
    }};
    EXPECT_TRUE(w.close());
}

namespace {
// setMdiArea makes ShowChild place windows in this area. Each test that calls this resets it to
// nullptr before main goes away.
QMdiArea* openMain(QMainWindow& main)
{
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1200, 800);
    setMdiArea(area);
    showActive(&main);
    return area;
}
// Counts only frames that are not hidden, since a hidden frame shows nothing to the user.
int openFrames(QMdiArea* area)
{
    int n = 0;
    for (QMdiSubWindow* s : area->subWindowList())
        if (!s->isHidden())
            ++n;
    return n;
}
// Objects removed with deleteLater are only destroyed when DeferredDelete events are sent, as is
// done here. Processing again afterwards runs whatever those deletions posted.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

TEST_P(WindowTest, CtrlF4EscAndTheButtonCloseTheFrameNotOnlyTheWindow)
{
    QMainWindow main;
    QMdiArea* area = openMain(main);
    // ShowChild is keyed by form name. The factory runs only when no window of that name exists,
    // so opening twice gives one frame.
    auto open = [this] {
        return qobject_cast<TfrmBaseBill1*>(ShowChild(
            QStringLiteral("TfrmStoreIn"), [this] { return new TfrmBaseBill1(storeInBill(), db()); }, ShowMode::NonModal));
    };
    // Three ways to close: Ctrl+F4, Esc, the 关闭 button; each leaves no frame behind.
    const QList<std::function<void(TfrmBaseBill1*)>> ways = {
        [](TfrmBaseBill1* w) { QTest::keyClick(w->DBGrid1, Qt::Key_F4, Qt::ControlModifier); },
        [](TfrmBaseBill1* w) { QTest::keyClick(w->DBGrid1, Qt::Key_Escape); },
        [](TfrmBaseBill1* w) { QTest::mouseClick(w->btnClose, Qt::LeftButton); },
        [](TfrmBaseBill1* w) { w->close(); },
    };
    // For each way: open, let the frame be built, make it active with the grid focused, then
    // close. No frame and no registered form may remain.
    for (int i = 0; i < ways.size(); ++i) {
        TfrmBaseBill1* w = open();
        ASSERT_TRUE(w);
        settle();
        // The bill's parent widget is the MDI frame that ShowChild created for it.
        area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        w->DBGrid1->setFocus();
        ASSERT_EQ(openFrames(area), 1);
        ways[i](w);
        settle();
        EXPECT_EQ(area->subWindowList().size(), 0) << "way " << i;
        EXPECT_FALSE(FormExists(QStringLiteral("TfrmStoreIn"))) << "way " << i;
    }
    // A changed bill asks; Cancel keeps window and frame, No closes both.
    TfrmBaseBill1* w = open();
    settle();
    // A changed memo makes Escape ask. Cancel keeps both the window and its frame.
    w->head().setValue(QStringLiteral("Memo"), QStringLiteral("kept"));
    answers = {Answer::Cancel};
    QTest::keyClick(w->DBGrid1, Qt::Key_Escape);
    settle();
    EXPECT_EQ(asked, QStringList{QStringLiteral("数据已被更改,保存吗?")});
    EXPECT_EQ(openFrames(area), 1);
    answers = {Answer::No};
    // The close button asks again, which makes two questions; No closes the window and its frame.
    QTest::mouseClick(w->btnClose, Qt::LeftButton);
    settle();
    EXPECT_EQ(area->subWindowList().size(), 0);
    EXPECT_EQ(asked.size(), 2);
    // Opened again: one window, not a second frame.
    ASSERT_TRUE(open());
    ASSERT_TRUE(open());
    settle();
    EXPECT_EQ(openFrames(area), 1);
    area->closeAllSubWindows();
    settle();
    // The area belongs to main, which is about to be destroyed, so it is unregistered here.
    setMdiArea(nullptr);
}

TEST_P(WindowTest, ABillWindowOpensAtASizeThatShowsItsColumns)
{
    QMainWindow main;
    QMdiArea* area = openMain(main);
    auto* w = qobject_cast<TfrmBaseBill1*>(ShowChild(
        QStringLiteral("TfrmStoreIn"), [this] { return new TfrmBaseBill1(storeInBillWithName(), db()); }, ShowMode::NonModal));
    ASSERT_TRUE(w);
    settle();
    int columns = 0;
    const QHeaderView* h = w->DBGrid1->horizontalHeader();
    // Adds up the widths of the visible columns. The viewport must be at least that wide and at
    // least twelve default rows high.
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c))
            columns += h->sectionSize(c);
    EXPECT_GE(w->DBGrid1->viewport()->width(), columns);
    EXPECT_GE(w->DBGrid1->viewport()->height(), 12 * w->DBGrid1->verticalHeader()->defaultSectionSize());
    snapshot(w, QStringLiteral("bill-default-size"));
    area->closeAllSubWindows();
    settle();
    setMdiArea(nullptr);
}

TEST_P(WindowTest, EnterInTheFilterValueAddsTheConditionAndAnEmptyOneConfirms)
{
    const QList<CatalogueEntry> cat = {{QStringLiteral("备注"), QStringLiteral("Memo"), CondKind::C, {}}};
    TfrmFilter f(cat, ConditionList(), db());
    showActive(&f);
    f.selectEntry(0);
    f.textValue()->setFocus();
    // The value goes in through an input method. Enter adds it as a condition, empties the box and
    // keeps the dialog open.
    QInputMethodEvent ime;   // Chinese comes through an input method
    ime.setCommitString(QStringLiteral("胶囊"));
    QApplication::sendEvent(f.textValue(), &ime);
    QTest::keyClick(f.textValue(), Qt::Key_Return);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.conditions().count(), 1);
    EXPECT_TRUE(f.textValue()->text().isEmpty());
    // Enter with nothing typed accepts the dialog instead, and the condition count stays at 1.
    QTest::keyClick(f.textValue(), Qt::Key_Return);   // nothing typed: 确定
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.conditions().count(), 1);
}

TEST_P(WindowTest, ABatchDateTypedInTheGridIsStoredAsYyyymmddAndANonDateIsRefused)
{
    BillDef d = storeInBill();
    // AbateDate is placed only through the layout, between BatchNo and Quantity, and is typed in
    // like the other columns.
    d.defaultLayout = QStringLiteral("PdtNo[80]UnitName[50]BatchNo[80]AbateDate[80]Quantity[60]Price[70]Amt[80]");
    TfrmBaseBill1 w(d, db());
    showActive(&w);
    TDBGrid* g = w.DBGrid1;
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Return);
    const int col = w.items().indexOf(QStringLiteral("AbateDate"));
    // Every form is stored as yyyyMMdd; the unpadded 2028-1-5 becomes 20280105. That is the last
    // one stored, and the refusal check below relies on it.
    for (const QString& typed : {QStringLiteral("2028-10-31"), QStringLiteral("2028.10.31"), QStringLiteral("2028/10/31"),
                                 QStringLiteral("20281031"), QStringLiteral("2028-1-5")}) {
        g->setCurrentIndex(w.itemModel->index(0, col));
        // Space opens the editor without typing a character into it.
        QTest::keyClick(g, Qt::Key_Space);   // opens the editor
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, g);
        auto* line = qobject_cast<QLineEdit*>(editor);
        ASSERT_TRUE(line);
        line->clear();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        EXPECT_EQ(w.items().value(0, col).toString(), typed == QStringLiteral("2028-1-5") ? "20280105" : "20281031") << typed.toStdString();
        EXPECT_EQ(g->currentField(), "Quantity");
    }
    EXPECT_TRUE(sink.entries.isEmpty());
    // Not a date: said so, the editor stays open on what was typed, the stored date stays.
    g->setCurrentIndex(w.itemModel->index(0, col));
    QTest::keyClick(g, Qt::Key_Space);
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(line);
    line->clear();
    QTest::keyClicks(line, QStringLiteral("garbage!"));
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_EQ(sink.entries.size(), 1);
    EXPECT_EQ(sink.entries[0].text, batchdate::message(QStringLiteral("AbateDate")));
    EXPECT_EQ(sink.entries[0].caption, QStringLiteral("输入错误"));
    EXPECT_EQ(w.items().value(0, col).toString(), "20280105");
    EXPECT_EQ(QApplication::focusWidget(), line);
    EXPECT_EQ(line->text(), "garbage!");
    // 30 February does not exist, so this is refused as well, making a second message.
    line->setText(QStringLiteral("2029-02-30"));   // no such day
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(sink.entries.size(), 2);
    // A real day in the still open editor is taken and stored as 20290228.
    line->setText(QStringLiteral("2029-02-28"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(w.items().value(0, col).toString(), "20290228");
}

namespace {

// The columns a list shows, by field name, in the order shown.
QStringList shownColumns(const QTableView* grid)
{
    QStringList out;
    const QHeaderView* h = grid->horizontalHeader();
    // Walks visual positions and skips hidden sections. The UserRole header data gives the field
    // name, in the order the columns are shown.
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!h->isSectionHidden(c))
            out << grid->model()->headerData(c, Qt::Horizontal, Qt::UserRole).toString();
    }
    return out;
}

// A second list window under the settlement-mode list's class number.
class StoreList : public TfrmBaseList1 {
public:
    // Shares class number 9001 with PayModeList, so both would look up layouts under the same
    // number.
    explicit StoreList(const QSqlDatabase& db)
        : TfrmBaseList1(QStringLiteral("TF_Store"), QStringLiteral("StoreNo"), 9001, QStringLiteral("StoreNo[60]StoreName[120]"), db)
    {
    }
};
} // namespace

// Enter on a focused 确定 or 取消 presses it, as Space does, in every record dialog on the base.
TEST_P(WindowTest, EnterOnAFocusedButtonOfARecordDialogPressesIt)
{
    PayModeList w(db());
    showActive(&w);
    // Return, Enter and Space on a focused OK each save their code; Return on a focused Cancel
    // saves nothing.
    const struct {
        Qt::Key key;
        const char* code;
        bool ok;   // 确定, else 取消
    } cases[] = {{Qt::Key_Return, "011", true}, {Qt::Key_Enter, "012", true}, {Qt::Key_Space, "013", true}, {Qt::Key_Return, "014", false}};
    for (const auto& c : cases) {
        bool closed = false;
        whenModal(&w, [&](QWidget* m) {
            auto* d = qobject_cast<TfrmBaseDialog*>(m);
            ASSERT_TRUE(d);
            auto* no = d->findChild<QLineEdit*>(QStringLiteral("edtNo"));
            ASSERT_TRUE(no);
            no->setFocus();
            QTest::keyClicks(no, QString::fromLatin1(c.code));
            QPushButton* button = c.ok ? d->btnOK : d->btnCancel;
            button->setFocus();
            ASSERT_TRUE(button->hasFocus());
            // The key goes to the button itself, so the dialog must press the focused button
            // rather than a default one.
            QTest::keyClick(button, c.key);
            // A dialog still open after the key is cancelled, so the modal loop returns and the
            // next case can run.
            closed = !d->isVisible();
            if (!closed)
                d->cancel();   // so that the test goes on
        });
        QTest::keyClick(w.DBGrid1, Qt::Key_N, Qt::ControlModifier);
        EXPECT_TRUE(closed) << c.code;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TD_PayMode WHERE PayModeNo='%1'").arg(QString::fromLatin1(c.code))),
                  c.ok ? 1 : 0)
            << c.code;
        // The dialog took the activation, so the list is made active again before the next Ctrl+N.
        showActive(&w);
    }
    EXPECT_TRUE(sink.entries.isEmpty()) << sink.texts().join('|').toStdString();
}

// Two windows under one class number: the columns one keeps do not hide the other's.
TEST_P(WindowTest, TwoListsOfOneClassNumberKeepTheirOwnColumns)
{
    {
        PayModeList modes(db());
        showActive(&modes);
        EXPECT_EQ(shownColumns(modes.DBGrid1), (QStringList{"PayModeNo", "PayModeName"}));
        // Hiding the code column and closing keeps that layout for this list.
        modes.DBGrid1->setColumnHidden(modes.list().indexOf(QStringLiteral("PayModeNo")), true);
        EXPECT_TRUE(modes.close());   // keeps its layout
    }
    {
        // The other list under the same class number still shows both of its own columns.
        StoreList stores(db());
        showActive(&stores);
        EXPECT_EQ(shownColumns(stores.DBGrid1), (QStringList{"StoreNo", "StoreName"}));
        snapshot(&stores, QStringLiteral("list-sharing-a-class"));
        EXPECT_TRUE(stores.close());
    }
    // Reopened, the settlement-mode list remembers the hidden code and shows only the name.
    PayModeList again(db());
    showActive(&again);
    EXPECT_EQ(shownColumns(again.DBGrid1), QStringList{"PayModeName"});
}

// A header date takes the forms the grid's batch dates take; anything else is refused with a
// message naming the field, and Enter stays in it with the text for correction.
TEST_P(WindowTest, AHeaderDateTakesTheBatchDateFormsAndRefusesTheRestNamingTheField)
{
    TfrmBaseBill1 w(storeInBill(), db());
    showActive(&w);
    auto* date = qobject_cast<TZtDBEditDate*>(w.headerEditor(QStringLiteral("BillDate")));
    auto* store = qobject_cast<TZtDBLookupComboBoxEx*>(w.headerEditor(QStringLiteral("StoreNo")));
    ASSERT_TRUE(date && store);
    // Replaces the whole text, then presses Enter the way a clerk would.
    const auto typeInto = [&](const QString& text) {
        date->edit()->setFocus();
        date->edit()->selectAll();
        QTest::keyClicks(date->edit(), text);
        QTest::keyClick(date->edit(), Qt::Key_Return);
    };
    const struct {
        const char* typed;
        QDate date;
    } taken[] = {{"20281031", {2028, 10, 31}}, {"2028-10-30", {2028, 10, 30}}, {"2028.1.5", {2028, 1, 5}}, {"2028/02/29", {2028, 2, 29}}};
    for (const auto& c : taken) {
        typeInto(QString::fromLatin1(c.typed));
        EXPECT_EQ(Dialect::readDate(w.head().value(QStringLiteral("BillDate"))).date(), c.date) << c.typed;
        EXPECT_EQ(date->edit()->text(), c.date.toString(QStringLiteral("yyyy-MM-dd"))) << c.typed;
        EXPECT_TRUE(store->edit()->hasFocus()) << c.typed;
    }
    EXPECT_TRUE(sink.entries.isEmpty()) << sink.texts().join('|').toStdString();

    // A message box takes the focus while it is up and gives it back when it goes: the field
    // losing it to its own refusal is no second commit (no second message, the text kept).
    struct FocusTakingSink : RecordingSink {
        QWidget* takes = nullptr;
        void show(const QString& text, const QString& caption, MsgIcon icon) override
        {
            RecordingSink::show(text, caption, icon);
            QWidget* had = QApplication::focusWidget();
            takes->setFocus();
            QApplication::processEvents();
            if (had)
                had->setFocus();
        }
    } boxes;
    // For the rest of the test, boxes replaces the fixture's sink.
    boxes.takes = store->edit();
    ScopedMessageSink scoped(&boxes);
    // 2029 is not a leap year and 2028-10 has no day. Each gives one message, and the last
    // accepted date, 29 February 2028, is kept.
    for (const char* refused : {"garbage!", "20290229", "2028-10"}) {
        boxes.clear();
        typeInto(QString::fromLatin1(refused));
        // The local name hides the fixture's sink, so these assertions read boxes.
        const RecordingSink& sink = boxes;
        ASSERT_EQ(sink.entries.size(), 1) << refused;
        EXPECT_EQ(sink.entries[0].text, QStringLiteral("入库日期输入错误,请输入日期,如20281031或2028-10-31!"));
        EXPECT_EQ(sink.entries[0].caption, QStringLiteral("输入错误"));
        EXPECT_EQ(Dialect::readDate(w.head().value(QStringLiteral("BillDate"))).date(), QDate(2028, 2, 29)) << refused;
        EXPECT_TRUE(date->edit()->hasFocus()) << refused;
        EXPECT_EQ(date->edit()->text(), QString::fromLatin1(refused));
    }
    // Corrected in place, it is taken.
    boxes.clear();
    // Typed over the refused text, a valid date is taken without any message.
    typeInto(QStringLiteral("20281101"));
    EXPECT_EQ(Dialect::readDate(w.head().value(QStringLiteral("BillDate"))).date(), QDate(2028, 11, 1));
    EXPECT_TRUE(boxes.entries.isEmpty());
}
