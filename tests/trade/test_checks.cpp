// The checks of a receipt or delivery when it is saved: every failing rule of the header in
// one message, or those of the first bad row; the bill stays as typed.

#include "tests/trade/SideFixture.h"

namespace medi::test {
namespace {

class ChecksTest : public SideTest {};

TEST_P(ChecksTest, EveryFailingRuleOfTheHeaderOrOfTheFirstBadRow)
{
    const SideCase& c = side();
    const QByteArray party = c.partyColumn.toLatin1();
    const QString emp = QStringLiteral("业务员不能为空!"), missing = QStringLiteral("仓库不存在!");
    auto joined = [](const QStringList& l) { return l.join(QLatin1Char('\n')); };
    struct Case {
        const char* name;
        std::function<void(Bill&)> change;
        QString messages;
    };
    const QList<Case> cases = {
        {"everything missing",
         [&](Bill& b) {
             for (const char* column : {"BillNo", "EmpNo", "StoreNo", party.constData()})
                 b.set(column, QString());
             b.set("BillDate", QVariant());
         },
         joined({QStringLiteral("单号不能为空!"), c.dateEmpty, c.partyEmpty, emp, c.storeEmpty, missing})},
        {"party, clerk and store missing",
         [&](Bill& b) {
             for (const char* column : {"EmpNo", "StoreNo", party.constData()})
                 b.set(column, QString());
         },
         joined({c.partyEmpty, emp, c.storeEmpty, missing})},
        {"no date", [](Bill& b) { b.set("BillDate", QVariant()); }, c.dateEmpty},
        {"unknown store", [](Bill& b) { b.set("StoreNo", QStringLiteral("09")); }, missing},
        {"row without drug",
         [](Bill& b) {
             b.items().append();
             b.items().setValue(QStringLiteral("Quantity"), 2);
             b.items().post();
         },
         QStringLiteral("药品编号不能为空!\n药品名称不能为空!\n单价必须大于零!")},
        {"unknown drug", [](Bill& b) { b.add(QStringLiteral("NOPE"), 1, 5); }, QStringLiteral("药品名称不能为空!")},
        {"quantity 0", [](Bill& b) { b.add(QStringLiteral("A01"), 0, 5); }, QStringLiteral("数量必须大于零!")},
        {"negative quantity", [](Bill& b) { b.add(QStringLiteral("A01"), -1, 5); }, QStringLiteral("数量必须大于零!")},
        {"price 0", [](Bill& b) { b.add(QStringLiteral("B02"), 1); }, QStringLiteral("单价必须大于零!")},
        {"first bad row only",
         [](Bill& b) {
             b.add(QStringLiteral("A01"), 1, 5);
             b.add(QStringLiteral("A01"), 0, 0);
             b.add(QStringLiteral("NOPE"), 1, 5);
         },
         QStringLiteral("数量必须大于零!\n单价必须大于零!")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bill b = newBill(c.pick);
        k.change(b);
        const QString before = b.billNo();
        sink.clear();
        EXPECT_FALSE(b.save());
        ASSERT_EQ(sink.entries.size(), 1);
        EXPECT_EQ(sink.entries[0].text, k.messages);
        // Refused: the record stays as typed, with its provisional number.
        EXPECT_EQ(b.billNo(), before);
        EXPECT_TRUE(b.s->ds().hasPendingChanges());
    }

    // Discounts: more than 0 and at most 100.
    for (double agio : {100.0, 0.01, 0.0, -5.0, 100.01}) {
        SCOPED_TRACE(agio);
        Bill b = newBill(c.pick);
        b.add(QStringLiteral("A01"), 1, 10);
        b.items().setValue(QStringLiteral("Agio"), agio);
        const bool ok = agio > 0 && agio <= 100;
        sink.clear();
        EXPECT_EQ(b.save(), ok);
        EXPECT_EQ(sink.texts(), ok ? QStringList() : QStringList{QStringLiteral("折扣必须大于0并且少于或等于100!")});
    }
}

// The duplicate number is checked once everything else passed, against the bill's own table:
// a new bill or a stored one may not take another's number; a bill of another kind may.
TEST_P(ChecksTest, ANumberIsUniqueWithinItsKind)
{
    const SideCase& c = side();
    Bill first = newBill(c.pick);
    first.add(QStringLiteral("A01"), 1, 10);
    ASSERT_TRUE(first.save()) << qPrintable(sink.texts().join(QLatin1Char('|')));

    Bill fresh = newBill(c.pick);
    fresh.set("BillNo", first.billNo());
    sink.clear();
    EXPECT_FALSE(fresh.save());
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("单号不能重复!")});

    Bill stored = newBill(c.pick);
    stored.add(QStringLiteral("A01"), 1, 10);
    ASSERT_TRUE(stored.save());
    stored.set("BillNo", first.billNo());
    sink.clear();
    EXPECT_FALSE(stored.save());
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("单号不能重复!")});

    Bill otherKind = newBill(c.back);
    otherKind.set("BillNo", first.billNo());
    otherKind.add(QStringLiteral("A01"), 1, 10);
    sink.clear();
    EXPECT_TRUE(otherKind.save()) << qPrintable(sink.texts().join(QLatin1Char('|')));
}

MEDI_INSTANTIATE_SIDE_TEST(ChecksTest);

} // namespace
} // namespace medi::test
