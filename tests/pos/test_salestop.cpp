// What the counter refuses to sell, on both engines: drugs and batches on a standing stop-sale
// notice, expired batches; batches near expiry sold in their turn by date, with a warning. Lifting a
// notice (lift date today or earlier) lets the drug be sold again; a future lift date does not.

#include "core/Dialect.h"
#include "stock/SaleRule.h"
#include "tests/support/SaleStop.h"
#include "tests/pos/PosFixture.h"

#include <QDate>
#include <functional>

using namespace medi::test;
using pos::PosLine;

namespace {

const QString S1 = QStringLiteral("01");
const QString P1 = QStringLiteral("P1");
const QString P2 = QStringLiteral("P2");

QDate today() { return QDate::currentDate(); }
QString expiry(int daysFromToday) { return today().addDays(daysFromToday).toString(QStringLiteral("yyyyMMdd")); }

class PosSaleStop : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addDrug(P1, QStringLiteral("瓶"), 20, QStringLiteral("阿莫西林"));
        addDrug(P2, QStringLiteral("支"), 5, QStringLiteral("维C"));
        // X expired yesterday; B expires before A. Both well beyond any warning time.
        receive(S1, P1, QStringLiteral("瓶"),
                {{"X", 3, 10, expiry(-1)}, {"B", 2, 10, expiry(200)}, {"A", 4, 10, expiry(400)}});
        receive(S1, P2, QStringLiteral("支"), {{"V", 5, 2, expiry(300)}});
    }

    // A stop-sale notice as the register writes it; a null lift date when none is given.
    void notice(const QString& no, const QString& pdt, const QString& batch, const QDate& lift = {})
    {
        stopSale(db(), no, pdt, batch, lift);
    }
    void lift(const QString& no, const QDate& day)
    {
        execOk(db(), QStringLiteral("UPDATE T_GSP_SaleStop SET LiftDate=? WHERE BillNo=?"), {Dialect::of(db()).dateValue(day), no});
    }

    pos::SettleResult settle(const QList<PosLine>& lines)
    {
        pos::SettleInput in;
        in.storeNo = S1;
        in.operAcc = QStringLiteral("收银员");
        for (PosLine l : lines) {
            pos::completeLine(db(), l, false);
            in.lines << l;
        }
        return pos::SettlePos(db(), in);
    }
    static PosLine line(const QString& pdt, double qty, const QString& batch = {})
    {
        PosLine l;
        l.pdtNo = pdt;
        l.quantity = qty;
        l.batchNo = batch;
        return l;
    }
    QStringList items(const QString& billNo)
    {
        QStringList out;
        QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT BatchNo, Quantity FROM T_Sale_PosItem WHERE BillNo=? ORDER BY ID"), {billNo});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + QString::number(q.value(1).toDouble());
        return out;
    }
};

// Entering a line: the drug or the batch it names is refused while a notice stands; an expired
// batch is refused by name; a notice lifted today or before no longer counts.
TEST_P(PosSaleStop, LineEntryRefusesStoppedDrugsAndBatchesUntilTheNoticeIsLifted)
{
    struct Case {
        const char* name;
        QList<StopNotice> notices;
        const char* batch;     // the batch picked with the drug
        const char* refusal;   // a text of the message; nullptr: the line is added
    } cases[] = {
        {"whole drug", {{"P1", "", {}}}, "", "药品P1(阿莫西林)已停售(停售通知单N1)"},
        {"whole drug, batch picked", {{"P1", "", {}}}, "A", "药品P1(阿莫西林)已停售"},
        {"the batch picked", {{"P1", "A", {}}}, "A", "药品P1(阿莫西林)批号A已停售(停售通知单N1)"},
        {"the batch in small letters", {{"P1", "a", {}}}, "A", "批号a已停售"},
        {"another batch is stopped", {{"P1", "B", {}}}, "A", nullptr},
        {"a batch is stopped, none picked", {{"P1", "B", {}}}, "", nullptr},
        {"another drug is stopped", {{"P2", "", {}}}, "", nullptr},
        {"lifted today", {{"P1", "", today()}}, "", nullptr},
        {"lifted yesterday", {{"P1", "", today().addDays(-1)}}, "", nullptr},
        {"to be lifted tomorrow", {{"P1", "", today().addDays(1)}}, "", "已停售"},
        {"one of two lifted", {{"P1", "", today()}, {"P1", "A", {}}}, "A", "批号A已停售(停售通知单N2)"},
        {"expired batch picked", {}, "X", "药品P1(阿莫西林)批号X已过有效期"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replaceSaleStops(db(), c.notices, QStringLiteral("N"));
        auto t = till(m_temp);
        sink.clear();
        const TdmPos::Entry e = t->addDrug(P1, QStringLiteral("1"), QString::fromLatin1(c.batch));
        if (!c.refusal) {
            EXPECT_EQ(e, TdmPos::Entry::Added);
            EXPECT_EQ(t->lineCount(), 1);
            EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(QLatin1Char('|')).toStdString();
            continue;
        }
        EXPECT_EQ(e, TdmPos::Entry::Nothing);
        EXPECT_EQ(t->lineCount(), 0);
        ASSERT_EQ(sink.texts().size(), 1);
        EXPECT_TRUE(sink.texts().first().contains(QString::fromUtf8(c.refusal))) << sink.texts().first().toStdString();
        EXPECT_EQ(int(scalar(m_temp, QStringLiteral("SELECT COUNT(*) FROM TMP_PosItem")).toInt()), 0);
    }
}

// Changing a line's batch to one that may not be sold is refused and the line keeps its batch.
TEST_P(PosSaleStop, ChangingALineToAStoppedOrExpiredBatchIsRefused)
{
    notice(QStringLiteral("N1"), P1, QStringLiteral("A"));
    auto t = till(m_temp);
    ASSERT_EQ(t->addDrug(P1, QStringLiteral("1"), QStringLiteral("B")), TdmPos::Entry::Added);
    for (const char* batch : {"A", "X"}) {
        sink.clear();
        EXPECT_FALSE(t->setBatch(0, QString::fromLatin1(batch))) << batch;
        EXPECT_EQ(sink.texts().size(), 1) << batch;
        EXPECT_EQ(t->lines().first().batchNo, QStringLiteral("B"));
    }
    EXPECT_FALSE(t->setBatch(0, QStringLiteral("A ")));
    lift(QStringLiteral("N1"), today());
    EXPECT_TRUE(t->setBatch(0, QStringLiteral("A")));
}

// Settling allocates around what may not be sold: the expired batch and the stopped batch keep
// their stock, the rest comes first-expiring first, and what no sellable stock covers goes out
// without a batch. Once the notice is lifted its batch is sold again.
TEST_P(PosSaleStop, SettlementSkipsStoppedAndExpiredBatches)
{
    receive(S1, P1, QStringLiteral("瓶"), {{"D", 3, 10, expiry(100)}});
    notice(QStringLiteral("N1"), P1, QStringLiteral("D"));
    const pos::SettleResult r = settle({line(P1, 8)});
    EXPECT_EQ(items(r.billNo), (QStringList{"B:2", "A:4", ":2"}));
    EXPECT_DOUBLE_EQ(lot(S1, P1, QStringLiteral("X")), 3);
    EXPECT_DOUBLE_EQ(lot(S1, P1, QStringLiteral("D")), 3);
    EXPECT_TRUE(r.warnings.isEmpty());

    lift(QStringLiteral("N1"), today());
    EXPECT_EQ(items(settle({line(P1, 1)}).billNo), (QStringList{"D:1"}));
}

// A bill keyed before the notice (held, or the payment window open) is judged when it is
// settled: refused with the notice's message, nothing written; lifted, it settles.
TEST_P(PosSaleStop, HeldBillIsRefusedWhenItsDrugWasStoppedMeanwhile)
{
    struct Case {
        const char* name;
        const char* batch;                            // the line's batch
        std::function<void()> meanwhile;
        const char* refusal;
    };
    const QList<Case> cases = {
        {"drug stopped", "", [this] { notice(QStringLiteral("N1"), P1, QString()); }, "药品P1(阿莫西林)已停售(停售通知单N1)"},
        {"line's batch stopped", "A", [this] { notice(QStringLiteral("N1"), P1, QStringLiteral("A")); }, "批号A已停售"},
        {"line's batch expired",
         "A",
         [this] {
             execOk(db(), QStringLiteral("UPDATE TF_PdtStockItem SET AbateDate=? WHERE PdtNo='P1' AND BatchNo='A'"), {expiry(-2)});
         },
         "批号A已过有效期"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        execOk(db(), QStringLiteral("DELETE FROM T_GSP_SaleStop"));
        execOk(db(), QStringLiteral("UPDATE TF_PdtStockItem SET AbateDate=? WHERE PdtNo='P1' AND BatchNo='A'"), {expiry(400)});
        auto t = till(m_temp);
        ASSERT_EQ(t->addDrug(P1, QStringLiteral("1"), QString::fromLatin1(c.batch)), TdmPos::Entry::Added);
        ASSERT_EQ(t->addDrug(P2, QStringLiteral("1")), TdmPos::Entry::Added);
        c.meanwhile();
        const auto before = snapshot();
        sink.clear();
        EXPECT_TRUE(t->settle().isEmpty());
        ASSERT_EQ(sink.texts().size(), 1);
        EXPECT_TRUE(sink.texts().first().contains(QString::fromUtf8(c.refusal))) << sink.texts().first().toStdString();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(t->lineCount(), 2);   // the bill is still there to be mended
    }
    // A notice to be lifted in three days stands; lifted today, the bill settles.
    execOk(db(), QStringLiteral("UPDATE TF_PdtStockItem SET AbateDate=? WHERE PdtNo='P1' AND BatchNo='A'"), {expiry(400)});
    auto t = till(m_temp);
    ASSERT_EQ(t->addDrug(P1, QStringLiteral("1"), QStringLiteral("A")), TdmPos::Entry::Added);
    notice(QStringLiteral("N9"), P1, QStringLiteral("A"), today().addDays(3));
    EXPECT_TRUE(t->settle().isEmpty());
    lift(QStringLiteral("N9"), today());
    EXPECT_FALSE(t->settle().isEmpty());
}

// A batch expiring within the drug's CYC days leaves in its turn by date, before the batches that
// expire later, so that it is sold rather than left to expire on the shelf. A line that takes it
// is added after a warning naming it, and settling does not say it twice; a sale that reaches it
// only at settlement warns then. Once it is sold out nothing is said.
TEST_P(PosSaleStop, NearExpiryBatchIsSoldFirstWithAWarning)
{
    addDrug(QStringLiteral("P3"), QStringLiteral("盒"), 9, QStringLiteral("感冒灵"));
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET CYC=30 WHERE PdtNo='P3'"));
    receive(S1, QStringLiteral("P3"), QStringLiteral("盒"), {{"F", 3, 4, expiry(400)}, {"N", 5, 4, expiry(10)}});
    const QString warning =
        salerule::nearExpiryText(QStringLiteral("P3(感冒灵)"), QStringLiteral("N"), expiry(10));

    auto t = till(m_temp);
    sink.clear();
    ASSERT_EQ(t->addDrug(QStringLiteral("P3"), QStringLiteral("2")), TdmPos::Entry::Added);
    EXPECT_EQ(sink.texts(), QStringList{warning});
    const QString first = t->settle();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(items(first), (QStringList{"N:2"}));
    EXPECT_EQ(sink.texts(), QStringList{warning});   // not a second time
    ASSERT_TRUE(t->turnover());

    // The warning comes with the settlement itself where the line was not warned about: the rest
    // of N, then F.
    const pos::SettleResult r = settle({line(QStringLiteral("P3"), 4)});
    EXPECT_EQ(items(r.billNo), (QStringList{"N:3", "F:1"}));
    EXPECT_EQ(r.warnings, QStringList{warning});

    sink.clear();
    ASSERT_EQ(t->addDrug(QStringLiteral("P3"), QStringLiteral("1")), TdmPos::Entry::Added);
    EXPECT_TRUE(sink.texts().isEmpty());
    const QString last = t->settle();
    EXPECT_EQ(items(last), (QStringList{"F:1"}));
    EXPECT_TRUE(sink.texts().isEmpty());
}

// The grid's batch list: what may be sold first, first expiring first (unknown expiry first, then
// by batch), then what may not, in the same order, each with its reason. A notice names a batch
// stopped even when it has expired; a lifted notice no longer counts; empty batches are left out.
TEST_P(PosSaleStop, BatchListPutsWhatMayNotBeSoldLastAndSaysWhy)
{
    receive(S1, P1, QStringLiteral("瓶"),
            {{"U", 1, 10, ""},
             {"S", 2, 10, expiry(50)},
             {"SX", 1, 10, expiry(-5)},
             {"AA", 1, 10, expiry(200)},
             {"C", 1, 10, expiry(100)},
             {"L", 1, 10, expiry(30)}});
    notice(QStringLiteral("N1"), P1, QStringLiteral("S"));
    notice(QStringLiteral("N2"), P1, QStringLiteral("sx"));
    notice(QStringLiteral("N3"), P1, QStringLiteral("L"));
    lift(QStringLiteral("N3"), today());
    execOk(db(), QStringLiteral("UPDATE TF_PdtStockItem SET Quantity=0 WHERE PdtNo='P1' AND BatchNo='C'"));

    QStringList got;
    for (const pos::BatchRow& b : pos::batchesOf(db(), S1, P1))
        got << b.batchNo + QLatin1Char(' ') + b.stateText();
    // AA and B expire on the same day: by batch. X expired yesterday, SX five days ago.
    EXPECT_EQ(got, (QStringList{"U ", "L ", "AA ", "B ", "A ", "SX 已停售", "X 已过期", "S 已停售"}))
        << got.join(QLatin1Char('|')).toStdString();
}

// The 库存 figure beside the line: what may be sold, and the quantity on hand when they differ.
TEST_P(PosSaleStop, StockFigureShowsWhatMayBeSold)
{
    struct Case {
        const char* name;
        QList<StopNotice> notices;
        const char* pdt;
        const char* figure;
    } cases[] = {
        {"expired batch X", {}, "P1", "可售 6 / 共 9 瓶"},
        {"X expired, B stopped", {{"P1", "B", {}}}, "P1", "可售 4 / 共 9 瓶"},
        {"B's notice lifted", {{"P1", "B", today()}}, "P1", "可售 6 / 共 9 瓶"},
        {"all may be sold", {{"P1", "B", {}}}, "P2", "5 支"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replaceSaleStops(db(), c.notices, QStringLiteral("N"));
        auto t = till(m_temp);
        ASSERT_TRUE(t->addLine(QString::fromLatin1(c.pdt), 1));
        EXPECT_EQ(t->stockInfo(0), QString::fromUtf8(c.figure));
        // A held bill recalled after the figures were forgotten reads them again.
        t->forgetDrugs();
        ASSERT_TRUE(t->switchTo(t->currentSlot()));
        EXPECT_EQ(t->stockInfo(0), QString::fromUtf8(c.figure));
    }
}

MEDI_INSTANTIATE_DB_TEST(PosSaleStop);

// The rule's days, without a database.
TEST(SaleRuleDays, NoticesStandUntilTheirLiftDateAndBatchesExpireByTheirDay)
{
    const QDate day(2026, 12, 13);
    EXPECT_TRUE(salerule::stands(QVariant(), day));
    EXPECT_TRUE(salerule::stands(QStringLiteral(""), day));
    EXPECT_TRUE(salerule::stands(QStringLiteral("2026-12-14 00:00:00"), day));
    EXPECT_FALSE(salerule::stands(QStringLiteral("2026-12-13 00:00:00"), day));
    EXPECT_FALSE(salerule::stands(QStringLiteral("2026-12-13 18:30:00"), day));   // the whole day
    EXPECT_FALSE(salerule::stands(QDateTime(QDate(2026, 1, 1), QTime(0, 0)), day));
    EXPECT_TRUE(salerule::stands(QStringLiteral("not a date"), day));   // never dropped by accident

    struct Case {
        const char* abate;
        int cyc;
        bool expired, near;
    } cases[] = {
        {"20261212", 0, true, false},  {"20261213", 0, false, false}, {"20261213", 30, false, true},
        {"20270112", 30, false, true}, {"20270113", 30, false, false}, {"20261212", 30, true, false},
        {"", 30, false, false},        {"2026-12-01", 30, false, false}, {"20261301", 30, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(salerule::isExpired(QString::fromLatin1(c.abate), day), c.expired) << c.abate;
        EXPECT_EQ(salerule::isNearExpiry(QString::fromLatin1(c.abate), c.cyc, day), c.near) << c.abate << " " << c.cyc;
    }
}

} // namespace
