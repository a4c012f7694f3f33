// A bill's date is the day it was made where it was made: a till in UTC+8 whose PostgreSQL
// session runs in UTC sells at 03:45 on the 14th, and the bills, the reports of that day and the
// change log all say the 14th, as they do on SQLite.

#include "core/ChangeLog.h"
#include "core/Password.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/LocalZone.h"
#include "tests/support/Medictl.h"
#include "tests/support/Session.h"
#include "tests/support/SysFixture.h"

#include <QJsonArray>

namespace medi::test {
namespace {

class LocalDates : public ReportTest {
protected:
    static QString localNow()
    {
        const QDateTime now = QDateTime::currentDateTime();
        return now.addMSecs(-now.time().msec()).toString(QLatin1String(kSqliteDateFormat));
    }
    static QStringList billNos(const report::Result& r)
    {
        QStringList out;
        for (int i = 0; i < r.rows.size(); ++i)
            if (r.kinds[i] == report::RowKind::Data)
                out << r.rows[i].value(QStringLiteral("BillNo")).toString();
        return out;
    }
};

TEST_P(LocalDates, ASaleJustAfterMidnightAtTheTillIsOfThatDay)
{
    post(Kind::Receipt, QDate(2026, 12, 1), QStringLiteral("A01"), 10, 10);

    ZonesApart zones(db());
    const QDateTime madeAt(QDate(2026, 12, 14), QTime(3, 45));
    ASSERT_EQ(madeAt.toUTC().date(), QDate(2026, 12, 13)) << "the process did not take the zone";

    // A delivery dated with the hour it was made, and a counter sale of that day.
    Bill b = newBill(Kind::Delivery);
    b.head().setValue(QStringLiteral("BillDate"), madeAt);
    b.add(QStringLiteral("A01"), 1, 15, QStringLiteral("B1"));
    ASSERT_TRUE(b.save()) << sink.texts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(b.approve(), BillAudit::Result::Done) << sink.texts().join(QStringLiteral(" | ")).toStdString();
    const QString before = localNow();
    const QString counter = counterSale(madeAt.date(), QStringLiteral("A01"), 1, 16);
    const QString after = localNow();
    ASSERT_FALSE(counter.isEmpty());

    struct Stored {
        const char* table;
        QString billNo;
        QDateTime date;
    };
    for (const Stored& s : {Stored{"T_Sale_Pick", b.billNo(), madeAt}, Stored{"T_Sale_Pos", counter, madeAt.date().startOfDay()}}) {
        SCOPED_TRACE(s.table);
        const QString where = QStringLiteral(" FROM %1 WHERE BillNo = ?").arg(QString::fromLatin1(s.table));
        // As the engine prints it, and as the programs read it back.
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT CAST(BillDate AS TEXT)") + where, {s.billNo}).toString().toStdString(),
                  s.date.toString(QLatin1String(kSqliteDateFormat)).toStdString());
        EXPECT_EQ(Dialect::readDate(sql::scalar(db(), QStringLiteral("SELECT BillDate") + where, {s.billNo})), s.date);
    }

    // Reported on the 14th, line by line and in the sums kept per day; nothing on the 13th.
    const QDate day = madeAt.date(), dayBefore = day.addDays(-1);
    const report::Result lines = run("药品销售明细表", day, day);
    EXPECT_EQ(billNos(lines), (QStringList{counter, b.billNo()}));   // by date: midnight before 03:45
    for (int i = 0; i < lines.rows.size(); ++i) {
        if (lines.kinds[i] == report::RowKind::Data) {
            EXPECT_EQ(Dialect::readDate(lines.rows[i].value(QStringLiteral("BillDate"))).date(), day);
        }
    }
    EXPECT_DOUBLE_EQ(num(rowOf(run("药品销售汇总表", day, day), QStringLiteral("A01")), "Amt"), 31);
    EXPECT_TRUE(billNos(run("药品销售明细表", dayBefore, dayBefore)).isEmpty());
    EXPECT_TRUE(rowOf(run("药品销售汇总表", dayBefore, dayBefore), QStringLiteral("A01")).isEmpty());

    // The counter sale's change log row carries the till's clock.
    const QString logged = scalar(db(), QStringLiteral("SELECT CAST(LogTime AS TEXT) FROM TS_ChangeLog WHERE TableName = 'T_Sale_Pos'"
                                                       " AND KeyValue = ?"),
                                  {counter})
                               .toString();
    EXPECT_GE(logged.toStdString(), before.toStdString());
    EXPECT_LE(logged.toStdString(), after.toStdString());
    const changelog::Verification v = changelog::verify(db());
    EXPECT_TRUE(v.intact()) << v.message().toStdString();
}

// The change log writes a bill's dates in one form on both engines: the date the bill had and
// the one it was given.
TEST_P(LocalDates, ChangedBillDateIsLoggedAlikeOnBothEngines)
{
    ZonesApart zones(db());
    Bill b = newBill(Kind::Delivery);
    b.head().setValue(QStringLiteral("BillDate"), QDateTime(QDate(2026, 12, 14), QTime(3, 45)));
    b.add(QStringLiteral("A01"), 1, 15, QStringLiteral("B1"));
    ASSERT_TRUE(b.save()) << sink.texts().join(QStringLiteral(" | ")).toStdString();
    Bill again = open(Kind::Delivery, b.billNo());
    again.head().setValue(QStringLiteral("BillDate"), QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    ASSERT_TRUE(again.save()) << sink.texts().join(QStringLiteral(" | ")).toStdString();
    const QString changes = scalar(db(), QStringLiteral("SELECT Changes FROM TS_ChangeLog WHERE TableName = 'T_Sale_Pick' AND KeyValue = ?"
                                                        " ORDER BY ID DESC LIMIT 1"),
                                   {b.billNo()})
                                .toString();
    EXPECT_TRUE(changes.contains(QStringLiteral(R"("BillDate":["2026-12-14 03:45:00","2026-12-15 00:00:00"])"))) << changes.toStdString();
}

MEDI_INSTANTIATE_DB_TEST(LocalDates);

// The programs themselves, started with TZ at the till's zone and PGTZ at the server's.
class LocalDatesMedictl : public LocalDates {
protected:
    void SetUp() override
    {
        LocalDates::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            auto sys = startSys(scratch(), folder(), Program::Tool);
            ASSERT_TRUE(sys->connected());
        }
        execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
               {QStringLiteral("店长"), password::hash(QStringLiteral("pw")), rightsWithout({})});
    }
    Outcome run(const QStringList& args, const QByteArray& input = {})
    {
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), args, input, QStringLiteral("店长"), QStringLiteral("pw"));
    }
};

TEST_P(LocalDatesMedictl, CounterSaleAndItsDayThroughTheProgram)
{
    post(Kind::Receipt, QDate(2026, 12, 1), QStringLiteral("A01"), 10, 10);
    LocalZone till("Asia/Shanghai");
    ScopedEnv server("PGTZ", "UTC");

    // Settled today in the till's zone, with a prescription written at 03:45 on the 14th.
    const QByteArray sale = R"({"header": {"StoreNo": "01", "ChckDate": "2026-12-14 03:45:00"},
        "lines": [{"PdtNo": "A01", "Quantity": 1, "Price": 16}]})";
    const QDate firstDay = QDate::currentDate();
    const QString before = localNow();
    const Outcome sold = run({QStringLiteral("pos"), QStringLiteral("settle"), QStringLiteral("-")}, sale);
    const QString after = localNow();
    const QDate lastDay = QDate::currentDate();   // a sale on the stroke of midnight is of either day
    ASSERT_EQ(sold.code, 0) << sold.err.toStdString();
    const QString no = sold.json().value(QStringLiteral("BillNo")).toString();
    ASSERT_FALSE(no.isEmpty()) << sold.out.toStdString();

    const QString billDate = scalar(db(), QStringLiteral("SELECT CAST(BillDate AS TEXT) FROM T_Sale_Pos WHERE BillNo = ?"), {no}).toString();
    const QDate day = QDate::fromString(billDate.left(10), Qt::ISODate);
    EXPECT_TRUE(billDate.endsWith(QStringLiteral(" 00:00:00")) && (day == firstDay || day == lastDay)) << billDate.toStdString();
    EXPECT_EQ(sold.json().value(QStringLiteral("BillDate")).toString(), day.toString(Qt::ISODate));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT CAST(ChckDate AS TEXT) FROM T_Sale_Pos WHERE BillNo = ?"), {no}).toString().toStdString(),
              "2026-12-14 03:45:00");
    const QString logged = scalar(db(), QStringLiteral("SELECT CAST(LogTime AS TEXT) FROM TS_ChangeLog WHERE TableName = 'T_Sale_Pos'"
                                                       " AND KeyValue = ?"),
                                  {no})
                               .toString();
    EXPECT_GE(logged.toStdString(), before.toStdString());
    EXPECT_LE(logged.toStdString(), after.toStdString());

    // The program's report of that day lists it.
    const QString d = day.toString(Qt::ISODate);
    const Outcome r = run({QStringLiteral("report"), QStringLiteral("药品销售明细表"), QStringLiteral("--from"), d, QStringLiteral("--to"), d});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList listed;
    for (const QJsonValue& row : r.json().value(QStringLiteral("rows")).toArray())
        listed << row.toObject().value(QStringLiteral("单号")).toString();
    EXPECT_TRUE(listed.contains(no)) << listed.join(QLatin1Char(' ')).toStdString();
}

MEDI_INSTANTIATE_DB_TEST(LocalDatesMedictl);

} // namespace
} // namespace medi::test
