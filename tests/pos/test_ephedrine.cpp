// Ephedrine compounds at the counter, on both engines: the resident ID number's check character,
// the limit per sale in smallest packages, the buyer required, the refusal naming its lines with
// nothing written, the limit per ID and day across counter sales and deliveries (two tills at
// once never both pass), and the delivery rule.

#include "core/DbError.h"
#include "pos/PosJson.h"
#include "stock/EphedrineRule.h"
#include "tests/pos/PosFixture.h"

#include <QDate>
#include <QJsonDocument>
#include <mutex>
#include <thread>

using namespace medi::test;
using pos::PosLine;

namespace {
const QString S1 = QStringLiteral("01");
const QString E1 = QStringLiteral("E1");   // 复方感冒片, boxes; 24 tablets make a box, a pack holds two boxes
const QString E2 = QStringLiteral("E2");   // a prescription ephedrine compound
const QString P2 = QStringLiteral("P2");   // not flagged
const QString ID_A = QStringLiteral("11010519491231002X");
const QString ID_B = QStringLiteral("440301199003071230");

// An empty unit is left for pos::completeLine to settle when the line is completed.
PosLine line(const QString& pdt, double qty, const QString& unit = QString())
{
    PosLine l;
    l.pdtNo = pdt;
    l.unitName = unit;
    l.quantity = qty;
    return l;
}

pos::PosHeader buyer(const QString& name, const QString& id)
{
    pos::PosHeader h;
    h.buyerName = name;
    h.buyerIdNo = id;
    return h;
}
} // namespace

// ---- the ID number, without a database ----

TEST(EphedrineIdNumber, CheckCharacterAndBirthDate)
{
    // checkCharacter takes the first 17 characters and returns a null QChar when there are not
    // exactly 17 or one is not a digit.
    EXPECT_EQ(ephedrine::checkCharacter(QStringLiteral("11010519491231002")), QLatin1Char('X'));
    EXPECT_EQ(ephedrine::checkCharacter(QStringLiteral("44030119900307123")), QLatin1Char('0'));
    EXPECT_TRUE(ephedrine::checkCharacter(QStringLiteral("1101051949123100")).isNull());
    EXPECT_TRUE(ephedrine::checkCharacter(QStringLiteral("1101051949123100A")).isNull());

    // Validity covers more than the check character: surrounding blanks are trimmed, a small x
    // equals X, and the birth date must be a real date from 1900 on. Only 18 characters are
    // accepted.
    const struct {
        const char* id;
        bool valid;
        const char* why;
    } cases[] = {
        {"11010519491231002X", true, "check character X"},
        {"11010519491231002x", true, "a small x is the same"},
        {" 440301199003071230 ", true, "check character 0, blanks around"},
        {"320102198511200477", true, "check character 7"},
        {"34052419800101001X", true, "X again"},
        {"110105200002290013", true, "29 February of a leap year"},
        {"440301199003071231", false, "wrong check character"},
        {"340524198001010010", false, "0 where X belongs"},
        {"11010519491231002Y", false, "a letter other than X"},
        {"110105199902290013", false, "29 February 1999 does not exist, check character right"},
        {"110105200013010013", false, "month 13, check character right"},
        {"110105189912310023", false, "born before 1900, check character right"},
        {"1101051949123100X2", false, "X inside"},
        {"11010519491231002", false, "17 characters"},
        {"11010519491231002X0", false, "19 characters"},
        {"110105491231002", false, "the old 15-digit number"},
        {"", false, "empty"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ephedrine::validIdNumber(QString::fromLatin1(c.id)), c.valid) << c.id << ": " << c.why;
}

TEST(EphedrineIdNumber, MaskKeepsTheFirstSixAndTheLastFour)
{
    // Blanks are trimmed before masking. Eleven characters get a single star, ten or fewer stay as
    // they are, and empty stays empty.
    EXPECT_EQ(ephedrine::maskIdNumber(QStringLiteral("11010519491231002X")), QStringLiteral("110105********002X"));
    EXPECT_EQ(ephedrine::maskIdNumber(QStringLiteral(" 440301199003071230 ")), QStringLiteral("440301********1230"));
    EXPECT_EQ(ephedrine::maskIdNumber(QStringLiteral("12345678901")), QStringLiteral("123456*8901"));
    EXPECT_EQ(ephedrine::maskIdNumber(QStringLiteral("1234567890")), QStringLiteral("1234567890"));
    EXPECT_EQ(ephedrine::maskIdNumber(QString()), QString());
}

// ---- the counter's settlement ----

class PosEphedrine : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // E1's base unit is the box. Tablets at rate 24 and the pack at rate 0.5 give the
        // smallest-package arithmetic used below: one tablet is 1/24 of a package and one pack is
        // two.
        addDrug(E1, QStringLiteral("盒"), 20, QStringLiteral("复方感冒片"));
        addUnit(E1, QStringLiteral("片"), 24, 1);     // 24 tablets make a box
        addUnit(E1, QStringLiteral("中包"), 0.5, 38);  // a pack holds two boxes
        addDrug(E2, QStringLiteral("盒"), 30, QStringLiteral("复方止咳片"), true);
        addDrug(P2, QStringLiteral("支"), 5);
        // addDrug has no column for the flag, so both compounds are marked afterwards. P2 stays
        // unflagged.
        execOk(db(), QStringLiteral("UPDATE TF_Pdt SET Ephedrine = 1 WHERE PdtNo IN ('E1', 'E2')"));
        // Each drug gets 100 in store 01, enough that no test runs short of stock.
        receive(S1, E1, QStringLiteral("盒"), {{"L1", 100, 10, "20370101"}});
        receive(S1, E2, QStringLiteral("盒"), {{"L2", 100, 10, "20370101"}});
        receive(S1, P2, QStringLiteral("支"), {{"", 100, 2}});
        // The default for every test is 2 packages with the daily limit on. Tests that check only
        // the limit per sale turn the daily limit off.
        setLimit(2, true);
    }

    void setLimit(int limit, bool daily)
    {
        execOk(db(), QStringLiteral("UPDATE TS_Setup SET EphedrineLimit = ?, EphedrineDaily = ?"), {limit, daily ? 1 : 0});
    }

    // Completes each line on the connection given, not always db(), so that each thread in the
    // concurrency test uses its own connection.
    pos::SettleInput input(const QList<PosLine>& lines, const pos::PosHeader& h, const QSqlDatabase& c)
    {
        pos::SettleInput in;
        in.storeNo = S1;
        in.operAcc = QStringLiteral("收银员");
        in.header = h;
        for (PosLine l : lines) {
            pos::completeLine(c, l, false);
            in.lines << l;
        }
        return in;
    }
    pos::SettleResult settle(const QList<PosLine>& lines, const pos::PosHeader& h, const QDate& day = QDate::currentDate())
    {
        pos::SettleInput in = input(lines, h, db());
        in.billDate = day;
        return pos::SettlePos(db(), in);
    }
    // The refusal's text, after checking that nothing was written; empty when the sale passed.
    QString refusal(const QList<PosLine>& lines, const pos::PosHeader& h, const QDate& day = QDate::currentDate())
    {
        const auto before = snapshot();
        try {
            settle(lines, h, day);
        } catch (const BusinessError& e) {
            EXPECT_EQ(snapshot(), before) << "a refused sale writes nothing";
            EXPECT_EQ(e.caption(), QStringLiteral("提醒"));
            return e.message();
        }
        return {};
    }
    // An approved (or not) delivery to a customer with lines of E1 in boxes.
    void delivery(const QString& bill, const QString& client, const QString& id, double boxes, bool approved,
                  const QDate& day = QDate::currentDate())
    {
        execOk(db(),
               QStringLiteral("INSERT INTO T_Sale_Pick (BillNo, BillDate, ClientNo, StoreNo, IsAudit, BuyerName, BuyerIdNo)"
                              " VALUES (?,?,?,'01',?,'张三',?)"),
               {bill, Dialect::of(db()).dateValue(day), client, approved ? 1 : 0, id});
        execOk(db(),
               QStringLiteral("INSERT INTO T_Sale_PickItem (BillNo, PdtNo, UnitName, Quantity, Price, Agio)"
                              " VALUES (?, 'P2', '支', 1, 5, 100)"),
               {bill});
        execOk(db(),
               QStringLiteral("INSERT INTO T_Sale_PickItem (BillNo, PdtNo, UnitName, Quantity, Price, Agio)"
                              " VALUES (?, 'E1', '盒', ?, 20, 100)"),
               {bill, boxes});
    }
};

// Quantities count in smallest packages: a box is one, a tablet 1/24, a pack two.
TEST_P(PosEphedrine, TheLimitPerSaleCountsSmallestPackages)
{
    // Without this, each passing case would count toward the daily total for ID_A and refuse the
    // cases after it.
    setLimit(2, false);   // each sale on its own here
    const struct {
        QList<PosLine> lines;
        bool passes;
        const char* what;
    } cases[] = {
        {{line(E1, 2)}, true, "two boxes"},
        {{line(E1, 3)}, false, "three boxes"},
        {{line(E1, 1), line(E1, 24, QStringLiteral("片"))}, true, "a box and 24 tablets"},
        {{line(E1, 1), line(E1, 25, QStringLiteral("片"))}, false, "a box and 25 tablets"},
        {{line(E1, 1, QStringLiteral("中包"))}, true, "a pack of two boxes"},
        {{line(E1, 1, QStringLiteral("中包")), line(E1, 1, QStringLiteral("片"))}, false, "a pack and a tablet"},
        {{line(P2, 10), line(E1, 2)}, true, "unflagged drugs do not count"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.lines, buyer(QStringLiteral("张三"), ID_A)).isEmpty(), c.passes) << c.what;

    setLimit(3, false);
    EXPECT_EQ(refusal({line(E1, 3)}, buyer(QStringLiteral("张三"), ID_A)), QString()) << "the limit is the setting's";
}

TEST_P(PosEphedrine, TheRefusalNamesTheLinesAndWritesNothing)
{
    EXPECT_EQ(refusal({line(P2, 1), line(E1, 1), line(E1, 25, QStringLiteral("片"))}, buyer(QStringLiteral("张三"), ID_A)),
              QStringLiteral("含麻黄碱类复方制剂每次限购2个最小包装，本单2.041667个:\n"
                             "第2行 E1(复方感冒片) 1盒\n第3行 E1(复方感冒片) 25片"));
}

TEST_P(PosEphedrine, TheBuyerIsNamedWithAValidIdNumber)
{
    const QString missing = QStringLiteral("购买含麻黄碱类复方制剂须登记购药人姓名和身份证号!");
    EXPECT_EQ(refusal({line(E1, 1)}, {}), missing);
    // A name of only blanks counts as no name.
    EXPECT_EQ(refusal({line(E1, 1)}, buyer(QStringLiteral("  "), ID_A)), missing);
    EXPECT_EQ(refusal({line(E1, 1)}, buyer(QStringLiteral("张三"), QString())), missing);
    EXPECT_EQ(refusal({line(E1, 1)}, buyer(QStringLiteral("张三"), QStringLiteral("440301199003071231"))),
              QStringLiteral("购药人身份证号不正确: 440301199003071231"));
    EXPECT_EQ(refusal({line(P2, 1)}, {}), QString()) << "other drugs need no buyer";

    // A prescription compound needs its prescription registration as well.
    EXPECT_EQ(refusal({line(E2, 1)}, buyer(QStringLiteral("张三"), ID_B)), QStringLiteral("顾客购买的有处方药，请登记处方。"));

    // Stored as registered, the ID number's x upper-cased.
    const pos::SettleResult r = settle({line(E1, 1)}, buyer(QStringLiteral(" 张三 "), QStringLiteral("11010519491231002x")));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT BuyerName FROM T_Sale_Pos WHERE BillNo=?"), {r.billNo}).toString(),
              QStringLiteral("张三"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT BuyerIdNo FROM T_Sale_Pos WHERE BillNo=?"), {r.billNo}).toString(), ID_A);
}

TEST_P(PosEphedrine, TheDailyLimitHoldsPerIdAcrossSalesAndDeliveries)
{
    const QDate today = QDate::currentDate();
    execOk(db(), QStringLiteral("INSERT INTO TF_Client (ClientNo, ShortName, IsRetail) VALUES ('R1', '散客', 1)"));
    // The first two sales make 2 packages for ID_A; the second is written with a small x and
    // counts as the same ID. One more tablet, 0.041667, then goes over the limit.
    EXPECT_EQ(refusal({line(E1, 1)}, buyer(QStringLiteral("张三"), ID_A)), QString());
    EXPECT_EQ(refusal({line(E1, 1), line(P2, 3)}, buyer(QStringLiteral("张三"), QStringLiteral("11010519491231002x"))),
              QString());
    EXPECT_EQ(refusal({line(P2, 3), line(E1, 1, QStringLiteral("片"))}, buyer(QStringLiteral("张三"), ID_A)),
              QStringLiteral("身份证号11010519491231002X当日已购含麻黄碱类复方制剂2个最小包装，加本单0.041667个超过限购数量2个:\n"
                             "第2行 E1(复方感冒片) 1片"));
    EXPECT_EQ(refusal({line(E1, 2)}, buyer(QStringLiteral("李四"), ID_B)), QString()) << "another ID has its own limit";
    EXPECT_EQ(refusal({line(E1, 2)}, buyer(QStringLiteral("张三"), ID_A), today.addDays(1)), QString()) << "the next day";

    // An approved delivery to the ID counts; one not approved does not.
    delivery(QStringLiteral("XS1"), QStringLiteral("R1"), ID_B, 1, false);
    // ID_B already has 2 boxes from the sale above. The unapproved delivery adds nothing until
    // IsAudit becomes 1, and then the total is 3.
    EXPECT_DOUBLE_EQ(ephedrine::soldOnDay(db(), ID_B, today), 2);
    execOk(db(), QStringLiteral("UPDATE T_Sale_Pick SET IsAudit = 1 WHERE BillNo = 'XS1'"));
    EXPECT_DOUBLE_EQ(ephedrine::soldOnDay(db(), ID_B, today), 3);
    EXPECT_DOUBLE_EQ(ephedrine::soldOnDay(db(), ID_B, today, QStringLiteral("XS1")), 2) << "a bill leaves itself out";

    // Without the daily setting only the limit per sale holds.
    setLimit(2, false);
    // ID_A already has 2 today, yet 2 more pass, because only the single sale is checked.
    EXPECT_EQ(refusal({line(E1, 2)}, buyer(QStringLiteral("张三"), ID_A)), QString());
}

TEST_P(PosEphedrine, TwoTillsSellingToOneIdAtOnceNeverBothPass)
{
    for (int round = 0; round < 3; ++round) {
        // A new ID each round, so every round starts with nothing sold for that ID today.
        const QString id = round == 0 ? ID_A : round == 1 ? ID_B : QStringLiteral("320102198511200477");
        std::mutex mutex;
        QStringList passed, refused;
        auto work = [&](int n) {
            const QString cnnName = QStringLiteral("eph%1_%2").arg(n).arg(g_posConn.fetchAndAddOrdered(1));
            {
                // The inner block makes sure c, and the copy kept in in, are gone before
                // removeDatabase, so Qt has no live handle to the connection when it is removed.
                QSqlDatabase c = scratch().open(cnnName);
                pos::SettleInput in;
                {
                    // Only building the input is serialised; the two SettlePos calls below really
                    // run at the same time.
                    std::lock_guard<std::mutex> g(mutex);
                    in = input({line(E1, 2)}, buyer(QStringLiteral("张三"), id), c);
                }
                QString bill, why;
                try {
                    bill = pos::SettlePos(c, in).billNo;
                } catch (const BusinessError& e) {
                    why = e.message();
                }
                c.close();
                std::lock_guard<std::mutex> g(mutex);
                if (!bill.isEmpty())
                    passed << bill;
                else
                    refused << why;
            }
            QSqlDatabase::removeDatabase(cnnName);
        };
        std::thread a(work, 1), b(work, 2);
        a.join();
        b.join();
        // Exactly one bill passes and the other is refused, and the refusal counts the 2 packages
        // the winner sold.
        ASSERT_EQ(passed.size(), 1) << "round " << round << ": " << refused.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(refused.size(), 1);
        EXPECT_TRUE(refused.first().startsWith(QStringLiteral("身份证号%1当日已购含麻黄碱类复方制剂2个最小包装").arg(id)))
            << refused.first().toStdString();
        EXPECT_DOUBLE_EQ(ephedrine::soldOnDay(db(), id, QDate::currentDate()), 2);
    }
}

// A delivery keeps the counter's limits only when its customer is a retail customer.
TEST_P(PosEphedrine, ADeliveryToARetailCustomerKeepsTheLimits)
{
    execOk(db(), QStringLiteral("INSERT INTO TF_Client (ClientNo, ShortName, IsRetail) VALUES ('R1', '散客', 1)"));
    execOk(db(), QStringLiteral("INSERT INTO TF_Client (ClientNo, ShortName) VALUES ('W1', '诊所')"));
    // The controls are read once, with the SetUp limit of 2 and the daily limit on, and passed to
    // every findings call.
    const settings::Controls c = settings::controls(db());
    delivery(QStringLiteral("XS1"), QStringLiteral("W1"), QString(), 10, false);
    // W1 is not a retail customer, so even 10 boxes without a buyer give no findings.
    EXPECT_EQ(ephedrine::deliveryFindings(db(), c, QStringLiteral("XS1")), QStringList()) << "not a retail customer";

    delivery(QStringLiteral("XS2"), QStringLiteral("R1"), QString(), 3, false);
    EXPECT_EQ(ephedrine::deliveryFindings(db(), c, QStringLiteral("XS2")).join(QLatin1Char('\n')),
              QStringLiteral("购买含麻黄碱类复方制剂须登记购药人姓名和身份证号!\n"
                             "含麻黄碱类复方制剂每次限购2个最小包装，本单3个:\n第2行 E1(复方感冒片) 3盒"));

    // The counter's sale of the day counts against the delivery.
    settle({line(E1, 1)}, buyer(QStringLiteral("张三"), ID_A));
    delivery(QStringLiteral("XS3"), QStringLiteral("R1"), ID_A, 2, true);
    // The counter's 1 package for ID_A plus this delivery's 2 makes 3, which is over 2.
    EXPECT_EQ(ephedrine::deliveryFindings(db(), c, QStringLiteral("XS3")).join(QLatin1Char('\n')),
              QStringLiteral("身份证号11010519491231002X当日已购含麻黄碱类复方制剂1个最小包装，加本单2个超过限购数量2个:\n"
                             "第2行 E1(复方感冒片) 2盒"));
}

// `medictl pos settle` takes the buyer in the header.
TEST_P(PosEphedrine, TheJsonHeaderCarriesTheBuyer)
{
    const auto sale = [](const char* id) {
        return QJsonDocument::fromJson(QStringLiteral(R"({"header": {"BuyerName": "王五", "BuyerIdNo": "%1"},
            "lines": [{"PdtNo": "E1", "Quantity": 1}]})")
                                           .arg(QString::fromLatin1(id))
                                           .toUtf8())
            .object();
    };
    try {
        // The check character is wrong, so SettleJson must throw; reaching the next line is a
        // failure.
        pos::SettleJson(db(), sale("440301199003071231"), QStringLiteral("收银员"), S1);
        ADD_FAILURE() << "a wrong ID number passed";
    } catch (const BusinessError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("购药人身份证号不正确: 440301199003071231"));
    }
    const QJsonObject bill = pos::SettleJson(db(), sale("440301199003071230"), QStringLiteral("收银员"), S1);
    EXPECT_EQ(bill.value(QStringLiteral("BuyerName")).toString(), QStringLiteral("王五"));
    // The returned bill echoes the buyer as stored, the ID matching ID_B.
    EXPECT_EQ(bill.value(QStringLiteral("BuyerIdNo")).toString(), ID_B);
}

// Runs every PosEphedrine test once on each database engine.
MEDI_INSTANTIATE_DB_TEST(PosEphedrine);
