// The receipt's and the delivery's guards: an approval refused leaves bill and books as they
// were; the price history opens from the bill only with its right.

#include "tests/trade/SideFixture.h"

#include "stock/uPublic_Stock.h"
#include "trade/PayBill.h"

namespace medi::test {
namespace {

class ApprovalTest : public SideTest {
protected:
    // The bill (whose D04 row is now in 片, not a unit of D04) reopened and approved: refused
    // with that row named, the bill still unapproved.
    void expectUnknownUnitRefused(Bill& b, const QString& header)
    {
        const QString no = b.billNo();
        billfamily::openBill(*b.s, no);
        sink.clear();
        EXPECT_EQ(b.approve(), BillAudit::Result::Conflict);
        ASSERT_EQ(sink.entries.size(), 1);
        EXPECT_EQ(sink.entries[0].text, QStringLiteral("D04(布洛芬缓释胶囊)单位“片”\r\n以上药品的单位不是该药品的单位，不能审核！"));
        EXPECT_EQ(sink.entries[0].caption, QStringLiteral("错误"));
        EXPECT_EQ(isAudit(header, no), 0);
    }
};

TEST_P(ApprovalTest, RefusalsChangeNothing)
{
    const SideCase& c = side();
    receive(QStringLiteral("A01"), 10, 6);
    Bill b = newBill(c.pick);
    b.add(QStringLiteral("A01"), 5, 10);
    b.add(QStringLiteral("D04"), 1, 7);
    ASSERT_TRUE(b.save());
    const auto before = books();
    const QString no = b.billNo();

    // Without right 3.
    CurrentRights = rightsWithout({3});
    sink.clear();
    EXPECT_EQ(b.approve(), BillAudit::Result::NoRight);
    ASSERT_EQ(sink.entries.size(), 1);
    EXPECT_EQ(sink.entries[0].text, QStringLiteral("您没有执行该功能的权限,请与管理员联系!"));
    EXPECT_EQ(sink.entries[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(isAudit(c.pickHeader, no), 0);
    EXPECT_EQ(books(), before);
    CurrentRights = rightsWithout({});

    // A withdrawal asked of a bill that is not approved.
    sink.clear();
    EXPECT_NE(b.withdraw(), BillAudit::Result::Done);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("该单据还没有审核!")});

    // A row whose unit is not one of its drug's (the unit was removed from the drug meanwhile).
    execOk(db(), QStringLiteral("UPDATE %1 SET UnitName='片' WHERE PdtNo='D04'").arg(c.pickItems));
    expectUnknownUnitRefused(b, c.pickHeader);
    EXPECT_EQ(books(), before);
}

// A return whose row's unit is no longer its drug's: refused with the row named, as the receipt
// and delivery are, and nothing posted.
TEST_P(ApprovalTest, AReturnWithAnUnknownUnitIsRefusedAndChangesNothing)
{
    const SideCase& c = side();
    receive(QStringLiteral("D04"), 10, 6);
    Bill b = newBill(c.back);
    b.add(QStringLiteral("D04"), 1, 7);
    ASSERT_TRUE(b.save());
    const QString items = c.pickItems.contains(QLatin1String("Buy")) ? QStringLiteral("T_Buy_BackItem") : QStringLiteral("T_Sale_BackItem");
    const auto before = books();
    execOk(db(), QStringLiteral("UPDATE %1 SET UnitName='片' WHERE PdtNo='D04'").arg(items));
    expectUnknownUnitRefused(b, items.chopped(4));
    EXPECT_EQ(books(), before);
}

// The price history needs the side's right (25 buying, 35 selling) from a bill as from the menu,
// then opens for the party and the row's drug over the last year; without a party nothing
// happens and nothing is said.
TEST_P(ApprovalTest, PriceHistoryNeedsItsRightThenTheBillsPartyAndDrug)
{
    const SideCase& c = side();
    Bill b = newBill(c.pick);
    b.add(QStringLiteral("D04"), 1, 7);
    ASSERT_TRUE(b.save());

    CurrentRights = rightsWithout({c.priceRight});
    sink.clear();
    EXPECT_FALSE(c.priceHistory(*b.s).has_value());
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("您没有执行该功能的权限,请与管理员联系!")});

    CurrentRights = rightsWithout({});
    sink.clear();
    const auto req = c.priceHistory(*b.s);
    ASSERT_TRUE(req.has_value());
    EXPECT_EQ(req->party, c.party);
    EXPECT_EQ(req->pdtNo, QStringLiteral("D04"));
    EXPECT_EQ(req->from.daysTo(req->to), 365);
    b.set(c.partyColumn.toLatin1().constData(), QString());
    EXPECT_FALSE(c.priceHistory(*b.s).has_value());
    EXPECT_TRUE(sink.texts().isEmpty());
}

// A receipt (delivery) that an approved settlement pays, or that an approved return was taken
// back against, keeps its approval: withdrawing it is refused naming that bill and changes
// nothing, so it can never come back smaller than what was paid or returned (its open amount
// below zero). An unapproved settlement holds nothing back; once the settlement or the return is
// withdrawn, so may the bill be.
TEST_P(ApprovalTest, ABillPaidOrReturnedAgainstKeepsItsApproval)
{
    const SideCase& c = side();
    const bool buying = c.pick == Kind::Receipt;
    const trade::Side& p = buying ? trade::buySide() : trade::saleSide();
    receive(QStringLiteral("A01"), 20, 6, QStringLiteral("L1"));
    Bill b = newBill(c.pick);
    b.add(QStringLiteral("A01"), 10, 10, QStringLiteral("L1"));
    ASSERT_TRUE(b.save());
    ASSERT_EQ(b.approve(), BillAudit::Result::Done);
    const QString no = b.billNo();
    auto openAmount = [&] {
        return Money::fromVariant(scalar(db(), QStringLiteral("SELECT CopeAmt FROM %1 WHERE PickBillNo=?").arg(bills::tablesOf(p.catalogue).copeView), {no}));
    };
    // The bill withdrawn and approved again, as long as nothing holds it.
    auto withdrawAndApprove = [&] {
        sink.clear();
        EXPECT_EQ(b.withdraw(), BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(b.approve(), BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
    };
    // The withdrawal refused with the bill that holds it named; bill and books as they were.
    auto expectHeldBy = [&](const QString& kind, const QString& by) {
        const auto before = books();
        const Money open = openAmount();
        sink.clear();
        EXPECT_EQ(b.withdraw(), BillAudit::Result::Conflict);
        ASSERT_EQ(sink.entries.size(), 1);
        EXPECT_EQ(sink.entries[0].text, QStringLiteral("单据%1已被%2%3引用,不能反审核!").arg(no, kind, by));
        EXPECT_EQ(sink.entries[0].caption, QStringLiteral("错误"));
        EXPECT_EQ(isAudit(c.pickHeader, no), 1);
        EXPECT_EQ(books(), before);
        EXPECT_EQ(openAmount(), open);
        // The refusal re-reads the session; the bill is opened again as a user would.
        ASSERT_TRUE(billfamily::openBill(*b.s, no));
        EXPECT_EQ(b.head().value(QStringLiteral("IsAudit")).toInt(), 1);
    };

    // A settlement paying the whole bill, saved but not approved, then approved.
    BillSession settle(paybill::settleDef(p), db());
    billfamily::openNew(settle);
    ASSERT_TRUE(settle.head().setValue(c.partyColumn, c.party));
    ASSERT_TRUE(settle.head().setValue(QStringLiteral("EmpNo"), QStringLiteral("E1")));
    ASSERT_EQ(paybill::addOpenBills(settle, p, {no}), 1);
    ASSERT_TRUE(settle.ds().Save(db()));
    const QString settleNo = settle.head().value(QStringLiteral("BillNo")).toString();
    withdrawAndApprove();
    ASSERT_EQ(paybill::audit(settle, true), BillAudit::Result::Done);
    EXPECT_EQ(openAmount(), Money());
    expectHeldBy(buying ? QStringLiteral("进货结算单") : QStringLiteral("销售结算单"), settleNo);
    ASSERT_EQ(paybill::audit(settle, false), BillAudit::Result::Done);
    withdrawAndApprove();

    // A return of part of the goods against the bill.
    Bill r = newBill(c.back);
    r.add(QStringLiteral("A01"), 2, 10, QStringLiteral("L1"));
    ASSERT_TRUE(r.items().setValue(QStringLiteral("PickBillNo"), no));
    r.items().post();
    ASSERT_TRUE(r.save());
    ASSERT_EQ(r.approve(), BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
    expectHeldBy(buying ? QStringLiteral("进货退货单") : QStringLiteral("销售退货单"), r.billNo());
    ASSERT_EQ(r.withdraw(), BillAudit::Result::Done);
    withdrawAndApprove();
}

MEDI_INSTANTIATE_SIDE_TEST(ApprovalTest);

} // namespace
} // namespace medi::test
