// The stock view window offscreen: the store choice it asks for first, and what the grid shows.

#include "core/MessageSink.h"
#include "core/uPublic_Var.h"
#include "stock/StockView.h"
#include "stock/ufrmPdtStockView.h"
#include "stock/ufrmStoreSelect.h"
#include "tests/stock/StockFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace medi::test;

class StockWindows : public StockTest {
protected:
    // Writes a stock row directly, as in the data-level view test, so the window shows known
    // quantities.
    void lot(const QString& store, const QString& pdt, const QString& batch, double qty)
    {
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity) VALUES (?,?,?,?)"),
               {store, pdt, text(batch), qty});
    }
    // Dumps the grid as text. The first entry is the header captions, then one entry per row, with
    // cells joined by "|" and missing items written as empty.
    static QStringList grid(const TfrmPdtStockView& w)
    {
        auto* g = w.findChild<QTableWidget*>(QStringLiteral("grdStock"));
        QStringList out;
        QStringList head;
        for (int c = 0; c < g->columnCount(); ++c)
            head << g->horizontalHeaderItem(c)->text();
        out << head.join(QLatin1Char('|'));
        for (int r = 0; r < g->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < g->columnCount(); ++c)
                cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

TEST_P(StockWindows, ElevenStoresAskFirstAndCancellingShowsTheWorkstationStore)
{
    for (int i = 1; i <= 11; ++i)
        addStore(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("库%1").arg(i));
    addDrug(QStringLiteral("P1"), QStringLiteral("盒"));
    lot(QStringLiteral("05"), QStringLiteral("P1"), QStringLiteral("A"), 3);
    lot(QStringLiteral("01"), QStringLiteral("P1"), QStringLiteral("A"), 2);
    // The workstation store is 05, which is what the window falls back to when the choice is
    // cancelled.
    CurrentStoreNo = QStringLiteral("05");
    // The recording sink captures messages for the test instead of letting them reach the user.
    RecordingSink sink;
    ScopedMessageSink scope(&sink);

    TfrmPdtStockView w(db());
    w.show();
    bool asked = false, keptOpen = false;
    // LoadPdtStock blocks in the store dialog's modal loop. The zero-delay timer fires inside that
    // loop, so the active modal widget is the dialog. If no dialog appears, asked stays false and
    // the checks below fail.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TfrmStoreSelect*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        asked = true;
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("btnSelectAll")), Qt::LeftButton);
        // Select-all ticks all eleven stores, one more than allowed, so Return is refused and the
        // refusal is recorded in the sink.
        QTest::keyClick(dlg, Qt::Key_Return);   // eleven ticked: refused, the dialog stays
        keptOpen = dlg->isVisible();
        // Escape cancels the dialog, so LoadPdtStock carries on with the fallback store.
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    w.LoadPdtStock(QStringLiteral("P1"));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("必须选中1个以上,10个以下仓库！")});
    EXPECT_EQ(w.storeNos(), QStringList{QStringLiteral("05")});
    // Only store 05 is shown, under its unpadded name 库5. Store 01's quantity of 2 is not counted,
    // so both totals are 3.
    EXPECT_EQ(grid(w), (QStringList{QStringLiteral("批号|库5|总计"), QStringLiteral("A|3|3"), QStringLiteral("合计|3|3")}));
}

TEST_P(StockWindows, ShowsBatchesAgainstStoresOrSaysThereIsNoStore)
{
    RecordingSink sink;
    ScopedMessageSink scope(&sink);
    addDrug(QStringLiteral("P1"), QStringLiteral("盒"), QStringLiteral("阿莫西林"), QStringLiteral("0.25g"));
    {
        TfrmPdtStockView w(db());
        w.LoadPdtStock(QStringLiteral("P1"));
        // With no store records the window reports it through the sink under the caption 提醒 and
        // fills no rows.
        EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("您还没有建立仓库资料！")});
        EXPECT_EQ(sink.entries.value(0).caption, QStringLiteral("提醒"));
        EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("grdStock"))->rowCount(), 0);
    }
    addStore(QStringLiteral("01"), QStringLiteral("一号库"));
    addStore(QStringLiteral("02"), QStringLiteral("二号库"));
    addStore(QStringLiteral("03"), QStringLiteral("三号库"));
    lot(QStringLiteral("01"), QStringLiteral("P1"), QStringLiteral("A"), 5);
    lot(QStringLiteral("03"), QStringLiteral("P1"), QStringLiteral("A"), 2);
    lot(QStringLiteral("02"), QStringLiteral("P1"), QString(), 4);
    // Three stores is at most ten, so no dialog is expected and all of them become columns.
    TfrmPdtStockView w(db());
    w.show();
    // Waits until the window is on screen before loading, so the optional grab below captures a
    // painted window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.LoadPdtStock(QStringLiteral("P1"));
    // Same figures as the pivot in the data-level view test. The empty batch prints as an empty
    // first cell, and the total line is headed 合计.
    EXPECT_EQ(grid(w), (QStringList{QStringLiteral("批号|一号库|二号库|三号库|总计"), QStringLiteral("|0|4|0|4"),
                                    QStringLiteral("A|5|0|2|7"), QStringLiteral("合计|5|4|2|11")}));
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("edtPdtName"))->text(), QStringLiteral("阿莫西林"));
    // A screenshot is only saved when this environment variable names a directory.
    const QString shot = qEnvironmentVariable("MEDI_SCREENSHOT_DIR");
    if (!shot.isEmpty())
        w.grab().save(shot + QStringLiteral("/pdtstockview.png"));
    // "返回" closes the window.
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnReturn")), Qt::LeftButton);
    // Clicking the return button hides the window rather than leaving it open.
    EXPECT_FALSE(w.isVisible());
}

MEDI_INSTANTIATE_DB_TEST(StockWindows);
