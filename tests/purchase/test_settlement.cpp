// Paying suppliers and collecting from customers: the open amounts of v_Buy_Cope / v_Sale_Cope
// (partial payments, refund modes, several payments and returns of one bill, cent sums, cash and
// unapproved bills), the settlement's rows as the program adds them, the checks, the refusal of
// an overpayment at approval, the prepaid balance, and the command line.

#include "core/Dialect.h"
#include "core/Password.h"
#include "framework/QueryRows.h"
#include "trade/PayBill.h"
#include "trade/TradeSearch.h"
#include "tests/purchase/BuyFixture.h"
#include "tests/support/Medictl.h"
#include "tests/support/SysFixture.h"

#include <QJsonArray>

using namespace medi::test;

namespace {
// One item of a bill written by the helpers below: a quantity and a unit price, stored with Agio
// 100. The expected view amounts in these tests equal quantity times price, so {2, 25} makes a
// bill of 50.
struct Line {
    double qty;
    double price;
};
} // namespace

// Builds on BuyTest with two clients. Its helpers write receipts, deliveries and returns straight
// into the bill tables. They also drive settlement and prepayment sessions the way the window
// does, and read back the open-amount view and the bills that "引用" would offer.
class Settlement : public BuyTest {
protected:
    void SetUp() override
    {
        BuyTest::SetUp();
        // When the base fixture skipped or failed, there is no usable database, so the client
        // inserts are not attempted.
        if (IsSkipped() || HasFatalFailure())
            return;
        execOk(db(), QStringLiteral("INSERT INTO TF_Client (ClientNo, ShortName) VALUES ('C1','仁和诊所')"));
        // The doubled quote in these SQL literals stores the number C'2 and a name with an
        // apostrophe. PartiesAndExcludedBillsAreBoundValues relies on that quote to show that
        // party numbers reach the queries as bound values.
        execOk(db(), QStringLiteral("INSERT INTO TF_Client (ClientNo, ShortName) VALUES ('C''2','O''Brien 药房')"));
    }

    // Built from the fixture's engine parameter. It supplies the date literal for the inserts and
    // the date handling of the "引用" query.
    Dialect dialect() const { return Dialect(engine()); }

    // A receipt (delivery) written as approved bills are stored; the views read nothing else.
    void pick(const trade::Side& p, const QString& no, const QString& party, const QList<Line>& lines, int audit = 1, int isPaid = 0)
    {
        const QString area = p.pickHeader;
        // The defaults, IsAudit 1 and IsPaid 0, make an approved bill sold on credit. Only such
        // bills reach the cope view. Passing audit 0 or isPaid 1 produces the unapproved and cash
        // bills that CashAndUnapprovedBillsAreNeverOffered expects to stay out.
        execOk(db(), QStringLiteral("INSERT INTO %1 (BillNo, BillDate, %2, EmpNo, IsAudit, IsPaid, GatheringTerm) VALUES (?,?,?,'E1',?,?,10)")
                         .arg(area, p.partyColumn),
               {no, dialect().dateValue(QDate::currentDate()), party, audit, isPaid});
        // Each Line becomes one item row of product A01, so a bill's amount is the sum over its
        // lines.
        for (const Line& l : lines)
            execOk(db(), QStringLiteral("INSERT INTO %1 (BillNo, PdtNo, UnitName, Quantity, Price, Agio) VALUES (?,'A01','盒',?,?,100)")
                             .arg(p.pickItems),
                   {no, l.qty, l.price});
    }
    // Writes a return bill whose items all name pickNo as the receipt they return against. mode is
    // stored as RefundMode; EachRefundModeAndThePrepaidMoneyItMakes shows what modes 0, 1 and 2 do
    // to the view and to the prepaid balance.
    void back(const trade::Side& p, const QString& no, const QString& party, int mode, const QString& pickNo, const QList<Line>& lines,
              int audit = 1)
    {
        execOk(db(), QStringLiteral("INSERT INTO %1 (BillNo, BillDate, %2, EmpNo, StoreNo, IsAudit, RefundMode) VALUES (?,?,?,'E1','01',?,?)")
                         .arg(p.backHeader, p.partyColumn),
               {no, dialect().dateValue(QDate::currentDate()), party, audit, mode});
        // PickBillNo on the return's items is what ties it to the receipt.
        // SeveralPaymentsAndReturnsOfOneBillNeverMultiply shows that the party of the return must
        // also match.
        for (const Line& l : lines)
            execOk(db(), QStringLiteral("INSERT INTO %1 (BillNo, PdtNo, UnitName, Quantity, Price, Agio, PickBillNo) VALUES (?,'A01','盒',?,?,100,?)")
                             .arg(p.backItems),
                   {no, l.qty, l.price, pickNo});
    }

    // A new settlement of the party in a session of its own, the given bills added as "引用" does.
    std::unique_ptr<BillSession> settle(const trade::Side& p, const QString& party, const QStringList& picks, int payType = 1)
    {
        // Each settlement gets its own session, so two open settlements of one bill can coexist,
        // as the overpayment test needs.
        auto s = std::make_unique<BillSession>(paybill::settleDef(p), db());
        billfamily::openNew(*s);
        EXPECT_TRUE(s->head().setValue(p.partyColumn, party));
        EXPECT_TRUE(s->head().setValue(QStringLiteral("EmpNo"), QStringLiteral("E1")));
        EXPECT_TRUE(s->head().setValue(QStringLiteral("PayType"), payType));
        // addOpenBills returns how many rows it added. Expecting picks.size() checks that every
        // requested bill was offered and added; an empty list adds none and still gives a session
        // that can be saved.
        EXPECT_EQ(paybill::addOpenBills(*s, p, picks), picks.size());
        return s;
    }
    // Sets the payment of the row of that bill.
    static void pay(BillSession& s, const QString& pickNo, const char* amount)
    {
        // A failed ASSERT here returns from this helper only, so the calling test continues but is
        // already marked failed.
        ASSERT_TRUE(s.items().locate(QStringLiteral("PickBillNo"), pickNo));
        // money() turns the decimal text into a Money, and the field is set from its double value.
        // An amount such as "100.01" therefore reaches the row as the nearest double.
        ASSERT_TRUE(s.items().setValue(QStringLiteral("PaySum"), money(amount).toDouble()));
        s.items().post();
    }
    static bool saveAndApprove(BillSession& s)
    {
        // The && short-circuits: approval is tried only after a successful save, and the result is
        // true only if both succeed.
        return s.ds().Save(s.db()) && paybill::audit(s, true) == BillAudit::Result::Done;
    }
    std::unique_ptr<BillSession> prepay(const trade::Side& p, const QString& party, const char* amount, bool approve)
    {
        // Unlike a settlement, a prepayment carries its amount in the header PaySum and has no
        // bill rows.
        auto s = std::make_unique<BillSession>(paybill::preDef(p), db());
        billfamily::openNew(*s);
        EXPECT_TRUE(s->head().setValue(p.partyColumn, party));
        EXPECT_TRUE(s->head().setValue(QStringLiteral("EmpNo"), QStringLiteral("E1")));
        EXPECT_TRUE(s->head().setValue(QStringLiteral("PaySum"), money(amount).toDouble()));
        EXPECT_TRUE(s->ds().Save(db()));
        // An unapproved prepayment is still saved, which lets
        // PrepaidBalanceCountsApprovedMoneyOnly show that it adds nothing to the balance.
        if (approve)
            EXPECT_EQ(paybill::audit(*s, true), BillAudit::Result::Done);
        return s;
    }

    // The view's row of a bill: BillAmt, PaidAmt, BackAmt, PaidBackAmt, CopeAmt; empty when the
    // bill is not in the view.
    QList<Money> cope(const trade::Side& p, const QString& no)
    {
        // The view name comes from the side's catalogue, so one helper serves both buying and
        // selling, and the bill number is bound.
        QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT BillAmt, PaidAmt, BackAmt, PaidBackAmt, CopeAmt FROM %1 WHERE PickBillNo=?").arg(bills::tablesOf(p.catalogue).copeView),
                                {no});
        // An empty result is how the tests assert that unapproved and cash bills are absent from
        // the view.
        if (!q.next())
            return {};
        QList<Money> out;
        // The five values are read in the SELECT's column order, matching the order given in the
        // comment above.
        for (int i = 0; i < 5; ++i)
            out << Money::fromVariant(q.value(i));
        return out;
    }
    // The bills the "引用" selection offers the party.
    QStringList offered(const trade::Side& p, const QString& party, const QStringList& excluded = {})
    {
        // Builds the same query the selection window runs for this party, leaving out the excluded
        // bill numbers. The base query's binds carry both the party and the exclusions.
        const SearchCatalogue c = buycat::selectCope(p, party, excluded,
                                                     dialect(), QDate::currentDate());
        QueryRows rows;
        rows.load(db(), c.baseQuery, c.baseBinds);
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, QStringLiteral("BillNo")).toString();
        return out;
    }
    // Lets an expected view row be written as decimal text, e.g. m({"100", "60", "0", "0", "40"}),
    // and compared exactly against the Money values returned by cope().
    QList<Money> m(std::initializer_list<const char*> v)
    {
        QList<Money> out;
        for (const char* x : v)
            out << money(x);
        return out;
    }
};

TEST_P(Settlement, PartialPaymentLeavesTheRestOfferedAndWithdrawalRestoresIt)
{
    const trade::Side& p = trade::buySide();
    pick(p, QStringLiteral("JH1"), QStringLiteral("P1"), {{1, 100}});
    // Two lines of 25 make JH2 a bill of 50, with nothing paid and nothing returned.
    pick(p, QStringLiteral("JH2"), QStringLiteral("P1"), {{2, 25}});
    EXPECT_EQ(offered(p, QStringLiteral("P1")), (QStringList{"JH1", "JH2"}));

    auto s = settle(p, QStringLiteral("P1"), {QStringLiteral("JH1"), QStringLiteral("JH2")});
    // Each row proposes the whole open amount, with the view's amounts copied.
    ASSERT_EQ(s->items().count(), 2);
    EXPECT_EQ(Money::fromVariant(s->items().value(0, s->items().indexOf(QStringLiteral("PaySum")))), money("100"));
    EXPECT_EQ(Money::fromVariant(s->items().value(1, s->items().indexOf(QStringLiteral("CopeAmt")))), money("50"));
    // Only JH1's proposal is lowered, to 60; JH2 keeps its proposed 50 and is paid in full by the
    // same approval.
    pay(*s, QStringLiteral("JH1"), "60");
    ASSERT_TRUE(saveAndApprove(*s));

    // Paid 60 of 100 leaves CopeAmt 40, and JH2's paid 50 leaves 0. That is why only JH1 is still
    // offered afterwards.
    EXPECT_EQ(cope(p, QStringLiteral("JH1")), m({"100", "60", "0", "0", "40"}));
    EXPECT_EQ(cope(p, QStringLiteral("JH2")), m({"50", "50", "0", "0", "0"}));
    EXPECT_EQ(offered(p, QStringLiteral("P1")), QStringList{"JH1"});
    // The next settlement proposes the remainder.
    auto next = settle(p, QStringLiteral("P1"), {QStringLiteral("JH1")});
    EXPECT_EQ(Money::fromVariant(next->items().value(0, next->items().indexOf(QStringLiteral("PaySum")))), money("40"));

    // Withdrawing approval of the first settlement removes its payments from the view, so JH1 is
    // open for the full 100 again and JH2 is offered once more.
    ASSERT_EQ(paybill::audit(*s, false), BillAudit::Result::Done);
    EXPECT_EQ(cope(p, QStringLiteral("JH1")), m({"100", "0", "0", "0", "100"}));
    EXPECT_EQ(offered(p, QStringLiteral("P1")), (QStringList{"JH1", "JH2"}));
}

TEST_P(Settlement, EachRefundModeAndThePrepaidMoneyItMakes)
{
    // 冲应付 lowers the debt; 转预付 leaves it and adds to the prepaid balance; 退现款 leaves it.
    const struct {
        int mode;
        const char* paidBack;
        const char* open;
        const char* prepaid;
    } cases[] = {{0, "0", "70", "0"}, {1, "30", "100", "30"}, {2, "30", "100", "0"}};
    const trade::Side& p = trade::buySide();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The tables are emptied before every case so the same bill numbers can be written again
        // and the cases cannot add up across iterations.
        execOk(db(), QStringLiteral("DELETE FROM T_Buy_Back"));
        execOk(db(), QStringLiteral("DELETE FROM T_Buy_BackItem"));
        execOk(db(), QStringLiteral("DELETE FROM T_Buy_Pick"));
        execOk(db(), QStringLiteral("DELETE FROM T_Buy_PickItem"));
        pick(p, QStringLiteral("JH1"), QStringLiteral("P1"), {{1, 100}});
        back(p, QStringLiteral("TH1"), QStringLiteral("P1"), c.mode, QStringLiteral("JH1"), {{3, 10}});
        // An unapproved return counts for nothing.
        back(p, QStringLiteral("TH2"), QStringLiteral("P1"), c.mode, QStringLiteral("JH1"), {{1, 5}}, 0);
        // BackAmt is 30 in every mode, because only the approved TH1 (3 × 10) counts and TH2's 5
        // does not.
        EXPECT_EQ(cope(p, QStringLiteral("JH1")), m({"100", "0", "30", c.paidBack, c.open}));
        EXPECT_EQ(paybill::prepaidBalance(db(), p, QStringLiteral("P1")), money(c.prepaid));
    }
}

TEST_P(Settlement, SeveralPaymentsAndReturnsOfOneBillNeverMultiply)
{
    const trade::Side& p = trade::buySide();
    // The receipt is 60 + 2 × 20 = 100, spread over two item rows.
    pick(p, QStringLiteral("JH1"), QStringLiteral("P1"), {{1, 60}, {2, 20}});
    for (const char* amount : {"10", "20"}) {
        auto s = settle(p, QStringLiteral("P1"), {QStringLiteral("JH1")});
        pay(*s, QStringLiteral("JH1"), amount);
        ASSERT_TRUE(saveAndApprove(*s));
    }
    back(p, QStringLiteral("TH1"), QStringLiteral("P1"), 0, QStringLiteral("JH1"), {{1, 2}, {1, 3}});
    back(p, QStringLiteral("TH2"), QStringLiteral("P1"), 2, QStringLiteral("JH1"), {{1, 4}});
    // A return of another supplier naming the receipt does not touch it.
    back(p, QStringLiteral("TH3"), QStringLiteral("P2"), 0, QStringLiteral("JH1"), {{1, 50}});
    // Paid 10 + 20 = 30; returned 2 + 3 from TH1 plus 4 from TH2 gives BackAmt 9. Only the mode-2
    // return, TH2, counts as paid back, at 4. Open is 100 − 30 − 9 + 4 = 65, and TH3's 50 of P2 is
    // not counted. These sums must stay single even though the bill has two payments, two return
    // bills and two return items.
    EXPECT_EQ(cope(p, QStringLiteral("JH1")), m({"100", "30", "9", "4", "65"}));
}

TEST_P(Settlement, CentsPaidInFullLeaveExactlyNothing)
{
    const trade::Side& p = trade::buySide();
    // In binary floating point 0.10 + 0.20 is not exactly 0.3. The test requires both the proposal
    // and the remaining open amount to come out exact.
    pick(p, QStringLiteral("JH1"), QStringLiteral("P1"), {{1, 0.10}, {1, 0.20}});
    auto s = settle(p, QStringLiteral("P1"), {QStringLiteral("JH1")});
    EXPECT_EQ(Money::fromVariant(s->items().value(0, s->items().indexOf(QStringLiteral("PaySum")))), money("0.3"));
    ASSERT_TRUE(saveAndApprove(*s));
    // Compared as an exact 0.0 double, so any floating remainder left by the view would fail here.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT CopeAmt FROM v_Buy_Cope WHERE PickBillNo='JH1'")).toDouble(), 0.0);
    EXPECT_TRUE(offered(p, QStringLiteral("P1")).isEmpty());
}

TEST_P(Settlement, CashAndUnapprovedBillsAreNeverOffered)
{
    for (const trade::Side* p : {&trade::buySide(), &trade::saleSide()}) {
        // buying selects the party kind: provider P1 for receipts, client C1 for deliveries.
        const QString party = p->buying ? QStringLiteral("P1") : QStringLiteral("C1");
        pick(*p, QStringLiteral("B1"), party, {{1, 10}});
        pick(*p, QStringLiteral("B2"), party, {{1, 10}}, 0);
        pick(*p, QStringLiteral("B3"), party, {{1, 10}}, 1, 1);
        EXPECT_EQ(offered(*p, party), QStringList{"B1"});
        EXPECT_TRUE(cope(*p, QStringLiteral("B2")).isEmpty());
        EXPECT_TRUE(cope(*p, QStringLiteral("B3")).isEmpty());
        // The program adds only what the selection offers.
        auto s = std::make_unique<BillSession>(paybill::settleDef(*p), db());
        billfamily::openNew(*s);
        s->head().setValue(p->partyColumn, party);
        // Of the three requested bills only B1 is open and offered, so exactly one row is added,
        // whatever order the list is in.
        EXPECT_EQ(paybill::addOpenBills(*s, *p, {QStringLiteral("B2"), QStringLiteral("B3"), QStringLiteral("B1")}), 1);
        // B1 is already a row of this settlement, so requesting it again adds nothing.
        EXPECT_EQ(paybill::addOpenBills(*s, *p, {QStringLiteral("B1")}), 0);
        // Rows a user tries to add never appear.
        EXPECT_FALSE(s->items().append());
        EXPECT_EQ(s->items().count(), 1);
    }
}

TEST_P(Settlement, PartiesAndExcludedBillsAreBoundValues)
{
    const trade::Side& p = trade::saleSide();
    pick(p, QStringLiteral("X'1"), QStringLiteral("C'2"), {{1, 10}});
    pick(p, QStringLiteral("X2"), QStringLiteral("C'2"), {{1, 10}});
    pick(p, QStringLiteral("X3"), QStringLiteral("C1"), {{1, 10}});
    EXPECT_EQ(offered(p, QStringLiteral("C'2")), (QStringList{"X'1", "X2"}));
    EXPECT_EQ(offered(p, QStringLiteral("C'2"), {QStringLiteral("X'1")}), QStringList{"X2"});
    // This party text matches no party when it is bound as a value, so nothing is offered.
    EXPECT_EQ(offered(p, QStringLiteral("C1') OR ('1'='1")), QStringList());
    auto s = settle(p, QStringLiteral("C'2"), {QStringLiteral("X'1")});
    EXPECT_EQ(paybill::pickedBills(*s), QStringList{"X'1"});
    // X3 belongs to C1, and the second text matches no bill, so neither is added.
    EXPECT_EQ(paybill::addOpenBills(*s, p, {QStringLiteral("X3"), QStringLiteral("X2') OR ('1'='1")}), 0);
}

TEST_P(Settlement, OverpaymentAndASecondSettlementOfOneBillAreRefused)
{
    const trade::Side& p = trade::buySide();
    pick(p, QStringLiteral("JH1"), QStringLiteral("P1"), {{1, 100}});
    auto over = settle(p, QStringLiteral("P1"), {QStringLiteral("JH1")});
    // One cent more than the open 100; the save is accepted, and the refusal comes only at
    // approval.
    pay(*over, QStringLiteral("JH1"), "100.01");
    ASSERT_TRUE(over->ds().Save(db()));
    sink.clear();
    EXPECT_NE(paybill::audit(*over, true), BillAudit::Result::Done);
    // The message names the bill and the open amount it was measured against, formatted with two
    // decimals.
    EXPECT_TRUE(sink.texts().contains(QStringLiteral("进货单JH1的本次付款超过应付金额100.00!"))) << sink.texts().join('|').toStdString();
    // The refused approval leaves the stored settlement unapproved.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT IsAudit FROM T_Buy_Pay WHERE BillNo=?"), {over->head().value(QStringLiteral("BillNo"))}).toInt(), 0);

    // Two open settlements of the receipt, each proposing the whole amount.
    auto first = settle(p, QStringLiteral("P1"), {QStringLiteral("JH1")});
    auto second = settle(p, QStringLiteral("P1"), {QStringLiteral("JH1")});
    ASSERT_TRUE(first->ds().Save(db()));
    ASSERT_TRUE(second->ds().Save(db()));
    // first and second were both saved while JH1 was open for 100. Once first is approved, the
    // open amount is 0, and second's proposal of 100 exceeds it.
    ASSERT_TRUE(saveAndApprove(*first));
    sink.clear();
    EXPECT_NE(paybill::audit(*second, true), BillAudit::Result::Done);
    EXPECT_TRUE(sink.texts().contains(QStringLiteral("进货单JH1的本次付款超过应付金额0.00!"))) << sink.texts().join('|').toStdString();
    // Only first's payment counts, so JH1 is paid exactly once.
    EXPECT_EQ(cope(p, QStringLiteral("JH1")), m({"100", "100", "0", "0", "0"}));
}

TEST_P(Settlement, PrepaidBalanceCountsApprovedMoneyOnlyAndApplyingMoreIsRefused)
{
    const trade::Side& p = trade::buySide();
    prepay(p, QStringLiteral("P1"), "500", true);
    prepay(p, QStringLiteral("P1"), "200", false);
    // P2's money is kept out of P1's balance, and the unapproved 200 is not counted, so P1 holds
    // 500.
    prepay(p, QStringLiteral("P2"), "70", true);
    EXPECT_EQ(paybill::prepaidBalance(db(), p, QStringLiteral("P1")), money("500"));

    pick(p, QStringLiteral("JH1"), QStringLiteral("P1"), {{1, 300}});
    pick(p, QStringLiteral("JH2"), QStringLiteral("P1"), {{1, 400}});
    // PayType 2 makes this settlement draw on the prepaid money. Paying JH1's 300 leaves 500 − 300
    // = 200.
    auto applied = settle(p, QStringLiteral("P1"), {QStringLiteral("JH1")}, 2);
    ASSERT_TRUE(saveAndApprove(*applied));
    EXPECT_EQ(paybill::prepaidBalance(db(), p, QStringLiteral("P1")), money("200"));

    auto tooMuch = settle(p, QStringLiteral("P1"), {QStringLiteral("JH2")}, 2);
    ASSERT_TRUE(tooMuch->ds().Save(db()));
    const QString tooMuchNo = tooMuch->head().value(QStringLiteral("BillNo")).toString();
    sink.clear();
    // JH2's 400 is more than the remaining 200, so approval is refused, and the balance is
    // unchanged.
    EXPECT_NE(paybill::audit(*tooMuch, true), BillAudit::Result::Done);
    EXPECT_TRUE(sink.texts().contains(QStringLiteral("预付款余额不足，余额只有200.00!"))) << sink.texts().join('|').toStdString();
    EXPECT_EQ(paybill::prepaidBalance(db(), p, QStringLiteral("P1")), money("200"));
    // Paying it as a payable is not limited by the prepaid money.
    ASSERT_TRUE(billfamily::openBill(*tooMuch, tooMuchNo));
    ASSERT_TRUE(tooMuch->head().setValue(QStringLiteral("PayType"), 1));
    EXPECT_TRUE(saveAndApprove(*tooMuch));
}

TEST_P(Settlement, CheckMessagesOfBothBills)
{
    for (const trade::Side* p : {&trade::buySide(), &trade::saleSide()}) {
        BillSession s(paybill::settleDef(*p), db());
        billfamily::openNew(s);
        s.head().setValue(QStringLiteral("BillNo"), QString());
        s.head().setValue(QStringLiteral("BillDate"), QVariant());
        sink.clear();
        EXPECT_FALSE(s.ds().Save(db()));
        // The sink holds the four messages as one text separated by newlines, in this order;
        // joining with '|' leaves that single text as it is. The party message differs by side.
        EXPECT_EQ(sink.texts().join('|'),
                  QStringList({"单号不能为空!", "结算日期不能为空!", p->partyEmpty, "业务员不能为空!"}).join('\n'));

        const QString party = p->buying ? QStringLiteral("P1") : QStringLiteral("C1");
        pick(*p, QStringLiteral("B1"), party, {{1, 10}});
        auto zero = settle(*p, party, {QStringLiteral("B1")});
        // A zero payment is refused at save with the side's own message, unlike an overpayment,
        // which is refused at approval.
        pay(*zero, QStringLiteral("B1"), "0");
        sink.clear();
        EXPECT_FALSE(zero->ds().Save(db()));
        EXPECT_EQ(sink.texts(), QStringList{p->payNotPositive});
        // A settlement without rows saves.
        auto empty = settle(*p, party, {});
        EXPECT_TRUE(empty->ds().Save(db()));

        BillSession pre(paybill::preDef(*p), db());
        billfamily::openNew(pre);
        pre.head().setValue(p->partyColumn, party);
        pre.head().setValue(QStringLiteral("EmpNo"), QStringLiteral("E1"));
        // The number of a settlement may not be used again by a prepayment.
        pre.head().setValue(QStringLiteral("BillNo"), empty->head().value(QStringLiteral("BillNo")));
        sink.clear();
        EXPECT_FALSE(pre.ds().Save(db()));
        // With PaySum still unset, the amount check fails first and the duplicate number is not
        // reported yet.
        EXPECT_EQ(sink.texts(), QStringList{p->preSumNotPositive});
        pre.head().setValue(QStringLiteral("PaySum"), 5);
        sink.clear();
        EXPECT_FALSE(pre.ds().Save(db()));
        // Once the amount is valid, the number taken from the saved settlement is refused.
        // Prepayments and settlements therefore cannot share a number.
        EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("单号不能重复!")});
        pre.head().setValue(QStringLiteral("BillNo"), QStringLiteral("YF-1"));
        EXPECT_TRUE(pre.ds().Save(db()));
        // Each window lists its own kind only.
        BillSession all(paybill::preDef(*p), db());
        billfamily::openAll(all);
        EXPECT_EQ(all.head().count(), 2);   // the stored prepayment and the new one
        EXPECT_TRUE(billfamily::openBill(all, QStringLiteral("YF-1")));
        // The settlement's number exists, but the prepayment window does not open it.
        EXPECT_FALSE(billfamily::openBill(all, empty->head().value(QStringLiteral("BillNo")).toString()));
    }
}

TEST_P(Settlement, ReceivablesOfADeliveryCollectedInPart)
{
    const trade::Side& p = trade::saleSide();
    // The delivery is 4 × 25 = 100, and the mode-0 return of 25 lowers what is owed.
    pick(p, QStringLiteral("XS1"), QStringLiteral("C1"), {{4, 25}});
    back(p, QStringLiteral("XT1"), QStringLiteral("C1"), 0, QStringLiteral("XS1"), {{1, 25}});
    auto s = settle(p, QStringLiteral("C1"), {QStringLiteral("XS1")});
    // The proposal is the open amount, 100 − 25 = 75.
    EXPECT_EQ(Money::fromVariant(s->items().value(0, s->items().indexOf(QStringLiteral("PaySum")))), money("75"));
    pay(*s, QStringLiteral("XS1"), "70");
    ASSERT_TRUE(saveAndApprove(*s));
    // After collecting 70, CopeAmt is 100 − 70 − 25 = 5, so the delivery is still offered.
    EXPECT_EQ(cope(p, QStringLiteral("XS1")), m({"100", "70", "25", "0", "5"}));
    EXPECT_EQ(offered(p, QStringLiteral("C1")), QStringList{"XS1"});
}

// Runs every TEST_P of Settlement over the parameters this macro supplies.
MEDI_INSTANTIATE_DB_TEST(Settlement);

// The command line pays receipts as the window does.
class SettlementCli : public Settlement {
protected:
    void SetUp() override
    {
        Settlement::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            // The inner block ends the started system before the operator row is written, so only
            // the database content carries over into the runs.
            auto sys = startSys(scratch(), folder(), Program::Tool);
            ASSERT_TRUE(sys->connected());
        }
        // The operator that run() logs in with. Only the hash of "pw" is stored.
        execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
               {QStringLiteral("会计"), password::hash(QStringLiteral("pw")), rightsWithout({})});
    }
    Outcome run(const QStringList& args, const QByteArray& input = {})
    {
        // Every call is a "bill" subcommand run as 会计. input is handed to the process along with
        // the arguments.
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), QStringList{QStringLiteral("bill")} + args, input,
                          QStringLiteral("会计"), QStringLiteral("pw"));
    }
};

TEST_P(SettlementCli, ReceiptsPaidInPartAndInFullAndOverpaymentRefused)
{
    const trade::Side& p = trade::buySide();
    pick(p, QStringLiteral("JH1"), QStringLiteral("P1"), {{1, 100}});
    pick(p, QStringLiteral("JH2"), QStringLiteral("P1"), {{1, 50}});
    const QString kind = QStringLiteral("进货结算单");
    // The CopeAmt of 1 sent for JH1 is not kept: show returns the view's 100. JH2, sent without
    // PaySum, gets its whole open 50 proposed.
    Outcome o = run({QStringLiteral("save"), kind},
                    R"({"header": {"ProviderNo": "P1", "EmpNo": "E1", "PayType": 1},
                        "items": [{"PickBillNo": "JH1", "PaySum": 60, "CopeAmt": 1}, {"PickBillNo": "JH2"}]})");
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    const QString no = o.json().value(QStringLiteral("BillNo")).toString();
    o = run({QStringLiteral("show"), kind, no});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    const QJsonArray items = o.json().value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toObject().value(QStringLiteral("CopeAmt")).toDouble(), 100);
    EXPECT_EQ(items[0].toObject().value(QStringLiteral("PaySum")).toDouble(), 60);
    EXPECT_EQ(items[1].toObject().value(QStringLiteral("PaySum")).toDouble(), 50);
    ASSERT_EQ(run({QStringLiteral("audit"), kind, no}).code, 0);
    // After approval JH1 is open for 100 − 60 = 40. JH2 is fully paid, which the next save relies
    // on.
    EXPECT_EQ(cope(p, QStringLiteral("JH1")).value(4), money("40"));

    // A bill already paid in full, another party's or an unknown one is refused by name.
    o = run({QStringLiteral("save"), kind}, R"({"header": {"ProviderNo": "P1", "EmpNo": "E1"}, "items": [{"PickBillNo": "JH2"}]})");
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(o.err.contains(QStringLiteral("不是该供应商未付清的进货单: JH2"))) << o.err.toStdString();
    // A header with PayType 3 and no items is also refused.
    o = run({QStringLiteral("save"), kind}, R"({"header": {"ProviderNo": "P1", "EmpNo": "E1", "PayType": 3}})");
    EXPECT_EQ(o.code, 1);

    o = run({QStringLiteral("save"), kind},
            R"({"header": {"ProviderNo": "P1", "EmpNo": "E1"}, "items": [{"PickBillNo": "JH1", "PaySum": 41}]})");
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    o = run({QStringLiteral("audit"), kind, o.json().value(QStringLiteral("BillNo")).toString()});
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(o.err.contains(QStringLiteral("进货单JH1的本次付款超过应付金额40.00!"))) << o.err.toStdString();

    // A prepayment carries its money in the header.
    o = run({QStringLiteral("save"), QStringLiteral("进货预付款")}, R"({"header": {"ProviderNo": "P1", "EmpNo": "E1", "PaySum": 80}})");
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    const QString pre = o.json().value(QStringLiteral("BillNo")).toString();
    ASSERT_EQ(run({QStringLiteral("audit"), QStringLiteral("进货预付款"), pre}).code, 0);
    // In this test the approved 80 is the only prepayment P1 has, so it is the whole balance.
    EXPECT_EQ(paybill::prepaidBalance(db(), p, QStringLiteral("P1")), money("80"));
    // A prepayment is no settlement.
    EXPECT_EQ(run({QStringLiteral("show"), kind, pre}).code, 1);
}

// Runs every TEST_P of SettlementCli over the parameters this macro supplies.
MEDI_INSTANTIATE_DB_TEST(SettlementCli);
