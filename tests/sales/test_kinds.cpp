// The bills of this group as the command line reaches them: saved from JSON, approved,
// withdrawn and shown by their Chinese names, with the rules the windows apply.

#include "tests/sales/SaleFixture.h"

#include "core/BillKinds.h"
#include "purchase/BuyOrderBackKinds.h"
#include "sales/SaleBillKinds.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace medi::test {
namespace {

class SaleKindTest : public SaleTest {
protected:
    void SetUp() override
    {
        SaleTest::SetUp();
        purchase::registerOrderBackKinds();
        sales::registerBillKinds();
    }
    static QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }
    std::optional<QString> save(const QString& kind, const QJsonObject& bill)
    {
        const billkinds::Kind* k = billkinds::find(kind);
        EXPECT_TRUE(k);
        return k ? k->save(db(), bill) : std::nullopt;
    }
    bool audit(const QString& kind, const QString& no, bool approve) { return billkinds::find(kind)->audit(db(), no, approve); }
    QJsonObject show(const QString& kind, const QString& no) { return billkinds::find(kind)->show(db(), no).value_or(QJsonObject()); }
};

// Order, delivery, return and purchase return through the command line, books checked on the
// way: the same figures as through the windows.
TEST_P(SaleKindTest, WholeRoundThroughTheCommandLine)
{
    for (const char* name : {"订购单", "进货退货单", "订销单", "销售单", "销售退货单"})
        EXPECT_TRUE(billkinds::find(QString::fromUtf8(name))) << name;
    EXPECT_EQ(billkinds::find(kSalePickKind)->right, 32);
    EXPECT_EQ(billkinds::find(kBuyBackKind)->right, 24);

    receive(QStringLiteral("A01"), 10, 6, QStringLiteral("L1"), QStringLiteral("20270101"));
    const auto order = save(kSaleOrderKind, json(R"({"header":{"ClientNo":"c1","EmpNo":"E1","IsStop":0},
        "items":[{"PdtNo":"a01","Quantity":4,"Price":20}]})"));
    ASSERT_TRUE(order);
    EXPECT_TRUE(audit(kSaleOrderKind, *order, true));

    // The delivery names the order it was taken from; the batch is proposed, the cost is not
    // taken from the input.
    const auto pick = save(kSalePickKind, json(R"({"header":{"ClientNo":"C1","EmpNo":"E1","StoreNo":"01"},
        "items":[{"PdtNo":"A01","Quantity":4,"Price":20,"Cost":1,"OrderBillNo":"x"}]})"));
    ASSERT_TRUE(pick);
    QJsonObject shown = show(kSalePickKind, *pick);
    QJsonObject row = shown.value(QLatin1String("items")).toArray().at(0).toObject();
    EXPECT_EQ(row.value(QLatin1String("BatchNo")).toString(), QStringLiteral("L1"));
    EXPECT_EQ(row.value(QLatin1String("AbateDate")).toString(), QStringLiteral("20270101"));
    EXPECT_EQ(row.value(QLatin1String("Cost")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(shown.value(QLatin1String("Amount")).toDouble(), 80);
    ASSERT_TRUE(audit(kSalePickKind, *pick, true));
    EXPECT_FALSE(audit(kSalePickKind, *pick, true));   // already approved: refused, nothing posted
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("36"));

    // The return names the delivery: the row comes back at the delivery's cost per its unit.
    QJsonObject back = json(R"({"header":{"ClientNo":"C1","EmpNo":"E1","StoreNo":"01","RefundMode":2},
        "items":[{"PdtNo":"A01","UnitName":"片","BatchNo":"L1","Quantity":10,"Price":2,"PickBillNo":""}]})");
    QJsonArray items = back.value(QLatin1String("items")).toArray();
    QJsonObject first = items.at(0).toObject();
    first.insert(QStringLiteral("PickBillNo"), *pick);
    items.replace(0, first);
    back.insert(QStringLiteral("items"), items);
    const auto ret = save(kSaleBackKind, back);
    ASSERT_TRUE(ret);
    EXPECT_DOUBLE_EQ(show(kSaleBackKind, *ret).value(QLatin1String("items")).toArray().at(0).toObject().value(QLatin1String("Cost")).toDouble(),
                     0.6);
    ASSERT_TRUE(audit(kSaleBackKind, *ret, true));
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("42"));
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 7);

    const auto pb = save(kBuyBackKind, json(R"({"header":{"ProviderNo":"P1","EmpNo":"E1","StoreNo":"01","RefundMode":1},
        "items":[{"PdtNo":"A01","BatchNo":"L1","Quantity":1,"Price":6}]})"));
    ASSERT_TRUE(pb);
    ASSERT_TRUE(audit(kBuyBackKind, *pb, true));
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("36"));

    // Withdrawn in reverse order, the books are back where the receipt left them.
    for (const auto& [kind, no] : {std::pair{kBuyBackKind, *pb}, std::pair{kSaleBackKind, *ret}, std::pair{kSalePickKind, *pick},
                                   std::pair{kSaleOrderKind, *order}})
        EXPECT_TRUE(audit(kind, no, false)) << qPrintable(kind);
    EXPECT_EQ(drugAmount(QStringLiteral("A01")), money("60"));
    EXPECT_DOUBLE_EQ(drugQty(QStringLiteral("A01")), 10);
}

// What the windows cannot make, the command line refuses too.
TEST_P(SaleKindTest, RefusesWhatTheWindowsCannotMake)
{
    receive(QStringLiteral("A01"), 10, 6);
    const auto pick = save(kSalePickKind, json(R"({"header":{"ClientNo":"C1","EmpNo":"E1"},
        "items":[{"PdtNo":"A01","Quantity":2,"Price":20}]})"));
    ASSERT_TRUE(pick);
    struct Case {
        const char* name;
        QString kind;
        QString text;
    };
    const QString pickNo = *pick;
    const QList<Case> cases = {
        {"refund mode off the list", kSaleBackKind, QStringLiteral(R"({"header":{"ClientNo":"C1","EmpNo":"E1","RefundMode":3}})")},
        {"stop flag off the list", kBuyOrderKind, QStringLiteral(R"({"header":{"ProviderNo":"P1","EmpNo":"E1","IsStop":2}})")},
        {"delivery not yet approved", kSaleBackKind,
         QStringLiteral(R"({"header":{"ClientNo":"C1","EmpNo":"E1"},"items":[{"PdtNo":"A01","Quantity":1,"Price":2,"PickBillNo":"%1"}]})")
             .arg(pickNo)},
        {"unknown customer", kSalePickKind, QStringLiteral(R"({"header":{"ClientNo":"C9","EmpNo":"E1"}})")},
        {"unit of another drug", kSaleOrderKind,
         QStringLiteral(R"({"header":{"ClientNo":"C1","EmpNo":"E1"},"items":[{"PdtNo":"D04","UnitName":"片","Quantity":1,"Price":2}]})")},
    };
    const int bills = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Sale_Back")).toInt();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        EXPECT_FALSE(save(c.kind, QJsonDocument::fromJson(c.text.toUtf8()).object()));
        EXPECT_FALSE(sink.texts().isEmpty());
    }
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Sale_Back")).toInt(), bills);

    // Approved, another customer's delivery is still not this customer's to copy.
    ASSERT_TRUE(audit(kSalePickKind, pickNo, true));
    sink.clear();
    EXPECT_FALSE(save(kSaleBackKind,
                      QJsonDocument::fromJson(QStringLiteral(R"({"header":{"ClientNo":"C2","EmpNo":"E1"},
                          "items":[{"PdtNo":"A01","Quantity":1,"Price":2,"PickBillNo":"%1"}]})")
                                                  .arg(pickNo)
                                                  .toUtf8())
                          .object()));
    // An approved bill cannot be changed.
    EXPECT_FALSE(save(kSalePickKind, QJsonDocument::fromJson(QStringLiteral(R"({"header":{"BillNo":"%1","Memo":"x"}})").arg(pickNo).toUtf8())
                                         .object()));
}

MEDI_INSTANTIATE_DB_TEST(SaleKindTest);

} // namespace
} // namespace medi::test
