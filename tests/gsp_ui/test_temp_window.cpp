// The temperature and humidity register offscreen, with real key presses: Enter walks the reading
// line and saves on its last field, starting the next reading; a reading out of range without
// measures keeps what was typed under the message; the storage areas' grid edited by keys.

#include "core/MessageSink.h"
#include "core/SchemaSetup.h"
#include "core/Text.h"
#include "core/uPublic_Var.h"
#include "gsp/ufrmTempReading.h"
#include "tests/support/DbTest.h"
#include "tests/support/Session.h"
#include "tests/support/WindowTest.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace medi::test;

namespace {

// The session's store 01 and operator 质管员 are what the window preselects, and what it fills in as
// the recorder.
class TempWindow : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        CurrentRights = rightsWithout({});
        CurrentOperAcc = S("质管员");
        CurrentStoreNo = S("01");
        execOk(db(), S("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','一号库')"));
        gsp::temp::saveAreas(db(), S("01"), {{S("01"), S("常温库"), 10, 30, 35, 75}, {S("01"), S("冷藏库"), 2, 10, 35, 75}});
    }
    int readings() { return scalar(db(), S("SELECT COUNT(*) FROM T_GSP_TempReading")).toInt(); }
    void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }

    SessionGlobals globals;
    RecordingSink sink;
    ScopedMessageSink scoped{&sink};
};

TEST_P(TempWindow, EnterWalksTheLineAndSavesOnTheLastField)
{
    TfrmTempReading w(db());
    showActive(&w, QSize(1100, 520));
    EXPECT_EQ(w.cboStore->currentData().toString(), S("01"));
    // The range label shows the first area of store 01, 常温库.
    EXPECT_EQ(w.lblRange->text(), S("范围：10-30℃, 35-75%"));
    EXPECT_EQ(w.edtRecorder->text(), S("质管员"));

    // The time is set directly, so only the reading fields are typed.
    w.dtpTime->setDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    w.edtTemp->setFocus();
    QTest::keyClicks(w.edtTemp, S("22.5"));
    // Enter moves from temperature to humidity, measures and recorder in turn. Enter on the
    // recorder saves.
    enter(w.edtTemp);
    ASSERT_TRUE(w.edtHum->hasFocus());
    QTest::keyClicks(w.edtHum, S("50"));
    enter(w.edtHum);
    ASSERT_TRUE(w.edtMeasures->hasFocus());
    enter(w.edtMeasures);
    ASSERT_TRUE(w.edtRecorder->hasFocus());
    enter(w.edtRecorder);
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(S(" | ")).toStdString();
    EXPECT_EQ(readings(), 1);
    // The next reading starts in the temperature; the period took in the reading's day.
    EXPECT_TRUE(w.edtTemp->hasFocus());
    EXPECT_TRUE(w.edtTemp->text().isEmpty());
    ASSERT_EQ(w.grdReadings->rowCount(), 1);
    // Column 0 shows the time to the minute, and column 2 the temperature.
    EXPECT_EQ(w.grdReadings->item(0, 0)->text(), S("2024-03-05 09:00"));
    EXPECT_EQ(w.grdReadings->item(0, 2)->text(), S("22.5"));

    // The cold room too warm: refused with the range, everything typed kept.
    w.cboArea->setCurrentIndex(1);
    EXPECT_EQ(w.lblRange->text(), S("范围：2-10℃, 35-75%"));
    w.dtpTime->setDateTime(QDateTime(QDate(2024, 3, 5), QTime(15, 10)));
    w.edtTemp->setFocus();
    QTest::keyClicks(w.edtTemp, S("12"));
    enter(w.edtTemp);
    QTest::keyClicks(w.edtHum, S("48"));
    enter(w.edtHum);
    enter(w.edtMeasures);
    enter(w.edtRecorder);
    // The refusal appears once, nothing is stored, and the typed values stay in place for
    // correction.
    EXPECT_EQ(sink.texts(), QStringList({S("温度超出冷藏库的范围(2-10℃, 35-75%)，请填写采取的措施!")}));
    EXPECT_EQ(readings(), 1);
    EXPECT_EQ(w.edtTemp->text(), S("12"));
    EXPECT_EQ(w.edtHum->text(), S("48"));

    w.edtMeasures->setFocus();
    commitText(w.edtMeasures, S("开启备用冷柜"));
    enter(w.edtMeasures);
    // Enter on the measures moves to the recorder, and Enter there saves with the measures filled
    // in.
    enter(w.edtRecorder);
    EXPECT_EQ(readings(), 2);
    ASSERT_EQ(w.grdReadings->rowCount(), 2);
    EXPECT_EQ(w.grdReadings->item(1, 1)->text(), S("冷藏库"));
    EXPECT_EQ(w.grdReadings->item(1, 4)->text(), S("温度超出范围"));
    EXPECT_EQ(w.grdReadings->item(1, 5)->text(), S("开启备用冷柜"));
    snapshot(&w, S("temp_reading"));
}

TEST_P(TempWindow, TheAreasGridIsEditedByKeys)
{
    TfrmStorageAreas dlg(db(), S("01"));
    showActive(&dlg, QSize(560, 300));
    // F2 opens the cell's editor. The ASSERT only leaves the lambda if no editor took the focus.
    auto typeCell = [&dlg](int row, int col, const QString& text) {
        dlg.grdAreas->setFocus();
        dlg.grdAreas->setCurrentCell(row, col);
        QTest::keyClick(dlg.grdAreas, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, dlg.grdAreas);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();   // the delegate commits on Return through the event queue
    };
    // Row 1 column 2 is 冷藏库's upper temperature bound. Its text is checked on save, which refuses
    // "abc" with a message naming the area.
    typeCell(1, 2, S("abc"));
    EXPECT_FALSE(dlg.save());
    EXPECT_EQ(sink.texts(), QStringList({S("冷藏库的温度上限不是数字: abc")}));
    typeCell(1, 2, S("8"));
    typeCell(1, 3, S("40"));
    snapshot(&dlg, S("storage_areas"));
    ASSERT_TRUE(dlg.save()) << sink.texts().join(S(" | ")).toStdString();
    const QList<gsp::temp::Area> areas = gsp::temp::areas(db(), S("01"));
    ASSERT_EQ(areas.size(), 2);
    // The new upper temperature bound of 8 and lower humidity bound of 40 give 2-8 ℃ and 40-75 %.
    EXPECT_EQ(gsp::temp::rangeText(areas[1]), S("2-8℃, 40-75%"));
}

MEDI_INSTANTIATE_DB_TEST(TempWindow);

} // namespace
