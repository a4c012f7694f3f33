// The receipt's and the delivery's guards: an approval refused leaves bill and books as they
// were; the price history opens from the bill only with its right.

#include "tests/trade/SideFixture.h"

#include "stock/uPublic_Stock.h"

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
        EXPECT_EQ(sink.entries[0].text, QStringLiteral("D04(布洛芬缓释胶囊)单位“片”\r\n") + stock::kUnknownUnitMsg);
        EXPECT_EQ(sink.entries[0].caption, stock::kUnknownUnitCaption);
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
    EXPECT_EQ(sink.entries[0].text, kNoRightMsg);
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
    EXPECT_EQ(sink.texts(), QStringList{kNoRightMsg});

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

MEDI_INSTANTIATE_SIDE_TEST(ApprovalTest);

} // namespace
} // namespace medi::test
