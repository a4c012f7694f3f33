// The stock posting engine on both engines: average cost, units, lots, exact withdrawal,
// refusals, barcodes, cost stamps, fixed statement counts and two workstations at once.

#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "tests/stock/StockFixture.h"

#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>

using namespace medi::test;
using stock::Sign;

namespace {
// Parses a decimal literal into Money, so expected values are written exactly as text rather than
// as doubles.
Money m(const char* text) { return Money::fromString(QString::fromLatin1(text)); }
// Lots are kept per store, so tests use two store numbers to tell them apart.
const QString S1 = QStringLiteral("01");
const QString S2 = QStringLiteral("02");
} // namespace

// A parameterized suite that runs once per database engine through MEDI_INSTANTIATE_DB_TEST.
class StockEngine : public StockTest {};

TEST_P(StockEngine, WeightedAverageOverReceiptsADeliveryAndAWithdrawal)
{
    addDrug(QStringLiteral("P1"), QStringLiteral("瓶"));
    receipt(QStringLiteral("R1"), S1, {{QStringLiteral("P1"), QStringLiteral("瓶"), 10, 5}});
    // Cost is amount over quantity: 50 / 10 = 5.
    EXPECT_EQ(totals(QStringLiteral("P1")), (DrugTotals{10, m("50"), m("5")}));
    receipt(QStringLiteral("R2"), S1, {{QStringLiteral("P1"), QStringLiteral("瓶"), 10, 7}});
    // Receiving 10 at 7 adds 70, and 120 over 20 bottles gives cost 6.
    EXPECT_EQ(totals(QStringLiteral("P1")), (DrugTotals{20, m("120"), m("6")}));

    // A delivery goes out at the average cost, stamped on its row first: the cost stays.
    delivery(QStringLiteral("D1"), S1, {{QStringLiteral("P1"), QStringLiteral("瓶"), 5, 9.5}});
    // The stamped row cost is the average at approval time, 120 / 20 = 6.
    EXPECT_EQ(Money::fromVariant(scalar(db(), QStringLiteral("SELECT Cost FROM T_Sale_PickItem WHERE BillNo='D1'"))), m("6"));
    // 5 bottles leave at the stamped 6: quantity 15 and amount 120 − 30 = 90.
    EXPECT_EQ(totals(QStringLiteral("P1")), (DrugTotals{15, m("90"), m("6")}));

    receipt(QStringLiteral("R3"), S1, {{QStringLiteral("P1"), QStringLiteral("瓶"), 5, 10}});
    // Adding 5 × 10 gives 140 over 20, so cost 7.
    EXPECT_EQ(totals(QStringLiteral("P1")), (DrugTotals{20, m("140"), m("7")}));

    // Withdrawing in reverse order walks back through every state.
    approveReceipt(db(), QStringLiteral("R3"), Sign::Minus);
    // Taking R3's 50 back out gives 90 over 15, which is 6 again.
    EXPECT_EQ(totals(QStringLiteral("P1")), (DrugTotals{15, m("90"), m("6")}));
    // Withdrawing the delivery returns 5 bottles at the stamped 6, not at the current average, so
    // the totals equal those before D1.
    approveDelivery(QStringLiteral("D1"), false);
    EXPECT_EQ(totals(QStringLiteral("P1")), (DrugTotals{20, m("120"), m("6")}));
    // The batch-less lot in S1 is back to 20 as well.
    EXPECT_DOUBLE_EQ(stockQty(S1, QStringLiteral("P1")), 20);
}

TEST_P(StockEngine, ValueTakenOutOffCostStaysInTheAmountUntilTheNextReceipt)
{
    addDrug(QStringLiteral("P1"), QStringLiteral("盒"));
    receipt(QStringLiteral("R1"), S1, {{QStringLiteral("P1"), QStringLiteral("盒"), 10, 10}});
    EXPECT_EQ(totals(QStringLiteral("P1")), (DrugTotals{10, m("100"), m("10")}));
    // A stock-out values rows at their own price, so 10 × 9 = 90 leaves. That keeps 10 of the 100
    // in the amount while quantity and cost drop to 0.
    stockOut(QStringLiteral("O1"), S1, {{QStringLiteral("P1"), QStringLiteral("盒"), 10, 9}});
    EXPECT_EQ(totals(QStringLiteral("P1")), (DrugTotals{0, m("10"), m("0")}));
    receipt(QStringLiteral("R2"), S1, {{QStringLiteral("P1"), QStringLiteral("盒"), 10, 10}});
    // The next receipt adds its 100 to the 10 left behind: 110 over 10 gives cost 11.
    EXPECT_EQ(totals(QStringLiteral("P1")), (DrugTotals{10, m("110"), m("11")}));
}

TEST_P(StockEngine, UnitsConvertToTheBaseUnitByTheirRate)
{
    addDrug(QStringLiteral("P1"), QStringLiteral("瓶"));
    addUnit(QStringLiteral("P1"), QStringLiteral("Box"), 0.5);   // one box holds two bottles
    addUnit(QStringLiteral("P1"), QStringLiteral("片"), 10);     // ten tablets make a bottle
    // Quantities are divided by the rate: 2 / 0.5 = 4, 10 / 10 = 1 and 1 / 0.5 = 2, which makes 7.
    // The third row's agio of 50 halves its 20, so the amount is 40 + 10 + 10 = 60.
    receipt(QStringLiteral("R1"), S1,
            {{QStringLiteral("P1"), QStringLiteral("Box"), 2, 20},
             {QStringLiteral("P1"), QStringLiteral("片"), 10, 1},
             {QStringLiteral("P1"), QStringLiteral("box"), 1, 20, {}, 50}});   // a unit is a unit whatever its case
    // 60 / 7 = 8.571428…, kept to four places.
    EXPECT_EQ(totals(QStringLiteral("P1")), (DrugTotals{7, m("60"), m("8.5714")}));
    EXPECT_DOUBLE_EQ(stockQty(S1, QStringLiteral("P1")), 7);

    // Three tablets leave at the cost of a tablet.
    delivery(QStringLiteral("D1"), S1, {{QStringLiteral("P1"), QStringLiteral("片"), 3, 2}});
    // The cost of one tablet is the drug's cost over the rate: 8.5714 / 10 rounds to 0.8571.
    EXPECT_EQ(Money::fromVariant(scalar(db(), QStringLiteral("SELECT Cost FROM T_Sale_PickItem WHERE BillNo='D1'"))),
              m("0.8571"));
    // 3 tablets are 0.3, so 7 − 0.3 = 6.7, and 60 − 3 × 0.8571 = 57.4287; the average cost is
    // unchanged.
    EXPECT_EQ(totals(QStringLiteral("P1")), (DrugTotals{6.7, m("57.4287"), m("8.5714")}));

    // A further unit that repeats the drug's own unit in another case is the own unit (rate 1).
    addDrug(QStringLiteral("P2"), QStringLiteral("Tab"));
    addUnit(QStringLiteral("P2"), QStringLiteral("TAB"), 5);
    // Rate 1 applies, not the 5 given for TAB: 2 at 3 gives quantity 2, amount 6 and cost 3.
    receipt(QStringLiteral("R2"), S1, {{QStringLiteral("P2"), QStringLiteral("tab"), 2, 3}});
    EXPECT_EQ(totals(QStringLiteral("P2")), (DrugTotals{2, m("6"), m("3")}));
}

TEST_P(StockEngine, LotsAreKeptPerStoreAndBatchAndRowsOfALotAreSummed)
{
    addDrug(QStringLiteral("P1"), QStringLiteral("瓶"));
    addDrug(QStringLiteral("P2"), QStringLiteral("瓶"));
    // The two rows of batch A add into one lot of 5. Batch B, the batch-less row and P2's batch A
    // each get a lot of their own in S1.
    receipt(QStringLiteral("R1"), S1,
            {{QStringLiteral("P1"), QStringLiteral("瓶"), 3, 1, QStringLiteral("A"), 100, {}, QStringLiteral("20240101"),
              QStringLiteral("20260101")},
             {QStringLiteral("P1"), QStringLiteral("瓶"), 2, 1, QStringLiteral("A"), 100, {}, QStringLiteral("20240101"),
              QStringLiteral("20260101")},
             {QStringLiteral("P1"), QStringLiteral("瓶"), 4, 1, QStringLiteral("B")},
             {QStringLiteral("P1"), QStringLiteral("瓶"), 1, 1},
             {QStringLiteral("P2"), QStringLiteral("瓶"), 6, 1, QStringLiteral("A")}});
    // The same drug and batch in another store is a separate lot.
    receipt(QStringLiteral("R2"), S2, {{QStringLiteral("P1"), QStringLiteral("瓶"), 7, 1, QStringLiteral("A")}});

    EXPECT_DOUBLE_EQ(stockQty(S1, QStringLiteral("P1"), QStringLiteral("A")), 5);
    EXPECT_DOUBLE_EQ(stockQty(S1, QStringLiteral("P1"), QStringLiteral("B")), 4);
    EXPECT_DOUBLE_EQ(stockQty(S1, QStringLiteral("P1")), 1);
    EXPECT_DOUBLE_EQ(stockQty(S2, QStringLiteral("P1"), QStringLiteral("A")), 7);
    EXPECT_DOUBLE_EQ(stockQty(S1, QStringLiteral("P2"), QStringLiteral("A")), 6);
    // P1 has four lots: S1/A, S1/B, S1 without batch and S2/A. Its total of 5 + 4 + 1 + 7 = 17
    // spans both stores.
    EXPECT_EQ(stockRows(QStringLiteral("P1")), 4);
    EXPECT_EQ(totals(QStringLiteral("P1")).qty, 17);
    EXPECT_EQ(totals(QStringLiteral("P2")).qty, 6);

    // The batch dates come from the bill; a lot without batch has none.
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT ManuDate, AbateDate FROM TF_PdtStockItem"
                                                 " WHERE StoreNo=? AND PdtNo='P1' AND BatchNo='A'"),
                            {S1});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("20240101"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("20260101"));
    // COALESCE turns a NULL date into '', so both NULL and empty count as no date here.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COALESCE(ManuDate,'') FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo='P1'"
                                          " AND BatchNo=''"),
                     {S1})
                  .toString(),
              QString());
}

TEST_P(StockEngine, ApprovingThenWithdrawingRestoresEveryTotalExactly)
{
    addDrug(QStringLiteral("P1"), QStringLiteral("瓶"));
    addUnit(QStringLiteral("P1"), QStringLiteral("片"), 3);   // thirds never come out even in binary
    addDrug(QStringLiteral("P2"), QStringLiteral("盒"));
    // Four-decimal prices, fractional quantities and agios such as 97.5 give values that do not
    // come out even, and the round trips below must survive them.
    receipt(QStringLiteral("R0"), S1,
            {{QStringLiteral("P1"), QStringLiteral("瓶"), 1.7, 3.3333, QStringLiteral("A"), 97.5},
             {QStringLiteral("P1"), QStringLiteral("片"), 1, 0.7},
             {QStringLiteral("P2"), QStringLiteral("盒"), 0.3, 12.3457}});
    {
        WriteTransaction tx(db());
        // R9, D9 and O9 are only written here; each case below approves and then withdraws one of
        // them. The rows include 1e-6 at 99999.9999 and an agio of 0.01.
        writeBill(db(), QStringLiteral("T_Buy_Pick"), QStringLiteral("T_Buy_PickItem"), QStringLiteral("R9"), S1,
                  {{QStringLiteral("P1"), QStringLiteral("片"), 2, 1.1111, QStringLiteral("A"), 33.3},
                   {QStringLiteral("P1"), QStringLiteral("片"), 0.1, 0.0001, QStringLiteral("N")},
                   {QStringLiteral("P2"), QStringLiteral("盒"), 1e-6, 99999.9999},
                   {QStringLiteral("P2"), QStringLiteral("盒"), 0.1, 0.3, QStringLiteral("A"), 0.01}});
        writeBill(db(), QStringLiteral("T_Sale_Pick"), QStringLiteral("T_Sale_PickItem"), QStringLiteral("D9"), S1,
                  {{QStringLiteral("P1"), QStringLiteral("片"), 4, 9}, {QStringLiteral("P2"), QStringLiteral("盒"), 0.2, 9}});
        // O9 takes from S2, where nothing was received, so its lot goes negative.
        writeBill(db(), QStringLiteral("T_Store_Out"), QStringLiteral("T_Store_OutItem"), QStringLiteral("O9"), S2,
                  {{QStringLiteral("P1"), QStringLiteral("瓶"), 5, 7.7777, QStringLiteral("A")}});
        tx.commit();
    }

    struct Case {
        const char* name;
        std::function<void()> approve;
        std::function<void()> withdraw;
    };
    const std::vector<Case> cases = {
        {"receipt", [&] { approveReceipt(db(), QStringLiteral("R9"), Sign::Plus); },
         [&] { approveReceipt(db(), QStringLiteral("R9"), Sign::Minus); }},
        {"delivery", [&] { approveDelivery(QStringLiteral("D9"), true); }, [&] { approveDelivery(QStringLiteral("D9"), false); }},
        {"stock-out into negative stock",
         [&] {
             WriteTransaction tx(db());
             stock::UpdateStock(db(), stockOutRows(QStringLiteral("O9")), Sign::Minus);
             tx.commit();
         },
         [&] {
             WriteTransaction tx(db());
             stock::UpdateStock(db(), stockOutRows(QStringLiteral("O9")), Sign::Plus);
             tx.commit();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = snapshot();
        c.approve();
        // The NE check shows the approval moved something, so the EQ after the withdrawal is not
        // vacuous.
        EXPECT_NE(snapshot(), before);
        c.withdraw();
        EXPECT_EQ(snapshot(), before);
    }
    // Twenty rounds of the receipt drift nowhere either.
    const auto before = snapshot();
    // Any rounding residue per round trip would add up over 20 rounds and show in the 17-digit
    // snapshot.
    for (int i = 0; i < 20; ++i) {
        approveReceipt(db(), QStringLiteral("R9"), Sign::Plus);
        approveReceipt(db(), QStringLiteral("R9"), Sign::Minus);
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_P(StockEngine, TabletsInAndOutLeaveExactlyNothing)
{
    // Receiving 1 and 2 tablets of a unit of rate 10 and issuing 3 must leave quantity 0 and cost
    // 0, not 5.55e-17 and an enormous cost (an overflow on a NUMERIC column).
    addDrug(QStringLiteral("P1"), QStringLiteral("盒"));
    addUnit(QStringLiteral("P1"), QStringLiteral("片"), 10);
    receipt(QStringLiteral("R1"), S1, {{QStringLiteral("P1"), QStringLiteral("片"), 1, 0.2}});
    receipt(QStringLiteral("R2"), S1, {{QStringLiteral("P1"), QStringLiteral("片"), 2, 0.2}});
    // 1 + 2 tablets at rate 10 make 0.3, and the amount 0.6 over 0.3 gives cost 2.
    EXPECT_EQ(totals(QStringLiteral("P1")), (DrugTotals{0.3, m("0.6"), m("2")}));
    delivery(QStringLiteral("D1"), S1, {{QStringLiteral("P1"), QStringLiteral("片"), 3, 1}});
    // The tablet cost is 2 / 10 = 0.2, so the delivery takes out 3 × 0.2 = 0.6, the whole amount.
    EXPECT_EQ(Money::fromVariant(scalar(db(), QStringLiteral("SELECT Cost FROM T_Sale_PickItem WHERE BillNo='D1'"))), m("0.2"));
    const DrugTotals t = totals(QStringLiteral("P1"));
    // Exactly 0 is expected, not the residue that 0.1 + 0.2 − 0.3 leaves in doubles.
    EXPECT_EQ(t.qty, 0.0);
    EXPECT_EQ(t.cost, Money());
    EXPECT_EQ(t.amount, Money());
    EXPECT_EQ(stockQty(S1, QStringLiteral("P1")), 0.0);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtStockItem WHERE Quantity <> 0")).toInt(), 0);
    // The empty lot stays: a later receipt into it starts from 0.
    EXPECT_EQ(stockRows(QStringLiteral("P1")), 1);
}

TEST_P(StockEngine, RowWhoseUnitIsNotOfTheDrugRefusesTheWholeBill)
{
    addDrug(QStringLiteral("P1"), QStringLiteral("盒"), QStringLiteral("阿莫西林"));
    addUnit(QStringLiteral("P1"), QStringLiteral("片"), 10);
    receipt(QStringLiteral("R0"), S1, {{QStringLiteral("P1"), QStringLiteral("片"), 20, 0.5}});
    const auto before = snapshot();
    {
        WriteTransaction tx(db());
        // Committed before approval, so only the approval can be refused. The first row is valid,
        // with batch B and barcode 690. The second uses a unit P1 does not have, and the third
        // names a drug with no TF_Pdt row.
        writeBill(db(), QStringLiteral("T_Buy_Pick"), QStringLiteral("T_Buy_PickItem"), QStringLiteral("R1"), S1,
                  {{QStringLiteral("P1"), QStringLiteral("盒"), 1, 5, QStringLiteral("B"), 100, QStringLiteral("690")},
                   {QStringLiteral("P1"), QStringLiteral("箱"), 2, 50},
                   {QStringLiteral("PX"), QStringLiteral("盒"), 1, 1}});
        tx.commit();
    }
    try {
        approveReceipt(db(), QStringLiteral("R1"), Sign::Plus);
        ADD_FAILURE() << "approved a row of an unknown unit";
    } catch (const BusinessError& e) {
        // Both bad rows are listed in bill order, one per CRLF line, as drug number, name in
        // parentheses (empty for the unknown drug) and unit.
        EXPECT_EQ(e.message(), QStringLiteral("P1(阿莫西林)单位“箱”\r\nPX()单位“盒”\r\n以上药品的单位不是该药品的单位，不能审核！"));
        EXPECT_EQ(e.caption(), QStringLiteral("错误"));
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(stockRows(QStringLiteral("P1")), 1);   // the batch row of the refused bill was rolled back
    // The valid row's barcode was not kept either.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtBarcode")).toInt(), 0);

    // A unit removed after the approval cannot be withdrawn as if it moved nothing.
    execOk(db(), QStringLiteral("DELETE FROM TF_PdtUnit WHERE PdtNo='P1'"));
    EXPECT_THROW(approveReceipt(db(), QStringLiteral("R0"), Sign::Minus), BusinessError);
    // The refused withdrawal leaves R0's stock where it was.
    EXPECT_EQ(snapshot(), before);
}

TEST_P(StockEngine, BarcodeRegistryKeepsOneRowPerPairAndFollowsTheNewestBatch)
{
    addDrug(QStringLiteral("P1"), QStringLiteral("盒"));
    addDrug(QStringLiteral("P2"), QStringLiteral("盒"));
    // Builds a one-unit row at price 1 with the given batch and barcode; an empty code means no
    // barcode.
    auto line = [](const char* pdt, const char* batch, const char* code) {
        return Line{QString::fromLatin1(pdt), QStringLiteral("盒"), 1, 1, QString::fromLatin1(batch), 100,
                    QString::fromLatin1(code)};
    };
    // Lists the registry as drug/code/batch in a fixed order, so lists can be compared.
    auto registry = [&] {
        QStringList out;
        QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT PdtNo, Barcode, BatchNo FROM TF_PdtBarcode ORDER BY PdtNo, Barcode"));
        while (q.next())
            out << QStringLiteral("%1/%2/%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return out;
    };
    // The same pair twice gives one row, and P2's row without a barcode adds none.
    receipt(QStringLiteral("R1"), S1, {line("P1", "A", "690"), line("P1", "A", "690"), line("P2", "", "")});
    EXPECT_EQ(registry(), (QStringList{QStringLiteral("P1/690/A")}));
    // The P1 pair now follows batch B, and the row with an empty batch does not replace it. P2
    // gets its own row for the same code.
    receipt(QStringLiteral("R2"), S1, {line("P1", "B", "690"), line("P1", "", "690"), line("P2", "C", "690")});
    EXPECT_EQ(registry(), (QStringList{QStringLiteral("P1/690/B"), QStringLiteral("P2/690/C")}));
    // A batch-less row on its own leaves the registered batch as it was.
    receipt(QStringLiteral("R3"), S1, {line("P1", "", "690")});
    EXPECT_EQ(registry(), (QStringList{QStringLiteral("P1/690/B"), QStringLiteral("P2/690/C")}));
    // Registry rows carry the date they were written, checked here against today.
    EXPECT_TRUE(Dialect::readDate(scalar(db(), QStringLiteral("SELECT MIN(Date) FROM TF_PdtBarcode"))).date()
                == QDate::currentDate());
}

TEST_P(StockEngine, CostStampTouchesOnlyTheRowsOfItsSource)
{
    addDrug(QStringLiteral("P1"), QStringLiteral("瓶"));
    addUnit(QStringLiteral("P1"), QStringLiteral("片"), 4);
    receipt(QStringLiteral("R1"), S1, {{QStringLiteral("P1"), QStringLiteral("瓶"), 10, 8}});
    // Two back bills on S1: B1 is stamped, and B2 must stay as written.
    execOk(db(), QStringLiteral("INSERT INTO T_Sale_Back (BillNo, StoreNo) VALUES ('B1', ?), ('B2', ?)"), {S1, S1});
    // Every row starts with a cost already set, so a changed cost shows that the stamp reached it.
    const QString ins = QStringLiteral("INSERT INTO T_Sale_BackItem (BillNo, PdtNo, UnitName, Quantity, Price, Cost, PickBillNo)"
                                       " VALUES (?, 'P1', ?, 1, 9, ?, ?)");
    execOk(db(), ins, {QStringLiteral("B1"), QStringLiteral("片"), 0.1, QString()});
    execOk(db(), ins, {QStringLiteral("B1"), QStringLiteral("片"), 3.5, QStringLiteral("D7")});   // keeps its delivery's cost
    execOk(db(), ins, {QStringLiteral("B1"), QStringLiteral("瓶"), 0.2, QString()});
    execOk(db(), ins, {QStringLiteral("B2"), QStringLiteral("片"), 0.3, QString()});
    {
        WriteTransaction tx(db());
        // NotFromDelivery limits the stamp to rows that are not tied to a delivery through
        // PickBillNo.
        stock::RowSource r = stock::RowSource::bill(QStringLiteral("T_Sale_BackItem"), QStringLiteral("T_Sale_Back"),
                                                    QStringLiteral("B1"), stock::AmountKind::Cost);
        r.filter = stock::RowFilter::NotFromDelivery;
        stock::UpdateCost(db(), r);
        tx.commit();
    }
    QStringList costs;
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT BillNo, UnitName, Cost FROM T_Sale_BackItem ORDER BY ID"));
    while (q.next())
        costs << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() + QLatin1Char('/')
                     + Money::fromVariant(q.value(2)).toString();
    // The tablet row without PickBillNo gets 8 / 4 = 2. The row from D7 keeps 3.5, the bottle row
    // gets 8, and B2's row keeps 0.3.
    EXPECT_EQ(costs, (QStringList{QStringLiteral("B1/片/2.0000"), QStringLiteral("B1/片/3.5000"),
                                  QStringLiteral("B1/瓶/8.0000"), QStringLiteral("B2/片/0.3000")}));
}

TEST_P(StockEngine, TransferAndCountPostTheirOwnRows)
{
    addDrug(QStringLiteral("P1"), QStringLiteral("瓶"));
    receipt(QStringLiteral("R1"), S1, {{QStringLiteral("P1"), QStringLiteral("瓶"), 10, 6, QStringLiteral("A")}});

    // Transfer: into the receiving store, out of the issuing one; the drug's totals stay.
    execOk(db(), QStringLiteral("INSERT INTO T_Store_Shift (BillNo, StoreNo_Out, StoreNo_In) VALUES ('T1', ?, ?)"), {S1, S2});
    execOk(db(), QStringLiteral("INSERT INTO T_Store_ShiftItem (BillNo, PdtNo, UnitName, BatchNo, Quantity, Price)"
                                " VALUES ('T1', 'P1', '瓶', 'A', 4, 6)"));
    // Builds the transfer rows so that either a header column names the store, or the column is
    // empty and a fixed storeNo is given.
    auto shift = [&](const char* storeColumn, const QString& storeNo) {
        stock::RowSource r = stock::RowSource::bill(QStringLiteral("T_Store_ShiftItem"), QStringLiteral("T_Store_Shift"),
                                                    QStringLiteral("T1"), stock::AmountKind::Price,
                                                    QString::fromLatin1(storeColumn));
        r.storeNo = storeNo;
        return r;
    };
    {
        WriteTransaction tx(db());
        // Plus and Minus of the same 4 at price 6 move them from lot A in S1 to lot A in S2. They
        // cancel in the drug's totals, which stay at 10, 60 and cost 6.
        stock::UpdateStock(db(), shift("StoreNo_In", {}), Sign::Plus);
        stock::UpdateStock(db(), shift("StoreNo_Out", {}), Sign::Minus);
        tx.commit();
    }
    EXPECT_DOUBLE_EQ(stockQty(S1, QStringLiteral("P1"), QStringLiteral("A")), 6);
    EXPECT_DOUBLE_EQ(stockQty(S2, QStringLiteral("P1"), QStringLiteral("A")), 4);
    EXPECT_EQ(totals(QStringLiteral("P1")), (DrugTotals{10, m("60"), m("6")}));
    // The same with the store given as a value instead of a header column.
    {
        WriteTransaction tx(db());
        // Plus into S1 and Minus from S2 reverse the first transfer.
        stock::UpdateStock(db(), shift("", S1), Sign::Plus);
        stock::UpdateStock(db(), shift("", S2), Sign::Minus);
        tx.commit();
    }
    EXPECT_DOUBLE_EQ(stockQty(S1, QStringLiteral("P1"), QStringLiteral("A")), 10);
    EXPECT_DOUBLE_EQ(stockQty(S2, QStringLiteral("P1"), QStringLiteral("A")), 0);

    // Count: the difference between counted and book quantity, valued at the row's price.
    execOk(db(), QStringLiteral("INSERT INTO T_Store_Check (BillNo, StoreNo) VALUES ('C1', ?)"), {S1});
    execOk(db(), QStringLiteral("INSERT INTO T_Store_CheckItem (BillNo, PdtNo, UnitName, BatchNo, Quantity, StockQty, Price)"
                                " VALUES ('C1', 'P1', '瓶', 'A', 8, 10, 6.5)"));
    {
        stock::RowSource r = stock::RowSource::bill(QStringLiteral("T_Store_CheckItem"), QStringLiteral("T_Store_Check"),
                                                    QStringLiteral("C1"), stock::AmountKind::Price);
        // CountDifference posts counted minus book quantity, 8 − 10 = −2, valued at the price 6.5.
        r.qty = stock::QtyKind::CountDifference;
        WriteTransaction tx(db());
        stock::UpdateStock(db(), r, Sign::Plus);
        tx.commit();
    }
    EXPECT_DOUBLE_EQ(stockQty(S1, QStringLiteral("P1"), QStringLiteral("A")), 8);
    // 60 − 2 × 6.5 = 47 over 8 gives 5.875.
    EXPECT_EQ(totals(QStringLiteral("P1")), (DrugTotals{8, m("47"), m("5.875")}));
}

TEST_P(StockEngine, RefusesToRunOutsideATransactionOrOnNamesTheSchemaDoesNotKnow)
{
    addDrug(QStringLiteral("P1"), QStringLiteral("瓶"));
    // No transaction is open here, and both calls are expected to throw DbError.
    EXPECT_THROW(stock::UpdateStock(db(), receiptRows(QStringLiteral("R1")), Sign::Plus), DbError);
    EXPECT_THROW(stock::UpdateBarcode(db(), receiptRows(QStringLiteral("R1"))), DbError);

    WriteTransaction tx(db());
    stock::RowSource bad = receiptRows(QStringLiteral("R1"));
    // A table name carrying extra SQL must be refused, and so must a store column carrying extra
    // text.
    bad.itemTable = QStringLiteral("T_Buy_PickItem A; DELETE FROM TF_Pdt; --");
    EXPECT_THROW(stock::UpdateStock(db(), bad, Sign::Plus), DbError);
    bad = receiptRows(QStringLiteral("R1"));
    bad.storeColumn = QStringLiteral("StoreNo FROM TF_Pdt --");
    EXPECT_THROW(stock::UpdateStock(db(), bad, Sign::Plus), DbError);
    // A barcode is a column the stock-out rows do not have.
    EXPECT_THROW(stock::UpdateBarcode(db(), stockOutRows(QStringLiteral("O1"))), DbError);
    // After the rollback, TF_Pdt still holding its one drug shows that the injected DELETE never
    // ran.
    tx.rollback();
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_Pdt")).toInt(), 1);
}

TEST_P(StockEngine, AThousandRowBillTakesAsManyStatementsAsOneRow)
{
    constexpr int kDrugs = 40;
    constexpr int kRows = 1000;
    {
        WriteTransaction tx(db());
        for (int d = 0; d < kDrugs; ++d) {
            // Drugs P000 to P039, each with a tablet unit of rate 10.
            const QString pdt = QStringLiteral("P%1").arg(d, 3, 10, QLatin1Char('0'));
            sql::exec(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, UnitName) VALUES (?, '瓶')"), {pdt});
            sql::exec(db(), QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES (?, '片', 10)"), {pdt});
        }
        tx.commit();
    }
    auto count = [&](const QString& billNo, const QList<Line>& lines) {
        {
            WriteTransaction tx(db());
            writeBill(db(), QStringLiteral("T_Buy_Pick"), QStringLiteral("T_Buy_PickItem"), billNo, S1, lines);
            tx.commit();
        }
        // The difference in statementCount is what one approval issues.
        const quint64 start = stock::statementCount();
        approveReceipt(db(), billNo, Sign::Plus);
        return stock::statementCount() - start;
    };
    const quint64 one = count(QStringLiteral("R1"), {{QStringLiteral("P000"), QStringLiteral("瓶"), 1, 1}});

    QList<Line> lines;
    QMap<QString, double> qty;
    QMap<QString, Money> amount;
    // Row i goes to drug i % 40 and batch i % 3; because 40 and 3 share no factor, each drug gets
    // all three batches. Codes are 69 followed by i % 50, and since i % 40 and i % 50 must agree
    // mod 10, each drug gets 5 codes.
    for (int i = 0; i < kRows; ++i) {
        const QString pdt = QStringLiteral("P%1").arg(i % kDrugs, 3, 10, QLatin1Char('0'));
        const bool tablets = i % 3 == 0;
        const double q = 1 + i % 7;
        const double price = 0.01 * (i % 500) + 0.37;
        lines.append({pdt, tablets ? QStringLiteral("片") : QStringLiteral("瓶"), q, price, QStringLiteral("B%1").arg(i % 3),
                      100, QStringLiteral("69%1").arg(i % 50)});
        // The expected totals are summed per drug, with tablets divided by their rate of 10 and
        // each row's amount rounded by Money::fromDouble.
        qty[pdt] += tablets ? q / 10 : q;
        amount[pdt] += Money::fromDouble(q * price);
    }
    const quint64 many = count(QStringLiteral("R2"), lines);
    // The statement count must not grow with the number of rows.
    EXPECT_EQ(many, one);
    // Adds R1's one bottle at 1 to P000's expected totals.
    qty[QStringLiteral("P000")] += 1;
    amount[QStringLiteral("P000")] += m("1");
    for (auto it = qty.begin(); it != qty.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const DrugTotals t = totals(it.key());
        EXPECT_NEAR(t.qty, it.value(), 1e-9);
        EXPECT_EQ(t.amount, amount[it.key()]);
        // The expected cost is amount over quantity, rounded by Money::fromDouble.
        EXPECT_EQ(t.cost, Money::fromDouble(amount[it.key()].toDouble() / t.qty));
    }
    // Three lots per drug, plus the batch-less lot of P000 from R1.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtStockItem")).toInt(), kDrugs * 3 + 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtBarcode")).toInt(), 200);   // 40 drugs x 5 codes each
}

TEST_P(StockEngine, TwoWorkstationsPostingAtOnceLoseNothing)
{
    constexpr int kBills = 8;
    constexpr int kRows = 30;
    for (int d = 0; d < 5; ++d)
        addDrug(QStringLiteral("P%1").arg(d), QStringLiteral("瓶"));
    // openLock serializes opening the connections, and failures counts the DbErrors caught on
    // either thread.
    std::mutex openLock;
    std::atomic<int> failures{0};
    // Workstation 1 receives at price 2, workstation 2 at price 4, into the same lots.
    auto worker = [&](int id) {
        // Each worker's connection name is built from its id and its thread id.
        const QString name = QStringLiteral("stock_ws_%1_%2").arg(id).arg(quintptr(QThread::currentThreadId()));
        {
            // c lives in its own block so that it is destroyed before removeDatabase, which QtSql
            // needs for a connection that is being removed.
            QSqlDatabase c;
            {
                std::lock_guard<std::mutex> g(openLock);
                c = scratch().open(name);
            }
            for (int b = 0; b < kBills; ++b) {
                QList<Line> lines;
                // Row i goes to drug i % 5 and lot L(i % 2), so each drug gets 6 rows of quantity
                // 1 per bill.
                for (int i = 0; i < kRows; ++i)
                    lines.append({QStringLiteral("P%1").arg(i % 5), QStringLiteral("瓶"), 1, 2.0 * id,
                                  QStringLiteral("L%1").arg(i % 2)});
                try {
                    // Errors are counted, not rethrown, so each thread finishes and both joins
                    // return.
                    receiptOn(c, QStringLiteral("W%1-%2").arg(id).arg(b), S1, lines);
                } catch (const DbError& e) {
                    ++failures;
                    qWarning("%s %s", qPrintable(e.message()), qPrintable(e.detail()));
                }
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    // Stops before the totals when any bill failed.
    ASSERT_EQ(failures.load(), 0);
    // Each drug got 6 units per bill from each workstation: 48 at 2 and 48 at 4.
    for (int d = 0; d < 5; ++d) {
        const QString pdt = QStringLiteral("P%1").arg(d);
        // 48 × 2 + 48 × 4 = 288 over 96 gives cost 3.
        EXPECT_EQ(totals(pdt), (DrugTotals{96, m("288"), m("3")})) << pdt.toStdString();
        EXPECT_DOUBLE_EQ(stockQty(S1, pdt, QStringLiteral("L0")) + stockQty(S1, pdt, QStringLiteral("L1")), 96);
    }
    // Five drugs with two lots each, shared by both workstations.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtStockItem")).toInt(), 10);
}

MEDI_INSTANTIATE_DB_TEST(StockEngine);

class StockWarnings : public StockTest {};

TEST_P(StockWarnings, ChecksListTheOffendingDrugsWithTheirExactTexts)
{
    addDrug(QStringLiteral("P1"), QStringLiteral("盒"), QStringLiteral("阿莫西林"), QStringLiteral("0.25g"), 5, 20);
    addDrug(QStringLiteral("P2"), QStringLiteral("盒"), QStringLiteral("维C"), QStringLiteral("100片"), 0, 0);   // no limits
    // P1 ends at 25 in S1 plus 1 in S2, which is 26 and above its upper limit of 20. P2's limits
    // of 0 keep it out of both checks.
    receipt(QStringLiteral("R1"), S1, {{QStringLiteral("P1"), QStringLiteral("盒"), 25, 1}, {QStringLiteral("P2"), QStringLiteral("盒"), 99, 1}});
    receipt(QStringLiteral("R2"), S2, {{QStringLiteral("P1"), QStringLiteral("盒"), 1, 1, QStringLiteral("X")}});
    // The upper check names P1 with its name and spec.
    EXPECT_EQ(stock::CheckStockUpper(db(), receiptRows(QStringLiteral("R1"))),
              QStringLiteral("P1(阿莫西林.0.25g)\r\n库存已高于库存上限！"));
    EXPECT_EQ(stock::CheckStockLower(db(), receiptRows(QStringLiteral("R1"))), QString());

    // Out of a batch the store does not hold: that lot goes negative, the drug under its limit.
    stockOut(QStringLiteral("O1"), S1, {{QStringLiteral("P1"), QStringLiteral("盒"), 22, 1, QStringLiteral("B1")},
                                        {QStringLiteral("P2"), QStringLiteral("盒"), 200, 1}});
    // O1 took 22 of P1 from batch B1 and 200 of P2 from the batch-less lot, so both S1 lots are
    // negative. S2's lot X is made negative as well; the shortage check below is given S1 and does
    // not list it.
    execOk(db(), QStringLiteral("UPDATE TF_PdtStockItem SET Quantity=-1 WHERE StoreNo=? AND BatchNo='X'"), {S2});
    EXPECT_EQ(stock::CheckStockShort(db(), stockOutRows(QStringLiteral("O1")), S1),
              QStringLiteral("P1(阿莫西林.0.25g批号B1)\r\nP2(维C.100片批号)\r\n库存不足！"));
    // P1's total is 26 − 22 = 4, which is below its lower limit of 5.
    EXPECT_EQ(stock::CheckStockLower(db(), stockOutRows(QStringLiteral("O1"))),
              QStringLiteral("P1(阿莫西林.0.25g)\r\n库存已低于库存下限！"));
    EXPECT_EQ(stock::CheckStockUpper(db(), stockOutRows(QStringLiteral("O1"))), QString());

    // While scope lives, sink.entries records what ShowStockWarning posts.
    RecordingSink sink;
    ScopedMessageSink scope(&sink);
    // An empty text posts nothing.
    stock::ShowStockWarning(QString());
    EXPECT_TRUE(sink.entries.isEmpty());
    stock::ShowStockWarning(stock::CheckStockLower(db(), stockOutRows(QStringLiteral("O1"))));
    ASSERT_EQ(sink.entries.size(), 1);
    EXPECT_EQ(sink.entries[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(sink.entries[0].text, QStringLiteral("P1(阿莫西林.0.25g)\r\n库存已低于库存下限！"));
}

MEDI_INSTANTIATE_DB_TEST(StockWarnings);
