// The clinic windows offscreen: the clinic sale entered, saved and approved with the keyboard;
// the medical record dialog paged with its buttons and saved.

#include "tests/support/WindowTest.h"
#include "core/CommandTable.h"
#include "core/Dialect.h"
#include "core/ufrmShowChild.h"
#include "sales/ufrmSales.h"
#include "core/Question.h"
#include "framework/QueryRows.h"
#include "framework/RowSetModel.h"
#include "framework/ui_DBControls.h"
#include "framework/ui_GridTools.h"
#include "sales/IllDoc.h"
#include "reports/ReportDef.h"
#include "sales/ufrmIllDoc.h"
#include "sales/ufrmSaleHis.h"
#include "sales/ui_SalesControls.h"
#include "tests/sales/SaleFixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace medi::test;

namespace {


// Chinese text typed into a field: the field takes the focus, the input method commits the text.
void typeText(QWidget* w, const QString& text)
{
    w->setFocus();
    commitText(w, text);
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

} // namespace

class ClinicWindows : public SaleTest {
protected:
    ScopedQuestionHandler questions{[](const QString&, const QString&, Answer pre) { return pre; }};
};

TEST_P(ClinicWindows, ClinicSaleTypedSavedAndApproved)
{
    receive(QStringLiteral("A01"), 10, 6, QStringLiteral("L1"), QStringLiteral("20280101"));
    TfrmSaleHis w(db());
    // Showing the window offscreen at a fixed size makes it active, so the later shortcut keys
    // reach it.
    showActive(&w, QSize(1100, 640));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("门诊销售"));
    EXPECT_TRUE(w.MSDBEdit1->text().startsWith(QStringLiteral("MZ")));
    EXPECT_NE(w.findChild<QToolButton*>(QStringLiteral("btnStockView")), nullptr);
    EXPECT_EQ(w.findChild<QToolButton*>(QStringLiteral("btnPriceHis")), nullptr);
    EXPECT_EQ(w.findChild<QToolButton*>(QStringLiteral("btnUseOrder")), nullptr);
    EXPECT_FALSE(w.mnuDesign->isEnabled());

    // Each Return after typing moves on from the header field, so the next field's commit lands on
    // a field that has just been focused.
    typeText(w.headerEditor(QStringLiteral("IllName")), QStringLiteral("王小明"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    typeText(w.headerEditor(QStringLiteral("Doctor")), QStringLiteral("李医生"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    w.cbxSex->setFocus();
    // One Down key picks the next entry of the sex box; the saved header is expected to hold "男".
    QTest::keyClick(w.cbxSex, Qt::Key_Down);
    typeText(w.memShowing, QStringLiteral("咳嗽三天"));

    TDBGrid* g = w.DBGrid1;
    g->setFocus();
    // Return on the empty grid appends the first row, which is why exactly one row is asserted
    // before any cell is typed.
    QTest::keyClick(g, Qt::Key_Return);
    ASSERT_EQ(w.items().count(), 1);
    // The number is typed in lower case; the row still takes drug A01 and proposes L1, the only
    // batch received.
    typeCell(w, 0, "PdtNo", QStringLiteral("a01"));
    EXPECT_EQ(w.items().value(0, QStringLiteral("BatchNo")).toString(), QStringLiteral("L1"));
    EXPECT_DOUBLE_EQ(w.items().value(0, QStringLiteral("Price")).toDouble(), 15);
    typeCell(w, 0, "Quantity", QStringLiteral("2"));
    snapshot(&w, QStringLiteral("clinic_sale"));

    // Ctrl+S saves and Ctrl+A approves. The save is checked in the database before approving,
    // because approval acts on a stored bill.
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Sale_His")).toInt(), 1) << qPrintable(sink.texts().join(QLatin1Char('|')));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Sex FROM T_Sale_His")).toString(), QStringLiteral("男"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Showing FROM T_Sale_His")).toString(), QStringLiteral("咳嗽三天"));
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT IsAudit FROM T_Sale_His")).toInt(), 1) << qPrintable(sink.texts().join(QLatin1Char('|')));
    // After approval the audit stamp shows and the header fields stop taking input.
    EXPECT_TRUE(w.imgAudit->isVisible());
    EXPECT_FALSE(w.cbxSex->isEnabled());
    EXPECT_TRUE(w.memShowing->isReadOnly());
    // 10 were received and 2 sold, leaving 8.
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 8);
}

TEST_P(ClinicWindows, RecordDialogPagesAndSaves)
{
    TfrmIllDoc list(db());
    showActive(&list, QSize(800, 400));
    // A new record is started on the list's data set first, so the dialog opens on an unsaved
    // patient.
    ASSERT_TRUE(list.MDataSet1->New(db()));
    // As the list opens it ("更改"/"新增"), on the list's connection.
    TfrmIllDocDlg dlg(list.list(), list.pages(), &list);
    dlg.setConnection(db());
    showActive(&dlg, QSize(700, 560));
    // Before any page exists the page number reads "0".
    EXPECT_EQ(dlg.edtPageNo->text(), QStringLiteral("0"));
    ASSERT_TRUE(dlg.FirstControl);
    typeText(dlg.FirstControl.data(), QStringLiteral("B001"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return in the number field moves focus to the name field, so the text goes to whatever
    // widget now has focus.
    typeText(QApplication::focusWidget(), QStringLiteral("王小明"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto* doctor = dlg.findChild<QLineEdit*>(QStringLiteral("edtDoctor"));
    ASSERT_TRUE(doctor);
    for (const char* d : {"李医生", "张医生"}) {
        // Each Next click makes a new page, so after the two doctors the dialog is on page 2.
        QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
        typeText(doctor, QString::fromUtf8(d));
        typeText(dlg.memContent, QString::fromUtf8(d) + QStringLiteral("写的病历"));
    }
    EXPECT_EQ(dlg.edtPageNo->text(), QStringLiteral("2"));
    // Prior goes back to page 1, which must still show the first doctor and text.
    QTest::mouseClick(dlg.btnPrior, Qt::LeftButton);
    EXPECT_EQ(dlg.edtPageNo->text(), QStringLiteral("1"));
    EXPECT_EQ(doctor->text(), QStringLiteral("李医生"));
    EXPECT_TRUE(dlg.memContent->toPlainText().contains(QStringLiteral("李医生写的病历")));
    snapshot(&dlg, QStringLiteral("ill_doc_dialog"));
    // OK saves the patient and both pages. Saved reports whether the save went through, and the
    // sink's messages explain a refusal.
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_TRUE(dlg.Saved) << qPrintable(sink.texts().join(QLatin1Char('|')));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Ill_Page WHERE IllNo='B001'")).toInt(), 2);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Doctor FROM T_Ill_Page WHERE IllNo='B001' AND PageNo=2")).toString(),
              QStringLiteral("张医生"));
    snapshot(&list, QStringLiteral("ill_doc_list"));
}

// The back office's three commands open these windows, and need no right to open.
TEST(ClinicWindowRegistry, TheThreeCommandsHaveTheirWindows)
{
    // The windows are registered first, because has() only finds commands that have a registered
    // factory.
    registerSalesWindows();
    for (const char* command : {"门诊销售", "电子病历", "处方查找"})
        EXPECT_EQ(commands::RightOfCommand(QString::fromUtf8(command)), 0) << command;
    for (const char* command : {"门诊销售", "电子病历"})
        EXPECT_TRUE(WindowRegistry::instance().has(QString::fromUtf8(command))) << command;
    // "处方查找" is a report (its window comes with every report's) and needs no right either.
    const report::Declaration* search = report::find(QStringLiteral("处方查找"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->right, 0);
    // The report and the command table must name the same window class, or the command would open
    // a different window from the report's.
    EXPECT_EQ(search->windowClass, commands::find(QStringLiteral("处方查找"))->windowClass);
}

MEDI_INSTANTIATE_DB_TEST(ClinicWindows);
