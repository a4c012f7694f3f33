// Goods coming into stock on a receipt or a sales return, on both engines: a batch already expired
// on the bill's date is refused at approval, every such row named and nothing posted; a batch
// expiring within its drug's CYC days of the bill's date comes in, with a warning after the
// approval. The bill's own date counts, not today; a withdrawal is never refused for it.

#include "stock/SaleRule.h"
#include "tests/sales/SaleFixture.h"

#include <QDate>

namespace medi::test {
namespace {

QDate today() { return QDate::currentDate(); }
QString expiry(int daysFromToday) { return today().addDays(daysFromToday).toString(QStringLiteral("yyyyMMdd")); }

class GoodsInTest : public SaleTest {};

TEST_P(GoodsInTest, ExpiredBatchesAreRefusedAndNearExpiryOnesComeInWithAWarning)
{
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET CYC=30 WHERE PdtNo='A01'"));   // D04 has none
    const QString a01 = QStringLiteral("A01(阿莫西林胶囊)");
    const QString d04 = QStringLiteral("D04(布洛芬缓释胶囊)");
    struct Row {
        const char* pdt;
        const char* batch;
        int expires;   // days from today
    };
    struct Case {
        const char* name;
        int dated;   // the bill's date, days from today
        QList<Row> rows;
        QStringList refused;   // the refusal's lines; empty: approved
        QStringList warned;    // the warning's lines after the approval
    };
    const QList<Case> cases = {
        {"good batch", 0, {{"A01", "L1", 100}}, {}, {}},
        {"expired yesterday", 0, {{"A01", "L1", -1}}, {salerule::expiredInText(a01, QStringLiteral("L1"), expiry(-1))}, {}},
        {"every expired row named once",
         0,
         {{"A01", "L1", -5}, {"D04", "K1", 100}, {"D04", "K2", -1}, {"A01", "L1", -5}},
         {salerule::expiredInText(a01, QStringLiteral("L1"), expiry(-5)), salerule::expiredInText(d04, QStringLiteral("K2"), expiry(-1))},
         {}},
        {"expiring today", 0, {{"A01", "L1", 0}}, {}, {salerule::nearExpiryText(a01, QStringLiteral("L1"), expiry(0))}},
        {"near expiry, CYC 0 never",
         0,
         {{"A01", "L1", 20}, {"D04", "K1", 20}, {"A01", "L2", 31}},
         {},
         {salerule::nearExpiryText(a01, QStringLiteral("L1"), expiry(20))}},
        // Goods taken in ten days ago, entered today: good then, near expiry then.
        {"judged on the bill's date", -10, {{"A01", "L1", -5}}, {}, {salerule::nearExpiryText(a01, QStringLiteral("L1"), expiry(-5))}},
        {"expired on the bill's date", -10, {{"A01", "L1", -11}}, {salerule::expiredInText(a01, QStringLiteral("L1"), expiry(-11))}, {}},
    };
    for (Kind k : {Kind::Receipt, Kind::SaleBack}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k == Kind::Receipt ? "receipt " : "sales return ") + c.name);
            const auto before = books();
            Bill b = newBill(k);
            if (c.dated) {
                ASSERT_TRUE(b.set("BillDate", today().addDays(c.dated)));
            }
            for (const Row& r : c.rows) {
                b.add(QString::fromLatin1(r.pdt), 1, 10, QString::fromLatin1(r.batch));
                ASSERT_TRUE(b.items().setValue(QStringLiteral("AbateDate"), expiry(r.expires)));
                b.items().post();
            }
            ASSERT_TRUE(b.save());
            const QString table = k == Kind::Receipt ? QStringLiteral("T_Buy_Pick") : QStringLiteral("T_Sale_Back");
            sink.clear();
            const BillAudit::Result result = b.approve();
            if (!c.refused.isEmpty()) {
                EXPECT_EQ(result, BillAudit::Result::Conflict);
                ASSERT_EQ(sink.entries.size(), 1);
                EXPECT_EQ(sink.entries[0].text, c.refused.join(QStringLiteral("\r\n")));
                EXPECT_EQ(sink.entries[0].caption, QStringLiteral("错误"));
                EXPECT_EQ(isAudit(table, b.billNo()), 0);
                EXPECT_EQ(books(), before);
                continue;
            }
            EXPECT_EQ(result, BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
            if (c.warned.isEmpty()) {
                EXPECT_TRUE(sink.entries.isEmpty()) << sink.texts().join(QLatin1Char('|')).toStdString();
            } else {
                ASSERT_EQ(sink.entries.size(), 1) << sink.texts().join(QLatin1Char('|')).toStdString();
                EXPECT_EQ(sink.entries[0].text, c.warned.join(QStringLiteral("\r\n")));
                EXPECT_EQ(sink.entries[0].caption, QStringLiteral("提醒"));
            }
            // Taking the goods back out is never refused for their date.
            EXPECT_EQ(b.withdraw(), BillAudit::Result::Done);
            EXPECT_EQ(books(), before);
        }
    }
}

MEDI_INSTANTIATE_DB_TEST(GoodsInTest);

} // namespace
} // namespace medi::test
