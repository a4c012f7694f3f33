// The counter's open bills: entering drugs, line arithmetic, held slots, shift change, discount.

#include "pos/PosItemModel.h"
#include "tests/pos/PosFixture.h"

#include <functional>

using namespace medi::test;
using Entry = TdmPos::Entry;

namespace {
const QString P1 = QStringLiteral("P1");
const QString P2 = QStringLiteral("P2");
Money m(const char* t) { return Money::fromString(QString::fromLatin1(t)); }
} // namespace

class PosTill : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addDrug(P1, QStringLiteral("瓶"), 12.5, QStringLiteral("感冒灵"), false, QStringLiteral("GML"), QStringLiteral("6901"));
        addUnit(P1, QStringLiteral("盒"), 0.5, 24);
        addDrug(P2, QStringLiteral("支"), 3, QStringLiteral("眼药水"));
        // A drug whose own code reads like another drug's package barcode.
        addDrug(QStringLiteral("6902"), QStringLiteral("盒"), 1, QStringLiteral("同号药"));
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtBarcode (PdtNo, Barcode, BatchNo) VALUES ('P2', '6902', 'L7')"));
        receive(QStringLiteral("01"), P1, QStringLiteral("瓶"), {{"A", 4, 5, "20360101"}, {"B", 2, 5, "20370101"}});
        receive(QStringLiteral("02"), P1, QStringLiteral("瓶"), {{"A", 9, 5, "20360101"}});
        t = till(m_temp);
    }
    void TearDown() override
    {
        t.reset();
        PosTest::TearDown();
    }
    std::unique_ptr<TdmPos> t;
};

TEST_P(PosTill, EnteringByCodeBarcodeAndHelpCode)
{
    struct Case {
        const char* typed;
        const char* qty;
        Entry result;
        const char* pdt;
        const char* batch;
    } cases[] = {
        {"P1", "1", Entry::Added, "P1", ""},
        {" p1 ", "2", Entry::Added, "P1", ""},       // trimmed, letter case ignored
        {"6901", "1", Entry::Added, "P1", ""},       // the drug's own barcode
        {"gml", "1", Entry::Added, "P1", ""},        // help code
        {"6902", "1", Entry::Added, "P2", ""},       // a package barcode wins over a drug code; no lot pinned
        {"NOSUCH", "1", Entry::NotFound, "", ""},
        {"   ", "1", Entry::Nothing, "", ""},
        {"P1", "abc", Entry::BadQuantity, "", ""},
        {"P1", "0", Entry::BadQuantity, "", ""},
        {"P1", "-1", Entry::BadQuantity, "", ""},
        {"P1", "", Entry::BadQuantity, "", ""},
    };
    int lines = 0;
    for (const Case& c : cases) {
        sink.clear();
        EXPECT_EQ(t->enterCode(QString::fromUtf8(c.typed), QString::fromUtf8(c.qty)), c.result) << c.typed << " " << c.qty;
        if (c.result == Entry::Added) {
            ++lines;
            ASSERT_EQ(t->lineCount(), lines);
            const pos::PosLine& l = t->lines().last();
            EXPECT_EQ(l.pdtNo, QString::fromUtf8(c.pdt)) << c.typed;
            EXPECT_EQ(l.batchNo, QString::fromUtf8(c.batch)) << c.typed;
        } else {
            EXPECT_EQ(t->lineCount(), lines) << c.typed;
        }
        EXPECT_EQ(sink.texts(), c.result == Entry::BadQuantity ? QStringList{QStringLiteral("数量不正确！")} : QStringList()) << c.typed;
    }
    // A new line: base unit, retail price, no discount, the store's stock (not the other store's).
    const pos::PosLine& first = t->lines().first();
    EXPECT_EQ(first.unitName, QStringLiteral("瓶"));
    EXPECT_EQ(first.price, m("12.5"));
    EXPECT_EQ(first.agio, 100);
    EXPECT_DOUBLE_EQ(first.stockQty, 6);
    EXPECT_EQ(first.pdtName, QStringLiteral("感冒灵"));
    EXPECT_EQ(t->stockInfo(0), QStringLiteral("6 瓶"));
    EXPECT_EQ(t->lines()[1].amt, m("25"));
    // Lines are stored in the scratch database in entry order.
    EXPECT_EQ(scalar(m_temp, QStringLiteral("SELECT COUNT(*) FROM TMP_PosItem WHERE BillNo='000001'")).toInt(), lines);
}

TEST_P(PosTill, EnterOnAnEmptyCodeSettlesOnlyABillWithLines)
{
    EXPECT_EQ(t->enterCode(QString(), QStringLiteral("1")), Entry::Nothing);
    EXPECT_EQ(t->settleStep(), TdmPos::SettleStep::Nothing);
    ASSERT_EQ(t->enterCode(P1, QStringLiteral("1")), Entry::Added) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(t->enterCode(QString(), QStringLiteral("1")), Entry::Settle);
    EXPECT_EQ(t->settleStep(), TdmPos::SettleStep::Pay);
}

TEST_P(PosTill, LineArithmeticKeepsTheAmountTrue)
{
    ASSERT_TRUE(t->addLine(P1, 2));   // 2 x 12.50
    EXPECT_EQ(t->lines()[0].amt, m("25"));

    // Typing half the amount sets the rate to 50; a new quantity keeps the rate.
    EXPECT_TRUE(t->setAmount(0, m("12.5")));
    EXPECT_DOUBLE_EQ(t->lines()[0].agio, 50);
    EXPECT_TRUE(t->setQuantity(0, 3));
    EXPECT_DOUBLE_EQ(t->lines()[0].agio, 50);
    EXPECT_EQ(t->lines()[0].amt, m("18.75"));

    // A unit change fetches that unit's price; a unit the drug lacks costs 0.
    EXPECT_TRUE(t->setUnit(0, QStringLiteral("盒")));
    EXPECT_EQ(t->lines()[0].price, m("24"));
    EXPECT_EQ(t->lines()[0].amt, m("36"));
    EXPECT_TRUE(t->setUnit(0, QStringLiteral("桶")));
    EXPECT_EQ(t->lines()[0].price, Money());
    EXPECT_EQ(t->lines()[0].amt, Money());

    // With price x quantity 0 no rate makes an amount: the typed amount is put back.
    EXPECT_FALSE(t->setAmount(0, m("10")));
    EXPECT_EQ(t->lines()[0].amt, Money());
    EXPECT_DOUBLE_EQ(t->lines()[0].agio, 50);

    // Quantities of 0 or below, or not numbers, are refused and the line keeps its quantity.
    for (const char* bad : {"0", "-2", "x", "1e999"}) {
        sink.clear();
        EXPECT_FALSE(t->setQuantityText(0, QString::fromLatin1(bad))) << bad;
        EXPECT_DOUBLE_EQ(t->lines()[0].quantity, 3) << bad;
        EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("数量不正确！")}) << bad;
    }
    EXPECT_FALSE(t->setPrice(0, m("-1")));

    // The amount due is always the sum of Quantity x Price x Agio / 100 of the stored lines.
    EXPECT_TRUE(t->setUnit(0, QStringLiteral("瓶")));
    ASSERT_TRUE(t->addLine(P2, 3));
    EXPECT_TRUE(t->setAgio(1, 33.3333));
    Money due;
    QSqlQuery q = sql::exec(m_temp, QStringLiteral("SELECT Quantity, Price, Agio, Amt FROM TMP_PosItem ORDER BY ID"));
    while (q.next()) {
        const Money a = pos::lineAmount(q.value(0).toDouble(), Money::fromVariant(q.value(1)), q.value(2).toDouble());
        EXPECT_EQ(Money::fromVariant(q.value(3)), a);
        due += a;
    }
    EXPECT_EQ(t->totalAmount(), due);
    EXPECT_EQ(t->totalAmount(), m("18.75") + m("3"));
    EXPECT_DOUBLE_EQ(t->totalQuantity(), 6);
}

TEST_P(PosTill, GridEditsGoThroughTheSameRules)
{
    PosItemModel model(t.get());
    ASSERT_TRUE(t->addLine(P1, 2));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, PosItemModel::PdtClsName)).toString(), QStringLiteral("西药"));
    EXPECT_EQ(model.data(model.index(0, PosItemModel::Manufacturer)).toString(), QStringLiteral("青禾制药"));
    // Cost 5 a bottle, sold at 12.50: 150 % over cost; a box (two bottles) at 24: 140 %.
    EXPECT_EQ(model.data(model.index(0, PosItemModel::SaleRate)).toString(), QStringLiteral("150.00"));
    EXPECT_TRUE(model.setData(model.index(0, PosItemModel::Amt), QStringLiteral("20")));
    EXPECT_DOUBLE_EQ(t->lines()[0].agio, 80);
    EXPECT_FALSE(model.setData(model.index(0, PosItemModel::Quantity), QStringLiteral("0")));
    EXPECT_FALSE(model.setData(model.index(0, PosItemModel::Price), QStringLiteral("abc")));
    EXPECT_FALSE(model.flags(model.index(0, PosItemModel::PdtName)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, PosItemModel::BatchNo)) & Qt::ItemIsEditable);
    EXPECT_TRUE(t->setUnit(0, QStringLiteral("盒")));
    EXPECT_TRUE(t->setAgio(0, 100));
    EXPECT_EQ(model.data(model.index(0, PosItemModel::SaleRate)).toString(), QStringLiteral("140.00"));
}

// Every change of a line is held to the column rules before it is stored: a refusal says the
// rule's message (never a database error) and the line, on screen and in the scratch table,
// keeps its values.
TEST_P(PosTill, LineChangesKeepToTheColumnRules)
{
    const QString agioMsg = QStringLiteral("折扣必须大于0并且少于或等于100!");
    struct Case {
        const char* what;
        std::function<bool(TdmPos&)> change;
        QString message;   // empty: accepted
    };
    const QList<Case> cases = {
        {"rate 0", [](TdmPos& t) { return t.setAgio(0, 0); }, agioMsg},
        {"rate above 100", [](TdmPos& t) { return t.setAgio(0, 150); }, agioMsg},
        {"rate below 0", [](TdmPos& t) { return t.setAgio(0, -5); }, agioMsg},
        {"amount above price x quantity", [](TdmPos& t) { return t.setAmount(0, m("30")); }, agioMsg},
        {"amount 0", [](TdmPos& t) { return t.setAmount(0, m("0")); }, agioMsg},
        {"whole bill at 0", [](TdmPos& t) { return t.applyAgio(0); }, agioMsg},
        {"chosen line above 100", [](TdmPos& t) { return t.applyAgio(120, {0}); }, agioMsg},
        {"batch longer than its column",
         [](TdmPos& t) { return t.setBatch(0, QStringLiteral("B2024-0001-0002-0003-X")); },
         QStringLiteral("批号不能超过20个字符!")},
        {"price above the rule", [](TdmPos& t) { return t.setPrice(0, m("2000000000")); }, QStringLiteral("单价不能大于")},
        {"rate 100", [](TdmPos& t) { return t.setAgio(0, 100); }, {}},
        {"a small rate", [](TdmPos& t) { return t.setAgio(0, 0.5); }, {}},
        {"batch as wide as its column", [](TdmPos& t) { return t.setBatch(0, QStringLiteral("B2024-0001-0002-0003")); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t = till(m_temp);
        ASSERT_TRUE(t->addLine(P1, 2));   // 25.00
        sink.clear();
        const bool done = c.change(*t);
        const pos::PosLine l = t->lines()[0];
        QSqlQuery q = sql::exec(m_temp, QStringLiteral("SELECT Agio, BatchNo, Price FROM TMP_PosItem"));
        ASSERT_TRUE(q.next());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(done);
            EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(QLatin1Char('|')).toStdString();
            continue;
        }
        EXPECT_FALSE(done);
        ASSERT_EQ(sink.texts().size(), 1);
        EXPECT_TRUE(sink.texts()[0].startsWith(c.message)) << sink.texts()[0].toStdString();
        EXPECT_DOUBLE_EQ(l.agio, 100);
        EXPECT_EQ(l.batchNo, QString());
        EXPECT_EQ(l.amt, m("25"));
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 100);
        EXPECT_EQ(q.value(1).toString(), QString());
        EXPECT_EQ(Money::fromVariant(q.value(2)), m("12.5"));
    }
}

TEST_P(PosTill, HoldingPickingAndShiftChange)
{
    EXPECT_FALSE(t->hold()) << "an empty bill is not held";
    ASSERT_TRUE(t->addLine(P1, 1));
    EXPECT_TRUE(t->hold());
    EXPECT_EQ(t->currentSlot(), QStringLiteral("000002"));
    EXPECT_EQ(t->slotList(), (QStringList{"000001", "000002"}));
    EXPECT_EQ(t->lineCount(), 0);
    ASSERT_TRUE(t->addLine(P2, 2));
    ASSERT_TRUE(t->setClient(QStringLiteral("C9")));

    EXPECT_TRUE(t->switchTo(QStringLiteral("000001")));
    EXPECT_EQ(t->lineCount(), 1);
    EXPECT_EQ(t->lines()[0].pdtNo, P1);
    EXPECT_TRUE(t->header().clientNo.isEmpty());
    EXPECT_TRUE(t->switchTo(QStringLiteral("000002")));
    EXPECT_EQ(t->lines()[0].pdtNo, P2);
    EXPECT_EQ(t->header().clientNo, QStringLiteral("C9"));

    // Settling the held first bill turns it over; the other stays held.
    EXPECT_TRUE(t->switchTo(QStringLiteral("000001")));
    ASSERT_FALSE(t->settle().isEmpty());
    EXPECT_TRUE(t->turnover());
    EXPECT_EQ(t->slotList(), (QStringList{"000002", "000003"}));
    EXPECT_EQ(t->currentSlot(), QStringLiteral("000003"));

    // A shift change discards every held bill.
    EXPECT_TRUE(t->shiftChange());
    EXPECT_EQ(t->slotList(), QStringList{"000001"});
    EXPECT_EQ(t->lineCount(), 0);
    EXPECT_EQ(scalar(m_temp, QStringLiteral("SELECT COUNT(*) FROM TMP_PosItem")).toInt(), 0);
    EXPECT_EQ(scalar(m_temp, QStringLiteral("SELECT COUNT(*) FROM TMP_Pos")).toInt(), 1);
}

TEST_P(PosTill, DiscountOfTheWholeBillOrOfChosenLines)
{
    ASSERT_TRUE(t->addLine(P1, 1));   // 12.50
    ASSERT_TRUE(t->addLine(P2, 3));   // 9.00
    EXPECT_TRUE(t->applyAgio(90, {1}));
    EXPECT_DOUBLE_EQ(t->lines()[0].agio, 100);
    EXPECT_EQ(t->lines()[1].amt, m("8.1"));
    EXPECT_TRUE(t->applyAgio(50));
    EXPECT_EQ(t->totalAmount(), m("10.75"));
    // Rows that name no line change nothing.
    EXPECT_TRUE(t->applyAgio(10, {7}));
    EXPECT_EQ(t->totalAmount(), m("10.75"));
}

TEST_P(PosTill, RegistrationIsAskedForPrescriptionDrugsOnly)
{
    addDrug(QStringLiteral("RX"), QStringLiteral("盒"), 30, QStringLiteral("处方药"), true);
    ASSERT_TRUE(t->addLine(P1, 1));
    EXPECT_EQ(t->settleStep(), TdmPos::SettleStep::Pay);
    ASSERT_TRUE(t->addLine(QStringLiteral("RX"), 1));
    EXPECT_EQ(t->settleStep(), TdmPos::SettleStep::Register);
    pos::PosHeader h = t->header();
    h.illName = QStringLiteral("王五");
    h.history = QStringLiteral("市一院");
    h.doctor = QStringLiteral("赵医生");
    h.content = QStringLiteral("处方");
    ASSERT_TRUE(t->setRegistration(h));
    EXPECT_EQ(t->settleStep(), TdmPos::SettleStep::Pay);
    // The registration is kept on the slot in the scratch database.
    EXPECT_EQ(scalar(m_temp, QStringLiteral("SELECT Doctor FROM TMP_Pos WHERE BillNo='000001'")).toString(), QStringLiteral("赵医生"));
    const QString bill = t->settle();
    ASSERT_FALSE(bill.isEmpty());
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT IllName FROM T_Sale_Pos WHERE BillNo=?"), {bill}).toString(), QStringLiteral("王五"));
}

MEDI_INSTANTIATE_DB_TEST(PosTill);
