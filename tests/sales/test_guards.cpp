// The family's guards on every bill of this group: header checks, the price history's right,
// approved bills out of reach, and two workstations approving one delivery at once.

#include "tests/sales/SaleFixture.h"

#include <atomic>
#include <thread>

namespace medi::test {
namespace {

class SaleGuardTest : public SaleTest {};

// The orders and returns (the receipt's and the delivery's checks are trade tests, per side).
TEST_P(SaleGuardTest, HeaderChecksOfOrdersAndReturns)
{
    const QString no = QStringLiteral("单号不能为空!"), emp = QStringLiteral("业务员不能为空!"),
                  missing = QStringLiteral("仓库不存在!");
    struct Case {
        Kind kind;
        QStringList expected;
    };
    const QList<Case> cases = {
        {Kind::BuyOrder, {no, QStringLiteral("订货日期不能为空!"), QStringLiteral("供商名称不能为空!"), emp}},
        {Kind::BuyBack,
         {no, QStringLiteral("退货日期不能为空!"), QStringLiteral("供商名称不能为空!"), emp, QStringLiteral("退货仓库不能为空!"), missing}},
        {Kind::SaleOrder, {no, QStringLiteral("预售日期不能为空!"), QStringLiteral("客户名称不能为空!"), emp}},
        {Kind::SaleBack,
         {no, QStringLiteral("退货日期不能为空!"), QStringLiteral("客户名称不能为空!"), emp, QStringLiteral("退货仓库不能为空!"), missing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Bill b = make(c.kind, db());
        billfamily::openNew(*b.s);
        b.set("BillNo", QString());
        b.set("BillDate", QVariant());
        if (b.head().indexOf(QStringLiteral("StoreNo")) >= 0)
            b.set("StoreNo", QString());
        sink.clear();
        EXPECT_FALSE(b.save());
        ASSERT_EQ(sink.entries.size(), 1);
        EXPECT_EQ(sink.entries[0].text, c.expected.join(QLatin1Char('\n')));
    }

    // Row checks.
    Bill rows = newBill(Kind::SaleBack);
    rows.add(QStringLiteral("ZZZ"), 0, 0);
    ASSERT_TRUE(rows.items().setValue(QStringLiteral("Agio"), 100.01));
    rows.items().post();
    sink.clear();
    EXPECT_FALSE(rows.save());
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("药品名称不能为空!\n数量必须大于零!\n单价必须大于零!\n折扣必须大于0并且少于或等于100!")});
}

// The price history of the orders and returns needs its right from a bill as from the menu,
// whatever the window offers (the receipt's and the delivery's are trade tests, per side).
TEST_P(SaleGuardTest, PriceHistoryOfOrdersAndReturnsNeedsItsRight)
{
    CurrentRights = rightsWithout({25});
    Bill o = newBill(Kind::BuyOrder);
    o.add(QStringLiteral("A01"), 1, 5);
    Bill pb = newBill(Kind::BuyBack);
    pb.add(QStringLiteral("A01"), 1, 5);
    sink.clear();
    EXPECT_FALSE(TdmBuyOrder::priceHistory(*o.s));
    EXPECT_FALSE(TdmBuyBack::priceHistory(*pb.s));
    EXPECT_EQ(sink.texts(), (QStringList{QStringLiteral("您没有执行该功能的权限,请与管理员联系!"), QStringLiteral("您没有执行该功能的权限,请与管理员联系!")}));

    // With it: without a party (or, on a return, a store) nothing happens and nothing is said.
    CurrentRights = rightsWithout({});
    sink.clear();
    pb.set("StoreNo", QString());
    EXPECT_FALSE(TdmBuyBack::priceHistory(*pb.s));
    EXPECT_TRUE(TdmBuyOrder::priceHistory(*o.s));
    o.set("ProviderNo", QString());
    EXPECT_FALSE(TdmBuyOrder::priceHistory(*o.s));
    EXPECT_TRUE(sink.texts().isEmpty());
}

// An approved bill of any kind here is out of reach of every change until it is withdrawn;
// withdrawing one that another workstation withdrew already posts nothing twice.
TEST_P(SaleGuardTest, ApprovedBillsStayAsApproved)
{
    receive(QStringLiteral("A01"), 10, 6);
    for (Kind k : {Kind::BuyOrder, Kind::BuyBack, Kind::SaleOrder, Kind::Delivery, Kind::SaleBack}) {
        SCOPED_TRACE(int(k));
        Bill b = newBill(k);
        b.add(QStringLiteral("A01"), 2, 20);
        ASSERT_TRUE(b.save());
        ASSERT_EQ(b.approve(), BillAudit::Result::Done);
        const auto approved = books();
        Bill again = open(k, b.billNo());
        EXPECT_FALSE(again.set("Memo", QStringLiteral("x")));
        EXPECT_FALSE(again.items().setValue(QStringLiteral("Quantity"), 9));
        EXPECT_FALSE(again.items().append());
        EXPECT_FALSE(billfamily::takesRows(*again.s));
        EXPECT_FALSE(again.s->ds().Delete(db()));
        // Asked to approve what is approved: refused with a message, nothing posted.
        sink.clear();
        EXPECT_NE(again.approve(), BillAudit::Result::Done);
        EXPECT_FALSE(sink.texts().isEmpty());
        EXPECT_EQ(books(), approved);
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BillNo=?").arg(b.s->def().headerTable), {b.billNo()}).toInt(), 1);
    }

    Bill d = newBill(Kind::Delivery);
    d.add(QStringLiteral("A01"), 2, 20);
    ASSERT_TRUE(d.save());
    ASSERT_EQ(d.approve(), BillAudit::Result::Done);
    const double stock = drugQty(QStringLiteral("A01"));
    // A second workstation withdraws it while this window still shows it approved.
    Bill mine = open(Kind::Delivery, d.billNo());
    QSqlDatabase other = scratch().open(QStringLiteral("ws2"));
    Bill theirs = open(Kind::Delivery, d.billNo(), other);
    ASSERT_EQ(theirs.withdraw(), BillAudit::Result::Done);
    sink.clear();
    EXPECT_EQ(mine.auditFn(std::nullopt), BillAudit::Result::Conflict);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("审核保存时，数据正被其他用户使用！")});
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), stock + 2);
    // Re-read, the window shows it withdrawn and may change it again.
    EXPECT_EQ(mine.head().value(QStringLiteral("IsAudit")).toInt(), 0);
    EXPECT_TRUE(mine.set("Memo", QStringLiteral("x")));
}

TEST_P(SaleGuardTest, TwoWorkstationsApprovingOneBillAtOncePostItOnce)
{
    // Every bill of either side: one workstation approves, the other is told, the goods move once.
    struct Case {
        Kind kind;
        double moves;   // the drug's quantity after the approval, from 10 in stock
    } cases[] = {{Kind::Receipt, 14}, {Kind::Delivery, 6}, {Kind::BuyBack, 6}, {Kind::SaleBack, 14}, {Kind::BuyOrder, 10},
                 {Kind::SaleOrder, 10}};
    receive(QStringLiteral("A01"), 10, 6, QStringLiteral("L1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const double before = drugQty(QStringLiteral("A01"));
        Bill bill = newBill(c.kind);
        const bool order = c.kind == Kind::BuyOrder || c.kind == Kind::SaleOrder;
        bill.add(QStringLiteral("A01"), 4, 20, order ? QString() : QStringLiteral("L1"));
        ASSERT_TRUE(bill.save());
        const QString billNo = bill.billNo();
        const QString table = bill.s->def().headerTable;

        SharedSink shared;
        ScopedMessageSink s(&shared);
        std::atomic<int> done{0}, conflicts{0}, loaded{0};
        auto worker = [&](int id) {
            const QString name = QStringLiteral("ws_%1").arg(id);
            {
                Bill mine = open(c.kind, billNo, scratch().open(name));
                // Both windows show the bill unapproved before either approves it.
                ++loaded;
                while (loaded.load() < 2)
                    std::this_thread::yield();
                const auto r = mine.auditFn(std::nullopt);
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
        EXPECT_EQ(done.load(), 1);
        EXPECT_EQ(conflicts.load(), 1);
        EXPECT_TRUE(shared.texts.contains(QStringLiteral("审核保存时，数据正被其他用户使用！"))) << qPrintable(shared.texts.join(QLatin1Char('|')));
        EXPECT_EQ(isAudit(table, billNo), 1);
        EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")) - before, c.moves - 10);
        // Put back, so that the next case starts from the same stock.
        if (c.moves != 10) {
            Bill again = open(c.kind, billNo);
            ASSERT_EQ(again.auditFn(false), BillAudit::Result::Done);
        }
        EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), before);
    }
}

MEDI_INSTANTIATE_DB_TEST(SaleGuardTest);

} // namespace
} // namespace medi::test
