// The clinic sale: the retail price, the first-expiring batch, the patient's and doctor's names,
// and what approving and withdrawing it do to stock and cost, on both engines.

#include "tests/sales/SaleFixture.h"

namespace medi::test {
namespace {

class ClinicSaleTest : public SaleTest {};

// Receipts of 10 at 5 and 10 at 7 make the average cost 6. A clinic sale of 5 is priced at the
// retail price (15, not the wholesale 12), stamped with cost 6 and takes 30 out of stock; the
// withdrawal puts every quantity and amount back exactly.
TEST_P(ClinicSaleTest, ApprovalStampsTheCostAndWithdrawalRestoresTheBooks)
{
    receive(QStringLiteral("A01"), 10, 5, QStringLiteral("L1"), QStringLiteral("20300101"));
    receive(QStringLiteral("A01"), 10, 7, QStringLiteral("L2"), QStringLiteral("20290101"));
    const auto before = books();

    Bill c = newBill(Kind::Clinic);
    c.add(QStringLiteral("A01"), 5);
    EXPECT_EQ(Money::fromVariant(c.item(0, "Price")), money("15"));
    // The batch that expires first, with its dates.
    EXPECT_EQ(c.item(0, "BatchNo").toString(), QStringLiteral("L2"));
    EXPECT_EQ(c.item(0, "AbateDate").toString(), QStringLiteral("20290101"));
    ASSERT_TRUE(c.save()) << qPrintable(sink.texts().join(QLatin1Char('|')));
    EXPECT_EQ(c.billNo().left(2), QStringLiteral("MZ"));

    ASSERT_EQ(c.approve(), BillAudit::Result::Done) << qPrintable(sink.texts().join(QLatin1Char('|')));
    EXPECT_EQ(isAudit(QStringLiteral("T_Sale_His"), c.billNo()), 1);
    EXPECT_EQ(costOf(QStringLiteral("T_Sale_HisItem"), c.billNo(), 0), money("6"));
    EXPECT_EQ(Money::fromVariant(c.item(0, "Cost")), money("6"));   // shown after the approval
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 15);
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("90"));
    EXPECT_EQ(drugCost(QStringLiteral("A01")), money("6"));
    EXPECT_DOUBLE_EQ(lotQty(QStringLiteral("01"), QStringLiteral("A01"), QStringLiteral("L2")), 5);
    // No customer, so no price list.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtPriceClient")).toInt(), 0);

    ASSERT_EQ(c.withdraw(), BillAudit::Result::Done);
    EXPECT_EQ(isAudit(QStringLiteral("T_Sale_His"), c.billNo()), 0);
    EXPECT_EQ(books(), before);
}

// Another unit of the drug is priced at that unit's retail price; a unit without one at 0.
TEST_P(ClinicSaleTest, UnitTakesItsRetailPrice)
{
    execOk(db(), QStringLiteral("UPDATE TF_PdtUnit SET SalePrice1=1.6 WHERE PdtNo='A01' AND UnitName='片'"));
    Bill c = newBill(Kind::Clinic);
    c.add(QStringLiteral("A01"), 3, QVariant(), QString(), QStringLiteral("片"));
    EXPECT_EQ(Money::fromVariant(c.item(0, "Price")), money("1.6"));
    ASSERT_TRUE(c.items().setValue(QStringLiteral("UnitName"), QStringLiteral("箱")));
    EXPECT_EQ(Money::fromVariant(c.item(0, "Price")), money("0"));
    EXPECT_EQ(c.sale<TdmSaleHis>().retailPrice(QStringLiteral("A01"), QStringLiteral("盒")), money("15"));
}

// Every failing header rule at once, in the bill's order; the duplicate number only after them.
TEST_P(ClinicSaleTest, HeaderRulesAreListedTogether)
{
    Bill c = newBill(Kind::Clinic);
    c.set("IllName", QString());
    c.set("Doctor", QString());
    c.add(QStringLiteral("A01"), 1, 15);
    sink.clear();
    EXPECT_FALSE(c.save());
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("医生姓名不能为空!\n病人姓名不能为空!")});

    c.set("IllName", QStringLiteral("王小明"));
    c.set("Doctor", QStringLiteral("李医生"));
    c.set("StoreNo", QStringLiteral("09"));
    c.set("Sex", QStringLiteral("未知"));
    sink.clear();
    EXPECT_FALSE(c.save());
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("仓库不存在!\n性别只能是男或女!")});

    c.set("StoreNo", QStringLiteral("01"));
    c.set("Sex", QStringLiteral("女"));
    ASSERT_TRUE(c.save()) << qPrintable(sink.texts().join(QLatin1Char('|')));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT CopyQty FROM T_Sale_His")).toInt(), 1);
}

MEDI_INSTANTIATE_DB_TEST(ClinicSaleTest);

} // namespace
} // namespace medi::test
