// Hostile values at every numeric and text field kind of a bill, through the logic the window and
// medictl share, on both engines: nothing reaches the books, every refusal is a message in the
// system's words, and the books and their check stay exactly as they were.

#include "core/DataCheck.h"
#include "core/Failure.h"
#include "core/FieldRules.h"
#include "purchase/BuyBillKinds.h"
#include "tests/purchase/BuyFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <limits>

using namespace medi::test;

namespace {

// Infinity and NaN go into a QVariant as ordinary doubles, so they meet the same setValue and
// checkNumber paths as finite hostile numbers.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One hostile input. The label is printed with each failed expectation, and the QVariant holds
// numbers, booleans and strings alike, so one table covers every field kind.
struct HostileCase {
    const char* what;
    bool header;        // a header column, else an item column
    const char* column;
    QVariant value;
};

// Every message the person may see: no SQL, no internal English line.
void expectPlainWords(const QStringList& texts)
{
    // Every message is checked against four words, ignoring case. An engine error or statement
    // text that leaks through fails the test and is printed, and an empty list passes.
    for (const QString& t : texts) {
        EXPECT_FALSE(t.contains(QLatin1String("SQL"), Qt::CaseInsensitive)) << t.toStdString();
        EXPECT_FALSE(t.contains(QLatin1String("INSERT"), Qt::CaseInsensitive)) << t.toStdString();
        EXPECT_FALSE(t.contains(QLatin1String("constraint"), Qt::CaseInsensitive)) << t.toStdString();
        EXPECT_FALSE(t.contains(QLatin1String("meanwhile"), Qt::CaseInsensitive)) << t.toStdString();
    }
}

} // namespace

// Seeds one approved receipt and records a books snapshot and the bill and row counts. A case can
// then prove a refusal left everything exactly as SetUp left it.
class Hostile : public BuyTest {
protected:
    void SetUp() override
    {
        BuyTest::SetUp();
        // The base SetUp may skip the test or fail fatally; seeding after that would work on a
        // database the base never finished preparing.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Stock and history to protect: one approved receipt.
        Bill r = newReceipt(db());
        r.add(QStringLiteral("A01"), 10, 10.0, QStringLiteral("L1"));
        ASSERT_TRUE(r.save());
        // Passing true approves the receipt. Approving it means stock and totals exist for a stray
        // write to disturb, not just an unapproved bill.
        ASSERT_EQ(r.dm->audit(*r.s, true), BillAudit::Result::Done);
        // Baseline for expectUnchanged: the books snapshot, then the count of bill heads and the
        // count of bill rows.
        m_books = books();
        m_bills = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_Pick")).toInt();
        m_rows = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_PickItem")).toInt();
        // The data check must already be clean, or a clean check in expectUnchanged would prove
        // nothing about the hostile case.
        ASSERT_TRUE(datacheck::run(db()).isEmpty());
        // Drops the seeding's messages, so sink.texts() later holds only what the test itself
        // caused.
        sink.clear();
    }

    // Compares all four baseline aspects; the label names the case that disturbed them.
    void expectUnchanged(const std::string& what)
    {
        EXPECT_EQ(books(), m_books) << what;
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_Pick")).toInt(), m_bills) << what;
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_PickItem")).toInt(), m_rows) << what;
        EXPECT_TRUE(datacheck::run(db()).isEmpty()) << what;
    }

    QMap<QString, QString> m_books;
    int m_bills = 0, m_rows = 0;
};

TEST_P(Hostile, EveryFieldKindRefusesWhatItCannotHoldAndWritesNothing)
{
    // The NUL is joined in as a QChar, so it sits inside the QString rather than ending a literal.
    const QString nul = QStringLiteral("L") + QChar(0) + QStringLiteral("2");
    // The cases cover each kind: Double quantity, Money price, Agio with its (0, 100] range, text
    // batch and memo, Short term and Byte flag. Values are out of range, non-finite, booleans,
    // words, fractions, control characters and over-long text.
    const QList<HostileCase> cases = {
        {"quantity inf", false, "Quantity", kInf},
        {"quantity nan", false, "Quantity", kNaN},
        {"quantity 1e308", false, "Quantity", 1e308},
        {"quantity huge text", false, "Quantity", QStringLiteral("1e308")},
        {"quantity negative", false, "Quantity", -5.0},
        {"quantity true", false, "Quantity", true},
        {"quantity word", false, "Quantity", QStringLiteral("abc")},
        {"price 1e15", false, "Price", 1e15},
        {"price 1e308", false, "Price", 1e308},
        {"price text 1e308", false, "Price", QStringLiteral("1e308")},
        {"price negative", false, "Price", -1.0},
        {"price inf", false, "Price", kInf},
        {"agio 0", false, "Agio", 0.0},
        {"agio 100000", false, "Agio", 100000.0},
        {"agio 1e308", false, "Agio", 1e308},
        {"agio negative", false, "Agio", -3.0},
        {"batch with NUL", false, "BatchNo", nul},
        {"batch with a bell", false, "BatchNo", QStringLiteral("L\a2")},
        {"batch over-long", false, "BatchNo", QString(200, QLatin1Char('9'))},
        {"term 1e308", true, "GatheringTerm", 1e308},
        {"term negative", true, "GatheringTerm", -5},
        {"term 3651", true, "GatheringTerm", 3651},
        {"term fraction", true, "GatheringTerm", 1.5},
        {"flag 7", true, "IsPaid", 7},
        {"memo over-long", true, "Memo", QString(81, QChar(0x836F))},
        {"memo with NUL", true, "Memo", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {"memo with an escape", true, "Memo", QStringLiteral("a\x1b[2Jb")},
    };
    // Each case starts from a fresh receipt with one valid row, so only the hostile value can
    // cause the refusal.
    for (const HostileCase& c : cases) {
        sink.clear();
        Bill r = newReceipt(db());
        r.add(QStringLiteral("A01"), 2, 10.0, QStringLiteral("L2"));
        RowSet& set = c.header ? r.head() : r.items();
        // Item cases need the row set on the one row added; header cases use the single head row.
        if (!c.header)
            set.moveTo(0);
        // A row set may refuse a value outright, as with control characters, and then nothing
        // reaches the row. Only a value that was taken must also be refused by save, with messages
        // in plain words.
        const bool taken = set.setValue(QString::fromLatin1(c.column), c.value);
        if (taken) {
            EXPECT_FALSE(r.save()) << c.what;
            EXPECT_FALSE(sink.texts().isEmpty()) << c.what;
            expectPlainWords(sink.texts());
        }
        // Runs whether or not the value was taken: neither path may write anything.
        expectUnchanged(c.what);
    }
}

TEST_P(Hostile, RangeMessagesNameTheFieldInTheSystemsWords)
{
    // Builds a fresh valid receipt, then requires the value to be taken and the save to fail. All
    // messages are joined with newlines, so contains() finds the range message among any others.
    auto refusal = [&](bool header, const char* column, const QVariant& v) {
        sink.clear();
        Bill r = newReceipt(db());
        r.add(QStringLiteral("A01"), 2, 10.0, QStringLiteral("L2"));
        RowSet& set = header ? r.head() : r.items();
        EXPECT_TRUE(set.setValue(QString::fromLatin1(column), v)) << column;
        EXPECT_FALSE(r.save()) << column;
        return sink.texts().join(QLatin1Char('\n'));
    };
    // 2e9 is above the 1e9 ceiling that RangesPerKind pins: 1e9 is accepted, 1e9 + 1 is not.
    EXPECT_TRUE(refusal(false, "Quantity", 2e9).contains(QStringLiteral("数量不能大于1000000000!")));
    EXPECT_TRUE(refusal(false, "Price", 1e15).contains(QStringLiteral("单价不能大于1000000000!")));
    EXPECT_TRUE(refusal(false, "Agio", 0.0).contains(QStringLiteral("折扣必须大于0并且少于或等于100!")));
    // Both term messages are matched on their tails only, so any wording before the limit still
    // passes.
    EXPECT_TRUE(refusal(true, "GatheringTerm", 5000).contains(QStringLiteral("不能大于3650!")));
    EXPECT_TRUE(refusal(true, "GatheringTerm", -5).contains(QStringLiteral("期限必须大于或等于零!")));
    EXPECT_TRUE(refusal(true, "IsPaid", 7).contains(QStringLiteral("只能是0或1!")));
    EXPECT_TRUE(refusal(true, "Memo", QString(81, QLatin1Char('x'))).contains(QStringLiteral("备注不能超过80个字符!")));
    // A control character is not even taken into the row; the row set says why.
    Bill b = newReceipt(db());
    b.add(QStringLiteral("A01"), 2, 10.0);
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_FALSE(b.items().setValue(QStringLiteral("BatchNo"), nul));
    // refusal() gives the row set's reason without a save. A boolean given as a quantity is
    // refused as a wrong number.
    EXPECT_EQ(b.items().refusal(QStringLiteral("BatchNo"), nul), QStringLiteral("批号不能含有控制字符!"));
    EXPECT_EQ(b.items().refusal(QStringLiteral("Quantity"), true), QStringLiteral("数量不正确！"));
    // 80 Chinese characters fit an 80-character memo on both engines.
    sink.clear();
    // 80 characters at the memo's upper limit. In UTF-8 each of these takes three bytes, 240 in
    // all, so the limit must count characters.
    Bill ok = newReceipt(db());
    ok.add(QStringLiteral("A01"), 2, 10.0, QStringLiteral("L2"));
    ASSERT_TRUE(ok.head().setValue(QStringLiteral("Memo"), QString(80, QChar(0x836F))));
    EXPECT_TRUE(ok.save()) << sink.texts().join(QLatin1Char('\n')).toStdString();
}

TEST_P(Hostile, ABillWithoutRowsIsRefused)
{
    Bill r = newReceipt(db());
    // A receipt with no rows must fail and name the missing rows, and nothing may be written.
    EXPECT_FALSE(r.save());
    EXPECT_TRUE(sink.texts().contains(QStringLiteral("没有药品明细!"))) << sink.texts().join(QLatin1Char('|')).toStdString();
    expectUnchanged("empty receipt");
}

TEST_P(Hostile, JsonRefusesBooleansHugeNumbersAndUnknownDrugs)
{
    // Merges the given keys over a valid header (P1, E1) and a valid row (A01, 2 at 10).
    // QJsonObject::insert replaces a key, so each call differs from a valid bill only by its
    // overrides. No bill number means refused.
    auto save = [&](const QJsonObject& header, const QJsonObject& row) {
        sink.clear();
        TdmBuy dm(db());
        QJsonObject h{{QStringLiteral("ProviderNo"), QStringLiteral("P1")}, {QStringLiteral("EmpNo"), QStringLiteral("E1")}};
        for (auto it = header.begin(); it != header.end(); ++it)
            h.insert(it.key(), it.value());
        QJsonObject item{{QStringLiteral("PdtNo"), QStringLiteral("A01")}, {QStringLiteral("Quantity"), 2},
                         {QStringLiteral("Price"), 10}};
        for (auto it = row.begin(); it != row.end(); ++it)
            item.insert(it.key(), it.value());
        const auto no = billjson::save(dm.buyPick(), {{QStringLiteral("header"), h}, {QStringLiteral("items"), QJsonArray{item}}},
                                       purchase::buyPickJsonOptions());
        EXPECT_FALSE(no.has_value());
        expectPlainWords(sink.texts());
        return sink.texts().join(QLatin1Char('\n'));
    };
    // For booleans only a non-empty message is required, not its wording.
    EXPECT_FALSE(save({}, {{QStringLiteral("Quantity"), true}}).isEmpty());
    EXPECT_FALSE(save({{QStringLiteral("IsPaid"), true}}, {}).isEmpty());
    EXPECT_TRUE(save({}, {{QStringLiteral("Quantity"), 1e308}}).contains(QStringLiteral("数量不能大于")));
    EXPECT_TRUE(save({}, {{QStringLiteral("Price"), 1e308}}).contains(QStringLiteral("单价不能大于")));
    EXPECT_TRUE(save({{QStringLiteral("GatheringTerm"), 1e308}}, {}).contains(QStringLiteral("期限")));
    EXPECT_TRUE(save({{QStringLiteral("IsPaid"), 7}}, {}).contains(QStringLiteral("只能是0或1")));
    // The unknown drug number appears in the message as given.
    EXPECT_TRUE(save({}, {{QStringLiteral("PdtNo"), QStringLiteral("NOPE")}}).contains(QStringLiteral("药品不存在: NOPE")));
    EXPECT_TRUE(save({}, {{QStringLiteral("BatchNo"), QStringLiteral("L") + QChar(0)}}).contains(QStringLiteral("批号不能含有控制字符!")));
    // Eight refused saves in a row still leave the books and counts as SetUp left them.
    expectUnchanged("json");
}

TEST_P(Hostile, AFailingLookupDuringASaveIsAMessageAndWritesNothing)
{
    // The batch's dates are looked up in the stock rows when the batch is set; make that lookup
    // fail as a damaged table would.
    ASSERT_TRUE(QSqlQuery(db()).exec(QStringLiteral("ALTER TABLE TF_PdtStockItem RENAME TO TF_PdtStockItem_away")));
    TdmBuy dm(db());
    const QJsonObject bill{
        {QStringLiteral("header"), QJsonObject{{QStringLiteral("ProviderNo"), QStringLiteral("P1")}, {QStringLiteral("EmpNo"), QStringLiteral("E1")}}},
        {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("PdtNo"), QStringLiteral("A01")},
                                                         {QStringLiteral("BatchNo"), QStringLiteral("L9")},
                                                         {QStringLiteral("Quantity"), 1}}}}};
    std::optional<QString> no;
    // A failing query inside the save must come back as a refusal, not escape as an exception.
    EXPECT_NO_THROW(no = billjson::save(dm.buyPick(), bill, purchase::buyPickJsonOptions()));
    // The table is renamed back before any assertion can end the test, and before expectUnchanged
    // reads the books again.
    ASSERT_TRUE(QSqlQuery(db()).exec(QStringLiteral("ALTER TABLE TF_PdtStockItem_away RENAME TO TF_PdtStockItem")));
    EXPECT_FALSE(no.has_value());
    ASSERT_FALSE(sink.texts().isEmpty());
    expectPlainWords(sink.texts());
    expectUnchanged("failing lookup");
}

MEDI_INSTANTIATE_DB_TEST(Hostile);

// The column rules as a table: the kinds, their ranges and their words.
TEST(FieldRules, RangesPerKind)
{
    using schema::ColType;
    // The column, its declared type, a value, and whether checkNumber must accept it.
    struct Case {
        const char* column;
        ColType type;
        QVariant value;
        bool ok;
    };
    const Case cases[] = {
        {"Quantity", ColType::Double, 1e9, true},       {"Quantity", ColType::Double, 1e9 + 1, false},
        {"Quantity", ColType::Double, -1e9, true},      {"Quantity", ColType::Double, kInf, false},
        {"Quantity", ColType::Double, true, false},     {"Price", ColType::Money, 0.0, true},
        {"Price", ColType::Money, -0.01, false},        {"SalePrice1", ColType::Money, 1e308, false},
        {"Rate", ColType::Double, 0.0, false},          {"Rate", ColType::Double, 1e6, true},
        {"Rate", ColType::Double, 1e308, false},        {"Rate", ColType::Double, 0.01, true},
        {"Agio", ColType::Double, 100.0, true},         {"Agio", ColType::Double, 0.01, true},
        {"Agio", ColType::Double, 100.01, false},       {"Agio", ColType::Double, 0.0, false},
        {"GatheringTerm", ColType::Short, 0, true},     {"GatheringTerm", ColType::Short, 3650, true},
        {"GatheringTerm", ColType::Short, 3651, false}, {"IsPaid", ColType::Byte, 1, true},
        {"IsPaid", ColType::Byte, 2, false},            {"Old", ColType::Long, 151, false},
        {"PaySum", ColType::Money, 1e12, true},         {"PaySum", ColType::Money, 1e13, false},
        {"FontColor", ColType::Long, -1, true},         {"FontColor", ColType::Long, 1e10, false},
    };
    // checkNumber returns a message only on refusal, so acceptance is the message's absence. The
    // pairs pin each boundary: Quantity ±1e9, Agio (0, 100], GatheringTerm 0 to 3650, IsPaid 0 or
    // 1.
    for (const Case& c : cases)
        EXPECT_EQ(!fieldrules::checkNumber(QString::fromLatin1(c.column), c.type, c.value).has_value(), c.ok)
            << c.column << " " << c.value.toString().toStdString();
    // The third argument is the length limit. With the last flag true, newline and tab pass but
    // NUL is still refused, and a limit of 0 lets a longer text through.
    EXPECT_EQ(*fieldrules::checkText(QStringLiteral("Memo"), QString(81, QLatin1Char('x')), 80, false),
              QStringLiteral("备注不能超过80个字符!"));
    EXPECT_FALSE(fieldrules::checkText(QStringLiteral("Content"), QStringLiteral("一\n二\t三"), 0, true).has_value());
    EXPECT_TRUE(fieldrules::checkText(QStringLiteral("Content"), QStringLiteral("一") + QChar(0), 0, true).has_value());
    // A character outside the basic plane counts once, as the engines count it.
    EXPECT_FALSE(fieldrules::checkText(QStringLiteral("Memo"), QString::fromUcs4(U"\U0001F48A\U0001F48A"), 2, false).has_value());
}

TEST(Failure, CausesAreWordsAndNeverTheEnginesText)
{
    // Lock failures from either engine map to the same "in use" words.
    EXPECT_EQ(failure::causeOf(QStringLiteral("database is locked | BEGIN IMMEDIATE")), QStringLiteral("数据正被其他用户使用,请稍后再试!"));
    EXPECT_EQ(failure::causeOf(QStringLiteral("ERROR:  canceling statement due to lock timeout(55P03)")), QStringLiteral("数据正被其他用户使用,请稍后再试!"));
    EXPECT_EQ(failure::causeOf(QStringLiteral("database disk image is malformed")),
              QStringLiteral("数据库文件已损坏,请用备份恢复或与管理员联系!"));
    const DbError sqlError(QStringLiteral("SQL 错误"), QStringLiteral("no such column: X | SELECT X FROM T"));
    // A DbError carrying engine text, or an English message, gets only the generic "not saved"
    // words. A BusinessError passes its own text through.
    EXPECT_EQ(failure::describe(sqlError, QStringLiteral("test")), QStringLiteral("操作失败,数据没有保存!"));
    const DbError english(QStringLiteral("unknown table"), QStringLiteral("T_X"));
    EXPECT_EQ(failure::describe(english, QStringLiteral("test")), QStringLiteral("操作失败,数据没有保存!"));
    const BusinessError rule(QStringLiteral("数量不正确！"));
    EXPECT_EQ(failure::describe(rule, QStringLiteral("test")), QStringLiteral("数量不正确！"));
    RecordingSink rec;
    ScopedMessageSink scoped(&rec);
    // guard catches a std::runtime_error, returns false and sends exactly one generic message to
    // the scoped sink.
    EXPECT_FALSE(failure::guard(QStringLiteral("test"), [] { throw std::runtime_error("boom"); }));
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("操作失败,数据没有保存!")});
}
