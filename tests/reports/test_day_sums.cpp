// The day sums kept by the postings (TS_DaySum): after any mix of approvals, withdrawals and
// approvals again of every kind of bill they are the movement views' lines grouped per day; the
// upgrade makes them from the bills of an older store; the summaries read from them show what
// the views show.

#include "core/DataCheck.h"
#include "core/DaySum.h"
#include "core/SchemaSetup.h"
#include "tests/reports/ReportFixture.h"
#include "tests/reports/StoreBillRun.h"
#include "tests/support/Session.h"

#include <atomic>
#include <random>
#include <thread>

namespace medi::test {
namespace {

using report::RowKind;

class DaySums : public ReportTest {
protected:
    // Where the kept sums differ from the views' lines, to a billionth.
    QString differences() { return daysum::differences(db(), 1e-9).join(QLatin1Char('\n')); }

    // The summaries, read from the kept sums (no filter, or one on kept columns) and from the
    // views (the same filter and a batch condition every line here meets), row by row.
    void expectSameFromBoth(const QDate& from, const QDate& to, const QString& filter = QString())
    {
        const char* reports[] = {"库存汇总表", "客户销售汇总表", "业务员销售汇总表", "药品销售汇总表", "销售毛利汇总表",
                                 "供应商供货汇总表", "药品进货汇总表", "销售年度报表", "进货年度报表"};
        for (const char* name : reports) {
            const report::Declaration* d = report::find(QString::fromUtf8(name));
            ASSERT_NE(d, nullptr) << name;
            ConditionList kept, views;
            if (!filter.isEmpty()) {
                ASSERT_FALSE(report::addFilter(*d, kept, filter)) << name;
                ASSERT_FALSE(report::addFilter(*d, views, filter)) << name;
            }
            ASSERT_FALSE(report::addFilter(*d, views, QStringLiteral("批号 包含 B"))) << name;
            report::Params p;
            p.from = from;
            p.to = to;
            p.year = to.year();
            p.conditions = kept;
            const report::Result a = report::run(db(), *d, p);
            p.conditions = views;
            const report::Result b = report::run(db(), *d, p);
            ASSERT_EQ(a.rows.size(), b.rows.size()) << name;
            for (int r = 0; r < a.rows.size(); ++r) {
                const QVariantMap ra = a.rows[r].toMap(), rb = b.rows[r].toMap();
                QStringList keys = ra.keys() + rb.keys();
                keys.removeDuplicates();
                for (const QString& k : keys) {
                    const QVariant mine = ra.value(k), other = rb.value(k);
                    bool numbers = false, otherNumber = false;
                    const double x = mine.toDouble(&numbers), y = other.toDouble(&otherNumber);
                    if (numbers && otherNumber)
                        EXPECT_NEAR(x, y, 1e-9) << name << " row " << r << ' ' << k.toStdString();
                    else
                        EXPECT_EQ(mine.toString(), other.toString()) << name << " row " << r << ' ' << k.toStdString();
                }
            }
        }
    }
};

// Every kind of bill that moves goods, on random days, drugs, units and stores: some approved,
// some approved and withdrawn, some withdrawn and approved again. The kept sums equal the views'
// lines grouped the same way after every step, and the summaries read from them show what the
// views show.
TEST_P(DaySums, FollowEveryApprovalAndWithdrawal)
{
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES ('D04','板',3)"));
    std::mt19937 rnd(20241213);
    auto pick = [&rnd](int n) { return int(rnd() % unsigned(n)); };
    const QDate start(2024, 1, 8);
    const QStringList drugs{QStringLiteral("A01"), QStringLiteral("B02"), QStringLiteral("D04")};
    const QStringList stores{QStringLiteral("01"), QStringLiteral("02")};
    for (const QString& s : stores)
        for (const QString& p : drugs)
            post(Kind::Receipt, start, p, 500, 5.31, s);
    // The same few days again and again, so that bills share their groups.
    for (int i = 0; i < 60; ++i) {
        const QDate d = start.addDays(1 + pick(12));
        const QString p = drugs[pick(3)], s = stores[pick(2)];
        const QString unit = p == QLatin1String("A01") && pick(3) == 0   ? QStringLiteral("片")
                           : p == QLatin1String("D04") && pick(3) == 0 ? QStringLiteral("板")
                                                                        : QString();
        const double q = 1 + pick(5) + (pick(2) ? 0.5 : 0);
        const double price = 3.3 + pick(7) * 1.117;
        const QString batch = QStringLiteral("B1");
        const int kind = i % 10;
        const int fate = pick(3);   // 0 approved; 1 approved, withdrawn; 2 approved, withdrawn, approved
        SCOPED_TRACE(i);
        if (kind < 5) {
            const Kind k = std::array{Kind::Receipt, Kind::BuyBack, Kind::Delivery, Kind::SaleBack, Kind::Clinic}[kind];
            Bill b = newBill(k, k == Kind::Receipt || k == Kind::BuyBack ? (pick(2) ? QStringLiteral("P1") : QStringLiteral("P2"))
                                                                         : QString(),
                             s);
            b.head().setValue(QStringLiteral("BillDate"), at(d));
            b.add(p, q, price, batch, unit);
            if (pick(2))
                b.add(p, 1, price + 0.013, batch);
            ASSERT_TRUE(b.save()) << sink.texts().join(QStringLiteral(" | ")).toStdString();
            ASSERT_EQ(b.approve(), BillAudit::Result::Done) << sink.texts().join(QStringLiteral(" | ")).toStdString();
            if (fate > 0)
                ASSERT_EQ(b.withdraw(), BillAudit::Result::Done) << sink.texts().join(QStringLiteral(" | ")).toStdString();
            if (fate > 1)
                ASSERT_EQ(b.approve(), BillAudit::Result::Done) << sink.texts().join(QStringLiteral(" | ")).toStdString();
        } else if (kind == 5) {
            counterSale(d, p, q, price, s, unit);
        } else {
            QString failure;
            const QString no = runStoreBill(db(), StoreRun(kind - 6), d, p, q, s, batch, unit, fate + 1, &failure);
            ASSERT_FALSE(no.isEmpty()) << failure.toStdString() << ' ' << sink.texts().join(QStringLiteral(" | ")).toStdString();
        }
        ASSERT_EQ(differences(), QString());
    }
    // Every kind of bill is in the kept sums, and nothing is left of the groups fully withdrawn.
    for (const QString& t : schema::movementTypes(QStringLiteral("v_Buy_Item")) + schema::movementTypes(QStringLiteral("v_Sale_Item"))
                                + schema::movementTypes(QStringLiteral("v_Store_Item")))
        EXPECT_GT(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_DaySum WHERE BillType=?"), {t}).toInt(), 0) << t.toStdString();
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_DaySum WHERE Lines=0")).toInt(), 0);
    EXPECT_TRUE(datacheck::run(db()).isEmpty());

    expectSameFromBoth(start.addDays(3), start.addDays(8));
    expectSameFromBoth(start, start.addDays(20));
    expectSameFromBoth(start.addDays(3), start.addDays(8), QStringLiteral("药品编号 等于 D04"));
}

// A store of version 14 with approved bills gets its kept sums from the upgrade: the same as the
// postings kept.
TEST_P(DaySums, UpgradeMakesThemFromTheApprovedBills)
{
    const QDate d(2024, 2, 5);
    post(Kind::Receipt, d, QStringLiteral("A01"), 30, 5.555);
    post(Kind::Receipt, d, QStringLiteral("A01"), 10, 1.2345, QStringLiteral("01"), QStringLiteral("B1"), QStringLiteral("片"));
    post(Kind::Delivery, d.addDays(1), QStringLiteral("A01"), 4, 9.99);
    counterSale(d.addDays(1), QStringLiteral("A01"), 3, 1.3, QStringLiteral("01"), QStringLiteral("片"));
    storeBill(StoreKind::Shift, d.addDays(2), QStringLiteral("A01"), 2, 5);
    Bill open = newBill(Kind::Receipt);   // never approved: not counted
    open.add(QStringLiteral("A01"), 99, 10);
    ASSERT_TRUE(open.save());
    const QList<QVariantMap> kept = sql::rows(db(), QStringLiteral("SELECT * FROM TS_DaySum ORDER BY ID"));
    ASSERT_EQ(kept.size(), 6);

    sql::exec(db(), QStringLiteral("DROP TABLE TS_DaySum"));
    execOk(db(), QStringLiteral("UPDATE TS_SchemaVersion SET Version=14"));
    schemasetup::ensure(db(), schema::Store::Dat);
    EXPECT_EQ(schemasetup::version(db()), schema::currentVersion(schema::Store::Dat));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_DaySum")).toInt(), 6);
    EXPECT_EQ(differences(), QString());
    // Run again over the table it made (a store whose version was set back): the same rows.
    execOk(db(), QStringLiteral("UPDATE TS_SchemaVersion SET Version=14"));
    schemasetup::ensure(db(), schema::Store::Dat);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_DaySum")).toInt(), 6);
    EXPECT_EQ(differences(), QString());
}

// Kept sums that drift from the bills are reported by the books' check.
TEST_P(DaySums, CheckReportsKeptSumsThatDifferFromTheBills)
{
    post(Kind::Receipt, QDate(2024, 2, 5), QStringLiteral("A01"), 30, 5);
    EXPECT_TRUE(datacheck::run(db()).isEmpty());
    execOk(db(), QStringLiteral("UPDATE TS_DaySum SET Amt = Amt + 0.01"));
    const QList<datacheck::Problem> problems = datacheck::run(db());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].rule, QStringLiteral("day sums"));
    EXPECT_TRUE(problems[0].detail.contains(QStringLiteral("PdtNo=A01"))) << problems[0].detail.toStdString();
    daysum::rebuild(db());
    EXPECT_TRUE(datacheck::run(db()).isEmpty());
}

// Two workstations approving receipts of the same day, supplier and drug at once: one group of
// two lines, neither lost nor doubled.
TEST_P(DaySums, TwoWorkstationsApprovingTheSameDayAndDrugAddUp)
{
    const QDate d(2024, 2, 5);
    QStringList bills;
    for (double qty : {3.0, 4.0}) {
        Bill b = newBill(Kind::Receipt);
        b.head().setValue(QStringLiteral("BillDate"), at(d));
        b.add(QStringLiteral("A01"), qty, 2.5, QStringLiteral("B1"));
        ASSERT_TRUE(b.save());
        bills << b.billNo();
    }
    SharedSink shared;
    ScopedMessageSink s(&shared);
    std::atomic<int> loaded{0}, done{0};
    auto worker = [&](int id) {
        const QString name = QStringLiteral("ws_%1").arg(id);
        {
            Bill mine = open(Kind::Receipt, bills[id], scratch().open(name));
            ++loaded;
            while (loaded.load() < 2)
                std::this_thread::yield();
            if (mine.approve() == BillAudit::Result::Done)
                ++done;
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    ASSERT_EQ(done.load(), 2) << qPrintable(shared.texts.join(QLatin1Char('|')));
    const QList<QVariantMap> kept = sql::rows(db(), QStringLiteral("SELECT Lines, Quantity, Amt FROM TS_DaySum"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(sql::value(kept[0], QStringLiteral("Lines")).toInt(), 2);
    EXPECT_DOUBLE_EQ(sql::value(kept[0], QStringLiteral("Quantity")).toDouble(), 7);
    EXPECT_DOUBLE_EQ(sql::value(kept[0], QStringLiteral("Amt")).toDouble(), 17.5);
    EXPECT_EQ(differences(), QString());
}

MEDI_INSTANTIATE_DB_TEST(DaySums);

} // namespace
} // namespace medi::test
