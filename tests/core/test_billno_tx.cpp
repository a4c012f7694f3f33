// Bill numbers and writing transactions, on both engines.

#include "core/DbError.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/uPublic_Pro.h"
#include "tests/support/DbTest.h"

#include <QThread>
#include <atomic>
#include <thread>

using namespace medi::test;

// Each test starts from a Dat store built by ensure. SetUp stops early when the base class skipped
// the engine or failed, so nothing runs against a missing database.
class BillNo : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
    }
    void addReceipt(const QString& no)
    {
        execOk(db(), QStringLiteral("INSERT INTO T_Buy_Pick (BillNo) VALUES (?)"), {no});
    }
    // Expected numbers are built from the configured prefix of 进货单 instead of a fixed one.
    QString head() { return scalar(db(), QStringLiteral("SELECT HeadChar FROM TS_BillNo WHERE BillName='进货单'")).toString(); }
};

// A number is the prefix, then yyyyMM, then a six-digit sequence. With …000009 present in March
// 2004, the next number is …000010.
TEST_P(BillNo, SequenceFollowsTheHighestNumberOfTheMonth)
{
    const QDate march(2004, 3, 15);
    const QString h = head() + QStringLiteral("200403");
    EXPECT_EQ(NewBillNo(db(), QStringLiteral("进货单"), march), h + QStringLiteral("000001"));
    addReceipt(h + QStringLiteral("000009"));
    addReceipt(head() + QStringLiteral("200402000077"));   // last month does not count
    EXPECT_EQ(NewBillNo(db(), QStringLiteral("进货单"), march), h + QStringLiteral("000010"));
    // A number typed by hand with another tail neither restarts nor stops the sequence.
    addReceipt(h + QStringLiteral("ABCDEF"));
    // A seven-digit tail and a non-numeric tail are both ignored, so the highest six-digit tail,
    // 000009, still decides the next number.
    addReceipt(h + QStringLiteral("0000999"));
    EXPECT_EQ(NewBillNo(db(), QStringLiteral("进货单"), march), h + QStringLiteral("000010"));
    // The month of today, not of anything else, makes the number; April starts again.
    EXPECT_EQ(NewBillNo(db(), QStringLiteral("进货单"), QDate(2004, 4, 1)), head() + QStringLiteral("200404000001"));
}

// A month holding only a hand-typed tail such as X1 starts its sequence at 000001.
TEST_P(BillNo, OnlyHandTypedTailsStartAtOne)
{
    const QString h = head() + QStringLiteral("200403");
    addReceipt(h + QStringLiteral("X1"));
    EXPECT_EQ(NewBillNo(db(), QStringLiteral("进货单"), QDate(2004, 3, 1)), h + QStringLiteral("000001"));
}

TEST_P(BillNo, FullMonthIsAnErrorNotASeventhDigit)
{
    const QString h = head() + QStringLiteral("200403");
    addReceipt(h + QStringLiteral("999999"));
    // Once 999999 is used, no further number is made for the month; a BusinessError is thrown
    // instead.
    EXPECT_THROW(NewBillNo(db(), QStringLiteral("进货单"), QDate(2004, 3, 2)), BusinessError);
}

TEST_P(BillNo, PrefixWithWildcardCharactersIsTakenLiterally)
{
    execOk(db(), QStringLiteral("UPDATE TS_BillNo SET HeadChar='J_' WHERE BillName='进货单'"));
    // As a LIKE pattern, '_' would match the X. The expected 000001 shows that this row is not
    // counted.
    addReceipt(QStringLiteral("JX200403000050"));   // would match an unescaped J_
    EXPECT_EQ(NewBillNo(db(), QStringLiteral("进货单"), QDate(2004, 3, 2)), QStringLiteral("J_200403000001"));
}

TEST_P(BillNo, UnknownKindOrForeignTableIsRefused)
{
    EXPECT_THROW(NewBillNo(db(), QStringLiteral("没有的单据")), DbError);
    // The table name read from the settings is never spliced unless the schema knows it.
    execOk(db(), QStringLiteral("UPDATE TS_BillNo SET TableName='TS_Oper; DROP TABLE TF_Pdt' WHERE BillName='进货单'"));
    // A TableName in TS_BillNo that the schema does not know is refused with DbError, and the
    // check on the next line shows that nothing in it was executed.
    EXPECT_THROW(NewBillNo(db(), QStringLiteral("进货单")), DbError);
    EXPECT_TRUE(sql::tableExists(db(), QStringLiteral("TF_Pdt")));
}

TEST_P(BillNo, TwoWorkstationsRacingNeverShareANumber)
{
    constexpr int kEach = 15;
    std::atomic<int> failures{0};
    auto worker = [&](int id) {
        // The thread id keeps each worker's connection name unique, since QSqlDatabase connections
        // are looked up by name.
        const QString name = QStringLiteral("race_%1_%2").arg(id).arg(quintptr(QThread::currentThreadId()));
        {
            QSqlDatabase c = scratch().open(name);
            for (int i = 0; i < kEach; ++i) {
                try {
                    // Taking the number and inserting the bill inside one write transaction keeps
                    // the two workers from reading the same highest number.
                    WriteTransaction tx(c);
                    const QString no = NewBillNo(c, QStringLiteral("进货单"));
                    sql::exec(c, QStringLiteral("INSERT INTO T_Buy_Pick (BillNo, OperAcc) VALUES (?, ?)"),
                              {no, QString::number(id)});
                    tx.commit();
                } catch (const DbError& e) {
                    ++failures;
                    qWarning("%s", qPrintable(e.detail()));
                }
            }
            c.close();
        }
        // The connection is removed only after the inner block has dropped every QSqlDatabase copy
        // that uses it.
        QSqlDatabase::removeDatabase(name);
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // Thirty distinct numbers with a highest tail of 000030 mean the sequence ran 1 to 30 with no
    // number shared or skipped.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(DISTINCT BillNo) FROM T_Buy_Pick")).toInt(), 2 * kEach);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT MAX(BillNo) FROM T_Buy_Pick")).toString().right(6),
              QStringLiteral("%1").arg(2 * kEach, 6, 10, QLatin1Char('0')));
}

TEST_P(BillNo, FailedInnerStepRollsBackTheWhole)
{
    {
        WriteTransaction outer(db());
        addReceipt(QStringLiteral("A1"));
        try {
            WriteTransaction inner(db());
            addReceipt(QStringLiteral("A2"));
            throw DbError(QStringLiteral("boom"));
        } catch (const DbError&) {
        }
        // An inner transaction left without commit spoils the outer one, so the outer commit
        // throws and A1 is rolled back too.
        EXPECT_THROW(outer.commit(), DbError);
    }
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_Pick")).toInt(), 0);
    {
        WriteTransaction tx(db());
        addReceipt(QStringLiteral("B1"));
        // leaving the scope without commit rolls back
    }
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_Pick")).toInt(), 0);
    {
        WriteTransaction tx(db());
        addReceipt(QStringLiteral("C1"));
        {
            WriteTransaction inner(db());
            addReceipt(QStringLiteral("C2"));
            // A committed inner transaction leaves the outcome to the outer one, so both rows
            // survive the outer commit.
            inner.commit();
        }
        tx.commit();
    }
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_Pick")).toInt(), 2);
    // No transaction remains registered for the connection once the outer one has finished.
    EXPECT_FALSE(WriteTransaction::active(db()));
}

TEST_P(BillNo, PostgreSqlWriterHoldsTheLockWithItsTimeoutUntilTheEnd)
{
    if (!isPg())
        GTEST_SKIP() << "SQLite's writer lock is its BEGIN IMMEDIATE";
    const QString name = QStringLiteral("lock_probe");
    {
        QSqlDatabase other = scratch().open(name);
        // Outside a transaction the probe's own lock ends with its statement.
        auto lockFree = [&] {
            return sql::scalar(other, QStringLiteral("SELECT pg_try_advisory_xact_lock(?)"), {kWriterLockKey}).toBool();
        };
        {
            WriteTransaction tx(db());
            // Waiting for the lock is bounded like SQLite's busy timeout, for this transaction only.
            EXPECT_EQ(scalar(db(), QStringLiteral("SELECT current_setting('lock_timeout')")).toString(), QStringLiteral("15s"));
            // While this writer is open, a second connection cannot take the writer's advisory
            // lock.
            EXPECT_FALSE(lockFree());
            tx.commit();
        }
        // After commit the session timeout is back to 0 and the lock is free, so both lasted only
        // as long as the transaction.
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT current_setting('lock_timeout')")).toString(), QStringLiteral("0"));
        EXPECT_TRUE(lockFree());
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
}

TEST_P(BillNo, DuplicateNumberIsRefusedByTheDatabase)
{
    addReceipt(QStringLiteral("D1"));
    WriteTransaction tx(db());
    // The transaction is never committed, so it ends with a rollback when the test leaves scope.
    EXPECT_THROW(sql::exec(db(), QStringLiteral("INSERT INTO T_Buy_Pick (BillNo) VALUES (?)"), {QStringLiteral("D1")}), DbError);
}

MEDI_INSTANTIATE_DB_TEST(BillNo);
