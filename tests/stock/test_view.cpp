// The stock view's data on both engines: the batches-against-stores pivot and the store choice.

#include "stock/StockView.h"
#include "tests/stock/StockFixture.h"

using namespace medi::test;
using namespace stockview;

namespace {
// A pivot line as text: "batch: q1 q2 ... | total", null values as "-".
QString show(const PivotRow& r)
{
    // Null cells print as "-" and numbers go through QString::number, so 5.0 prints as "5" and 0
    // prints as "0".
    auto v = [](const QVariant& x) { return x.isNull() ? QStringLiteral("-") : QString::number(x.toDouble()); };
    QStringList cells;
    for (const QVariant& q : r.perStore)
        cells << v(q);
    // A row with an empty batch number starts with ": ".
    return r.batchNo + QStringLiteral(": ") + cells.join(QLatin1Char(' ')) + QStringLiteral(" | ") + v(r.total);
}
QStringList show(const StockPivot& p)
{
    QStringList out;
    for (const PivotRow& r : p.rows)
        out << show(r);
    return out;
}
} // namespace

class StockView : public StockTest {
protected:
    // Inserts a stock row straight into the stock table, bypassing bills, so each test controls
    // the exact quantity per store and batch.
    void lot(const QString& store, const QString& pdt, const QString& batch, double qty)
    {
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity) VALUES (?,?,?,?)"),
               {store, pdt, text(batch), qty});
    }
};

TEST_P(StockView, BatchesAgainstStoresWithRowAndColumnTotals)
{
    addStore(QStringLiteral("01"), QStringLiteral("一号库"));
    addStore(QStringLiteral("02"), QStringLiteral("二号库"));
    // This store number contains a single quote. It is expected back unchanged, and it comes after
    // the two digit numbers in the store order.
    addStore(QStringLiteral("a'"), QStringLiteral("门店"));
    execOk(db(), QStringLiteral("INSERT INTO TDT_PdtCls (PdtClsNo, PdtClsName) VALUES ('Z9', '抗生素')"));
    addDrug(QStringLiteral("P1"), QStringLiteral("盒"), QStringLiteral("阿莫西林"), QStringLiteral("0.25g"));
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET PdtClsNo='Z9', Manufacturer='某药厂' WHERE PdtNo='P1'"));
    addDrug(QStringLiteral("P2"), QStringLiteral("盒"));
    lot(QStringLiteral("01"), QStringLiteral("P1"), QStringLiteral("A"), 5);
    lot(QStringLiteral("a'"), QStringLiteral("P1"), QStringLiteral("A"), 2);
    lot(QStringLiteral("02"), QStringLiteral("P1"), QString(), 4);
    lot(QStringLiteral("02"), QStringLiteral("P1"), QStringLiteral("Z"), 0);    // empty lots are not shown
    lot(QStringLiteral("01"), QStringLiteral("P2"), QStringLiteral("A"), 9);    // another drug
    lot(QStringLiteral("02"), QStringLiteral("P2"), QStringLiteral("B"), 0);

    // With three stores, which is ten or fewer, no choice is needed. All stores come back in
    // store-number order, and the workstation store 01 adds nothing.
    const QList<StoreInfo> stores = shownStores(db(), {}, QStringLiteral("01"));
    EXPECT_EQ(stores, (QList<StoreInfo>{{QStringLiteral("01"), QStringLiteral("一号库")},
                                        {QStringLiteral("02"), QStringLiteral("二号库")},
                                        {QStringLiteral("a'"), QStringLiteral("门店")}}));
    // Trace: the empty batch has 4 in 02 only, giving row total 4. Batch A has 5 in 01 and 2 in
    // a', giving 7. The zero lot Z and drug P2's lots are left out. The total line sums each
    // column to 5, 4 and 2, giving 11. A store without stock in a shown row prints 0, not "-".
    EXPECT_EQ(show(pdtStockPivot(db(), QStringLiteral("P1"), stores)),
              (QStringList{QStringLiteral(": 0 4 0 | 4"), QStringLiteral("A: 5 0 2 | 7"), QStringLiteral("合计: 5 4 2 | 11")}));

    // Without stock there is only the total line, and its sums are empty.
    execOk(db(), QStringLiteral("UPDATE TF_PdtStockItem SET Quantity=0 WHERE PdtNo='P2'"));
    // Once every P2 lot is zero no batch row remains. The total line's sums are then null and
    // print as "-".
    EXPECT_EQ(show(pdtStockPivot(db(), QStringLiteral("P2"), stores)), (QStringList{QStringLiteral("合计: - - - | -")}));

    const PdtHead h = pdtHead(db(), QStringLiteral("P1"));
    EXPECT_TRUE(h.found);
    // The class name comes from the class table through the PdtClsNo set above, and the
    // manufacturer from the drug row.
    EXPECT_EQ(QStringList({h.pdtNo, h.pdtName, h.unitName, h.pdtSpec, h.pdtClsName, h.manufacturer}),
              (QStringList{QStringLiteral("P1"), QStringLiteral("阿莫西林"), QStringLiteral("盒"), QStringLiteral("0.25g"),
                           QStringLiteral("抗生素"), QStringLiteral("某药厂")}));
    // An unknown drug number gives found false rather than an error.
    EXPECT_FALSE(pdtHead(db(), QStringLiteral("NOPE")).found);

    // The plain list of a drug's stock rows keeps the empty ones.
    QStringList lots;
    for (const Lot& l : pdtLots(db(), QStringLiteral("P1")))
        lots << QStringLiteral("%1 %2 %3 %4").arg(l.storeNo, l.storeName, l.batchNo).arg(l.quantity);
    // Rows come ordered by store and then batch and carry the store name. The empty batch leaves a
    // double space, and zero lot Z is kept here even though the pivot drops it.
    EXPECT_EQ(lots, (QStringList{QStringLiteral("01 一号库 A 5"), QStringLiteral("02 二号库  4"), QStringLiteral("02 二号库 Z 0"),
                                 QStringLiteral("a' 门店 A 2")}));
}

TEST_P(StockView, MoreThanTenStoresAreChosenOrFallBackToTheWorkstationStore)
{
    // With no stores at all, the count is 0 and the list is empty.
    EXPECT_EQ(storeCount(db()), 0);
    EXPECT_TRUE(allStores(db()).isEmpty());
    // Store numbers are padded to two digits, 01 to 10, while the names stay unpadded, 库1 to 库10.
    for (int i = 1; i <= 10; ++i)
        addStore(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("库%1").arg(i));
    // Ten stores are all shown, whatever was chosen.
    EXPECT_FALSE(needsStoreChoice(db()));
    // At exactly ten stores the chosen list {"03"} is ignored and all ten are shown.
    EXPECT_EQ(shownStores(db(), {QStringLiteral("03")}, QStringLiteral("01")).size(), 10);

    // The eleventh store is what makes a choice necessary.
    addStore(QStringLiteral("11"), QStringLiteral("库11"));
    EXPECT_TRUE(needsStoreChoice(db()));
    // Ticking 1 to 10 stores is accepted and gives an empty message. Ticking 0 or 11 gives the
    // same refusal text.
    for (const auto& [ticked, msg] : std::vector<std::pair<int, QString>>{
             {0, QStringLiteral("必须选中1个以上,10个以下仓库！")}, {1, QString()}, {10, QString()}, {11, QStringLiteral("必须选中1个以上,10个以下仓库！")}})
        EXPECT_EQ(checkStoreChoice(ticked), msg) << ticked;

    auto numbers = [](const QList<StoreInfo>& l) {
        QStringList out;
        for (const StoreInfo& s : l)
            out << s.storeNo;
        return out;
    };
    // Chosen stores come back in store-number order, 02 before 11, whatever order they were passed
    // in, and the workstation store 01 is not added.
    EXPECT_EQ(numbers(shownStores(db(), {QStringLiteral("11"), QStringLiteral("02")}, QStringLiteral("01"))),
              (QStringList{QStringLiteral("02"), QStringLiteral("11")}));
    // With nothing chosen, the display falls back to the workstation store alone.
    EXPECT_EQ(numbers(shownStores(db(), {}, QStringLiteral("05"))), QStringList{QStringLiteral("05")});
    // A workstation without a (known) store: no store column, only the empty total line.
    const QList<StoreInfo> none = shownStores(db(), {}, QStringLiteral("99"));
    EXPECT_TRUE(none.isEmpty());
    addDrug(QStringLiteral("P1"), QStringLiteral("盒"));
    lot(QStringLiteral("01"), QStringLiteral("P1"), QString(), 3);
    // With no store columns the total line has no cells, hence two spaces before "|", and its
    // total is null even though P1 holds 3 in store 01.
    EXPECT_EQ(show(pdtStockPivot(db(), QStringLiteral("P1"), none)), (QStringList{QStringLiteral("合计:  | -")}));
}

MEDI_INSTANTIATE_DB_TEST(StockView);
