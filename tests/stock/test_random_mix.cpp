// A random mix of receipts, deliveries and stock-outs, approved and withdrawn in a shuffled order:
// the books' invariants hold after every step, and withdrawing everything leaves exactly nothing.

#include "core/DataCheck.h"
#include "tests/stock/StockFixture.h"

#include <random>

using namespace medi::test;
using stock::Sign;

// Shares the database fixture with the other stock tests; MEDI_INSTANTIATE_DB_TEST at the end runs
// each TEST_P in this file once per database engine.
class StockRandomMix : public StockTest {};

TEST_P(StockRandomMix, InvariantsHoldAndEverythingWithdrawnLeavesNothing)
{
    const QStringList drugs{QStringLiteral("P0"), QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")};
    for (const QString& d : drugs) {
        addDrug(d, QStringLiteral("瓶"));
        // Every drug gets the same three extra units on top of its base unit 瓶, so a bill line in
        // any of the four units below is valid for any of the four drugs.
        addUnit(d, QStringLiteral("片"), 10);
        addUnit(d, QStringLiteral("盒"), 0.5);
        addUnit(d, QStringLiteral("支"), 3);
    }
    const QStringList units{QStringLiteral("瓶"), QStringLiteral("片"), QStringLiteral("盒"), QStringLiteral("支")};
    const QStringList batches{QString(), QStringLiteral("A"), QStringLiteral("B")};
    const QStringList stores{QStringLiteral("01"), QStringLiteral("02")};

    enum Kind { Receipt, Delivery, StockOut };
    struct Bill {
        Kind kind;
        QString no;
        bool approved = false;
    };
    // A fixed seed makes the whole sequence of bills, flips and the final shuffle the same on
    // every run, so a failure can be replayed.
    std::mt19937 rng(20240611u);
    auto pick = [&](const QStringList& l) { return l[int(rng() % l.size())]; };
    std::vector<Bill> bills;
    {
        WriteTransaction tx(db());
        for (int b = 0; b < 30; ++b) {
            // The first six bills are always receipts; after that each bill's kind is drawn evenly
            // from the three kinds.
            const Kind kind = b < 6 ? Receipt : Kind(rng() % 3);
            QList<Line> lines;
            const int n = 1 + int(rng() % 5);
            for (int i = 0; i < n; ++i)
                lines.append({pick(drugs), pick(units), double(1 + rng() % 200) / 10, double(1 + rng() % 9999) / 100, pick(batches),
                              double(50 + rng() % 51)});
            const QString no = QStringLiteral("B%1").arg(b);
            const QString store = pick(stores);
            if (kind == Receipt)
                writeBill(db(), QStringLiteral("T_Buy_Pick"), QStringLiteral("T_Buy_PickItem"), no, store, lines);
            else if (kind == Delivery)
                writeBill(db(), QStringLiteral("T_Sale_Pick"), QStringLiteral("T_Sale_PickItem"), no, store, lines);
            else
                writeBill(db(), QStringLiteral("T_Store_Out"), QStringLiteral("T_Store_OutItem"), no, store, lines);
            bills.push_back({kind, no});
        }
        // All thirty bills are written in one transaction. None is approved yet, so the stock
        // books are untouched at this point.
        tx.commit();
    }
    // Toggles one bill. Approving a receipt passes Plus and withdrawing it passes Minus. A
    // stock-out is the other way round: approving passes Minus. The flag is only updated after the
    // stock call has run.
    auto flip = [&](Bill& b) {
        const bool approve = !b.approved;
        switch (b.kind) {
        case Receipt:
            approveReceipt(db(), b.no, approve ? Sign::Plus : Sign::Minus);
            break;
        case Delivery:
            approveDelivery(b.no, approve);
            break;
        case StockOut: {
            WriteTransaction tx(db());
            // Stock-outs have no approve helper, so the stock rows are applied directly inside a
            // transaction of their own.
            stock::UpdateStock(db(), stockOutRows(b.no), approve ? Sign::Minus : Sign::Plus);
            tx.commit();
            break;
        }
        }
        b.approved = approve;
    };
    // Formats each data-check finding as rule plus detail, so a failed comparison against the
    // empty list prints the offending rules.
    auto problems = [&] {
        QStringList out;
        for (const datacheck::Problem& p : datacheck::run(db()))
            out << p.rule + QLatin1Char(' ') + p.detail;
        return out;
    };

    // Approves every bill in creation order before any withdrawal.
    for (Bill& b : bills)
        flip(b);
    EXPECT_EQ(problems(), QStringList());
    // Withdraw and approve again at random, then withdraw everything in a shuffled order.
    for (int step = 0; step < 40; ++step) {
        flip(bills[rng() % bills.size()]);
        // ASSERT stops at the first step that breaks an invariant and reports which step it was.
        ASSERT_EQ(problems(), QStringList()) << "step " << step;
    }
    // The shuffle draws from the same generator, so the withdrawal order is also reproducible.
    std::shuffle(bills.begin(), bills.end(), rng);
    for (Bill& b : bills)
        if (b.approved)
            flip(b);
    EXPECT_EQ(problems(), QStringList());
    for (const QString& d : drugs)
        EXPECT_EQ(totals(d), DrugTotals{}) << d.toStdString();
    // Stock rows may remain after everything is withdrawn, but every one of them must hold zero.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtStockItem WHERE Quantity <> 0")).toInt(), 0);
}

MEDI_INSTANTIATE_DB_TEST(StockRandomMix);
