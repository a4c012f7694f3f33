// The change log's hash chain on both engines: appended only with its change, one unbroken chain
// when two workstations write at once, a rewritten or removed row found, and no password, hash
// or cipher text in any row.

#include "core/ChangeLog.h"
#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Login.h"
#include "core/MessageSink.h"
#include "core/Operators.h"
#include "core/Password.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/uPublic_Var.h"
#include "tests/support/DbTest.h"
#include "tests/support/LocalZone.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <atomic>
#include <functional>
#include <thread>

using namespace medi::test;

class ChangeLogTest : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        m_oper = CurrentOperAcc;
        m_rights = CurrentRights;
        CurrentOperAcc = QStringLiteral("店长");
        CurrentRights = QStringLiteral("1111");
    }
    void TearDown() override
    {
        CurrentOperAcc = m_oper;
        CurrentRights = m_rights;
        DbEngineTest::TearDown();
    }
    // A change and its row, in one transaction.
    void change(const QSqlDatabase& c, const QString& store)
    {
        WriteTransaction tx(c);
        sql::exec(c, QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES (?, ?)"), {store, store});
        QJsonObject fields;
        changelog::addChange(fields, QStringLiteral("StoreNo"), QVariant(), store);
        changelog::append(c, {changelog::kSave, QStringLiteral("TF_Store"), store, fields});
        tx.commit();
    }
    int rows() { return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_ChangeLog")).toInt(); }
    qint64 idOf(int n)   // the n-th row by ID, from 0
    {
        return scalar(db(), QStringLiteral("SELECT ID FROM TS_ChangeLog ORDER BY ID LIMIT 1 OFFSET ?"), {n}).toLongLong();
    }
    RecordingSink sink;
    ScopedMessageSink scoped{&sink};
    QString m_oper, m_rights;
};

TEST_P(ChangeLogTest, RowNamesItsAuthorAndChainsToThePreviousOne)
{
    change(db(), QStringLiteral("01"));
    change(db(), QStringLiteral("02"));
    const QList<QVariantMap> log = sql::rows(db(), QStringLiteral("SELECT * FROM TS_ChangeLog ORDER BY ID"));
    ASSERT_EQ(log.size(), 2);
    const QVariantMap& first = log[0];
    EXPECT_EQ(sql::value(first, QStringLiteral("OperAcc")).toString(), QStringLiteral("店长"));
    EXPECT_EQ(sql::value(first, QStringLiteral("Program")).toString(), QStringLiteral("test_core"));
    EXPECT_FALSE(sql::value(first, QStringLiteral("Workstation")).toString().isEmpty());
    EXPECT_EQ(sql::value(first, QStringLiteral("Action")).toString(), QStringLiteral("保存"));
    EXPECT_EQ(sql::value(first, QStringLiteral("KeyValue")).toString(), QStringLiteral("01"));
    EXPECT_EQ(sql::value(first, QStringLiteral("Changes")).toString(), QStringLiteral(R"({"StoreNo":[null,"01"]})"));
    EXPECT_EQ(sql::value(first, QStringLiteral("PrevHash")).toString(), QString());
    EXPECT_EQ(sql::value(first, QStringLiteral("Hash")).toString().size(), 64);
    EXPECT_EQ(sql::value(log[1], QStringLiteral("PrevHash")), sql::value(first, QStringLiteral("Hash")));
    const changelog::Verification v = changelog::verify(db());
    EXPECT_TRUE(v.intact()) << v.message().toStdString();
    EXPECT_EQ(v.rows, 2);
}

TEST_P(ChangeLogTest, RolledBackChangeLeavesNeitherTheChangeNorItsRow)
{
    change(db(), QStringLiteral("01"));
    try {
        WriteTransaction tx(db());
        sql::exec(db(), QStringLiteral("UPDATE TF_Store SET StoreName='改' WHERE StoreNo='01'"));
        changelog::append(db(), {changelog::kSave, QStringLiteral("TF_Store"), QStringLiteral("01"), {}});
        throw DbError(QStringLiteral("磁盘已满"));   // a failure after the row was written
    } catch (const DbError&) {
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT StoreName FROM TF_Store")).toString(), QStringLiteral("01"));
    // The chain goes on from the last committed row.
    change(db(), QStringLiteral("02"));
    EXPECT_TRUE(changelog::verify(db()).intact());
}

// Each connection remembers the row it appended last as its guess at the chain head; a row
// appended meanwhile by another workstation, or its own rolled-back one, must never be linked to.
TEST_P(ChangeLogTest, TurnsOfTwoWorkstationsAndARollbackKeepOneChain)
{
    const QString name = QStringLiteral("other_ws");
    {
        QSqlDatabase other = scratch().open(name);
        change(db(), QStringLiteral("A1"));
        change(db(), QStringLiteral("A2"));      // follows its own row
        change(other, QStringLiteral("B1"));     // its first row: the head is read
        change(db(), QStringLiteral("A3"));      // its guess (A2) is no longer the head
        {
            WriteTransaction tx(other);
            changelog::append(other, {changelog::kSave, QStringLiteral("TF_Store"), QStringLiteral("X"), {}, QString()});
        }   // rolled back: other's guess names a row that does not exist
        change(other, QStringLiteral("B2"));
        change(other, QStringLiteral("B3"));
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_EQ(rows(), 6);
    const changelog::Verification v = changelog::verify(db());
    EXPECT_TRUE(v.intact()) << v.message().toStdString();
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(DISTINCT PrevHash) FROM TS_ChangeLog")).toInt(), 6);
}

// Two workstations, each on its own connection, appending as fast as they can: every row must
// link to the one before it, so no two rows may share a predecessor.
TEST_P(ChangeLogTest, TwoWorkstationsWritingAtOnceKeepOneChain)
{
    constexpr int kEach = 25;
    std::atomic<int> failures{0};
    auto worker = [&](int ws) {
        const QString name = QStringLiteral("ws_%1").arg(ws);
        {
            QSqlDatabase c = scratch().open(name);
            for (int i = 0; i < kEach; ++i) {
                try {
                    change(c, QStringLiteral("%1%2").arg(ws).arg(i, 2, 10, QLatin1Char('0')));
                } catch (const std::exception& e) {
                    ++failures;
                    qWarning("%s", e.what());
                }
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(rows(), 2 * kEach);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(DISTINCT PrevHash) FROM TS_ChangeLog")).toInt(), 2 * kEach);
    const changelog::Verification v = changelog::verify(db());
    EXPECT_TRUE(v.intact()) << v.message().toStdString();
    EXPECT_EQ(v.rows, 2 * kEach);
}

// Someone with the database's own tools edits or removes a row in the middle: verify names the
// first row whose link or content no longer holds.
TEST_P(ChangeLogTest, EditedOrRemovedRowInTheMiddleIsFound)
{
    struct Case {
        const char* what;
        // Tampers with the third row (ID given); returns the index of the row that must be reported.
        std::function<int(const QSqlDatabase&, qint64)> tamper;
    };
    const QList<Case> cases{
        {"changed value",
         [](const QSqlDatabase& d, qint64 id) {
             execOk(d, QStringLiteral("UPDATE TS_ChangeLog SET Changes=? WHERE ID=?"),
                    {QStringLiteral(R"({"StoreNo":[null,"99"]})"), id});
             return 2;
         }},
        {"other author",
         [](const QSqlDatabase& d, qint64 id) {
             execOk(d, QStringLiteral("UPDATE TS_ChangeLog SET OperAcc='admin' WHERE ID=?"), {id});
             return 2;
         }},
        {"row rewritten with a fresh hash of its own",
         [](const QSqlDatabase& d, qint64 id) {
             const QVariantMap r = sql::rows(d, QStringLiteral("SELECT * FROM TS_ChangeLog WHERE ID=?"), {id}).first();
             changelog::Row row;
             row.time = Dialect::readDate(sql::value(r, QStringLiteral("LogTime")));
             row.operAcc = QStringLiteral("admin");
             row.workstation = sql::value(r, QStringLiteral("Workstation")).toString();
             row.programName = sql::value(r, QStringLiteral("Program")).toString();
             row.action = sql::value(r, QStringLiteral("Action")).toString();
             row.table = sql::value(r, QStringLiteral("TableName")).toString();
             row.key = sql::value(r, QStringLiteral("KeyValue")).toString();
             row.changes = sql::value(r, QStringLiteral("Changes")).toString();
             row.prevHash = sql::value(r, QStringLiteral("PrevHash")).toString();
             execOk(d, QStringLiteral("UPDATE TS_ChangeLog SET OperAcc='admin', Hash=? WHERE ID=?"), {changelog::hashOf(row), id});
             return 3;   // its own hash holds; the next row's link does not
         }},
        {"row deleted",
         [](const QSqlDatabase& d, qint64 id) {
             execOk(d, QStringLiteral("DELETE FROM TS_ChangeLog WHERE ID=?"), {id});
             return 2;   // the row after it now stands third
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        execOk(db(), QStringLiteral("DELETE FROM TS_ChangeLog"));
        execOk(db(), QStringLiteral("DELETE FROM TF_Store"));
        for (int i = 0; i < 5; ++i)
            change(db(), QStringLiteral("0%1").arg(i));
        ASSERT_TRUE(changelog::verify(db()).intact());
        const int reported = c.tamper(db(), idOf(2));
        const changelog::Verification v = changelog::verify(db());
        EXPECT_FALSE(v.intact());
        EXPECT_EQ(v.brokenId, idOf(reported));
        EXPECT_TRUE(v.message().contains(QString::number(v.brokenId))) << v.message().toStdString();
    }
}

// Making an operator, setting and changing passwords and rights are logged by their author; no
// row holds a password, its hash or any part of a stored hash string.
TEST_P(ChangeLogTest, PasswordsAndTheirHashesNeverReachTheLog)
{
    CurrentOperAcc = QStringLiteral("admin");
    execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES ('admin', ?, '1111')"),
           {password::hash(QStringLiteral("AdminPw1"))});
    operators::Operator op;
    op.account = QStringLiteral("收银员");
    op.note = QStringLiteral("前台");
    ASSERT_TRUE(operators::save(db(), op, QStringLiteral("0001")));
    ASSERT_EQ(operators::setPassword(db(), op.account, QStringLiteral("Kasse#2026"), QStringLiteral("Kasse#2026"),
                                     QStringLiteral("0001")),
              operators::SetPasswordResult::Set);
    ASSERT_TRUE(operators::saveRights(db(), op.id, QStringLiteral("0010001"), QStringLiteral("0001")));
    CurrentOperAcc = op.account;
    login::PasswordChange change(db(), op.account);
    ASSERT_EQ(change.confirm(QStringLiteral("Kasse#2026"), QStringLiteral("Neu!Pw-77"), QStringLiteral("Neu!Pw-77")),
              login::PasswordChange::Result::Changed);

    const QString storedHash = scalar(db(), QStringLiteral("SELECT OperPWD FROM TS_Oper WHERE OperAcc=?"), {op.account}).toString();
    ASSERT_FALSE(storedHash.isEmpty());
    QString everything;
    QStringList actions;
    for (const QVariantMap& r : sql::rows(db(), QStringLiteral("SELECT * FROM TS_ChangeLog ORDER BY ID"))) {
        for (auto it = r.begin(); it != r.end(); ++it)
            everything += it.value().toString() + QLatin1Char('\n');
        actions << sql::value(r, QStringLiteral("OperAcc")).toString() + QLatin1Char(':')
                       + sql::value(r, QStringLiteral("Action")).toString();
    }
    EXPECT_EQ(actions, (QStringList{QStringLiteral("admin:保存"), QStringLiteral("admin:修改密码"), QStringLiteral("admin:权限"),
                                    QStringLiteral("收银员:修改密码")}));
    for (const QString& secret : {QStringLiteral("Kasse#2026"), QStringLiteral("Neu!Pw-77"), storedHash,
                                  storedHash.section(QLatin1Char('$'), -1), QStringLiteral("argon2")})
        EXPECT_FALSE(everything.contains(secret)) << secret.toStdString();
    EXPECT_TRUE(everything.contains(QStringLiteral(R"(,"0010001"]})"))) << everything.toStdString();   // the rights, old and new

    // A password column written through any path shows only that it changed.
    QJsonObject c;
    changelog::addChange(c, QStringLiteral("OperPWD"), storedHash, QStringLiteral("x"));
    EXPECT_EQ(QJsonDocument(c).toJson(QJsonDocument::Compact), QByteArray(R"({"OperPWD":["******","******"]})"));
    EXPECT_TRUE(changelog::verify(db()).intact());
}

// A shop's books already hold rows whose time PostgreSQL was given as a QDateTime (right while
// the workstation and the session shared a zone) and whose Changes hold dates as each engine
// gave them. Rows written afterwards by a till in UTC+8 against a session in UTC carry the till's
// own time, and old and new rows make one intact chain. Dates in Changes read one way on both
// engines, whether the value came from a window, the dialect or a row read back.
TEST_P(ChangeLogTest, OlderRowsAndRowsWrittenWithTheZonesApartMakeOneChain)
{
    const QDateTime was(QDate(2026, 6, 1), QTime(9, 30));
    changelog::Row old;
    {
        LocalZone same("UTC");
        setSessionZone(db(), "UTC");
        old.time = was;
        old.operAcc = QStringLiteral("店长");
        old.workstation = QStringLiteral("前台1");
        old.programName = QStringLiteral("medicounter");
        old.action = changelog::kSave;
        old.table = QStringLiteral("T_Sale_Pick");
        old.key = QStringLiteral("XS001");
        old.changes = isPg() ? QStringLiteral(R"({"BillDate":[null,"2026-06-01T00:00:00"]})")
                             : QStringLiteral(R"({"BillDate":[null,"2026-06-01 00:00:00"]})");
        old.hash = changelog::hashOf(old);
        execOk(db(),
               QStringLiteral("INSERT INTO TS_ChangeLog (LogTime, OperAcc, Workstation, Program, Action, TableName, KeyValue,"
                              " Changes, PrevHash, Hash) VALUES (?,?,?,?,?,?,?,?,'',?)"),
               {isPg() ? QVariant(was) : QVariant(was.toString(QLatin1String(kSqliteDateFormat))), old.operAcc, old.workstation,
                old.programName, old.action, old.table, old.key, old.changes, old.hash});
    }

    {
        ZonesApart zones(db());
        auto localNow = [] {
            const QDateTime now = QDateTime::currentDateTime();
            return now.addMSecs(-now.time().msec()).toString(QLatin1String(kSqliteDateFormat));
        };
        const QString before = localNow();
        change(db(), QStringLiteral("01"));
        change(db(), QStringLiteral("02"));
        const QString after = localNow();
        // The stored time as the engine prints it lies between the till's clock before and after.
        const QString stored = scalar(db(), QStringLiteral("SELECT CAST(LogTime AS TEXT) FROM TS_ChangeLog ORDER BY ID DESC LIMIT 1")).toString();
        EXPECT_GE(stored.toStdString(), before.toStdString());
        EXPECT_LE(stored.toStdString(), after.toStdString());
        const changelog::Verification v = changelog::verify(db());
        EXPECT_TRUE(v.intact()) << v.message().toStdString();
        EXPECT_EQ(v.rows, 3);
    }

    const QVariant readBack = sql::scalar(db(), QStringLiteral("SELECT LogTime FROM TS_ChangeLog WHERE Hash = ?"), {old.hash});
    const QVariant values[] = {was, Dialect::of(db()).dateValue(was), readBack};
    for (const QVariant& v : values) {
        SCOPED_TRACE(v.typeName());
        QJsonObject c;
        changelog::addChange(c, QStringLiteral("BillDate"), QVariant(), v);
        EXPECT_EQ(QJsonDocument(c).toJson(QJsonDocument::Compact).toStdString(), R"({"BillDate":[null,"2026-06-01 09:30:00"]})");
    }
}

MEDI_INSTANTIATE_DB_TEST(ChangeLogTest);
