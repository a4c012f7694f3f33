// Approval of a bill through the audit frame, on both engines, including two workstations
// approving the same bill at once.

#include "core/ChangeLog.h"
#include "core/MessageSink.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/uPublic_Var.h"
#include "framework/BillAudit.h"
#include "framework/MDataSet.h"
#include "tests/framework/QtPrinters.h"
#include "tests/support/DbTest.h"
#include "tests/support/Session.h"

#include <atomic>
#include <thread>

using namespace medi::test;

namespace {

// One bill window: the head of T_Store_In, its item rows of T_Store_InItem joined by BillNo, and a
// BillAudit whose only posting step moves the bill's quantities into stock.
struct Bill {
    RowSet head{QStringLiteral("T_Store_In"), RowSet::Mode::Immediate};
    RowSet items{QStringLiteral("T_Store_InItem"), RowSet::Mode::Batch};
    TMDataSet ds;
    BillAudit audit;
    explicit Bill(const QSqlDatabase& db)
    {
        ds.link(&head, QStringLiteral("BillNo"), &items, QStringLiteral("BillNo"));
        // IsAudit is the column the audit flips between 0 and 1, as the logged change
        // {"IsAudit":[1,0]} shows.
        ds.GuardColumn = QStringLiteral("IsAudit");
        // A head row with IsAudit other than 0 counts as locked, which the tests read through
        // isRecordLocked after approving and withdrawing.
        head.setRecordLock([](const RowSet& s) { return s.value(QStringLiteral("IsAudit")).toInt() != 0; });
        head.open(db);
        items.open(db);
        // The posting: the bill's quantities into stock, with the direction's sign.
        audit.postingSteps << [](const AuditContext& c) {
            // c.sign is written into the SQL between Quantity and the sum; with items of 2 and 3
            // the approval raises stock from 0 to 5 and the withdrawal lowers it back to 0.
            sql::exec(c.db,
                      QStringLiteral("UPDATE TF_PdtStockItem SET Quantity = Quantity %1 "
                                     "(SELECT COALESCE(SUM(Quantity),0) FROM T_Store_InItem WHERE BillNo=?) "
                                     "WHERE StoreNo='01' AND PdtNo='A' AND BatchNo=''")
                          .arg(c.sign),
                      {c.billNo});
        };
    }
};

} // namespace

// Seeds bill B1 in store 01 with items of 2 and 3 of drug A, and a stock row for A at 0; the
// global CurrentRights is swapped for the test's value and restored in TearDown.
class AuditTest : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Creates the store tables before the seed rows go in.
        schemasetup::ensure(db(), schema::Store::Dat);
        execOk(db(), QStringLiteral("INSERT INTO T_Store_In (BillNo, StoreNo) VALUES ('B1','01')"));
        execOk(db(), QStringLiteral("INSERT INTO T_Store_InItem (BillNo, PdtNo, Quantity) VALUES ('B1','A',2)"));
        execOk(db(), QStringLiteral("INSERT INTO T_Store_InItem (BillNo, PdtNo, Quantity) VALUES ('B1','A',3)"));
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity) VALUES ('01','A','',0)"));
        m_rights = CurrentRights;
        // 111 grants the first three positions; the second test shows the third is the one the
        // audit needs.
        CurrentRights = QStringLiteral("111");
    }
    void TearDown() override
    {
        CurrentRights = m_rights;
        DbEngineTest::TearDown();
    }
    double stock() { return scalar(db(), QStringLiteral("SELECT Quantity FROM TF_PdtStockItem WHERE PdtNo='A'")).toDouble(); }
    int isAudit() { return scalar(db(), QStringLiteral("SELECT IsAudit FROM T_Store_In WHERE BillNo='B1'")).toInt(); }
    RecordingSink sink;
    // Declared after sink, so it is destroyed first and no message arrives at a sink already gone.
    ScopedMessageSink scoped{&sink};
    QString m_rights;
};

TEST_P(AuditTest, ApproveThenWithdrawPostsBothWaysAndAfterCommitFailuresKeepTheApproval)
{
    Bill b(db());
    int after = 0;
    // Runs after the commit, as the check that no write transaction is open shows; its failure is
    // reported, but the approval stays.
    b.audit.afterCommitSteps << [&](const AuditContext& c) {
        ++after;
        EXPECT_FALSE(WriteTransaction::active(c.db));
        throw DbError(QStringLiteral("价格表刷新失败"));
    };
    EXPECT_EQ(b.audit.run(b.ds, db()), BillAudit::Result::Done);
    EXPECT_EQ(isAudit(), 1);
    EXPECT_DOUBLE_EQ(stock(), 5.0);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("价格表刷新失败")});
    // The record knows it is approved, without counting as changed.
    EXPECT_EQ(b.head.value(QStringLiteral("IsAudit")).toInt(), 1);
    EXPECT_FALSE(b.ds.hasPendingChanges());
    EXPECT_TRUE(b.head.isRecordLocked());

    sink.clear();
    EXPECT_EQ(b.audit.run(b.ds, db()), BillAudit::Result::Done);   // the same command withdraws
    EXPECT_EQ(isAudit(), 0);
    EXPECT_DOUBLE_EQ(stock(), 0.0);
    EXPECT_FALSE(b.head.isRecordLocked());

    // Each direction is one row of the change log, by the bill; the stock rows have none.
    const QList<QVariantMap> log =
        sql::rows(db(), QStringLiteral("SELECT Action, TableName, KeyValue, Changes FROM TS_ChangeLog ORDER BY ID"));
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(sql::value(log[0], QStringLiteral("Action")).toString(), QStringLiteral("审核"));
    EXPECT_EQ(sql::value(log[1], QStringLiteral("Action")).toString(), QStringLiteral("反审"));
    EXPECT_EQ(sql::value(log[1], QStringLiteral("TableName")).toString(), QStringLiteral("T_Store_In"));
    EXPECT_EQ(sql::value(log[1], QStringLiteral("KeyValue")).toString(), QStringLiteral("B1"));
    EXPECT_EQ(sql::value(log[1], QStringLiteral("Changes")).toString(), QStringLiteral(R"({"IsAudit":[1,0]})"));
    EXPECT_TRUE(changelog::verify(db()).intact());
}

TEST_P(AuditTest, RightThreeIsNeededAndAFailedSaveStopsTheApproval)
{
    Bill b(db());
    // 110 lacks the third right: NoRight, a warning, and nothing written.
    CurrentRights = QStringLiteral("110");
    EXPECT_EQ(b.audit.run(b.ds, db()), BillAudit::Result::NoRight);
    ASSERT_EQ(sink.entries.size(), 1);
    EXPECT_EQ(sink.entries[0].text, QStringLiteral("您没有执行该功能的权限,请与管理员联系!"));
    EXPECT_EQ(sink.entries[0].caption, "警告");
    EXPECT_EQ(isAudit(), 0);

    // 001 is enough, so the first two positions play no part in the audit.
    CurrentRights = QStringLiteral("001");
    sink.clear();
    b.items.moveTo(0);
    // An unsaved change of the first item from 2 to 10; the failing Validate turns the audit into
    // SaveFailed, with nothing posted.
    b.items.setValue(QStringLiteral("Quantity"), 10);
    b.ds.Validate = [](TMDataSet&) { throw ValidationError(QStringLiteral("业务员不能为空!")); };
    EXPECT_EQ(b.audit.run(b.ds, db()), BillAudit::Result::SaveFailed);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("业务员不能为空!")});
    EXPECT_EQ(isAudit(), 0);
    EXPECT_DOUBLE_EQ(stock(), 0.0);

    // Saved first, then posted with what was saved.
    b.ds.Validate = nullptr;
    EXPECT_EQ(b.audit.run(b.ds, db()), BillAudit::Result::Done);
    // The saved 10 plus the other item's 3 give 13.
    EXPECT_DOUBLE_EQ(stock(), 13.0);
}

TEST_P(AuditTest, FailingPostingStepRollsBackTheStateToo)
{
    Bill b(db());
    // Added after the stock update, so that update has already run when this throws; the rollback
    // undoes it, the state change and the log row.
    b.audit.postingSteps << [](const AuditContext&) { throw DbError(QStringLiteral("库存不足")); };
    EXPECT_EQ(b.audit.run(b.ds, db()), BillAudit::Result::Conflict);
    // The posting's own error text is not shown; the message is the conflict one, captioned 错误.
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("审核保存时，数据正被其他用户使用！")});
    EXPECT_EQ(sink.entries[0].caption, "错误");
    EXPECT_EQ(isAudit(), 0);
    EXPECT_DOUBLE_EQ(stock(), 0.0);
    EXPECT_EQ(b.head.value(QStringLiteral("IsAudit")).toInt(), 0);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_ChangeLog")).toInt(), 0);
}

// The window of a second workstation still shows the bill unapproved after the first approved
// it: its approval must not post the bill again.
TEST_P(AuditTest, StaleWindowCannotPostTwiceAndShowsTheStoredState)
{
    // A second connection named ws2 to the scratch database stands for the other workstation.
    QSqlDatabase other = scratch().open(QStringLiteral("ws2"));
    Bill mine(db());
    Bill theirs(other);
    EXPECT_EQ(theirs.audit.run(theirs.ds, other), BillAudit::Result::Done);
    // mine still shows IsAudit 0, so its run would approve a second time; it is refused, and stock
    // stays 5, not 10.
    EXPECT_EQ(mine.audit.run(mine.ds, db()), BillAudit::Result::Conflict);
    EXPECT_EQ(sink.texts(), (QStringList{QStringLiteral("审核保存时，数据正被其他用户使用！")}));
    EXPECT_DOUBLE_EQ(stock(), 5.0);
    // Re-read: this window now shows the approval.
    EXPECT_EQ(mine.head.value(QStringLiteral("IsAudit")).toInt(), 1);
    // ...and a withdrawal from the stale-approved side meets the same guard.
    EXPECT_EQ(theirs.audit.run(theirs.ds, other), BillAudit::Result::Done);
    sink.clear();
    // theirs has withdrawn while mine was re-read as approved, so mine's withdrawal is refused and
    // stock stays at 0.
    EXPECT_EQ(mine.audit.run(mine.ds, db()), BillAudit::Result::Conflict);
    EXPECT_DOUBLE_EQ(stock(), 0.0);
}

TEST_P(AuditTest, TwoWorkstationsApprovingAtOnceOneWins)
{
    // Messages from both threads go to shared.
    SharedSink shared;
    ScopedMessageSink s(&shared);
    std::atomic<int> done{0}, conflicts{0}, loaded{0};
    auto worker = [&](int id) {
        // Each thread opens its own named connection, since a QSqlDatabase connection must only be
        // used in the thread that created it.
        const QString name = QStringLiteral("audit_ws_%1").arg(id);
        {
            QSqlDatabase c = scratch().open(name);
            Bill b(c);
            // Both windows show the bill unapproved before either approves it.
            ++loaded;
            while (loaded.load() < 2)
                std::this_thread::yield();
            const auto r = b.audit.run(b.ds, c);
            if (r == BillAudit::Result::Done)
                ++done;
            else if (r == BillAudit::Result::Conflict)
                ++conflicts;
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    // One approval wins and one conflict; stock 5, not 10, shows the bill posted once.
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(conflicts.load(), 1);
    EXPECT_EQ(shared.texts, QStringList{QStringLiteral("审核保存时，数据正被其他用户使用！")});
    EXPECT_EQ(isAudit(), 1);
    EXPECT_DOUBLE_EQ(stock(), 5.0);
}

// Instantiates the AuditTest tests for each engine, including the one defined below this line.
MEDI_INSTANTIATE_DB_TEST(AuditTest);

// After a posting wrote one column of the rows, the rows take it again by their ID and the
// current row stays; rows added or removed in the database meanwhile make it read them whole.
TEST_P(AuditTest, OneColumnReadAgainAfterAPostingKeepsTheRowsAndTheirPlace)
{
    Bill b(db());
    ASSERT_EQ(b.items.count(), 2);
    ASSERT_TRUE(b.items.moveTo(1));
    // Writes the prices behind the window's back: 2*10=20 and 3*10=30.
    execOk(db(), QStringLiteral("UPDATE T_Store_InItem SET Price = Quantity * 10 WHERE BillNo='B1'"));
    b.items.rereadColumn(QStringLiteral("Price"));
    EXPECT_EQ(b.items.current(), 1);
    EXPECT_DOUBLE_EQ(b.items.value(0, QStringLiteral("Price")).toDouble(), 20);
    EXPECT_DOUBLE_EQ(b.items.value(1, QStringLiteral("Price")).toDouble(), 30);
    // The re-read values do not count as cached changes waiting to be saved.
    EXPECT_FALSE(b.items.hasCachedUpdates());

    // A third row for B1 changes the row count, so the next re-read takes the rows whole and finds
    // it with price 40.
    execOk(db(), QStringLiteral("INSERT INTO T_Store_InItem (BillNo, PdtNo, Quantity, Price) VALUES ('B1','A',4,40)"));
    b.items.rereadColumn(QStringLiteral("Price"));
    ASSERT_EQ(b.items.count(), 3);
    EXPECT_DOUBLE_EQ(b.items.value(2, QStringLiteral("Price")).toDouble(), 40);
}
