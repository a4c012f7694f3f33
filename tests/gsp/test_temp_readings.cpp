// Storage temperature and humidity on both engines: the checks of a reading and of a store's
// areas with their messages, a logger's file (every bad line by its number, nothing written),
// and the same through the program (the right, the list of the day's problems, the month's sheet).

#include "core/DbError.h"
#include "core/Password.h"
#include "gsp/TempReadings.h"
#include "tests/sales/SaleFixture.h"
#include "tests/support/Medictl.h"
#include "tests/support/SysFixture.h"

#include <QFile>
#include <QFileInfo>

namespace medi::test {
namespace {

using gsp::temp::Area;
using gsp::temp::Reading;

// Each test starts with store 01 holding two areas in this order: 常温库 at 10-30 ℃ and 35-75 %, and
// 冷藏库 at 2-10 ℃ and 35-75 %. The temperature cases below are built on these bounds.
class TempReadings : public SaleTest {
protected:
    void SetUp() override
    {
        SaleTest::SetUp();
        // If the base fixture skipped or failed, there is no usable database, so the areas are not
        // saved.
        if (IsSkipped() || HasFatalFailure())
            return;
        gsp::temp::saveAreas(db(), QStringLiteral("01"), {{QStringLiteral("01"), QStringLiteral("常温库"), 10, 30, 35, 75},
                                                           {QStringLiteral("01"), QStringLiteral("冷藏库"), 2, 10, 35, 75}});
    }
    // The store defaults to 01 and the measures to an empty string. Temperature and humidity are
    // optional, so std::nullopt reaches the check for a missing value. No recorder is set here, so
    // whatever a stored reading shows as recorder was filled in by addReading.
    static Reading reading(const char* area, const QDateTime& at, std::optional<double> t, std::optional<double> h,
                           const char* measures = "", const char* store = "01")
    {
        Reading r;
        r.storeNo = QString::fromUtf8(store);
        r.area = QString::fromUtf8(area);
        r.time = at;
        r.temperature = t;
        r.humidity = h;
        r.measures = QString::fromUtf8(measures);
        return r;
    }
    // The refusal of adding the reading; empty when it was added.
    QString add(const Reading& r)
    {
        // Only BusinessError becomes a message. Any other exception escapes and fails the test on
        // its own.
        try {
            gsp::temp::addReading(db(), r);
            return {};
        } catch (const BusinessError& e) {
            return e.message();
        }
    }
    // This has the same shape as add: an empty string means the whole list was accepted, otherwise
    // it returns the refusal's text.
    QString saveAreas(const QList<Area>& list, const QString& store = QStringLiteral("01"))
    {
        try {
            gsp::temp::saveAreas(db(), store, list);
            return {};
        } catch (const BusinessError& e) {
            return e.message();
        }
    }
    // This counts rows of every store and area. The tests use it to prove that refused input wrote
    // nothing.
    int readings() { return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_GSP_TempReading")).toInt(); }
    // The month is fixed at March 2024, so day 31 is valid. Seconds default to 0.
    static QDateTime at(int day, int h, int m, int s = 0) { return QDateTime(QDate(2024, 3, day), QTime(h, m, s)); }
};

TEST_P(TempReadings, AReadingIsCheckedAndOutOfRangeNeedsItsMeasures)
{
    // This first reading at 09:00 is what the "same minute" case later collides with.
    ASSERT_EQ(add(reading("冷藏库", at(5, 9, 0), 5, 50)), QString());
    // One refusal can list several failed checks joined by a newline, in the order time,
    // temperature, humidity. The bounds are inclusive, so 10 ℃ and 75 % pass. 09:00:40 is refused
    // because a reading is kept to the minute.
    struct Case {
        const char* name;
        Reading r;
        const char* message;   // empty: added
    } cases[] = {
        {"no store", reading("冷藏库", at(5, 10, 0), 5, 50, "", ""), "仓库不能为空!"},
        {"unknown store", reading("冷藏库", at(5, 10, 0), 5, 50, "", "09"), "仓库不存在: 09"},
        {"area of another store", reading("冷藏库", at(5, 10, 0), 5, 50, "", "02"), "库区不存在: 冷藏库"},
        {"no area", reading(" ", at(5, 10, 0), 5, 50), "库区不能为空!"},
        {"no time, no temperature, humidity above 100", reading("冷藏库", QDateTime(), std::nullopt, 101),
         "记录时间不正确!\n温度不能为空!\n湿度应在0%至100%之间!"},
        {"a temperature no thermometer shows", reading("冷藏库", at(5, 10, 0), 81, 50), "温度应在-50℃至80℃之间!"},
        {"too warm without measures", reading("冷藏库", at(5, 10, 0), 10.1, 50),
         "温度超出冷藏库的范围(2-10℃, 35-75%)，请填写采取的措施!"},
        {"too cold and too humid, measures blank", reading("冷藏库", at(5, 10, 0), 1.5, 76, "  "),
         "温度和湿度超出冷藏库的范围(2-10℃, 35-75%)，请填写采取的措施!"},
        {"too dry", reading("常温库", at(5, 10, 0), 20, 34), "湿度超出常温库的范围(10-30℃, 35-75%)，请填写采取的措施!"},
        {"the same minute again", reading("冷藏库", at(5, 9, 0, 40), 5, 50), "冷藏库 2024-03-05 09:00已有记录!"},
        {"on the bounds", reading("冷藏库", at(5, 10, 0), 10, 75), ""},
        {"out of range with measures", reading("冷藏库", at(5, 11, 0), 12, 50, "调低制冷温度，30分钟后复测"), ""},
    };
    // The cases share one database and run in order. Every refused case at 10:00 writes nothing,
    // which is why "on the bounds" can still use 10:00. Had an earlier case been added at that
    // minute, it would come back as a duplicate.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(add(c.r), QString::fromUtf8(c.message));
    }
    // The three rows are the 09:00 reading, the reading on the bounds at 10:00 and the 12 ℃
    // reading with measures at 11:00.
    EXPECT_EQ(readings(), 3);
    // Kept to the minute, the operator as recorder, the measures trimmed.
    const QList<Reading> day = gsp::temp::readings(db(), QStringLiteral("01"), QDate(2024, 3, 5), QDate(2024, 3, 5));
    // The day's list comes back in time order, so index 2 is the 11:00 reading.
    ASSERT_EQ(day.size(), 3);
    EXPECT_EQ(day[0].time, at(5, 9, 0));
    EXPECT_EQ(day[0].recorder, QStringLiteral("销售员"));
    EXPECT_EQ(day[2].measures, QStringLiteral("调低制冷温度，30分钟后复测"));
    // An out-of-range temperature is stored as given once measures are filled in.
    EXPECT_DOUBLE_EQ(*day[2].temperature, 12);
}

TEST_P(TempReadings, AStoresAreasAreCheckedAndKeepTheirReadings)
{
    // This reading ties 冷藏库 to stored data, which makes the later removal and rename cases fail.
    ASSERT_EQ(add(reading("冷藏库", at(5, 9, 0), 5, 50)), QString());
    const Area warm{QStringLiteral("01"), QStringLiteral("常温库"), 10, 30, 35, 75};
    const Area cold{QStringLiteral("01"), QStringLiteral("冷藏库"), 2, 10, 35, 75};
    // The area is taken by value, so warm and cold stay unchanged for the cases that follow.
    auto with = [](Area a, double tMin, double tMax, double hMin, double hMax) {
        a.tempMin = tMin, a.tempMax = tMax, a.humMin = hMin, a.humMax = hMax;
        return a;
    };
    auto named = [](Area a, const char* name) {
        a.name = QString::fromUtf8(name);
        return a;
    };
    // "lower above upper" reports both the temperature and humidity problems in one message. A
    // 21-character name is over the 20-character limit.
    struct Case {
        const char* name;
        QList<Area> list;
        const char* message;
    } cases[] = {
        {"no name", {named(warm, " "), cold}, "区域名称不能为空!"},
        {"a name twice", {warm, cold, named(cold, "常温库")}, "区域名称不能重复: 常温库"},
        {"a name too long", {named(warm, "一二三四五六七八九十一二三四五六七八九十一"), cold}, "区域名称不能超过20个字符!"},
        {"lower above upper", {with(warm, 30, 10, 75, 35), cold}, "常温库的温度下限不能高于上限!\n常温库的湿度下限不能高于上限!"},
        {"humidity beyond 100", {with(warm, 10, 30, 35, 101), cold}, "常温库的湿度范围应在0%至100%之间!"},
        {"an area with readings removed", {warm}, "冷藏库已有温湿度记录，不能删除或改名!"},
        {"an area with readings renamed", {warm, named(cold, "冷库")}, "冷藏库已有温湿度记录，不能删除或改名!"},
    };
    // Every case is refused, so the two saved areas survive the loop, as the checks after it
    // confirm.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(saveAreas(c.list), QString::fromUtf8(c.message));
    }
    // Store 02 exists, since the first test reports an unknown area there rather than an unknown
    // store. The empty list is refused because a store needs at least one area.
    EXPECT_EQ(saveAreas({}, QStringLiteral("02")), QStringLiteral("每个仓库至少要有一个存放区域!"));
    // An unknown store is refused before its list is looked at.
    EXPECT_EQ(saveAreas({warm}, QStringLiteral("09")), QStringLiteral("仓库不存在: 09"));
    ASSERT_EQ(gsp::temp::areas(db(), QStringLiteral("01")).size(), 2);
    EXPECT_DOUBLE_EQ(gsp::temp::areas(db(), QStringLiteral("01"))[0].tempMin, 10);

    // The cool room without readings goes, the cold room's range narrows, a new area comes.
    ASSERT_EQ(saveAreas({with(cold, 2, 8, 40, 70), named(with(warm, 0, 20, 35, 75), "阴凉库")}), QString());
    // The saved list replaces the store's areas. 常温库 has no readings and is dropped, 冷藏库 keeps its
    // name with 2-8 ℃ and 40-70 %, and 阴凉库 is new, copied from warm with 0-20 ℃.
    const QList<Area> now = gsp::temp::areas(db(), QStringLiteral("01"));
    ASSERT_EQ(now.size(), 2);
    EXPECT_EQ(now[0].name, QStringLiteral("冷藏库"));
    EXPECT_DOUBLE_EQ(now[0].tempMax, 8);
    EXPECT_DOUBLE_EQ(now[0].humMin, 40);
    EXPECT_EQ(now[1].name, QStringLiteral("阴凉库"));
    // rangeText gives the same range text that appears in the out-of-range messages.
    EXPECT_EQ(gsp::temp::rangeText(now[1]), QStringLiteral("0-20℃, 35-75%"));
}

// Every bad line by its number (a quoted field over two lines counts both), and nothing written.
TEST_P(TempReadings, ALoggersFileReportsEveryBadLineAndWritesNothing)
{
    const QByteArray bad = QStringLiteral("仓库编号,库区,记录时间,温度,湿度,采取措施\n"
                                          "01,冷藏库,2024-03-05 09:00,5,50,\"巡检正常\n门已关好\"\n"
                                          "01,冷藏库,2024/3/5 15:10,12℃,50%,\n"
                                          "01,冷藏库,2024-03-05 25:00,5,50,\n"
                                          "01,冷藏库,2024-03-05 09:00,5.5,50,\n"
                                          ",,,,,\n"
                                          "\"01\",\"常温库\",\"2024-03-05 10:00\",\"abc\",\"50\",\n"
                                          "01,常温库,2024-03-05 10:00,20,50,,多余\n"
                                          "01,常温库,2024-03-05 10:00,20,50,\n")
                               .toUtf8();
    gsp::temp::ImportResult r = gsp::temp::importCsv(db(), bad);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.inserted, 0);
    EXPECT_EQ(r.errors, QStringList({QStringLiteral("第4行: 温度超出冷藏库的范围(2-10℃, 35-75%)，请填写采取的措施!"),
                                     QStringLiteral("第5行: 记录时间不正确!"),
                                     QStringLiteral("第6行: 冷藏库 2024-03-05 09:00已有记录!"),
                                     QStringLiteral("第8行: 温度不是数字: abc"), QStringLiteral("第9行: 字段比标题多!")}));
    EXPECT_EQ(readings(), 0);

    r = gsp::temp::importCsv(db(), QByteArray("Temperature,Humidity,Pressure\n5,50,1013\n"));
    EXPECT_EQ(r.errors, QStringList({QStringLiteral("第1行: 不能导入的列: Pressure"), QStringLiteral("第1行: 缺少列: 仓库编号、库区、记录时间")}));

    // A logger's own file: one area, date and time apart, units after the numbers, seconds.
    r = gsp::temp::importCsv(db(), QStringLiteral("日期,时间,温度,湿度\n2024-03-05,08:59:59,\"5,5℃\",50%\n2024/3/5,15:00:30,4,60\n").toUtf8(),
                             QStringLiteral("01"), QStringLiteral("冷藏库"));
    // The store and area given as arguments stand in for the missing columns. The quoted "5,5℃" is
    // read with a comma as the decimal separator, giving 5.5.
    ASSERT_TRUE(r.ok) << r.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.inserted, 2);
    const QList<Reading> got = gsp::temp::readings(db(), QStringLiteral("01"), QDate(2024, 3, 5), QDate(2024, 3, 5));
    ASSERT_EQ(got.size(), 2);
    // Seconds are dropped, not rounded: 08:59:59 is stored as 08:59, and 15:00:30 as 15:00.
    EXPECT_EQ(got[0].time, at(5, 8, 59));
    EXPECT_DOUBLE_EQ(*got[0].temperature, 5.5);
    EXPECT_EQ(got[1].time, at(5, 15, 0));
    EXPECT_EQ(got[1].area, QStringLiteral("冷藏库"));
}

// The month's sheet takes each day's first morning and first afternoon reading.
TEST_P(TempReadings, TheMonthKeepsTheFirstReadingOfEachHalfDay)
{
    // The readings are added out of time order, so "first" in the sheet means earliest by time,
    // not first inserted.
    for (const Reading& r : {reading("冷藏库", at(5, 11, 0), 6, 50), reading("冷藏库", at(5, 8, 0), 5, 50),
                             reading("冷藏库", at(5, 12, 0), 7, 50), reading("冷藏库", at(5, 17, 0), 8, 50),
                             reading("冷藏库", at(31, 23, 59), 4, 50), reading("常温库", at(6, 9, 0), 20, 50)})
        ASSERT_EQ(add(r), QString());
    // areas()[1] is 冷藏库. There is one DaySlots entry per day of March, with index day − 1.
    const QList<gsp::temp::DaySlots> month = gsp::temp::month(db(), gsp::temp::areas(db(), QStringLiteral("01"))[1], 2024, 3);
    ASSERT_EQ(month.size(), 31);
    EXPECT_DOUBLE_EQ(*month[4].morning->temperature, 5);
    // 12:00 already counts as afternoon, so 7 ℃ wins over the 17:00 reading of 8 ℃. In the
    // morning, 08:00 wins over 11:00.
    EXPECT_DOUBLE_EQ(*month[4].afternoon->temperature, 7);
    EXPECT_FALSE(month[5].morning.has_value());   // 常温库's
    // 23:59 on the last day falls in the afternoon, and the month's last day is included.
    EXPECT_FALSE(month[30].morning.has_value());
    EXPECT_EQ(month[30].afternoon->time, at(31, 23, 59));
}

// The same through the program: the right, every bad line, the day's list and the sheet.
TEST_P(TempReadings, CommandLineImportsListsAndPrints)
{
    {
        // The block limits sys to the connection check. It is destroyed before the operators are
        // inserted and medictl runs against the same folder.
        auto sys = startSys(scratch(), folder(), Program::Tool);
        ASSERT_TRUE(sys->connected());
    }
    // 质管 gets every right. 收银 lacks right 5, and that operator's import is refused later with exit
    // code 1.
    execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
           {QStringLiteral("质管"), password::hash(QStringLiteral("pw1")), rightsWithout({})});
    execOk(db(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
           {QStringLiteral("收银"), password::hash(QStringLiteral("pw2")), rightsWithout({5})});
    // This runs the medictl binary on the test folder, by default as the operator with full
    // rights.
    auto run = [this](const QStringList& args, const QString& user = QStringLiteral("质管"), const QString& pwd = QStringLiteral("pw1")) {
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), args, {}, user, pwd);
    };
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void, and this lambda returns the path.
    auto file = [this](const char* name, const QString& content) {
        const QString path = folder() + QLatin1Char('/') + QString::fromUtf8(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
        return path;
    };
    const QString bad = file("bad.csv", QStringLiteral("StoreNo,AreaName,ReadTime,Temperature,Humidity\n"
                                                       "01,冷藏库,2024-03-05 09:00,5,50\n"
                                                       "01,冷藏库,2024-03-05 15:00,11,50\n"
                                                       "01,地下室,2024-03-05 15:00,5,50\n"));
    const Outcome refused = run({QStringLiteral("gsp"), QStringLiteral("readings"), bad});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("第3行: 温度超出冷藏库的范围(2-10℃, 35-75%)，请填写采取的措施!\n第4行: 库区不存在: 地下室\n")))
        << refused.err.toStdString();
    EXPECT_EQ(readings(), 0);

    // The file has no store or area columns; --store and --area supply them.
    const QString good = file("good.csv", QStringLiteral("ReadTime,Temperature,Humidity,Measures\n"
                                                         "2024-03-05 09:00,5,50,\n"
                                                         "2024-03-05 15:00,11,50,开启备用冷柜\n"));
    const QStringList importGood{QStringLiteral("gsp"), QStringLiteral("readings"), good, QStringLiteral("--store"), QStringLiteral("01"),
                                 QStringLiteral("--area"), QStringLiteral("冷藏库")};
    EXPECT_EQ(run(importGood, QStringLiteral("收银"), QStringLiteral("pw2")).code, 1);
    const Outcome imported = run(importGood);
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.json().value(QStringLiteral("inserted")).toInt(), 2);

    // This lists problems up to 2024-03-05 for store 01. 常温库 has no reading that day, so it gets
    // one row for the missing morning and one for the missing afternoon. 冷藏库's in-range 09:00
    // reading covers its morning and does not appear. Its 11 ℃ reading at 15:00 appears, with the
    // measures and the importing operator as recorder.
    const Outcome list = run({QStringLiteral("report"), QStringLiteral("温湿度异常"), QStringLiteral("--to"), QStringLiteral("2024-03-05"),
                              QStringLiteral("--store"), QStringLiteral("01"), QStringLiteral("--csv")});
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_EQ(list.out.trimmed().split(QLatin1Char('\n')),
              QStringList({QStringLiteral("仓库,库区,时间,温度(℃),湿度(%),情况,温度下限,温度上限,湿度下限,湿度上限,采取措施,记录人"),
                           QStringLiteral("一号库,常温库,,,,上午未记录,10,30,35,75,,"),
                           QStringLiteral("一号库,常温库,,,,下午未记录,10,30,35,75,,"),
                           QStringLiteral("一号库,冷藏库,15:00,11,50,温度超出范围,2,10,35,75,开启备用冷柜,质管")}));

    const QString pdf = folder() + QStringLiteral("/month.pdf");
    const Outcome sheet = run({QStringLiteral("print"), QStringLiteral("温湿度记录表"), QStringLiteral("--month"), QStringLiteral("2024-03"),
                               QStringLiteral("--store"), QStringLiteral("01"), QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(sheet.code, 0) << sheet.err.toStdString();
    // A file over 1000 bytes is taken as a sheet with content, not merely an empty file.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    // An impossible month such as 13 ends with exit code 2, not the 1 returned for refused data or
    // a missing right.
    EXPECT_EQ(run({QStringLiteral("print"), QStringLiteral("温湿度记录表"), QStringLiteral("--month"), QStringLiteral("2024-13"),
                   QStringLiteral("--pdf"), pdf})
                  .code,
              2);
}

// Every test of the fixture runs once for each database engine the macro supplies.
MEDI_INSTANTIATE_DB_TEST(TempReadings);

} // namespace
} // namespace medi::test
