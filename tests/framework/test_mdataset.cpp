// The editing buffer over a bill header and its item rows, on both engines: what a save, delete,
// undo and refresh leave in the database and in the record, above all when they fail.

#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/Money.h"
#include "core/Transaction.h"
#include "core/SchemaSetup.h"
#include "core/uPublic_Var.h"
#include "core/Sql.h"
#include "framework/MDataSet.h"
#include "framework/RowSetModel.h"
#include "tests/framework/QtPrinters.h"
#include "tests/support/DbTest.h"

using namespace medi::test;

namespace {

// A stock-in bill as a window would wire it.
struct Bill {
    RowSet head{QStringLiteral("T_Store_In"), RowSet::Mode::Immediate};
    RowSet items{QStringLiteral("T_Store_InItem"), RowSet::Mode::Batch};
    TMDataSet ds;
    explicit Bill(const QSqlDatabase& db)
    {
        // The items follow the header through BillNo: moving the header loads that bill's items,
        // and the tests expect a changed header number to be copied into every item row when the
        // bill is saved.
        ds.link(&head, QStringLiteral("BillNo"), &items, QStringLiteral("BillNo"));
        // With IsAudit as the guard, the tests expect a save or delete to be refused when another
        // connection has set IsAudit on the stored row since the record was loaded.
        ds.GuardColumn = QStringLiteral("IsAudit");
        // The tests expect this text, not the engine's constraint error, when a new bill's number
        // already exists.
        ds.DuplicateMessage = QStringLiteral("单号不能重复!");
        // Once the loaded header shows a nonzero IsAudit, the last test expects edits, appends and
        // deletes to be refused on the header and on its item rows alike.
        head.setRecordLock([](const RowSet& s) { return s.value(QStringLiteral("IsAudit")).toInt() != 0; });
        // Every appended item starts with these defaults, so a row the user never typed in still
        // has values; the test of untouched appended rows expects such a row to be dropped on
        // save.
        items.onNewRecord = [](RowSet& s) {
            s.setValue(QStringLiteral("Quantity"), 1);
            s.setValue(QStringLiteral("Agio"), 100);
        };
        head.open(db);
        items.open(db);
    }
    // ASSERT_TRUE in a void helper returns only from the helper: a refused append records a fatal
    // failure and skips the rest of this item, but the calling test runs on.
    void addItem(const QString& pdt, double qty, double price)
    {
        ASSERT_TRUE(items.append());
        ASSERT_TRUE(items.setValue(QStringLiteral("PdtNo"), pdt));
        ASSERT_TRUE(items.setValue(QStringLiteral("Quantity"), qty));
        ASSERT_TRUE(items.setValue(QStringLiteral("Price"), price));
        items.post();
    }
    // Product numbers in buffer row order, so tests can compare the whole item list, deleted and
    // appended rows included, in one expectation.
    QStringList itemPdts() const
    {
        QStringList out;
        for (int r = 0; r < items.count(); ++r)
            out << items.value(r, QStringLiteral("PdtNo")).toString();
        return out;
    }
};

} // namespace

// A parameterized fixture: every TEST_P below runs once for each parameter given by the
// instantiation at the end of the file.
class MDataSetTest : public DbEngineTest {
protected:
    void SetUp() override
    {
        // A skipped engine or a failed base setup returns before any tables are created, so the
        // test body then runs against nothing it did not set up.
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
    }
    // Builds the COUNT query with an optional WHERE; binds fill its ? placeholders. For example,
    // count("T_Store_InItem", "BillNo=?", {"RK3"}) runs SELECT COUNT(*) FROM T_Store_InItem WHERE
    // BillNo=? with RK3 bound.
    int count(const QString& table, const QString& where = QString(), const QVariantList& binds = {})
    {
        return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ") + table + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where), binds)
            .toInt();
    }
    // A saved bill B1 with items A and B, and a saved bill B0 before it.
    void seedTwoBills()
    {
        // Leaves two headers and three item rows, X under B0 and A and B under B1; later tests
        // check against those counts, and B0 is the bill a refresh or delete falls back to.
        execOk(db(), QStringLiteral("INSERT INTO T_Store_In (BillNo, StoreNo, Memo) VALUES ('B0','01','first')"));
        execOk(db(), QStringLiteral("INSERT INTO T_Store_InItem (BillNo, PdtNo, Quantity, Price) VALUES ('B0','X',1,1)"));
        execOk(db(), QStringLiteral("INSERT INTO T_Store_In (BillNo, StoreNo, Memo) VALUES ('B1','01','second')"));
        execOk(db(), QStringLiteral("INSERT INTO T_Store_InItem (BillNo, PdtNo, Quantity, Price) VALUES ('B1','A',2,3.5)"));
        execOk(db(), QStringLiteral("INSERT INTO T_Store_InItem (BillNo, PdtNo, Quantity, Price) VALUES ('B1','B',1,10)"));
    }
    // The sink captures every message the code under test shows. The scoped installer is declared
    // after it, so it is destroyed first and uninstalls the sink before the sink itself goes away.
    RecordingSink sink;
    ScopedMessageSink scoped{&sink};
};

TEST_P(MDataSetTest, NewBillSavesHeaderAndItemsWithTheKeyCopiedAndIdsReadBack)
{
    Bill b(db());
    int validated = 0;
    b.ds.Validate = [&](TMDataSet&) { ++validated; };
    // With no pending change, Save succeeds without calling Validate, as the next line checks.
    EXPECT_TRUE(b.ds.Save(db()));   // nothing to save: no validation
    EXPECT_EQ(validated, 0);

    ASSERT_TRUE(b.ds.New(db()));
    EXPECT_EQ(b.ds.recordState(), TMDataSet::RecordState::Changed);   // a new record counts as changed
    b.head.setValue(QStringLiteral("BillNo"), QStringLiteral("RK1"));
    b.head.setValue(QStringLiteral("StoreNo"), QStringLiteral("01"));
    b.addItem(QStringLiteral("P1"), 2, 1.25);
    b.addItem(QStringLiteral("药品二"), 3, 2);
    // On failure, the streamed sink texts show which message the save raised.
    ASSERT_TRUE(b.ds.Save(db())) << sink.texts().join('|').toStdString();
    EXPECT_EQ(validated, 1);
    EXPECT_EQ(b.ds.recordState(), TMDataSet::RecordState::Clean);
    EXPECT_EQ(count(QStringLiteral("T_Store_InItem"), QStringLiteral("BillNo='RK1'")), 2);
    // The header's ID is read back after the insert, so it equals the ID the database generated
    // for RK1.
    EXPECT_EQ(b.head.value(QStringLiteral("ID")).toLongLong(),
              scalar(db(), QStringLiteral("SELECT ID FROM T_Store_In WHERE BillNo='RK1'")).toLongLong());
    // Each buffer row's ID must find the stored row with the same product number, the non-Latin
    // one included, so IDs are matched to rows and not just filled in.
    for (int r = 0; r < 2; ++r) {
        const qint64 id = b.items.value(r, QStringLiteral("ID")).toLongLong();
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT PdtNo FROM T_Store_InItem WHERE ID=?"), {id}).toString(),
                  b.items.value(r, QStringLiteral("PdtNo")).toString());
    }
    // A successful save shows no message at all.
    EXPECT_TRUE(sink.entries.isEmpty());
}

TEST_P(MDataSetTest, ChangedKeyReachesEveryItemRowAndOnlyChangedColumnsAreWritten)
{
    seedTwoBills();
    Bill b(db());
    ASSERT_TRUE(b.head.locate(QStringLiteral("BillNo"), QStringLiteral("b1")));   // letter case ignored
    ASSERT_EQ(b.items.count(), 2);
    // Another workstation changes the memo and an item's price meanwhile.
    QSqlDatabase other = scratch().open(QStringLiteral("other"));
    sql::exec(other, QStringLiteral("UPDATE T_Store_In SET Memo='theirs' WHERE BillNo='B1'"));
    sql::exec(other, QStringLiteral("UPDATE T_Store_InItem SET Price=9 WHERE PdtNo='B'"));

    // The key changes on the header while item A also changes, so one save has to both copy the
    // key and write A's new quantity.
    b.head.setValue(QStringLiteral("BillNo"), QStringLiteral("B1-NEW"));
    b.items.moveTo(0);
    b.items.setValue(QStringLiteral("Quantity"), 5);
    ASSERT_TRUE(b.ds.Save(db()));
    // Both rows moved to the new number and none stayed under the old one, including B, whose own
    // columns were never edited here.
    EXPECT_EQ(count(QStringLiteral("T_Store_InItem"), QStringLiteral("BillNo='B1-NEW'")), 2);
    EXPECT_EQ(count(QStringLiteral("T_Store_InItem"), QStringLiteral("BillNo='B1'")), 0);
    // Neither the memo nor the other row's price was written back from this workstation's copy.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Memo FROM T_Store_In WHERE BillNo='B1-NEW'")).toString(), "theirs");
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT Price FROM T_Store_InItem WHERE PdtNo='B'")).toDouble(), 9.0);
    // The one column edited here is written; the previous two checks show that the stale ones were
    // not.
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT Quantity FROM T_Store_InItem WHERE PdtNo='A'")).toDouble(), 5.0);
}

// Each way a save can fail after the user typed a new bill: nothing reaches the database, the
// record stays exactly as typed (new, key and values kept, items still new), and once the
// cause is gone the same record saves.
TEST_P(MDataSetTest, FailedSaveLeavesDatabaseUnchangedAndRecordAsTyped)
{
    // Each case makes the save fail at a different point: in one of the four hooks, or, for
    // OnConstraint, through the data itself.
    enum Where { InValidate, InSecondItem, InBeforeSaveItem, OnConstraint, BeforeCommitting };
    const struct {
        Where where;
        QString expectedMsg;
    } cases[] = {
        {InValidate, QStringLiteral("单号不能为空!\n仓库不存在!")},
        {InSecondItem, QStringLiteral("数量必须大于零!")},
        {InBeforeSaveItem, QStringLiteral("When you save the data,then data is being used by other user,try again later please.")},
        // The column's width is checked before anything is written, and named.
        {OnConstraint, QStringLiteral("药品编号不能超过15个字符!")},
        {BeforeCommitting, QStringLiteral("When you save the data,then data is being used by other user,try again later please.")},
    };
    // Seeded once for all cases; each case deletes its NEW1 rows after its retry, so the counts of
    // 2 headers and 3 items hold again for the next case.
    seedTwoBills();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.where));
        sink.clear();
        // A fresh Bill for each case, so no hook, row or state from the previous case reaches this
        // one.
        Bill b(db());
        // Captured by reference in every hook, so setting it to false before the retry turns all
        // injected failures off without rewiring the hooks.
        bool failing = true;
        // Both checks are collected and thrown once, so the user sees a single message with the
        // two texts joined by a newline, matching the expected text.
        b.ds.Validate = [&](TMDataSet&) {
            ValidationMessages m;
            m.check(failing && c.where == InValidate, QStringLiteral("单号不能为空!"));
            m.check(failing && c.where == InValidate, QStringLiteral("仓库不存在!"));
            m.throwIfAny();
        };
        int itemCalls = 0;
        // ValidateItem is expected to run once per item with Item1DataSource moved to that row;
        // current() == 1 fails the second row.
        b.ds.ValidateItem = [&](TMDataSet& ds) {
            ++itemCalls;
            if (failing && c.where == InSecondItem && ds.Item1DataSource->current() == 1)
                throw ValidationError(QStringLiteral("数量必须大于零!"));
        };
        // The hook's own text, locked, is never shown: a DbError here is reported with the fixed
        // "being used by other user" save message.
        b.ds.BeforeSaveItem = [&](TMDataSet&) {
            if (failing && c.where == InBeforeSaveItem)
                throw DbError(QStringLiteral("locked"));
        };
        b.ds.BeforeCommit = [&](TMDataSet&) {
            if (failing && c.where == BeforeCommitting)
                throw DbError(QStringLiteral("commit refused"));
        };
        ASSERT_TRUE(b.ds.New(db()));
        // Items appended now carry FIRST; the number changes to NEW1 afterwards, so the save has
        // to copy the new key into rows that already exist.
        b.head.setValue(QStringLiteral("BillNo"), QStringLiteral("FIRST"));
        // A quote, a percent sign and an underscore, characters that are special in SQL literals
        // and LIKE patterns, have to survive the failed save unchanged.
        b.head.setValue(QStringLiteral("Memo"), QStringLiteral("含'引号%和_"));
        b.addItem(QStringLiteral("P1"), 1, 2);
        // Only the OnConstraint case uses a product number longer than its column; the expected
        // message names the width rather than passing on an engine error.
        b.addItem(c.where == OnConstraint ? QStringLiteral("P-TOO-LONG-FOR-COLUMN") : QStringLiteral("P2"), 4, 5);
        b.head.setValue(QStringLiteral("BillNo"), QStringLiteral("NEW1"));   // the number changed after the rows
        // The current item row is 0 before the save, and the checks below expect it to still be 0
        // after the failure.
        b.items.moveTo(0);

        EXPECT_FALSE(b.ds.Save(db()));
        // Exactly one message for each failure, shown as an error with the caption Error.
        ASSERT_EQ(sink.entries.size(), 1);
        EXPECT_EQ(sink.entries[0].text, c.expectedMsg);
        EXPECT_EQ(sink.entries[0].caption, "Error");
        EXPECT_EQ(sink.entries[0].icon, MsgIcon::Error);
        // Database untouched.
        EXPECT_EQ(count(QStringLiteral("T_Store_In")), 2);
        EXPECT_EQ(count(QStringLiteral("T_Store_InItem")), 3);
        // Record as typed.
        EXPECT_EQ(b.head.state(), RowSet::State::Insert);
        EXPECT_EQ(b.ds.recordState(), TMDataSet::RecordState::Changed);
        EXPECT_EQ(b.head.value(QStringLiteral("BillNo")).toString(), "NEW1");
        EXPECT_EQ(b.head.value(QStringLiteral("Memo")).toString(), QStringLiteral("含'引号%和_"));
        // No ID from the rolled-back insert stays in the record, so the retry inserts afresh
        // instead of updating a row that does not exist.
        EXPECT_TRUE(b.head.value(QStringLiteral("ID")).isNull());
        ASSERT_EQ(b.items.count(), 2);
        EXPECT_EQ(b.items.current(), 0);
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(b.items.rowStatus(r), RowSet::RowStatus::Inserted);
            EXPECT_TRUE(b.items.value(r, QStringLiteral("ID")).isNull());
            // The key copy of the failed attempt is gone too: the rows are as the user left them.
            EXPECT_EQ(b.items.value(r, QStringLiteral("BillNo")).toString(), "FIRST");
        }
        // The second row throws, so the pass stops at two calls and never goes on to any later
        // row.
        if (c.where == InSecondItem) {
            EXPECT_EQ(itemCalls, 2);   // the first failing row stops the pass
        }

        // Retry once the cause is gone.
        failing = false;
        // Clearing the flag cannot fix this case; the too-long product number has to be retyped
        // before the retry can succeed.
        if (c.where == OnConstraint) {
            b.items.moveTo(1);
            b.items.setValue(QStringLiteral("PdtNo"), QStringLiteral("P2"));
        }
        sink.clear();
        ASSERT_TRUE(b.ds.Save(db())) << sink.texts().join('|').toStdString();
        EXPECT_EQ(count(QStringLiteral("T_Store_InItem"), QStringLiteral("BillNo='NEW1'")), 2);
        // Removes the saved bill so the next case sees the seeded counts again and can use NEW1
        // once more.
        execOk(db(), QStringLiteral("DELETE FROM T_Store_InItem WHERE BillNo='NEW1'"));
        execOk(db(), QStringLiteral("DELETE FROM T_Store_In WHERE BillNo='NEW1'"));
    }
}

TEST_P(MDataSetTest, FailedSaveOfAnEditKeepsDeletionsAndEdits)
{
    seedTwoBills();
    Bill b(db());
    b.head.locate(QStringLiteral("BillNo"), QStringLiteral("B1"));
    b.items.moveTo(0);
    // After A is deleted, B is current at row 0, so the next line changes B's quantity.
    b.items.deleteCurrent();                            // A goes
    b.items.setValue(QStringLiteral("Quantity"), 7);    // B changes
    b.addItem(QStringLiteral("C"), 1, 1);               // C comes
    b.ds.BeforeCommit = [](TMDataSet&) { throw DbError(QStringLiteral("x")); };
    EXPECT_FALSE(b.ds.Save(db()));
    // After the failure, the buffer still holds A's deletion, B's new quantity and C's append,
    // ready to be saved again.
    EXPECT_EQ(b.itemPdts(), (QStringList{"B", "C"}));
    EXPECT_DOUBLE_EQ(b.items.value(0, QStringLiteral("Quantity")).toDouble(), 7.0);
    // In the database the failed save left B1's two original rows and A untouched.
    EXPECT_EQ(count(QStringLiteral("T_Store_InItem"), QStringLiteral("BillNo='B1'")), 2);
    EXPECT_EQ(count(QStringLiteral("T_Store_InItem"), QStringLiteral("PdtNo='A'")), 1);
    // With the std::function empty, Save is expected to skip the hook; the retry then writes the
    // deletion, the edit and the insert together.
    b.ds.BeforeCommit = nullptr;
    ASSERT_TRUE(b.ds.Save(db()));
    EXPECT_EQ(count(QStringLiteral("T_Store_InItem"), QStringLiteral("PdtNo='A'")), 0);
    // Two rows again, B and C now, with A gone.
    EXPECT_EQ(count(QStringLiteral("T_Store_InItem"), QStringLiteral("BillNo='B1'")), 2);
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT Quantity FROM T_Store_InItem WHERE PdtNo='B'")).toDouble(), 7.0);
}

TEST_P(MDataSetTest, DeletingTheLastItemReachesTheDatabase)
{
    seedTwoBills();
    Bill b(db());
    // B0 has a single item, X, so deleting it leaves the bill with no items.
    b.head.locate(QStringLiteral("BillNo"), QStringLiteral("B0"));
    int itemCalls = 0;
    b.ds.ValidateItem = [&](TMDataSet&) { ++itemCalls; };
    b.ds.ItemDelete();
    EXPECT_TRUE(b.ds.hasPendingChanges());   // an item change alone changes the record
    ASSERT_TRUE(b.ds.Save(db()));
    // ValidateItem runs for the rows that remain, and here none remain.
    EXPECT_EQ(itemCalls, 0);
    EXPECT_EQ(count(QStringLiteral("T_Store_InItem"), QStringLiteral("BillNo='B0'")), 0);
}

TEST_P(MDataSetTest, UntouchedAppendedItemRowIsDroppedOnSave)
{
    Bill b(db());
    b.ds.New(db());
    b.head.setValue(QStringLiteral("BillNo"), QStringLiteral("N"));
    b.addItem(QStringLiteral("P"), 1, 1);
    // The appended row holds only its onNewRecord defaults; the save is expected to drop it from
    // the database and from the buffer.
    b.ds.ItemNew();   // the grid's append on the last cell, then nothing typed
    ASSERT_TRUE(b.ds.Save(db()));
    EXPECT_EQ(count(QStringLiteral("T_Store_InItem")), 1);
    EXPECT_EQ(b.items.count(), 1);
}

TEST_P(MDataSetTest, UndoOfANewRecordReturnsToThePreviousOneWithItsItems)
{
    seedTwoBills();
    Bill b(db());
    b.head.locate(QStringLiteral("BillNo"), QStringLiteral("B1"));
    // The new record starts with no items, even though B1's items were loaded before.
    ASSERT_TRUE(b.ds.New(db()));
    EXPECT_EQ(b.items.count(), 0);
    b.head.setValue(QStringLiteral("BillNo"), QStringLiteral("X"));
    b.addItem(QStringLiteral("Q"), 1, 1);
    // Undo drops the appended header, leaving the two stored bills, returns to B1 and reloads its
    // items; the typed item Q disappears with it.
    b.ds.Undo();
    EXPECT_EQ(b.ds.recordState(), TMDataSet::RecordState::Clean);
    EXPECT_EQ(b.head.count(), 2);
    EXPECT_EQ(b.head.value(QStringLiteral("BillNo")).toString(), "B1");
    EXPECT_EQ(b.itemPdts(), (QStringList{"A", "B"}));
    // Undo of an edit puts the stored values back, items included.
    b.head.setValue(QStringLiteral("Memo"), QStringLiteral("changed"));
    b.items.moveTo(1);
    b.items.deleteCurrent();
    // One Undo reverts the header edit and the item deletion together.
    b.ds.Undo();
    EXPECT_EQ(b.head.value(QStringLiteral("Memo")).toString(), "second");
    EXPECT_EQ(b.itemPdts(), (QStringList{"A", "B"}));
    EXPECT_FALSE(b.ds.hasPendingChanges());
}

TEST_P(MDataSetTest, RefreshNeverLosesPendingEditsAndFollowsTheDatabaseOtherwise)
{
    seedTwoBills();
    Bill b(db());
    int lookups = 0;
    // Counts lookup reloads so the test can check that each Refresh triggers exactly one.
    b.ds.RefreshLookUp = [&](TMDataSet&) { ++lookups; };
    b.head.locate(QStringLiteral("BillNo"), QStringLiteral("B1"));
    b.head.setValue(QStringLiteral("Memo"), QStringLiteral("typed"));
    b.addItem(QStringLiteral("NEWP"), 1, 1);
    // The same column is changed in the database while the record has an unsaved edit to it.
    execOk(db(), QStringLiteral("UPDATE T_Store_In SET Memo='elsewhere' WHERE BillNo='B1'"));
    b.ds.Refresh();
    EXPECT_EQ(lookups, 1);
    // The pending edit wins over the database value, and the appended item is still there.
    EXPECT_EQ(b.head.value(QStringLiteral("Memo")).toString(), "typed");
    EXPECT_EQ(b.itemPdts(), (QStringList{"A", "B", "NEWP"}));
    b.ds.Undo();
    // With nothing pending, Refresh takes the database's value.
    b.ds.Refresh();
    EXPECT_EQ(b.head.value(QStringLiteral("Memo")).toString(), "elsewhere");
    // The record deleted by another workstation: the first record is shown.
    execOk(db(), QStringLiteral("DELETE FROM T_Store_In WHERE BillNo='B1'"));
    b.ds.Refresh();
    EXPECT_EQ(b.head.value(QStringLiteral("BillNo")).toString(), "B0");
    EXPECT_EQ(b.itemPdts(), QStringList{"X"});
}

TEST_P(MDataSetTest, DeleteRemovesHeaderAndItemsAndANewRecordIsOnlyDiscarded)
{
    seedTwoBills();
    Bill b(db());
    b.head.locate(QStringLiteral("BillNo"), QStringLiteral("B1"));
    // Deleting a stored bill removes its header and both of its items.
    ASSERT_TRUE(b.ds.Delete(db()));
    EXPECT_EQ(count(QStringLiteral("T_Store_In"), QStringLiteral("BillNo='B1'")), 0);
    EXPECT_EQ(count(QStringLiteral("T_Store_InItem"), QStringLiteral("BillNo='B1'")), 0);
    // The one item row left is B0's X, untouched.
    EXPECT_EQ(count(QStringLiteral("T_Store_InItem")), 1);
    EXPECT_EQ(b.head.value(QStringLiteral("BillNo")).toString(), "B0");
    EXPECT_EQ(b.itemPdts(), QStringList{"X"});

    // A new, unsaved bill with an item: deleting it only discards the buffer, shows no message and
    // writes nothing.
    b.ds.New(db());
    b.addItem(QStringLiteral("Z"), 1, 1);
    ASSERT_TRUE(b.ds.Delete(db()));
    EXPECT_TRUE(sink.entries.isEmpty());
    // One header remains, B0, since B1 was deleted above and the discarded new bill was never
    // stored.
    EXPECT_EQ(b.head.count(), 1);
    EXPECT_EQ(count(QStringLiteral("T_Store_InItem")), 1);
}

// An approved bill is read-only in the record and in the database: what another workstation
// approved meanwhile can be neither saved over nor deleted from here.
TEST_P(MDataSetTest, ApprovedBillIsRefusedByTheRecordAndByTheDatabase)
{
    seedTwoBills();
    Bill b(db());
    b.head.locate(QStringLiteral("BillNo"), QStringLiteral("B1"));
    b.head.setValue(QStringLiteral("Memo"), QStringLiteral("mine"));
    // The approval reaches the database only; the loaded record still shows IsAudit 0, so its lock
    // is off and the refusal has to come from the save itself.
    execOk(db(), QStringLiteral("UPDATE T_Store_In SET IsAudit=1 WHERE BillNo='B1'"));
    EXPECT_FALSE(b.ds.Save(db()));
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("When you save the data,then data is being used by other user,try again later please.")});
    // The stored memo keeps its seeded value, and the typed memo stays in the record so the user's
    // input is kept.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Memo FROM T_Store_In WHERE BillNo='B1'")).toString(), "second");
    EXPECT_EQ(b.head.value(QStringLiteral("Memo")).toString(), "mine");

    // An item-only change checks the state too.
    b.ds.Undo();
    b.items.moveTo(0);
    // Only an item changes here, and the test expects the save to check the header's stored
    // IsAudit just the same.
    b.items.setValue(QStringLiteral("Quantity"), 99);
    sink.clear();
    EXPECT_FALSE(b.ds.Save(db()));
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("When you save the data,then data is being used by other user,try again later please.")});
    // A's quantity is still the seeded 2.
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT Quantity FROM T_Store_InItem WHERE PdtNo='A'")).toDouble(), 2.0);

    // A failed delete shows the delete message and re-reads the record from the database.
    b.ds.Undo();
    sink.clear();
    // The delete is refused with its own message, nothing is removed, and the record is re-read,
    // so it now shows IsAudit 1.
    EXPECT_FALSE(b.ds.Delete(db()));
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("When you delete the data,then data is being used by other user,try again later please.")});
    EXPECT_EQ(count(QStringLiteral("T_Store_InItem"), QStringLiteral("BillNo='B1'")), 2);
    EXPECT_EQ(b.head.value(QStringLiteral("IsAudit")).toInt(), 1);
    EXPECT_EQ(b.items.count(), 2);
    // Now that the record shows it approved, nothing edits it.
    EXPECT_TRUE(b.head.isRecordLocked());
    EXPECT_FALSE(b.head.setValue(QStringLiteral("Memo"), QStringLiteral("again")));
    EXPECT_FALSE(b.items.append());
    EXPECT_FALSE(b.items.deleteCurrent());
    // The grid model over the items reports the cell as read-only and refuses setData, so grid
    // edits get no way around the lock.
    RowSetModel model(&b.items);
    EXPECT_FALSE(model.flags(model.index(0, b.items.indexOf(QStringLiteral("Quantity")))) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, b.items.indexOf(QStringLiteral("Quantity"))), 5));
}

TEST_P(MDataSetTest, DuplicateNumberBecomesTheRecordKindsMessage)
{
    seedTwoBills();
    Bill b(db());
    b.ds.New(db());
    // B1 already exists, so the insert hits the unique number.
    b.head.setValue(QStringLiteral("BillNo"), QStringLiteral("B1"));
    EXPECT_FALSE(b.ds.Save(db()));
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("单号不能重复!")});
    // The record stays a new one, so the user can change the number and save again.
    EXPECT_EQ(b.head.state(), RowSet::State::Insert);
}

TEST_P(MDataSetTest, NewOnAChangedRecordThatFailsValidationAppendsNothing)
{
    seedTwoBills();
    Bill b(db());
    // Validate always throws, so any attempt to save the changed record fails.
    b.ds.Validate = [](TMDataSet&) { throw ValidationError(QStringLiteral("进货日期不能为空!")); };
    b.head.setValue(QStringLiteral("Memo"), QStringLiteral("x"));
    // New first has to save the changed record; when that fails, no header row is appended and the
    // edit stays pending.
    EXPECT_FALSE(b.ds.New(db()));
    EXPECT_EQ(b.head.count(), 2);
    EXPECT_EQ(b.head.state(), RowSet::State::Edit);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("进货日期不能为空!")});
}

TEST_P(MDataSetTest, PrepareSaveDrawsTheNumberInsideTheTransactionAndAFailureGivesItBack)
{
    Bill b(db());
    // PrepareSave sets the number only for an inserted header row, so an edit of a stored bill
    // keeps its number.
    b.ds.PrepareSave = [&](TMDataSet& ds) {
        if (ds.MasterDataSource->rowStatus(ds.MasterDataSource->current()) == RowSet::RowStatus::Inserted)
            ds.MasterDataSource->setValue(QStringLiteral("BillNo"), QStringLiteral("DRAWN"));
    };
    bool fail = true;
    b.ds.Validate = [&](TMDataSet&) {
        if (fail)
            throw ValidationError(QStringLiteral("no"));
    };
    b.ds.New(db());
    b.head.setValue(QStringLiteral("BillNo"), QStringLiteral("SHOWN"));
    b.addItem(QStringLiteral("P"), 1, 1);
    // The save fails in Validate; whether or not PrepareSave ran by then, the record shows the
    // number the user typed again afterwards.
    EXPECT_FALSE(b.ds.Save(db()));
    EXPECT_EQ(b.head.value(QStringLiteral("BillNo")).toString(), "SHOWN");
    fail = false;
    ASSERT_TRUE(b.ds.Save(db()));
    // The item carries DRAWN, so the key is copied to the items after PrepareSave changed it.
    EXPECT_EQ(count(QStringLiteral("T_Store_InItem"), QStringLiteral("BillNo='DRAWN'")), 1);
}

TEST_P(MDataSetTest, ItemModelShowsFormatsAndTheLineAmountInMoney)
{
    Bill b(db());
    // A calculated column whose value is lineAmount(quantity, price, discount) for each row; the
    // returned index addresses it in the model and in sum.
    const int amt = b.items.addCalculated({QStringLiteral("Amt"), QStringLiteral("金额"), 80, true, true, FieldFormat::Amount, {}, 0,
                                           [](const RowSet& s, int r) {
                                               return lineAmount(s.value(r, QStringLiteral("Quantity")).toDouble(),
                                                                 s.value(r, QStringLiteral("Price")),
                                                                 s.value(r, QStringLiteral("Agio")).toDouble())
                                                   .toDouble();
                                           }});
    b.items.fieldRef(QStringLiteral("Quantity")).format = FieldFormat::Quantity;
    b.ds.New(db());
    b.addItem(QStringLiteral("P"), 3, 0.1);   // 0.30000000000000004 as doubles
    // The discount applies to the current row P, the last one appended. Its amount is 3 × 0.1 × 95
    // / 100 = 0.285.
    b.items.setValue(QStringLiteral("Agio"), 95);
    b.addItem(QStringLiteral("Q"), 1234.5, 2);
    // AmtFormat and QtyFormat are shared globals; they are saved here and restored at the end,
    // which every path reaches because only EXPECTs come in between.
    const QString oldAmt = AmtFormat, oldQty = QtyFormat;
    AmtFormat = QStringLiteral("#,##0.00");
    QtyFormat = QStringLiteral("#,##0.000");
    RowSetModel m(&b.items);
    EXPECT_EQ(m.data(m.index(0, amt)).toString(), "0.29");      // 0.285 rounded half away from zero
    // Q has no discount set, so it keeps the default of 100: 1234.5 × 2 × 100 / 100 = 2469, shown
    // with thousands separators and two decimals.
    EXPECT_EQ(m.data(m.index(1, amt)).toString(), "2,469.00");
    EXPECT_EQ(m.data(m.index(1, b.items.indexOf(QStringLiteral("Quantity")))).toString(), "1,234.500");
    // The sum adds the unrounded amounts: 0.285 + 2469 = 2469.285.
    EXPECT_DOUBLE_EQ(b.items.sum(amt), 2469.285);
    // A calculated column cannot be typed into.
    EXPECT_FALSE(m.flags(m.index(0, amt)) & Qt::ItemIsEditable);
    // A word typed for a number is refused and the value stays.
    EXPECT_FALSE(m.setData(m.index(0, b.items.indexOf(QStringLiteral("Price"))), QStringLiteral("abc")));
    // Setting the price to 0.2 recomputes P's amount: 3 × 0.2 × 95 / 100 = 0.57.
    EXPECT_TRUE(m.setData(m.index(0, b.items.indexOf(QStringLiteral("Price"))), QStringLiteral("0.2")));
    EXPECT_EQ(m.data(m.index(0, amt)).toString(), "0.57");
    AmtFormat = oldAmt;
    QtyFormat = oldQty;
}

// What is typed is what is stored, to the column's decimals, at both ends of every range and in
// between, whether it comes as text (a grid cell, an import) or as a number (medictl's JSON). Each
// value is read back from the database: REAL on SQLite, DOUBLE PRECISION or NUMERIC(19,4) on
// PostgreSQL.
TEST_P(MDataSetTest, NumbersAreStoredAsTypedAtBothEndsOfTheirRange)
{
    struct Case {
        const char* column;
        const char* typed;
        const char* stored;   // the decimal the column holds afterwards
    };
    const Case cases[] = {
        // quantities: -1e9 .. 1e9, six decimals
        {"Quantity", "500000", "500000"},                 {"Quantity", "1000000000", "1000000000"},
        {"Quantity", "-1000000000", "-1000000000"},       {"Quantity", "999999999.999999", "999999999.999999"},
        {"Quantity", "0.000001", "0.000001"},             {"Quantity", "-0.000001", "-0.000001"},
        {"Quantity", "123456.7890125", "123456.789013"},  {"Quantity", "0.0000004", "0"},
        {"UpperLimit", "1000000000", "1000000000"},       {"LowerLimit", "333333.333333", "333333.333333"},
        // prices: 0 .. 1e9, four decimals
        {"SalePrice1", "999999999", "999999999"},         {"SalePrice1", "1000000000", "1000000000"},
        {"SalePrice1", "999999999.9999", "999999999.9999"}, {"SalePrice1", "0.0001", "0.0001"},
        {"BuyPrice", "2.675", "2.675"},                   {"BuyPrice", "2.67505", "2.6751"},
        // costs: -1e9 .. 1e9; amounts: -1e12 .. 1e12, four decimals
        {"Cost", "-1000000000", "-1000000000"},           {"Cost", "999999999.9999", "999999999.9999"},
        {"Amount", "1000000000000", "1000000000000"},     {"Amount", "-1000000000000", "-1000000000000"},
        {"Amount", "999999999999.99", "999999999999.99"}, {"Amount", "-0.0001", "-0.0001"},
        {"Amount", "100000000000.0001", "100000000000.0001"},
    };
    // Normalizes the stored value to 17 significant digits, a double directly and NUMERIC text
    // through Money, so it can be compared as text with want.
    auto stored = [&](const QString& pdtNo, const char* column) {
        const QVariant v = scalar(db(), QStringLiteral("SELECT %1 FROM TF_Pdt WHERE PdtNo=?").arg(QLatin1String(column)), {pdtNo});
        // A double is compared as it is; NUMERIC arrives as its exact decimal text.
        return v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                : QString::number(Money::fromString(v.toString()).toDouble(), 'g', 17);
    };
    RowSet drugs(QStringLiteral("TF_Pdt"), RowSet::Mode::Immediate);
    drugs.open(db());
    int n = 0;
    for (const Case& c : cases) {
        const double typed = QString::fromLatin1(c.typed).toDouble();
        // The expected value is normalized the same way. For example, 0.0000004 is typed against
        // stored 0, which is beyond six decimals, and 123456.7890125 against 123456.789013.
        const QString want = QString::number(QString::fromLatin1(c.stored).toDouble(), 'g', 17);
        // As text and as a number, each its own drug.
        for (const QVariant& in : {QVariant(QString::fromLatin1(c.typed)), QVariant(typed)}) {
            const QString pdtNo = QStringLiteral("N%1").arg(++n);
            ASSERT_TRUE(drugs.append());
            ASSERT_TRUE(drugs.setValue(QStringLiteral("PdtNo"), pdtNo));
            // setValue has to accept every in-range value; what is checked is what the write
            // stores.
            ASSERT_TRUE(drugs.setValue(QString::fromLatin1(c.column), in)) << c.column << " " << c.typed;
            // Each row is written and committed on its own, so the read-back sees committed data.
            WriteTransaction tx(db());
            drugs.writeCurrent(db());
            tx.commit();
            EXPECT_EQ(stored(pdtNo, c.column), want) << c.column << " typed " << c.typed << (in.typeId() == QMetaType::Double ? " as a number" : " as text");
        }
    }
}

// A discount is a percent to two decimals: above 0 and below 0.01 is refused with the rule's own
// words (it would sell the goods for nothing), never stored as a discount of nearly everything.
TEST_P(MDataSetTest, ADiscountBelowAHundredthOfAPercentIsRefused)
{
    struct Case {
        const char* typed;
        bool stored;
    };
    // Values from 0.01 to 100 are stored; zero, negatives, anything above 100 and any positive
    // value below 0.01 are refused.
    const Case cases[] = {{"0.001", false}, {"0.009", false}, {"0.0099999", false}, {"0", false}, {"-1", false},
                          {"100.01", false}, {"0.01", true},  {"99.99", true},      {"100", true}};
    RowSet items(QStringLiteral("T_Store_InItem"), RowSet::Mode::Immediate);
    items.open(db());
    int n = 0;
    for (const Case& c : cases) {
        // A separate bill number for each case, so counting rows with it shows whether that case
        // reached the database.
        const QString billNo = QStringLiteral("RK%1").arg(++n);
        ASSERT_TRUE(items.append());
        items.setValue(QStringLiteral("BillNo"), billNo);
        items.setValue(QStringLiteral("PdtNo"), QStringLiteral("A"));
        // setValue accepts even a value that will be refused; the refusal only comes when
        // writeCurrent throws a BusinessError.
        ASSERT_TRUE(items.setValue(QStringLiteral("Agio"), QString::fromLatin1(c.typed))) << c.typed;
        QString refused;
        try {
            // When writeCurrent throws, the transaction is left uncommitted as it goes out of
            // scope in the try block.
            WriteTransaction tx(db());
            items.writeCurrent(db());
            tx.commit();
        } catch (const BusinessError& e) {
            refused = e.message();
            // Cancels the refused row so it is not still pending when the next case appends.
            items.cancel();
        }
        const int rows = count(QStringLiteral("T_Store_InItem"), QStringLiteral("BillNo=?"), {billNo});
        if (c.stored) {
            EXPECT_TRUE(refused.isEmpty()) << c.typed << " " << refused.toStdString();
            // The stored discount equals the typed text read as a double, so an accepted value is
            // stored unchanged.
            EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Agio FROM T_Store_InItem WHERE BillNo=?"), {billNo}).toDouble(),
                      QString::fromLatin1(c.typed).toDouble()) << c.typed;
        } else {
            // A refusal carries the rule's own message, and no row exists under that case's bill
            // number.
            EXPECT_EQ(refused, QStringLiteral("折扣必须大于0并且少于或等于100!")) << c.typed;
            EXPECT_EQ(rows, 0) << c.typed;
        }
    }
}

// Without this instantiation, none of the TEST_P cases in this file would run.
MEDI_INSTANTIATE_DB_TEST(MDataSetTest);
