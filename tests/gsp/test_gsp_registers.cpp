// The quality registers on both engines: the checks and their messages, numbering, the write-off's
// price and amount, the expiry shown from the stock rows, the maintenance period, and saving and
// lifting a stop-sale notice as the command line does.

#include "core/Password.h"
#include "gsp/GspRegisters.h"
#include "tests/sales/SaleFixture.h"
#include "tests/support/Medictl.h"
#include "tests/support/SysFixture.h"

#include <QFileInfo>

namespace medi::test {
namespace {

using gsp::Register;

// Fixture for the register tests. It is parameterized with TEST_P and instantiated by
// MEDI_INSTANTIATE_DB_TEST at the end. It takes the database, message sink, scratch folders and
// helpers from SaleTest.
class GspRegisters : public SaleTest {
protected:
    // One register's records in an editing buffer, as its list window holds them.
    struct Session {
        // This member is declared before mds, so it is built first; the constructor body can then
        // wire mds to it and open it.
        gsp::RegisterData data;
        TMDataSet mds;
        // The constructor attaches the editing buffer to the register's data and then loads the
        // register's records, as a list window would.
        Session(Register r, const QSqlDatabase& db) : data(r, db)
        {
            data.wire(mds);
            data.open();
        }
        // Shortcut to the buffer's record set. After add() it points at the record just worked on,
        // so tests read that record's fields through it.
        RowSet& s() { return data.records(); }
        // Starts a new record, sets the number and drug, then saves. It returns false when either
        // New or Save fails. A refused record stays in the buffer, so callers Undo before trying
        // again.
        bool add(const QString& no, const QString& pdt)
        {
            if (!mds.New(data.database()))
                return false;
            // A null QString leaves BillNo untouched, so the numbering rule fills it. Any other
            // string, even an empty one, is written and goes through the number checks.
            if (!no.isNull())
                s().setValue(QStringLiteral("BillNo"), no);
            s().setValue(QStringLiteral("PdtNo"), pdt);
            return mds.Save(data.database());
        }
    };
    // Text of the newest sink entry, or an empty string when nothing was reported. Tests clear the
    // sink first, so it reflects only the last attempt.
    QString lastMessage() const { return sink.entries.isEmpty() ? QString() : sink.entries.last().text; }
    // The table name is spliced into the SQL with arg(). Only names supplied by the tests
    // themselves go through it.
    int count(const QString& table) { return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }
};

// Each register has its own wording for an empty or repeated number, while the missing-drug
// message is shared. The cases therefore pair a register with its two expected texts.
TEST_P(GspRegisters, ChecksCollectTheirMessagesAndTestTheNumberOnlyWithADrug)
{
    struct Case {
        Register reg;
        const char* emptyNumber;
        const char* duplicate;
    } regs[] = {{Register::SaleStop, "单号不能为空!", "单号不能重复!"},
                {Register::BadPdt, "编号不能为空!", "编号不能重复!"},
                {Register::StockCheck, "单号不能为空!", "单号不能重复!"}};
    // SCOPED_TRACE tags any failure inside the loop with the register's kind, so it is clear which
    // of the three registers broke.
    for (const Case& c : regs) {
        SCOPED_TRACE(gsp::info(c.reg).kind.toStdString());
        const QString table = gsp::info(c.reg).table;
        Session s(c.reg, db());
        // The seed record gives the duplicate tries an existing "X-1" to collide with.
        ASSERT_TRUE(s.add(QStringLiteral("X-1"), QStringLiteral("A01"))) << lastMessage().toStdString();

        // All failing checks are reported together, joined by a newline with the number message
        // first. A number of only blanks counts as empty, as the second case shows.
        struct Try {
            const char* no;
            const char* pdt;
            QString want;
        } tries[] = {
            {"", "", QString::fromUtf8(c.emptyNumber) + QStringLiteral("\n药品不能为空!")},
            {"  ", "A01", QString::fromUtf8(c.emptyNumber)},
            {"X-1", "", QStringLiteral("药品不能为空!")},   // the duplicate waits for the drug
            {"X-1", "B02", QString::fromUtf8(c.duplicate)},
            {"x-1 ", "B02", QString()},                      // another number (letter case counts, blanks do not)
        };
        for (const Try& t : tries) {
            sink.clear();
            // The sink was just cleared, so any message now comes from this one save.
            const bool saved = s.add(QString::fromUtf8(t.no), QString::fromUtf8(t.pdt));
            EXPECT_EQ(saved, t.want.isEmpty()) << t.no << "/" << t.pdt;
            if (!t.want.isEmpty()) {
                EXPECT_EQ(lastMessage(), t.want) << t.no << "/" << t.pdt;
                // Undo drops the refused new record, so the next try starts from a clean buffer
                // instead of editing the failed one.
                s.mds.Undo();
            }
        }
        // Only the seed and the final try were saved; every refused try was undone.
        EXPECT_EQ(count(table), 2);
        // Exactly one stored row matches the lower-case number, the one written by the last try.
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BillNo='x-1'").arg(table)).toInt(), 1);
    }
    // Each register saw "X-1" once: the same number in another register is no duplicate.
}

// A null number lets the rule build it from the notice's head characters in TS_BillNo, then the
// current year and month, then a six-digit counter. For example, if the first ends in 000001, the
// second ends in 000002.
TEST_P(GspRegisters, NumbersComeFromTheRuleAndATypedOneIsKept)
{
    Session s(Register::SaleStop, db());
    ASSERT_TRUE(s.add(QString(), QStringLiteral("A01")));
    const QString first = s.s().value(QStringLiteral("BillNo")).toString();
    // The drug is given in lower case here; the stored code checked below comes back as the
    // catalogue's "A01".
    ASSERT_TRUE(s.add(QString(), QStringLiteral("a01")));
    const QString second = s.s().value(QStringLiteral("BillNo")).toString();
    // The head characters are trimmed before the prefix comparison.
    const QString head =
        scalar(db(), QStringLiteral("SELECT HeadChar FROM TS_BillNo WHERE BillName=?"), {QStringLiteral("药品停售通知单")}).toString().trimmed();
    EXPECT_TRUE(first.startsWith(head + QDate::currentDate().toString(QStringLiteral("yyyyMM")))) << first.toStdString();
    EXPECT_EQ(second.right(6).toInt(), first.right(6).toInt() + 1);
    // The drug is stored as the catalogue spells it; the defaults of a new notice.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT PdtNo FROM T_GSP_SaleStop WHERE BillNo=?"), {second}).toString(), QStringLiteral("A01"));
    // A new notice takes today's date and the drug's catalogue name by default.
    EXPECT_EQ(s.s().value(QStringLiteral("NotiDate")).toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(s.s().value(QStringLiteral("PdtName")).toString(), QStringLiteral("阿莫西林胶囊"));

    // A typed number is stored exactly as given, including non-ASCII characters, and takes no part
    // in the counter.
    ASSERT_TRUE(s.add(QStringLiteral("手写-7"), QStringLiteral("D04")));
    EXPECT_EQ(s.s().value(QStringLiteral("BillNo")).toString(), QStringLiteral("手写-7"));

    // A drug the catalogue does not hold (the command line can name one) is refused by name.
    sink.clear();
    // No record is saved, and the message names the code that was given.
    EXPECT_FALSE(s.add(QString(), QStringLiteral("ZZ9")));
    EXPECT_EQ(lastMessage(), QStringLiteral("药品不存在: ZZ9"));
}

TEST_P(GspRegisters, WriteOffTakesTheDrugsCostAndValuesTheQuantity)
{
    // A cost with four decimals shows the price keeps full precision rather than being rounded to
    // cents.
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET Cost=12.3456 WHERE PdtNo='A01'"));
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET Cost=7.5 WHERE PdtNo='D04'"));
    // Two stock rows share drug D04 and batch L9. The store 02 row is inserted first, and its
    // expiry is the one expected later, not store 01's.
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, AbateDate) VALUES ('02','D04','L9',1,'20261231')"));
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, AbateDate) VALUES ('01','D04','L9',1,'20270101')"));
    Session s(Register::BadPdt, db());
    ASSERT_TRUE(s.mds.New(db()));
    RowSet& r = s.s();
    r.setValue(QStringLiteral("Price"), 99);              // typed first ...
    r.setValue(QStringLiteral("PdtNo"), QStringLiteral("A01"));
    // Setting the drug overwrites the price typed earlier with the drug's cost.
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("Price")).toDouble(), 12.3456);   // ... the drug's cost wins
    EXPECT_EQ(r.value(QStringLiteral("UnitName")).toString(), QStringLiteral("盒"));
    r.setValue(QStringLiteral("Quantity"), 2.5);
    // The amount is price times quantity: 12.3456 × 2.5 = 30.864.
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("Amt")).toDouble(), 30.864);
    // Another drug: its cost and unit, typed price or not.
    r.setValue(QStringLiteral("Price"), 1);
    r.setValue(QStringLiteral("PdtNo"), QStringLiteral("D04"));
    r.setValue(QStringLiteral("BatchNo"), QStringLiteral("L9"));
    // The quantity 2.5 carries over. Changing the drug replaces the typed 1 with D04's cost 7.5
    // and recomputes the amount to 7.5 × 2.5 = 18.75.
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("Price")).toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("Amt")).toDouble(), 18.75);
    // The expiry of the first stock row of the drug and batch.
    EXPECT_EQ(r.value(QStringLiteral("AbateDate")).toString(), QStringLiteral("20261231"));
    // The save stores the looked-up cost, not the typed price.
    ASSERT_TRUE(s.mds.Save(db())) << lastMessage().toStdString();
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT Price FROM T_GSP_BadPdt")).toDouble(), 7.5);

    // A price given after the drug stays, also when the code is typed in another letter case.
    const std::optional<QString> no = gsp::saveJson(
        Register::BadPdt, db(),
        QJsonObject{{QStringLiteral("header"),
                     QJsonObject{{QStringLiteral("PdtNo"), QStringLiteral("a01")}, {QStringLiteral("Price"), 11}, {QStringLiteral("Quantity"), 2}}}});
    // saveJson returns the bill number on success and an empty optional on failure, with the
    // reason left in the sink.
    ASSERT_TRUE(no) << lastMessage().toStdString();
    // The drug code is stored as the catalogue spells it, whatever case was sent.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT PdtNo FROM T_GSP_BadPdt WHERE BillNo=?"), {*no}).toString(), QStringLiteral("A01"));
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT Price FROM T_GSP_BadPdt WHERE BillNo=?"), {*no}).toDouble(), 11);
}

TEST_P(GspRegisters, MaintenanceListShowsItsPeriod)
{
    // Dates go through the engine's dialect, so each database gets a date value in its own form.
    const Dialect d = Dialect::of(db());
    int n = 0;
    // The four days straddle May 2024 at 15:30. Only 1 May and 31 May fall inside the period, and
    // the afternoon time on the last day shows the whole final day is included.
    for (const QDate& day : {QDate(2024, 4, 30), QDate(2024, 5, 1), QDate(2024, 5, 31), QDate(2024, 6, 1)})
        execOk(db(), QStringLiteral("INSERT INTO T_GSP_StockCheck (BillNo, BillDate, PdtNo) VALUES (?,?, 'A01')"),
               {QStringLiteral("YH%1").arg(++n), d.dateValue(QDateTime(day, QTime(15, 30)))});
    gsp::RegisterData data(Register::StockCheck, db());
    data.open(QDate(2024, 5, 31), QDate(2024, 5, 1));   // either order
    // The two May records come back in the order YH2, YH3.
    ASSERT_EQ(data.records().count(), 2);
    EXPECT_EQ(data.records().value(0, QStringLiteral("BillNo")).toString(), QStringLiteral("YH2"));
    EXPECT_EQ(data.records().value(1, QStringLiteral("BillNo")).toString(), QStringLiteral("YH3"));
}

TEST_P(GspRegisters, NoticeIsSavedAndLiftedThroughItsNumber)
{
    const std::optional<QString> no = gsp::saveJson(
        Register::SaleStop, db(),
        QJsonObject{{QStringLiteral("header"), QJsonObject{{QStringLiteral("PdtNo"), QStringLiteral("a01")},
                                                           {QStringLiteral("BatchNo"), QStringLiteral("L1")},
                                                           {QStringLiteral("EmpNo_Done"), QStringLiteral("e1")}}}});
    ASSERT_TRUE(no) << lastMessage().toStdString();
    std::optional<QJsonObject> shown = gsp::showJson(Register::SaleStop, db(), *no);
    ASSERT_TRUE(shown);
    QJsonObject h = shown->value(QStringLiteral("header")).toObject();
    // The employee code sent as "e1" is shown as "E1", matching the drug code's handling.
    EXPECT_EQ(h.value(QStringLiteral("EmpNo_Done")).toString(), QStringLiteral("E1"));
    EXPECT_TRUE(h.value(QStringLiteral("LiftDate")).isNull());   // the notice stands

    // Shown records go back in as they are (calculated fields ignored); the lift date lifts it.
    h.insert(QStringLiteral("LiftDate"), QStringLiteral("2024-06-01"));
    // Saving the shown header again updates the same notice and returns its number. The table
    // still holds one row and keeps the batch.
    ASSERT_EQ(gsp::saveJson(Register::SaleStop, db(), QJsonObject{{QStringLiteral("header"), h}}), *no) << lastMessage().toStdString();
    EXPECT_EQ(count(QStringLiteral("T_GSP_SaleStop")), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT LiftDate FROM T_GSP_SaleStop")).toDateTime().date(), QDate(2024, 6, 1));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT BatchNo FROM T_GSP_SaleStop")).toString(), QStringLiteral("L1"));

    // These inputs must each be refused. They cover an unknown number, an unknown employee, an
    // unknown field, an items list this register does not take, and an unreadable lift date, where
    // only a non-empty message is required.
    struct Bad {
        QJsonObject input;
        QString message;
    } bad[] = {
        {{{QStringLiteral("header"), QJsonObject{{QStringLiteral("BillNo"), QStringLiteral("NONE")}}}}, QStringLiteral("单据不存在: NONE")},
        {{{QStringLiteral("header"), QJsonObject{{QStringLiteral("PdtNo"), QStringLiteral("A01")}, {QStringLiteral("EmpNo_QC"), QStringLiteral("E9")}}}},
         QStringLiteral("员工不存在: E9")},
        {{{QStringLiteral("header"), QJsonObject{{QStringLiteral("PdtNo"), QStringLiteral("A01")}, {QStringLiteral("Colour"), 1}}}},
         QStringLiteral("未知的字段: Colour")},
        {{{QStringLiteral("header"), QJsonObject{{QStringLiteral("PdtNo"), QStringLiteral("A01")}}}, {QStringLiteral("items"), QJsonArray{}}},
         QStringLiteral("未知的字段: items")},
        {{{QStringLiteral("header"), QJsonObject{{QStringLiteral("BillNo"), *no}, {QStringLiteral("LiftDate"), QStringLiteral("明天")}}}},
         QString()},
    };
    for (const Bad& b : bad) {
        sink.clear();
        EXPECT_FALSE(gsp::saveJson(Register::SaleStop, db(), b.input));
        if (!b.message.isEmpty())
            EXPECT_EQ(lastMessage(), b.message);
        else
            EXPECT_FALSE(lastMessage().isEmpty());
    }
    // The failed saves changed nothing: there is still one notice, and its lift date is the one
    // saved before.
    EXPECT_EQ(count(QStringLiteral("T_GSP_SaleStop")), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT LiftDate FROM T_GSP_SaleStop")).toDateTime().date(), QDate(2024, 6, 1));
}

// The same through the program: its kinds, the right, the exit codes.
TEST_P(GspRegisters, CommandLineSavesShowsAndLifts)
{
    {
        // The block ends the started system once the connection is confirmed, before the direct
        // inserts and the tool runs.
        auto sys = startSys(scratch(), folder(), Program::Tool);
        ASSERT_TRUE(sys->connected());
    }
    // Two operators are added: 质管 with an empty exclusion list, and 收银 with right 5 excluded. The
    // refused show and print calls below log in as 收银.
    execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
           {QStringLiteral("质管"), password::hash(QStringLiteral("pw1")), rightsWithout({})});
    execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
           {QStringLiteral("收银"), password::hash(QStringLiteral("pw2")), rightsWithout({5})});
    // Each call prepends the "bill" command, feeds the bytes as standard input and logs in as 质管
    // unless told otherwise.
    auto run = [this](const QStringList& args, const QByteArray& in = {}, const QString& user = QStringLiteral("质管"),
                      const QString& pwd = QStringLiteral("pw1")) {
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), QStringList{QStringLiteral("bill")} + args, in, user, pwd);
    };
    // The "-" argument is passed with the JSON notice supplied as standard input.
    const Outcome saved = run({QStringLiteral("save"), QStringLiteral("药品停售通知单"), QStringLiteral("-")},
                              R"({"header":{"PdtNo":"A01","BatchNo":"L1","EmpNo_Done":"E1"}})");
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    // A successful save reports the new number in its JSON output.
    const QString no = saved.json().value(QStringLiteral("BillNo")).toString();
    ASSERT_FALSE(no.isEmpty());

    const Outcome lifted = run({QStringLiteral("save"), QStringLiteral("药品停售通知单"), QStringLiteral("-")},
                               QStringLiteral(R"({"header":{"BillNo":"%1","LiftDate":"2024-06-01"}})").arg(no).toUtf8());
    ASSERT_EQ(lifted.code, 0) << lifted.err.toStdString();
    const Outcome shown = run({QStringLiteral("show"), QStringLiteral("药品停售通知单"), no});
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    const QJsonObject h = shown.json().value(QStringLiteral("header")).toObject();
    // Only the prefix is compared, since the shown value may carry a time part after the date.
    EXPECT_TRUE(h.value(QStringLiteral("LiftDate")).toString().startsWith(QStringLiteral("2024-06-01")));
    EXPECT_EQ(h.value(QStringLiteral("PdtName")).toString(), QStringLiteral("阿莫西林胶囊"));

    // A maintenance record with an empty number exits with code 1. The drug check's message
    // appears on standard error.
    const Outcome empty = run({QStringLiteral("save"), QStringLiteral("养护检查记录"), QStringLiteral("-")}, R"({"header":{"BillNo":""}})");
    EXPECT_EQ(empty.code, 1);
    EXPECT_TRUE(empty.err.contains(QStringLiteral("药品不能为空!"))) << empty.err.toStdString();
    // The audit command on this notice fails with code 1.
    EXPECT_EQ(run({QStringLiteral("audit"), QStringLiteral("药品停售通知单"), no}).code, 1);
    const Outcome refused = run({QStringLiteral("show"), QStringLiteral("药品停售通知单"), no}, {}, QStringLiteral("收银"), QStringLiteral("pw2"));
    EXPECT_EQ(refused.code, 1);
    // The number belongs to the stop-sale register, so showing it as a write-off fails.
    EXPECT_EQ(run({QStringLiteral("show"), QStringLiteral("不合格药品报损审批表"), no}).code, 1);

    // The notice's sheet and a list's sheets as PDF, with the same right.
    auto print = [this](const QStringList& args, const QString& user = QStringLiteral("质管"), const QString& pwd = QStringLiteral("pw1")) {
        // Same as run, but with the "print" command and no input.
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), QStringList{QStringLiteral("print")} + args, {}, user, pwd);
    };
    const QString pdf = folder() + QStringLiteral("/notice.pdf");
    const Outcome sheet = print({QStringLiteral("药品停售通知单"), no, QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(sheet.code, 0) << sheet.err.toStdString();
    // The size check only shows a real sheet was written, not an empty file.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    // A list is printed by kind and start date instead of by number.
    const Outcome notices = print({QStringLiteral("退货通知单"), QStringLiteral("--from"), QStringLiteral("2024-01-01"), QStringLiteral("--pdf"),
                                   folder() + QStringLiteral("/returns.pdf")});
    EXPECT_EQ(notices.code, 0) << notices.err.toStdString();
    // Printing fails with an unknown number, and also for an operator without the right.
    EXPECT_EQ(print({QStringLiteral("药品停售通知单"), QStringLiteral("NONE"), QStringLiteral("--pdf"), pdf}).code, 1);
    EXPECT_EQ(print({QStringLiteral("药品停售通知单"), no, QStringLiteral("--pdf"), pdf}, QStringLiteral("收银"), QStringLiteral("pw2")).code, 1);
}

// The test suite is instantiated by this macro.
MEDI_INSTANTIATE_DB_TEST(GspRegisters);

} // namespace
} // namespace medi::test
