// What a delivery and a clinic sale may not take out, on both engines: the approval refuses rows
// whose drug or batch is on a standing stop-sale notice or whose batch is expired, naming them
// and posting nothing; the batch a new row proposes skips such batches. A withdrawal is never
// refused.

#include "core/Dialect.h"
#include "stock/SaleRule.h"
#include "tests/support/SaleStop.h"
#include "tests/sales/SaleFixture.h"

#include <QDate>

namespace medi::test {
namespace {

QDate today() { return QDate::currentDate(); }
QString expiry(int daysFromToday) { return today().addDays(daysFromToday).toString(QStringLiteral("yyyyMMdd")); }

class SaleStopTest : public SaleTest {
protected:
    void SetUp() override
    {
        SaleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // L0 expired yesterday, L1 expires first of the good ones, L2 later.
        receive(QStringLiteral("A01"), 10, 8, QStringLiteral("L0"), expiry(-1));
        receive(QStringLiteral("A01"), 10, 8, QStringLiteral("L1"), expiry(100));
        receive(QStringLiteral("A01"), 10, 8, QStringLiteral("L2"), expiry(300));
        receive(QStringLiteral("D04"), 10, 5, QStringLiteral("K1"), expiry(300));
        sink.clear();
    }

    void notice(const QString& no, const QString& pdt, const QString& batch, const QDate& lift = {})
    {
        stopSale(db(), no, pdt, batch, lift);
    }
    static const char* headerTable(Kind k) { return k == Kind::Clinic ? "T_Sale_His" : "T_Sale_Pick"; }
};

// Each refusal, for the delivery and for the clinic sale (which reuses the delivery's rule):
// the message names the drug and batch and why; the bill stays unapproved, the books as they
// were. A notice lifted today or earlier refuses nothing; one lifted from tomorrow still stands.
TEST_P(SaleStopTest, ApprovalRefusesStoppedAndExpiredRows)
{
    struct Case {
        const char* name;
        QList<StopNotice> notices;
        const char* batch;     // of the A01 row
        QString refusal;   // null: approved
    };
    const QList<Case> cases = {
        {"drug stopped", {{"A01", "", {}}}, "L1", QStringLiteral("A01(阿莫西林胶囊)批号L1：已停售(停售通知单G1)")},
        {"row's batch stopped", {{"A01", "L1", {}}}, "L1", QStringLiteral("A01(阿莫西林胶囊)批号L1：已停售(停售通知单G1)")},
        {"another batch stopped", {{"A01", "L2", {}}}, "L1", {}},
        {"another drug stopped", {{"B02", "", {}}}, "L1", {}},
        {"lifted today", {{"A01", "", today()}}, "L1", {}},
        {"lifted last week", {{"A01", "L1", today().addDays(-7)}}, "L1", {}},
        {"lifted from tomorrow", {{"A01", "", today().addDays(1)}}, "L1", QStringLiteral("已停售(停售通知单G1)")},
        {"expired batch", {}, "L0", QStringLiteral("A01(阿莫西林胶囊)批号L0：已过有效期(%1)").arg(expiry(-1))},
    };
    for (Kind k : {Kind::Delivery, Kind::Clinic}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(headerTable(k)) + " " + c.name);
            replaceSaleStops(db(), c.notices, QStringLiteral("G"));
            const auto before = books();
            Bill b = newBill(k);
            b.add(QStringLiteral("D04"), 1, 9);
            b.add(QStringLiteral("A01"), 2, 12, QString::fromLatin1(c.batch));
            ASSERT_TRUE(b.save());
            sink.clear();
            const BillAudit::Result r = b.approve();
            if (c.refusal.isNull()) {
                EXPECT_EQ(r, BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
                EXPECT_EQ(isAudit(QString::fromLatin1(headerTable(k)), b.billNo()), 1);
                ASSERT_EQ(b.withdraw(), BillAudit::Result::Done);
                EXPECT_EQ(books(), before);
                continue;
            }
            EXPECT_EQ(r, BillAudit::Result::Conflict);
            ASSERT_EQ(sink.texts().size(), 1);
            const QString msg = sink.texts().first();
            EXPECT_TRUE(msg.contains(c.refusal)) << msg.toStdString();
            EXPECT_TRUE(msg.endsWith(QStringLiteral("以上药品已停售或已过有效期，不能审核！"))) << msg.toStdString();
            EXPECT_FALSE(msg.contains(QStringLiteral("D04"))) << "the sellable row is not named";
            EXPECT_EQ(isAudit(QString::fromLatin1(headerTable(k)), b.billNo()), 0);
            EXPECT_EQ(books(), before);
        }
    }
}

// Every refused row is named once, even when its drug has several notices; a notice made after
// the approval does not hold back the withdrawal.
TEST_P(SaleStopTest, EveryRefusedRowIsNamedAndWithdrawalIsNeverRefused)
{
    Bill ok = newBill(Kind::Delivery);
    ok.add(QStringLiteral("A01"), 1, 12, QStringLiteral("L2"));
    ASSERT_TRUE(ok.save());
    ASSERT_EQ(ok.approve(), BillAudit::Result::Done);

    notice(QStringLiteral("G1"), QStringLiteral("A01"), QStringLiteral("L1"));
    notice(QStringLiteral("G2"), QStringLiteral("A01"), QStringLiteral("L9"));
    notice(QStringLiteral("G3"), QStringLiteral("D04"), QString());
    Bill b = newBill(Kind::Delivery);
    b.add(QStringLiteral("A01"), 1, 12, QStringLiteral("L1"));
    b.add(QStringLiteral("A01"), 1, 12, QStringLiteral("L0"));
    b.add(QStringLiteral("D04"), 1, 9, QStringLiteral("K1"));
    b.add(QStringLiteral("A01"), 1, 12, QStringLiteral("L2"));
    ASSERT_TRUE(b.save());
    sink.clear();
    EXPECT_EQ(b.approve(), BillAudit::Result::Conflict);
    ASSERT_EQ(sink.texts().size(), 1);
    const QStringList lines = sink.texts().first().split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("A01(阿莫西林胶囊)批号L1：已停售(停售通知单G1)"),
                                  QStringLiteral("A01(阿莫西林胶囊)批号L0：已过有效期(%1)").arg(expiry(-1)),
                                  QStringLiteral("D04(布洛芬缓释胶囊)批号K1：已停售(停售通知单G3)"), QStringLiteral("以上药品已停售或已过有效期，不能审核！")}));

    notice(QStringLiteral("G4"), QStringLiteral("A01"), QString());
    EXPECT_EQ(ok.withdraw(), BillAudit::Result::Done);
}

// A row whose unit is no longer one of its drug's is named before a stopped batch, alone and
// with the unit message, and the bill posts nothing: the posting checks the units first.
TEST_P(SaleStopTest, UnknownUnitIsNamedBeforeStoppedBatch)
{
    notice(QStringLiteral("G1"), QStringLiteral("A01"), QStringLiteral("L1"));
    for (Kind k : {Kind::Delivery, Kind::Clinic}) {
        SCOPED_TRACE(headerTable(k));
        const auto before = books();
        Bill b = newBill(k);
        b.add(QStringLiteral("A01"), 1, 12, QStringLiteral("L1"));
        b.add(QStringLiteral("D04"), 1, 9, QStringLiteral("K1"));
        ASSERT_TRUE(b.save());
        execOk(db(), QStringLiteral("UPDATE %1Item SET UnitName='桶' WHERE BillNo=? AND PdtNo='D04'").arg(QLatin1String(headerTable(k))),
               {b.billNo()});
        sink.clear();
        EXPECT_EQ(b.approve(), BillAudit::Result::Conflict);
        ASSERT_EQ(sink.entries.size(), 1);
        EXPECT_EQ(sink.entries[0].text, QStringLiteral("D04(布洛芬缓释胶囊)单位“桶”\r\n以上药品的单位不是该药品的单位，不能审核！"));
        EXPECT_EQ(sink.entries[0].caption, QStringLiteral("错误"));
        EXPECT_EQ(isAudit(QString::fromLatin1(headerTable(k)), b.billNo()), 0);
        EXPECT_EQ(books(), before);
    }
}

// A bill is judged on its own date: goods delivered before their batch expired may be entered and
// approved afterwards (catching up on paper bills, the demo's history), not goods delivered after.
TEST_P(SaleStopTest, ExpiryIsJudgedOnTheBillsDate)
{
    for (Kind k : {Kind::Delivery, Kind::Clinic}) {
        for (int daysAgo : {10, 0}) {
            SCOPED_TRACE(std::string(headerTable(k)) + " dated " + std::to_string(daysAgo) + " days ago");
            Bill b = newBill(k);
            ASSERT_TRUE(b.set("BillDate", today().addDays(-daysAgo)));
            b.add(QStringLiteral("A01"), 1, 12, QStringLiteral("L0"));
            ASSERT_TRUE(b.save());
            sink.clear();
            EXPECT_EQ(b.approve(), daysAgo ? BillAudit::Result::Done : BillAudit::Result::Conflict)
                << sink.texts().join(QLatin1Char('|')).toStdString();
        }
    }
}

// The batch a new row proposes, for the delivery and the clinic sale: the first-expiring batch
// that may be sold; nothing when no batch of the store may be.
TEST_P(SaleStopTest, FirstExpiringSkipsStoppedAndExpiredBatches)
{
    struct Case {
        const char* name;
        const char* stopped;   // batch of a notice on A01; nullptr: none; "": the whole drug
        QDate lift;
        const char* proposed;
    } cases[] = {
        {"expired batch skipped", nullptr, {}, "L1"},
        {"stopped batch skipped", "L1", {}, "L2"},
        {"stopped batch lifted", "L1", today(), "L1"},
        {"whole drug stopped", "", {}, ""},
    };
    for (Kind k : {Kind::Delivery, Kind::Clinic}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(headerTable(k)) + " " + c.name);
            execOk(db(), QStringLiteral("DELETE FROM T_GSP_SaleStop"));
            if (c.stopped)
                notice(QStringLiteral("G1"), QStringLiteral("A01"), QString::fromLatin1(c.stopped), c.lift);
            Bill b = newBill(k);
            b.add(QStringLiteral("A01"), 1);
            EXPECT_EQ(b.item(0, "BatchNo").toString(), QString::fromLatin1(c.proposed));
        }
    }
}

// A batch near its expiry (within the drug's CYC days) is proposed before the batches that
// expire later, as the counter takes it: it must go before it expires on the shelf.
TEST_P(SaleStopTest, NearExpiryBatchIsProposedFirst)
{
    for (int cyc : {0, 150, 400}) {   // L1 (100 days) near expiry from 150 on, L2 (300 days) at 400
        execOk(db(), QStringLiteral("UPDATE TF_Pdt SET CYC=? WHERE PdtNo='A01'"), {cyc});
        for (Kind k : {Kind::Delivery, Kind::Clinic}) {
            SCOPED_TRACE(std::string(headerTable(k)) + " CYC " + std::to_string(cyc));
            Bill b = newBill(k);
            b.add(QStringLiteral("A01"), 1);
            EXPECT_EQ(b.item(0, "BatchNo").toString(), QStringLiteral("L1"));
            EXPECT_EQ(b.item(0, "AbateDate").toString(), expiry(100));
        }
    }
}

MEDI_INSTANTIATE_DB_TEST(SaleStopTest);

} // namespace
} // namespace medi::test
