// The first-business approval at the approval of a receipt and a purchase order, on both
// engines: an unapproved or stopped supplier or drug refuses the bill with every one named and
// nothing written; approved, the same bill goes through; switched off, nothing is asked.

#include "core/DbError.h"
#include "purchase/udmBuyOrder.h"
#include "stock/FirstBusiness.h"
#include "tests/purchase/BuyFixture.h"

using namespace medi::test;
using firstbusiness::Owner;

// Turns the check on and marks P1 and A01 approved and P2 stopped. B02, c03 and D04 are never
// approved here.
class FirstBusiness : public BuyTest {
protected:
    void SetUp() override
    {
        BuyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        execOk(db(), QStringLiteral("UPDATE TS_Setup SET FirstCheck=1"));
        approve(Owner::Supplier, "P1", firstbusiness::Approved);
        approve(Owner::Drug, "A01", firstbusiness::Approved);
        approve(Owner::Supplier, "P2", firstbusiness::Stopped);
    }
    void approve(Owner o, const char* code, int state)
    {
        firstbusiness::setState(db(), o, QString::fromUtf8(code), state, QStringLiteral("质管员"));
    }
    // Counts change-log rows with action 审核, to show that a refused audit logged nothing.
    int approvals() { return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_ChangeLog WHERE Action='审核'")).toInt(); }
};

TEST_P(FirstBusiness, AReceiptNamingAnUnapprovedOrStoppedPartyOrDrugIsRefusedWithNothingWritten)
{
    auto r = newReceipt(db());
    r.set("ProviderNo", QStringLiteral("p2"));   // stopped; typed in small letters
    r.add(QStringLiteral("A01"), 2, 10, QStringLiteral("B1"));
    r.add(QStringLiteral("b02"), 1, 5, QStringLiteral("B1"));   // never approved; typed in small letters
    r.add(QStringLiteral("c03"), 1, 3, QStringLiteral("B1"));   // never approved
    // Saving is never checked; only the audit is.
    ASSERT_TRUE(r.save()) << sink.texts().join(QLatin1Char('|')).toStdString();
    const QString no = r.billNo();
    const auto before = books();
    const int logged = approvals();
    sink.clear();
    EXPECT_EQ(r.dm->audit(*r.s), BillAudit::Result::Conflict);
    // All refusals come in one text joined by newlines. Codes are shown as stored, so p2 and b02
    // appear as P2 and B02, while c03 keeps its stored lower case. A01 is approved and is not
    // named.
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("供应商 P2(O'Neil 药业)已停用,不能购进!\n"
                                                       "药品 B02(板蓝根颗粒)未通过首营品种审核,不能购进!\n"
                                                       "药品 c03(维生素C)未通过首营品种审核,不能购进!")});
    EXPECT_EQ(isAudit(QStringLiteral("T_Buy_Pick"), no), 0);
    EXPECT_EQ(books(), before);
    EXPECT_EQ(approvals(), logged);

    // Approved by quality (the code in any letter case), the same bill reopened goes through.
    approve(Owner::Supplier, "P2", firstbusiness::Approved);
    approve(Owner::Drug, "b02", firstbusiness::Approved);
    approve(Owner::Drug, "C03", firstbusiness::Approved);
    r = open(db(), no);
    sink.clear();
    EXPECT_EQ(r.dm->audit(*r.s), BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
    // The approved receipt adds its 1 unit to B02's stock.
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("B02")), 1);

    // Withdrawing is never refused by it: a drug stopped afterwards still lets the bill go back.
    approve(Owner::Drug, "B02", firstbusiness::Stopped);
    // Passing false withdraws the audit, and it succeeds even though B02 is now stopped.
    EXPECT_EQ(r.dm->audit(*r.s, false), BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(FirstBusiness, ThePurchaseOrderIsJudgedAndTheSwitchOffLetsBothPass)
{
    TdmBuyOrder dm(db());
    BillSession& s = dm.buyOrder();
    billfamily::openNew(s);
    s.head().setValue(QStringLiteral("ProviderNo"), QStringLiteral("P1"));
    s.head().setValue(QStringLiteral("EmpNo"), QStringLiteral("E1"));
    // TradeBill wraps the order session so the same add and save helpers serve it.
    TradeBill order{&s};
    order.add(QStringLiteral("D04"), 3, 7);
    ASSERT_TRUE(order.save()) << sink.texts().join(QLatin1Char('|')).toStdString();
    const QString no = order.billNo();
    sink.clear();
    EXPECT_EQ(dm.audit(s), BillAudit::Result::Conflict);
    // P1 is approved, so only D04 is named.
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("药品 D04(布洛芬缓释胶囊)未通过首营品种审核,不能购进!")});

    // With the switch off, the refused order and a receipt from stopped P2 with unapproved B02
    // both pass.
    execOk(db(), QStringLiteral("UPDATE TS_Setup SET FirstCheck=0"));
    ASSERT_TRUE(billfamily::openBill(s, no));
    sink.clear();
    EXPECT_EQ(dm.audit(s), BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
    auto r = newReceipt(db());
    r.set("ProviderNo", QStringLiteral("P2"));
    r.add(QStringLiteral("B02"), 1, 5, QStringLiteral("B1"));
    ASSERT_TRUE(r.save());
    EXPECT_EQ(r.dm->audit(*r.s), BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(FirstBusiness, TheStateIsSetByCodeWithWhoAndWhenAndLogged)
{
    // Setting a state for an unknown code throws BusinessError, and the message names the drug
    // code.
    EXPECT_THROW(approve(Owner::Supplier, "P9", firstbusiness::Approved), BusinessError);
    try {
        approve(Owner::Drug, "ZZ", firstbusiness::Approved);
    } catch (const BusinessError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("药品ZZ不存在!"));
    }
    // The text "neil" finds only P2, with its state, the operator who set it and a valid date.
    const QList<firstbusiness::Row> rows = firstbusiness::list(db(), Owner::Supplier, QStringLiteral("neil"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].code, QStringLiteral("P2"));
    EXPECT_EQ(rows[0].state, firstbusiness::Stopped);
    EXPECT_EQ(rows[0].oper, QStringLiteral("质管员"));
    EXPECT_TRUE(rows[0].date.isValid());
    // B02, c03 and D04 are the three drugs never approved.
    EXPECT_EQ(firstbusiness::list(db(), Owner::Drug, QString(), firstbusiness::Unapproved).size(), 3);
    // The log keeps the FirstState change as an old and new pair under key P2.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Changes FROM TS_ChangeLog WHERE KeyValue='P2' AND Action='首营审核'")).toString(),
              QStringLiteral("{\"FirstState\":[0,2]}"));
}

MEDI_INSTANTIATE_DB_TEST(FirstBusiness);
