// Trace codes in the windows, offscreen and by keys: a package's code scanned at the till, the code
// list of a receipt row opened from the grid, and the two trace reports.

#include "core/Question.h"
#include "core/Transaction.h"
#include "framework/RowSetModel.h"
#include "framework/ui_GridTools.h"
#include "pos/ufrmPos.h"
#include "purchase/ufrmBuyPick.h"
#include "reports/ufrmBaseRpt.h"
#include "tests/pos/PosFixture.h"
#include "tests/purchase/BuyFixture.h"
#include "tests/support/WindowTest.h"
#include "trace/TraceCodes.h"
#include "trace/ufrmTraceCodes.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QDialog>
#include <QPointer>
#include <QTimer>

using namespace medi::test;

namespace {

// Builds a 20-character code: the fixed seven-digit prefix and n padded with zeros to 13 digits,
// so code(1) ends in twelve zeros and a 1, and code(1).left(19) is one character short.
QString code(int n) { return QStringLiteral("8100001%1").arg(n, 13, 10, QLatin1Char('0')); }

// Codes registered the way an approved receipt registers them.
void registerCodes(const QSqlDatabase& db, const QString& pdt, const QString& batch, const QStringList& codes)
{
    // The movement is posted inside one write transaction, and the codes reach the database only
    // when it commits after trace::post returns.
    WriteTransaction tx(db);
    // The movement's store 01 is the same store the till session runs in.
    trace::Movement m;
    m.billNo = QStringLiteral("JH-T1");
    m.billKind = QStringLiteral("进货单");
    m.storeNo = QStringLiteral("01");
    m.operAcc = QStringLiteral("采购员");
    m.billDate = QDate::currentDate();
    // Each code becomes one Move for the same drug and batch, so all codes passed here belong to
    // one batch.
    QList<trace::Move> moves;
    for (const QString& c : codes)
        moves << trace::Move{c, pdt, batch};
    trace::post(db, m, moves);
    tx.commit();
}

} // namespace

// Builds a till over one traced drug with two received batches, then registers three package codes
// in batch B before the window opens.
class TillScan : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The barcode given here is the one scanned later to start a line without a package code.
        addDrug(QStringLiteral("P1"), QStringLiteral("盒"), 26.8, QStringLiteral("阿莫西林胶囊"), false, QStringLiteral("AMXL"),
                QStringLiteral("6901234567892"));
        // Turns on NeedTrace for every row of TF_Pdt, so scans at the till go through the
        // trace-code checks.
        execOk(db(), QStringLiteral("UPDATE TF_Pdt SET NeedTrace = 1"));
        // Two batches, A and B; the codes registered next go to B, which is the batch a scanned
        // package's line is expected to take.
        receive(QStringLiteral("01"), QStringLiteral("P1"), QStringLiteral("盒"), {{"A", 4, 15, "20270101"}, {"B", 6, 15, "20280101"}});
        registerCodes(db(), QStringLiteral("P1"), QStringLiteral("B"), {code(1), code(2), code(3)});
        // A string of 250 '1' characters, so every right position up to 250 is granted.
        CurrentRights = QString(250, QLatin1Char('1'));
        CurrentStoreNo = QStringLiteral("01");
        CurrentOperAcc = QStringLiteral("收银员");
        AmtFormat = QStringLiteral("#,##0.00");
        QtyFormat = QStringLiteral("#,##0.##");
        w = std::make_unique<TfrmPos>(db(), m_temp);
        w->startSession();
        showActive(w.get(), QSize(1280, 720));
    }
    // The window, built over db() and m_temp, is destroyed before the base fixture tears down.
    void TearDown() override
    {
        w.reset();
        PosTest::TearDown();
    }
    // Types into the code box and presses Return, as a scanner would.
    void scan(const QString& text)
    {
        w->codeBox()->setFocus();
        QTest::keyClicks(w->codeBox(), text);
        QTest::keyClick(w->codeBox(), Qt::Key_Return);
    }
    std::unique_ptr<TfrmPos> w;
};

TEST_P(TillScan, ScanningPackageCodesAddsLinesAndRefusesARepeatAtOnce)
{
    // The till's data module is reached as a child object of the window.
    TdmPos& dm = *w->findChild<TdmPos*>();
    // A received package: one box of its drug, in the batch it came with.
    scan(code(1));
    ASSERT_EQ(dm.lineCount(), 1);
    EXPECT_EQ(dm.lines()[0].pdtNo, QStringLiteral("P1"));
    EXPECT_EQ(dm.lines()[0].batchNo, QStringLiteral("B"));
    EXPECT_DOUBLE_EQ(dm.lines()[0].quantity, 1);
    EXPECT_EQ(dm.lines()[0].traceCodes, QStringList{code(1)});
    // An accepted scan leaves the code box empty for the next one.
    EXPECT_TRUE(w->codeBox()->text().isEmpty());

    // The drug's barcode, then a package code never received: the code goes on that line.
    scan(QStringLiteral("6901234567892"));
    ASSERT_EQ(dm.lineCount(), 2);
    // code(9) was never registered, yet no new line is added: the code attaches to the line just
    // started from the barcode.
    scan(code(9));
    ASSERT_EQ(dm.lineCount(), 2);
    EXPECT_EQ(dm.lines()[1].traceCodes, QStringList{code(9)});

    // The same package again: refused, nothing added.
    sink.clear();
    // The sink was cleared just before this scan, so the refusal text must come from this scan
    // alone.
    scan(code(1));
    EXPECT_EQ(dm.lineCount(), 2);
    EXPECT_TRUE(sink.texts().join(QLatin1Char('|')).contains(QStringLiteral("该追溯码已扫描: ") + code(1)));
    medi::test::snapshot(w.get(), QStringLiteral("till-trace"));

    // Held and taken up again: the lines come back from the scratch file with their codes.
    const QString slot = dm.currentSlot();
    ASSERT_TRUE(dm.hold());
    EXPECT_EQ(dm.lineCount(), 0);
    ASSERT_TRUE(dm.switchTo(slot));
    ASSERT_EQ(dm.lineCount(), 2);
    EXPECT_EQ(dm.lines()[0].traceCodes, QStringList{code(1)});
    EXPECT_EQ(dm.lines()[1].traceCodes, QStringList{code(9)});

    // Settled, then its code scanned on the next sale: "追溯码已销售" at once.
    ASSERT_FALSE(dm.settle().isEmpty()) << sink.texts().join(QLatin1Char('|')).toStdString();
    // Starts the next sale after settling, so the repeat scan below meets a code already sold.
    ASSERT_TRUE(dm.turnover());
    sink.clear();
    scan(code(1));
    EXPECT_EQ(dm.lineCount(), 0);
    EXPECT_TRUE(sink.texts().join(QLatin1Char('|')).contains(QStringLiteral("追溯码已销售: ") + code(1)));
    // The code that was never received is flagged for backfill once its sale is settled.
    EXPECT_EQ(trace::lookup(db(), code(9)).backfill, true);
}

MEDI_INSTANTIATE_DB_TEST(TillScan);

// A receipt window whose drug A01 needs trace codes and carries an approval number.
class ReceiptCodes : public BuyTest {
protected:
    void SetUp() override
    {
        BuyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        execOk(db(), QStringLiteral("UPDATE TF_Pdt SET NeedTrace = 1, GSP_Ratify = '国药准字H13023964' WHERE PdtNo = 'A01'"));
    }
    // Every question is answered with its preset answer, so no question box blocks the keyed steps
    // below.
    ScopedQuestionHandler questions{[](const QString&, const QString&, Answer pre) { return pre; }};
};

TEST_P(ReceiptCodes, TheRowsCodeListOpensFromTheGridAndTakesScannedCodes)
{
    TfrmBuyPick w(db());
    showActive(&w, QSize(1200, 560));
    w.head().setValue(QStringLiteral("ProviderNo"), QStringLiteral("P1"));
    w.head().setValue(QStringLiteral("EmpNo"), QStringLiteral("E1"));
    RowSet& s = w.items();
    ASSERT_TRUE(s.append());
    ASSERT_TRUE(s.setValue(QStringLiteral("PdtNo"), QStringLiteral("A01")));
    ASSERT_TRUE(s.setValue(QStringLiteral("BatchNo"), QStringLiteral("L7")));
    ASSERT_TRUE(s.setValue(QStringLiteral("Quantity"), 2));
    s.post();
    w.DBGrid1->setFocus();
    // The grid must hold focus on the row's Quantity cell, since Ctrl+K is sent to the grid.
    w.DBGrid1->setCurrentIndex(w.itemModel->index(0, s.indexOf(QStringLiteral("Quantity"))));

    bool seen = false;
    // The lambda runs when the modal dialog opens; seen proves that it did.
    whenModal(&w, [&](QWidget* m) {
        auto* dlg = qobject_cast<TfrmTraceCodes*>(m);
        ASSERT_NE(dlg, nullptr);
        seen = true;
        // Four codes are typed: a repeat, a short 19-character code, and two new ones, each
        // cleared from the box after Return.
        for (const QString& c : {code(1), code(1).left(19), code(2), code(3)}) {
            QTest::keyClicks(dlg->edtCode, c);
            QTest::keyClick(dlg->edtCode, Qt::Key_Return);
            dlg->edtCode->clear();
        }
        // The short code and the third for two boxes were refused.
        EXPECT_EQ(dlg->codes(), (QStringList{code(1), code(2)}));
        medi::test::snapshot(dlg, QStringLiteral("receipt-codes"));
        // Ctrl+Return accepts the dialog, and the row then holds the accepted codes joined by a
        // comma.
        QTest::keyClick(dlg->edtCode, Qt::Key_Return, Qt::ControlModifier);
    });
    QTest::keyClick(w.DBGrid1, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(seen);
    EXPECT_EQ(s.value(0, QStringLiteral("TraceCodes")).toString(), code(1) + QLatin1Char(',') + code(2));
    medi::test::snapshot(&w, QStringLiteral("receipt-with-codes"));

    // Saved and approved by keys: the codes are in stock, and the reports show their way.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    // A successful save leaves no pending changes; on failure, the sink's messages are printed.
    ASSERT_FALSE(w.MDataSet1->hasPendingChanges()) << sink.texts().join(QLatin1Char('|')).toStdString();
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(trace::lookup(db(), code(2)).state, trace::InStock);

    // The code query searches by code(2), and the batch flow report searches by batch L7.
    for (const char* caption : {"追溯码查询", "批号流向"}) {
        TfrmBaseRpt r(*report::find(QString::fromUtf8(caption)), db());
        showActive(&r, QSize(1200, 420));
        report::Params p;
        p.drug = QStringLiteral("A01");
        // caption is a const char*, so it is compared through std::string by its text, not by its
        // pointer.
        p.text = caption == std::string("批号流向") ? QStringLiteral("L7") : code(2);
        r.setParams(p);
        EXPECT_GE(r.result().dataRows(), 1) << caption;
        medi::test::snapshot(&r, caption == std::string("批号流向") ? QStringLiteral("report-batch") : QStringLiteral("report-code"));
    }
}

MEDI_INSTANTIATE_DB_TEST(ReceiptCodes);
