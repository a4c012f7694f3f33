// Rights strings and the operator list, on both engines.

#include "core/MessageSink.h"
#include "core/Operators.h"
#include "core/Rights.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/YqDataSet.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "tests/support/DbTest.h"

using namespace medi::test;

namespace {
// Collects the position of every item of every tab, in order and with duplicates kept, so callers
// can detect a repeat.
QList<int> listedPositions()
{
    QList<int> out;
    for (const auto& tab : rights::tabs())
        for (const auto& item : tab.items)
            out << item.position;
    return out;
}
} // namespace

TEST(Rights, TheFiveListsHoldEachPositionOnce)
{
    QStringList captions;
    for (const auto& tab : rights::tabs())
        captions << tab.caption;
    // Exactly five tabs are expected, in this order.
    EXPECT_EQ(captions, QStringList({QStringLiteral("辅助功能"), QStringLiteral("信息中心"), QStringLiteral("进货管理"),
                                     QStringLiteral("销售管理"), QStringLiteral("库存管理")}));
    const QList<int> all = listedPositions();
    // The set is as large as the list only if no position appears twice.
    EXPECT_EQ(QSet<int>(all.begin(), all.end()).size(), all.size());
    QList<int> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    // The expected list has 29 positions, grouped by tens per area.
    EXPECT_EQ(sorted, QList<int>({1, 2, 3, 4, 5, 11, 12, 13, 14, 21, 22, 23, 24, 25, 31, 32, 33, 34, 35, 41, 42, 43, 47, 51,
                                  52, 53, 61, 62, 63}));
}

TEST(Rights, BuildPadsSetsListedAndKeepsTheRest)
{
    // A new operator confirmed with nothing ticked: 200 "0".
    EXPECT_EQ(rights::build(QString(), {}), QString(200, QLatin1Char('0')));

    // An old longer string: listed positions follow the ticks, every other character stays.
    const QString admin(250, QLatin1Char('1'));
    // Built from 250 ones with nothing ticked, the result must keep its length, clear every listed
    // position and leave every unlisted position as '1'.
    const QString cleared = rights::build(admin, {});
    ASSERT_EQ(cleared.size(), 250);
    for (int p = 1; p <= 250; ++p)
        EXPECT_EQ(TYqString::HasRight(cleared, p), !listedPositions().contains(p)) << p;

    // A short string is padded with "0"; unlisted characters other than "0"/"1" survive.
    const QString old = QStringLiteral("1x1");
    // "1x1" is padded to 200 characters. Positions 1 to 3 are all listed, so even the 'x' is
    // overwritten, and only the ticked 22 and 61 end up as '1'.
    const QString built = rights::build(old, {22, 61});
    ASSERT_EQ(built.size(), 200);
    EXPECT_EQ(built.at(0), QLatin1Char('0'));   // position 1 listed, not ticked
    EXPECT_EQ(built.at(1), QLatin1Char('0'));   // position 2 listed
    EXPECT_EQ(built.left(3), QStringLiteral("000"));
    // Removing every '0' leaves exactly the two ticked ones.
    EXPECT_EQ(QString(built).remove(QLatin1Char('0')), QStringLiteral("11"));
    EXPECT_TRUE(TYqString::HasRight(built, 22));
    EXPECT_TRUE(TYqString::HasRight(built, 61));
    EXPECT_EQ(rights::build(QStringLiteral("0000000000x"), {}).at(10), QLatin1Char('0'));   // position 11 is listed
    EXPECT_EQ(rights::build(QStringLiteral("000000x"), {}).at(6), QLatin1Char('x'));        // position 7 is not

    // granted returns the positions holding '1', so it gives back exactly the ticks passed to
    // build.
    EXPECT_EQ(rights::granted(built), QSet<int>({22, 61}));
    EXPECT_EQ(rights::granted(QStringLiteral("1")), QSet<int>({1}));
}

class Operators : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // If the base fixture skipped or failed, the schema setup and administrator insert are
        // left undone so the test body does not run against an unusable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        // The administrator row is given 250 ones, so later checks can prove the list's commands
        // never touch it.
        execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperNote, OperPWD, OperRights) VALUES (?,?,'',?)"),
               {kAdminAcc, kAdminAcc, QString(250, QLatin1Char('1'))});
    }
    // "0001" grants only position 4, and "1110" grants 1 to 3 but not 4. Since one passes and the
    // other is refused, position 4 is the right the operator commands check.
    const QString manager = QStringLiteral("0001");
    RecordingSink rec;
    // rec is declared before scope, so it is built before scope takes its address and destroyed
    // after scope releases it.
    ScopedMessageSink scope{&rec};
};

TEST_P(Operators, SaveValidatesTrimsAndStartsWithoutRights)
{
    // An account of blanks is trimmed to empty and rejected. The message is recorded under the
    // caption Error.
    operators::Operator op{0, QStringLiteral("  "), QString()};
    EXPECT_FALSE(operators::save(db(), op, manager));
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("\n帐号不能为空!")}));
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("Error"));

    op.account = QStringLiteral(" 李四 ");
    op.note = QStringLiteral("收款员");
    // A successful save trims the account and writes the new row's ID back into op.
    ASSERT_TRUE(operators::save(db(), op, manager));
    EXPECT_GT(op.id, 0);
    EXPECT_EQ(op.account, QStringLiteral("李四"));
    EXPECT_EQ(operators::rightsOf(db(), op.id), QString());
    const QString pwd = scalar(db(), QStringLiteral("SELECT OperPWD FROM TS_Oper WHERE ID=?"), {op.id}).toString();
    EXPECT_FALSE(pwd.isEmpty());   // a hash of the empty password, never a clear text

    rec.clear();
    // Both a repeated account and the administrator's own account are refused, with the same
    // duplicate message.
    operators::Operator dup{0, QStringLiteral("李四"), QString()};
    EXPECT_FALSE(operators::save(db(), dup, manager));
    operators::Operator admin{0, kAdminAcc, QString()};
    EXPECT_FALSE(operators::save(db(), admin, manager));
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("\n帐号不能重复!"),
                                        QStringLiteral("\n帐号不能重复!")}));

    // Renaming to its own account is no duplicate.
    op.note = QStringLiteral("前台");
    // op now carries its ID, so the duplicate check excludes its own row and the unchanged account
    // passes.
    EXPECT_TRUE(operators::save(db(), op, manager));
    ASSERT_EQ(operators::list(db()).size(), 1);   // the administrator is never listed
    EXPECT_EQ(operators::list(db())[0].note, QStringLiteral("前台"));
}

TEST_P(Operators, EveryChangeNeedsTheOperatorRight)
{
    operators::Operator op{0, QStringLiteral("王五"), QString()};
    const QString noRight = QStringLiteral("1110");
    // save, saveRights and remove are each refused for a rights string lacking position 4. Each
    // refusal records the same message under a warning caption, and the checks after show nothing
    // changed.
    EXPECT_FALSE(operators::save(db(), op, noRight));
    ASSERT_TRUE(operators::save(db(), op, manager));
    EXPECT_FALSE(operators::saveRights(db(), op.id, QString(200, QLatin1Char('1')), noRight));
    EXPECT_FALSE(operators::remove(db(), op.id, noRight));
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("您没有执行该功能的权限,请与管理员联系!"), QStringLiteral("您没有执行该功能的权限,请与管理员联系!"), QStringLiteral("您没有执行该功能的权限,请与管理员联系!")}));
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(operators::rightsOf(db(), op.id), QString());
    EXPECT_EQ(operators::list(db()).size(), 1);
}

TEST_P(Operators, RightsAndDeletionTouchOnlyTheirRow)
{
    operators::Operator op{0, QStringLiteral("赵六"), QString()};
    ASSERT_TRUE(operators::save(db(), op, manager));
    // The new operator's rights start empty, so build pads them to 200 characters and sets only
    // positions 4 and 22.
    const QString built = rights::build(operators::rightsOf(db(), op.id), {4, 22});
    ASSERT_TRUE(operators::saveRights(db(), op.id, built, manager));
    EXPECT_EQ(operators::rightsOf(db(), op.id), built);
    // Saving another operator's rights must leave the administrator's 250 ones untouched.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT OperRights FROM TS_Oper WHERE OperAcc=?"), {kAdminAcc}).toString(),
              QString(250, QLatin1Char('1')));

    // The administrator's row is out of reach of the list's commands.
    const qint64 adminId = scalar(db(), QStringLiteral("SELECT ID FROM TS_Oper WHERE OperAcc=?"), {kAdminAcc}).toLongLong();
    // The administrator's ID is refused by both saveRights and remove. The refusals surface as the
    // save and delete messages checked below.
    EXPECT_FALSE(operators::saveRights(db(), adminId, QString(200, QLatin1Char('0')), manager));
    EXPECT_FALSE(operators::remove(db(), adminId, manager));
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("When you save the data,then data is being used by other user,try again later please."), QStringLiteral("When you delete the data,then data is being used by other user,try again later please.")}));

    EXPECT_TRUE(operators::remove(db(), op.id, manager));
    EXPECT_TRUE(operators::list(db()).isEmpty());
    // Only the administrator's row remains in the table.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_Oper")).toInt(), 1);
}

MEDI_INSTANTIATE_DB_TEST(Operators);
