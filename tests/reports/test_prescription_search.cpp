// "处方查找" on the report engine, on both engines: the counter sales with a patient and a doctor,
// one line per drug row, the whole last day, the filter bound; and the detail's data.

#include "sales/CFFind.h"
#include "tests/reports/ReportFixture.h"

namespace medi::test {
namespace {

class PrescriptionSearch : public ReportTest {
protected:
    void registered(const QString& no, const QDateTime& when, const QString& ill, const QString& doctor, const QStringList& drugs)
    {
        const Dialect& d = Dialect::of(db());
        execOk(db(),
               QStringLiteral("INSERT INTO T_Sale_Pos (BillNo, BillDate, StoreNo, IllName, Sex, History, Doctor, Content, IsAudit) "
                              "VALUES (?, ?, '01', ?, '女', '市一医院', ?, '阿莫西林 0.5g 每日三次', 1)"),
               {no, d.dateValue(when), ill, doctor});
        for (const QString& p : drugs)
            execOk(db(),
                   QStringLiteral("INSERT INTO T_Sale_PosItem (BillNo, PdtNo, UnitName, BatchNo, Quantity, Price) VALUES (?, ?, '盒', 'L1', 1, 10)"),
                   {no, p});
    }
    QStringList listed(const QDate& from, const QDate& to, const QString& filter = QString())
    {
        const report::Declaration* d = report::find(QStringLiteral("处方查找"));
        EXPECT_NE(d, nullptr);
        report::Params p;
        p.from = from;
        p.to = to;
        if (!filter.isEmpty())
            EXPECT_FALSE(report::addFilter(*d, p.conditions, filter));
        const report::Result r = report::run(db(), *d, p);
        QStringList out;
        for (const report::Row& row : r.rows)
            out << row.value(QStringLiteral("BillNo")).toString();
        return out;
    }
};

TEST_P(PrescriptionSearch, EachDrugRowOfSalesWithPatientAndDoctor)
{
    const QDate day(2026, 3, 10);
    registered(QStringLiteral("LS1"), QDateTime(day, QTime(18, 30)), QStringLiteral("王小明"), QStringLiteral("李医生"),
               {QStringLiteral("A01"), QStringLiteral("B02"), QStringLiteral("D04")});
    registered(QStringLiteral("LS2"), QDateTime(day, QTime(9, 0)), QStringLiteral("王小明"), QString(), {QStringLiteral("A01")});
    registered(QStringLiteral("LS3"), QDateTime(day, QTime(9, 0)), QStringLiteral("  "), QStringLiteral("李医生"), {QStringLiteral("A01")});
    registered(QStringLiteral("LS4"), QDateTime(day.addDays(1), QTime(0, 0)), QStringLiteral("周七"), QStringLiteral("李医生"),
               {QStringLiteral("A01")});

    // The whole last day counts, the next day does not; the dates in either order.
    EXPECT_EQ(listed(day, day), (QStringList{QStringLiteral("LS1"), QStringLiteral("LS1"), QStringLiteral("LS1")}));
    EXPECT_EQ(listed(day.addDays(1), day).count(QStringLiteral("LS4")), 1);
    EXPECT_TRUE(listed(day.addDays(-5), day.addDays(-1)).isEmpty());

    // A filter on a drug; a typed quote stays text.
    EXPECT_EQ(listed(day, day, QStringLiteral("药品名称 包含 板蓝根")), QStringList{QStringLiteral("LS1")});
    EXPECT_TRUE(listed(day, day, QStringLiteral("病人姓名 包含 王' OR '1'='1")).isEmpty());
    EXPECT_EQ(listed(day, day, QStringLiteral("性别 等于 女")).size(), 3);

    // The detail dialog's data: the prescription text and the sale's drugs by drug number.
    EXPECT_EQ(cffind::content(db(), QStringLiteral("LS1")), QStringLiteral("阿莫西林 0.5g 每日三次"));
    QSqlQuery d = sql::exec(db(), cffind::drugsQuery(), {QStringLiteral("LS1")});
    QStringList names;
    while (d.next())
        names << d.value(0).toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("阿莫西林胶囊"), QStringLiteral("板蓝根颗粒"), QStringLiteral("布洛芬缓释胶囊")}));
}

MEDI_INSTANTIATE_DB_TEST(PrescriptionSearch);

} // namespace
} // namespace medi::test
