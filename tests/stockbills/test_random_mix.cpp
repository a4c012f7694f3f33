// A random mix of the four stock bills, entered through their sessions, approved and withdrawn in
// a shuffled order: the books' invariants (medictl check's) hold after every step, and
// withdrawing everything leaves exactly nothing.

#include "tests/stockbills/StoreFixture.h"

#include <random>
#include <set>

using namespace medi::test;

class StoreRandomMix : public StoreBillTest {};

// Bills are entered with random kinds, stores, batches, units and amounts, and their approval is
// then toggled, so each step's book checks see a different mix of postings.
TEST_P(StoreRandomMix, InvariantsHoldAndEverythingWithdrawnLeavesNothing)
{
    // Each drug gets two more units, with rates 10 and 0.5, so the lines below exercise unit
    // conversion in every kind of bill.
    const QStringList drugs{QStringLiteral("P0"), QStringLiteral("P1"), QStringLiteral("P2")};
    for (const QString& d : drugs) {
        execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName) VALUES (?, '药', '瓶')"), {d});
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES (?, '片', 10)"), {d});
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES (?, '盒', 0.5)"), {d});
    }
    const QStringList units{QStringLiteral("瓶"), QStringLiteral("片"), QStringLiteral("盒")};
    // The null batch in this list gives some lines no batch at all.
    const QStringList batches{QString(), QStringLiteral("A"), QStringLiteral("B")};
    const QStringList stores{QStringLiteral("01"), QStringLiteral("02")};
    // The fixed seed replays the same sequence on every run, so a failing step can be reproduced.
    std::mt19937 rng(20261213u);
    auto pick = [&](const QStringList& l) { return l[int(rng() % l.size())]; };

    struct Entry {
        StoreBill kind;
        QString no;
        bool approved = false;
    };
    std::vector<Entry> bills;
    for (int n = 0; n < 24; ++n) {
        // The first four bills are always stock-in, so stock exists before any issue, transfer or
        // count draws on it; after that, rng() % 4 picks one of the enum's values 0 to 3.
        const StoreBill kind = n < 4 ? StoreBill::In : StoreBill(rng() % 4);
        Bill b = newBill(kind);
        // A transfer has an issuing and a receiving store in place of StoreNo; both are picked
        // independently, so they may be the same store.
        b.head().setValue(kind == StoreBill::Shift ? QStringLiteral("StoreNo_Out") : QStringLiteral("StoreNo"), pick(stores));
        if (kind == StoreBill::Shift)
            b.head().setValue(QStringLiteral("StoreNo_In"), pick(stores));
        std::set<QString> counted;
        const int lines = 1 + int(rng() % 4);
        for (int i = 0; i < lines; ++i) {
            const QString pdt = pick(drugs), batch = pick(batches);
            if (kind == StoreBill::Check) {
                // A count may hold each drug/batch pair only once, so repeated pairs are skipped.
                // The first line is always kept, so a count has at least one line.
                if (!counted.insert(pdt + QLatin1Char('/') + batch).second)
                    continue;
                // A counted quantity may be zero (0 to 19.9). The other kinds use 1 + … for 0.1 to
                // 20.0 and prices from 0 to 99.99.
                b.add(pdt, double(rng() % 200) / 10, batch);
            } else if (kind == StoreBill::Shift) {
                b.add(pdt, double(1 + rng() % 200) / 10, batch, QVariant(), pick(units));
            } else {
                b.add(pdt, double(1 + rng() % 200) / 10, batch, double(rng() % 9999) / 100, pick(units));
            }
        }
        ASSERT_TRUE(b.save()) << sink.texts().join(QLatin1Char('|')).toStdString();
        bills.push_back({kind, b.billNo()});
    }
    // flip first asserts that the stored approval state matches the tracked one, then toggles it
    // with the same audit() call that both approves and withdraws.
    auto flip = [&](Entry& e) {
        Bill b = open(e.kind, e.no);
        ASSERT_EQ(b.s->isAudited(), e.approved);
        ASSERT_EQ(b.audit(), BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
        e.approved = !e.approved;
    };
    // Every bill is approved once, in entry order, so the four stock-ins post before anything
    // else.
    for (Entry& e : bills)
        flip(e);
    EXPECT_EQ(problems(), QStringList());
    for (int step = 0; step < 30; ++step) {
        flip(bills[rng() % bills.size()]);
        ASSERT_EQ(problems(), QStringList()) << "step " << step;
    }
    // Withdrawal in shuffled order checks that the result does not depend on the order in which
    // bills were approved.
    std::shuffle(bills.begin(), bills.end(), rng);
    for (Entry& e : bills)
        if (e.approved)
            flip(e);
    EXPECT_EQ(problems(), QStringList());
    for (const QString& d : drugs)
        EXPECT_EQ(totals(d), QStringLiteral("0 0.0000 0.0000")) << d.toStdString();
    // Rows created by an approval may remain, but each must be back at zero.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtStockItem WHERE Quantity <> 0")).toInt(), 0);
}

// The test runs once on SQLite and once on PostgreSQL.
MEDI_INSTANTIATE_DB_TEST(StoreRandomMix);
