// 证照效期预警 on both engines: the licences of suppliers, customers and drugs that have ended
// or end within the days the settings name, soonest first, with the days left and the state;
// licences without an end never show.

#include "tests/reports/ReportFixture.h"

#include "masterdata/Licenses.h"

namespace medi::test {
namespace {

class LicenceAlert : public ReportTest {
protected:
    void licence(const QString& kind, const QString& owner, const char* name, const QDate& to)
    {
        license::Licence l;
        l.kind = QString::fromUtf8(name);
        l.number = owner + QStringLiteral("-1");
        l.validTo = to;
        licenses::replace(db(), kind, owner, {l});
    }
    QStringList rows(const QDate& today)
    {
        report::Params p;
        p.today = today;
        const report::Declaration* d = report::find(QStringLiteral("证照效期预警"));
        EXPECT_NE(d, nullptr);
        QStringList out;
        if (!d)
            return out;
        const report::Result r = report::run(db(), *d, p);
        for (const report::Row& row : r.rows) {
            QStringList cells;
            for (const report::Column& c : r.columns)
                cells << report::display(c, row.value(c.field));
            out << cells.join(QLatin1Char(' ')).trimmed();
        }
        return out;
    }
};

TEST_P(LicenceAlert, EndedAndEndingLicencesSoonestFirst)
{
    const QDate today(2026, 5, 10);
    licence(QStringLiteral("供应商"), QStringLiteral("P1"), "药品经营许可证", today.addDays(-1));
    licence(QStringLiteral("客户"), QStringLiteral("C1"), "营业执照", today);
    licence(QStringLiteral("药品"), QStringLiteral("A01"), "药品注册证/批准文号", today.addDays(30));
    licence(QStringLiteral("供应商"), QStringLiteral("P2"), "营业执照", today.addDays(31));
    licence(QStringLiteral("客户"), QStringLiteral("C2"), "营业执照", QDate());
    const QString drug = scalar(db(), QStringLiteral("SELECT PdtName FROM TF_Pdt WHERE PdtNo='A01'")).toString();

    EXPECT_EQ(rows(today), (QStringList{QStringLiteral("供应商 P1 康华医药 药品经营许可证 P1-1  2026-05-09 -1 已过期"),
                                        QStringLiteral("客户 C1 仁和大药房 营业执照 C1-1  2026-05-10 0 即将到期"),
                                        QStringLiteral("药品 A01 ") + drug
                                            + QStringLiteral(" 药品注册证/批准文号 A01-1  2026-06-09 30 即将到期")}));

    // The days ahead are a setting.
    execOk(db(), QStringLiteral("UPDATE TS_Setup SET LicenseWarnDays=0"));
    EXPECT_EQ(rows(today).size(), 2);
    EXPECT_EQ(rows(today.addDays(40)).size(), 4);
}

MEDI_INSTANTIATE_DB_TEST(LicenceAlert);

} // namespace
} // namespace medi::test
