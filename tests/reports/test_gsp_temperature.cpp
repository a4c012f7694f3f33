// The list "温湿度异常" among the alerts after login: the day's readings out of range and the
// morning or afternoon readings missing, per storage area, on both engines.

#include "gsp/TempReadings.h"
#include "tests/reports/ReportFixture.h"

namespace medi::test {
namespace {

class TempAlerts : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        gsp::temp::saveAreas(db(), QStringLiteral("01"), {{QStringLiteral("01"), QStringLiteral("常温库"), 10, 30, 35, 75},
                                                           {QStringLiteral("01"), QStringLiteral("冷藏库"), 2, 10, 35, 75}});
        gsp::temp::saveAreas(db(), QStringLiteral("02"), {{QStringLiteral("02"), QStringLiteral("常温库"), 10, 30, 35, 75}});
    }
    void read(const char* store, const char* area, const QDateTime& at, double t, double h, const char* measures = "")
    {
        gsp::temp::Reading r;
        r.storeNo = QString::fromUtf8(store);
        r.area = QString::fromUtf8(area);
        r.time = at;
        r.temperature = t;
        r.humidity = h;
        r.measures = QString::fromUtf8(measures);
        gsp::temp::addReading(db(), r);
    }
    // "store area clock problem measures" per row (empty cells left out), for one day.
    QStringList alerts(const QDate& day, const QString& store = QString())
    {
        const report::Declaration* d = report::find(QStringLiteral("温湿度异常"));
        EXPECT_NE(d, nullptr);
        if (!d)
            return {};
        report::Params p;
        p.from = day.addDays(-10);
        p.to = day;
        p.store = store;
        const report::Result r = report::run(db(), *d, p);
        QStringList out;
        for (const report::Row& row : r.rows) {
            QStringList cells;
            for (const char* f : {"StoreName", "AreaName", "ReadClock", "Problem", "Measures"}) {
                report::Column c;
                c.field = QString::fromLatin1(f);
                if (const QString v = report::display(c, row.value(c.field)); !v.isEmpty())
                    cells << v;
            }
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }
};

const QDate kDay(2024, 3, 5);
QDateTime on(const QDate& d, int h, int m) { return QDateTime(d, QTime(h, m)); }

TEST_P(TempAlerts, TheDaysReadingsOutOfRangeAndTheMissingHalves)
{
    // 常温库 of store 01: both halves, one afternoon reading too warm, one too cold and too dry.
    read("01", "常温库", on(kDay, 8, 0), 22, 50);
    read("01", "常温库", on(kDay, 10, 30), 5, 20, "关闭冷风机");
    read("01", "常温库", on(kDay, 15, 0), 31, 50, "开窗通风");
    // 冷藏库: a humid morning; no afternoon (the reading at midnight is the next day's).
    read("01", "冷藏库", on(kDay, 11, 59), 5, 80, "开启除湿机");
    read("01", "冷藏库", on(kDay.addDays(1), 0, 0), 5, 50);
    // Store 02: 12:00 is the afternoon; the morning's reading was the day before.
    read("02", "常温库", on(kDay, 12, 0), 20, 50);
    read("02", "常温库", on(kDay.addDays(-1), 9, 0), 40, 50, "空调维修");   // out of range, another day

    EXPECT_EQ(alerts(kDay), QStringList({QStringLiteral("一号库 常温库 10:30 温度、湿度超出范围 关闭冷风机"),
                                         QStringLiteral("一号库 常温库 15:00 温度超出范围 开窗通风"),
                                         QStringLiteral("一号库 冷藏库 下午未记录"),
                                         QStringLiteral("一号库 冷藏库 11:59 湿度超出范围 开启除湿机"),
                                         QStringLiteral("二号库 常温库 上午未记录")}));
    // One store; and the day before, whose only reading was out of range.
    EXPECT_EQ(alerts(kDay, QStringLiteral("02")), QStringList({QStringLiteral("二号库 常温库 上午未记录")}));
    EXPECT_EQ(alerts(kDay.addDays(-1)),
              QStringList({QStringLiteral("一号库 常温库 上午未记录"), QStringLiteral("一号库 常温库 下午未记录"),
                           QStringLiteral("一号库 冷藏库 上午未记录"), QStringLiteral("一号库 冷藏库 下午未记录"),
                           QStringLiteral("二号库 常温库 下午未记录"), QStringLiteral("二号库 常温库 09:00 温度超出范围 空调维修")}));
}

// A range changed later judges the stored readings by the new range; a reading on the bound is in.
TEST_P(TempAlerts, TheBoundsAreInsideTheRange)
{
    for (int h : {8, 14})
        read("01", "常温库", on(kDay, h, 0), h == 8 ? 10 : 30, h == 8 ? 35 : 75);
    read("01", "冷藏库", on(kDay, 9, 0), 2, 35);
    read("01", "冷藏库", on(kDay, 16, 0), 10, 75);
    read("02", "常温库", on(kDay, 9, 0), 20, 50);
    read("02", "常温库", on(kDay, 17, 0), 20, 50);
    EXPECT_TRUE(alerts(kDay).isEmpty());

    gsp::temp::saveAreas(db(), QStringLiteral("01"), {{QStringLiteral("01"), QStringLiteral("常温库"), 10, 30, 35, 75},
                                                       {QStringLiteral("01"), QStringLiteral("冷藏库"), 2, 8, 35, 75}});
    EXPECT_EQ(alerts(kDay), QStringList({QStringLiteral("一号库 冷藏库 16:00 温度超出范围")}));
}

MEDI_INSTANTIATE_DB_TEST(TempAlerts);

} // namespace
} // namespace medi::test
