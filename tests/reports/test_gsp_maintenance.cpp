// Automatic maintenance: one check per stock row holding goods, in drug-code order, numbered
// consecutively, production dates read leniently and NULL when they are no date.

#include "gsp/GspMaintenance.h"
#include "tests/reports/ReportFixture.h"

namespace medi::test {
namespace {

// Tests automatic maintenance: a helper inserts raw stock rows with production dates as free text,
// and gsp::autoMaintain turns them into check records in T_GSP_StockCheck. Only rows with a
// positive quantity get a check, ordered by drug code. Each check is numbered with the trimmed
// HeadChar of 养护检查记录, the year and month of the given day, and a six-digit sequence. A later run
// for a single store continues that month's sequence.
class GspMaintenance : public ReportTest {
protected:
    void stockRow(const char* store, const char* pdt, const char* batch, double qty, const char* manu)
    {
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate) VALUES (?,?,?,?,?)"),
               {QString::fromLatin1(store), QString::fromLatin1(pdt), QString::fromLatin1(batch), qty, QString::fromUtf8(manu)});
    }
};

TEST_P(GspMaintenance, OneCheckPerRowWithGoods)
{
    // The fixture's own stock rows are removed so only the six rows below can produce checks.
    execOk(db(), QStringLiteral("DELETE FROM TF_PdtStockItem"));
    // B02's GSP_Pack value must turn up in the Pack column of its check.
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET GSP_Pack='完好' WHERE PdtNo='B02'"));
    stockRow("02", "D04", "L4", 5, "2023.7.9");
    stockRow("01", "B02", "L2", 3, "");            // no production date
    stockRow("01", "A01", "L1", 2, "2023-01-15");
    stockRow("01", "A01", "L0", 0, "20230101");    // nothing in stock
    stockRow("01", "D04", "L5", -1, "20230101");   // oversold
    stockRow("01", "D04", "L6", 1, "一月");         // not a date

    const QDate today(2024, 5, 20);
    const QStringList numbers = gsp::autoMaintain(db(), QString(), today);
    // Six rows less the zero and the negative one leave four.
    ASSERT_EQ(numbers.size(), 4);
    const QString prefix = scalar(db(), QStringLiteral("SELECT HeadChar FROM TS_BillNo WHERE BillName=?"), {QStringLiteral("养护检查记录")})
                               .toString().trimmed() + QStringLiteral("202405");
    for (int i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], prefix + QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')));

    // Ordering by BillNo gives the creation order, which must follow the drug codes; D04's row in
    // store 01 comes before its row in store 02.
    const QList<QVariantMap> rows = sql::rows(db(), QStringLiteral("SELECT BillNo, PdtNo, BatchNo, UnitName, Quantity, Pack, SavePlace, MakeDate,"
                                                                   " BillDate FROM T_GSP_StockCheck ORDER BY BillNo"));
    ASSERT_EQ(rows.size(), 4);
    struct Want {
        const char* pdt;
        const char* batch;
        const char* unit;
        double qty;
        const char* place;
        QDate made;
    } want[] = {
        {"A01", "L1", "盒", 2, "一号库", QDate(2023, 1, 15)},
        {"B02", "L2", "袋", 3, "一号库", QDate()},
        {"D04", "L6", "盒", 1, "一号库", QDate()},
        {"D04", "L4", "盒", 5, "二号库", QDate(2023, 7, 9)},
    };
    for (int i = 0; i < 4; ++i) {
        const QVariantMap& r = rows[i];
        const auto v = [&](const char* c) { return sql::value(r, QString::fromLatin1(c)); };
        EXPECT_EQ(v("PdtNo").toString(), QString::fromLatin1(want[i].pdt)) << i;
        EXPECT_EQ(v("BatchNo").toString(), QString::fromLatin1(want[i].batch)) << i;
        EXPECT_EQ(v("UnitName").toString(), QString::fromUtf8(want[i].unit)) << i;
        EXPECT_DOUBLE_EQ(v("Quantity").toDouble(), want[i].qty) << i;
        EXPECT_EQ(v("SavePlace").toString(), QString::fromUtf8(want[i].place)) << i;
        EXPECT_EQ(v("BillDate").toDateTime().date(), today) << i;
        // "2023.7.9" must be read as 9 July 2023, while the empty text and "一月" must leave
        // MakeDate NULL.
        if (want[i].made.isValid())
            EXPECT_EQ(v("MakeDate").toDateTime().date(), want[i].made) << i;
        else
            EXPECT_TRUE(v("MakeDate").isNull()) << i;
    }
    EXPECT_EQ(sql::value(rows[1], QStringLiteral("Pack")).toString(), QStringLiteral("完好"));

    // One store only; the numbers go on from the month's last.
    const QStringList more = gsp::autoMaintain(db(), QStringLiteral("02"), today);
    ASSERT_EQ(more.size(), 1);
    // Only store 02's one row is checked; after the month's four checks its number is 000005.
    EXPECT_EQ(more[0], prefix + QStringLiteral("000005"));
}

MEDI_INSTANTIATE_DB_TEST(GspMaintenance);

} // namespace
} // namespace medi::test
