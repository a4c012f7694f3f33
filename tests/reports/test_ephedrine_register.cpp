// Ephedrine compounds in the back office, on both engines: a delivery to a retail customer is
// refused at approval naming its lines (nothing written), a delivery to another customer is not,
// and the register "含麻黄碱类复方制剂销售登记" lists the counter's and the deliveries' sales with the
// buyer's ID number masked for an operator without the GSP right.

#include "core/uPublic_Var.h"
#include "tests/reports/ReportFixture.h"

namespace medi::test {
namespace {

// Tests ephedrine handling on each database engine: a fixture marks product A01 as an ephedrine
// compound, makes client C1 a retail customer and sets a purchase limit of 2, then receives stock
// of A01 and D04. The delivery helper saves a two-line bill (D04 first, then A01 in tablets) for a
// given buyer and ID number. The first test approves such bills and checks refusals and stock. The
// second posts a counter sale and deliveries, then runs the register twice, once under each rights
// string held in the global CurrentRights, which TearDown clears.
const QString ID_A = QStringLiteral("11010519491231002X");

class EphedrineBooks : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // The base SetUp may skip the test or fail fatally; returning here keeps the updates below
        // away from a database that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        execOk(db(), QStringLiteral("UPDATE TF_Pdt SET Ephedrine = 1 WHERE PdtNo = 'A01'"));
        execOk(db(), QStringLiteral("UPDATE TF_Client SET IsRetail = 1 WHERE ClientNo = 'C1'"));
        execOk(db(), QStringLiteral("UPDATE TS_Setup SET EphedrineLimit = 2, EphedrineDaily = 1"));
        receive(QStringLiteral("A01"), 100, 10, QStringLiteral("L1"), QStringLiteral("20370101"));
        receive(QStringLiteral("D04"), 100, 7, QStringLiteral("L2"), QStringLiteral("20370101"));
    }
    void TearDown() override
    {
        // CurrentRights is global, so it is reset here to keep one test's rights out of the next.
        CurrentRights.clear();
        ReportTest::TearDown();
    }

    Bill delivery(const QString& client, const QString& buyer, const QString& id, double tablets)
    {
        Bill b = newBill(Kind::Delivery, client);
        b.set("BuyerName", buyer);
        b.set("BuyerIdNo", id);
        b.add(QStringLiteral("D04"), 1, 9, QStringLiteral("L2"));
        b.add(QStringLiteral("A01"), tablets, 1.5, QStringLiteral("L1"), QStringLiteral("片"));
        // A failed save reports the collected sink messages but still returns the bill, so the
        // caller's approval check shows the next failure.
        EXPECT_TRUE(b.save()) << sink.texts().join(QStringLiteral(" | ")).toStdString();
        return b;
    }
    double onHand(const QString& pdt) { return scalar(db(), QStringLiteral("SELECT Quantity FROM TF_Pdt WHERE PdtNo=?"), {pdt}).toDouble(); }
};

TEST_P(EphedrineBooks, ADeliveryToARetailCustomerIsRefusedAtApprovalNamingItsLines)
{
    // 25 tablets are 2.5 boxes, over the limit of two.
    Bill b = delivery(QStringLiteral("C1"), QStringLiteral("张三"), ID_A, 25);
    // Clearing the sink first means the checks below see only the approval's messages, not the
    // save's.
    sink.clear();
    EXPECT_NE(b.approve(), BillAudit::Result::Done);
    EXPECT_TRUE(sink.texts().join(QLatin1Char('\n')).contains(
        QStringLiteral("含麻黄碱类复方制剂每次限购2个最小包装，本单2.5个:\n第2行 A01(阿莫西林胶囊) 25片")))
        << sink.texts().join(QStringLiteral(" | ")).toStdString();
    // IsAudit still 0 shows the refused approval left the bill unapproved.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT IsAudit FROM T_Sale_Pick WHERE BillNo=?"), {b.billNo()}).toInt(), 0);
    EXPECT_DOUBLE_EQ(onHand(QStringLiteral("A01")), 100) << "nothing posted";
    // The D04 line, which is within no limit, is not posted either: the refusal stops the whole
    // bill.
    EXPECT_DOUBLE_EQ(onHand(QStringLiteral("D04")), 100);

    // The customer's code typed in small letters is the same retail customer.
    Bill typed = delivery(QStringLiteral("c1"), QStringLiteral("张三"), ID_A, 25);
    sink.clear();
    EXPECT_NE(typed.approve(), BillAudit::Result::Done);
    EXPECT_TRUE(sink.texts().join(QLatin1Char('\n')).contains(QStringLiteral("每次限购2个最小包装")))
        << sink.texts().join(QStringLiteral(" | ")).toStdString();

    // A wrong ID number is named too.
    Bill wrong = delivery(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("440301199003071231"), 10);
    sink.clear();
    EXPECT_NE(wrong.approve(), BillAudit::Result::Done);
    EXPECT_TRUE(sink.texts().join(QLatin1Char('\n')).contains(QStringLiteral("购药人身份证号不正确: 440301199003071231")))
        << sink.texts().join(QStringLiteral(" | ")).toStdString();

    // Within the limit it passes; the same quantity to a customer who is no retail customer needs no buyer.
    Bill ok = delivery(QStringLiteral("C1"), QStringLiteral("张三"), ID_A, 20);
    EXPECT_EQ(ok.approve(), BillAudit::Result::Done) << sink.texts().join(QStringLiteral(" | ")).toStdString();
    // C2 is not a retail customer: 250 tablets and an empty buyer and ID number still pass.
    Bill clinic = delivery(QStringLiteral("C2"), QString(), QString(), 250);
    EXPECT_EQ(clinic.approve(), BillAudit::Result::Done) << sink.texts().join(QStringLiteral(" | ")).toStdString();
}

TEST_P(EphedrineBooks, TheRegisterListsEverySaleAndMasksTheIdWithoutTheGspRight)
{
    const QDate today = QDate::currentDate();
    pos::SettleInput in;
    in.storeNo = QStringLiteral("01");
    in.operAcc = QStringLiteral("收银员");
    in.header.buyerName = QStringLiteral("李四");
    in.header.buyerIdNo = QStringLiteral("440301199003071230");
    pos::PosLine l;
    l.pdtNo = QStringLiteral("A01");
    l.quantity = 1;
    // Fills the rest of the counter line from the product's data before it is added.
    pos::completeLine(db(), l, false);
    in.lines << l;
    pos::PosLine other;
    other.pdtNo = QStringLiteral("D04");
    other.quantity = 3;
    pos::completeLine(db(), other, false);
    in.lines << other;
    // The counter's bill number is kept only for the final check that the settlement produced a
    // bill.
    const QString counter = pos::SettlePos(db(), in).billNo;
    Bill b = delivery(QStringLiteral("C1"), QStringLiteral("张三"), ID_A, 20);
    ASSERT_EQ(b.approve(), BillAudit::Result::Done) << sink.texts().join(QStringLiteral(" | ")).toStdString();
    delivery(QStringLiteral("C1"), QStringLiteral("王五"), ID_A, 1);   // saved, never approved

    const report::Declaration* d = report::find(QStringLiteral("含麻黄碱类复方制剂销售登记"));
    ASSERT_NE(d, nullptr);
    report::Params p;
    p.from = today;
    p.to = today;
    // Each register row becomes one "type product batch quantity buyer ID" string. The list is
    // sorted so the comparison does not depend on the order either engine returns. D04's sales and
    // the unapproved 王五 delivery must be absent.
    auto ids = [&] {
        const report::Result r = report::run(db(), *d, p);
        QStringList out;
        for (const report::Row& row : r.rows)
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(row.value(QStringLiteral("BillType")).toString(), row.value(QStringLiteral("PdtNo")).toString(),
                            row.value(QStringLiteral("BatchNo")).toString(), QString::number(num(row, "Quantity")),
                            row.value(QStringLiteral("BuyerName")).toString(), row.value(QStringLiteral("BuyerIdNo")).toString());
        out.sort();
        return out;
    };
    CurrentRights = QStringLiteral("1111");   // no GSP right (5)
    // Masking keeps the first six and last four characters and puts eight asterisks between:
    // 11010519491231002X becomes 110105********002X.
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("销售单 A01 L1 20 张三 110105********002X"),
                                  QStringLiteral("零售单 A01 L1 1 李四 440301********1230")}));
    CurrentRights = QStringLiteral("11111");
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("销售单 A01 L1 20 张三 11010519491231002X"),
                                  QStringLiteral("零售单 A01 L1 1 李四 440301199003071230")}));
    EXPECT_FALSE(counter.isEmpty());
}

} // namespace

MEDI_INSTANTIATE_DB_TEST(EphedrineBooks);

} // namespace medi::test
