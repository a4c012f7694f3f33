// The licence check at approval, on either side: a party whose required licences are missing,
// expired or not yet valid on the bill's date has its orders, receipts or deliveries and returns
// refused inside the approval's transaction, every offending licence named and nothing written;
// with the check off (as a new store has it) the same bills pass.

#include "tests/trade/SideFixture.h"

#include "masterdata/Licenses.h"

namespace medi::test {
namespace {

class LicenceTest : public SideTest {
protected:
    bool buying() const { return side().partyColumn == QLatin1String("ProviderNo"); }
    QString ownerKind() const { return buying() ? QStringLiteral("供应商") : QStringLiteral("客户"); }
    void setLicences(const QList<license::Licence>& list) { licenses::replace(db(), ownerKind(), side().party, list); }
    static license::Licence licence(const char* kind, const char* number, const QDate& from, const QDate& to)
    {
        license::Licence l;
        l.kind = QString::fromUtf8(kind);
        l.number = QString::fromUtf8(number);
        l.validFrom = from;
        l.validTo = to;
        return l;
    }
    // Everything an approval writes besides the stock: the approval flag, the day sums, the log.
    QString written()
    {
        QStringList out;
        for (const char* t : {"T_Buy_Order", "T_Buy_Pick", "T_Buy_Back", "T_Sale_Order", "T_Sale_Pick", "T_Sale_Back"})
            out << scalar(db(), QStringLiteral("SELECT COALESCE(SUM(IsAudit), 0) FROM %1").arg(QString::fromLatin1(t))).toString();
        out << scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_DaySum")).toString()
            << scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TS_ChangeLog")).toString();
        return out.join(QLatin1Char(' '));
    }
};

TEST_P(LicenceTest, MissingExpiredOrNotYetValidLicencesRefuseEveryBillOfTheParty)
{
    const SideCase& c = side();
    receive(QStringLiteral("A01"), 20, 6, QStringLiteral("L1"), QStringLiteral("20300101"));
    const QDate today = QDate::currentDate();

    // Off, as every store starts: a party without any licence trades.
    Bill first = newBill(c.pick);
    first.add(QStringLiteral("A01"), 1, 10, QStringLiteral("L1"));
    ASSERT_TRUE(first.save());
    ASSERT_EQ(first.approve(), BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();

    QList<Bill> bills;
    for (Kind k : {c.order, c.pick, c.back}) {
        Bill b = newBill(k);
        b.add(QStringLiteral("A01"), 1, 10, k == c.order ? QString() : QStringLiteral("L1"));
        ASSERT_TRUE(b.save());
        bills << b;
    }
    // Both sides need the same here: a trading or manufacturing licence, and a business licence.
    execOk(db(), S("UPDATE TS_Setup SET LicenseCheck=1, LicenseNeedProvider='药品经营许可证/药品生产许可证,营业执照',"
                   " LicenseNeedClient='药品经营许可证/药品生产许可证,营业执照'"));
    setLicences({licence("药品经营许可证", "AA001", today.addYears(-5), today.addDays(-1)),
                 licence("药品生产许可证", "SC002", today.addDays(1), today.addYears(5)),
                 licence("质量保证协议", "ZB", today.addYears(-1), today.addYears(1))});
    const QString who = buying() ? S("供应商P1(康华医药)") : S("客户C1(仁和大药房)");
    const QString expected = who + S("的药品经营许可证(编号AA001)已于") + today.addDays(-1).toString(Qt::ISODate) + S("过期!\n") + who
        + S("的药品生产许可证(编号SC002)自") + today.addDays(1).toString(Qt::ISODate) + S("起才生效!\n") + who
        + S("缺少证照: 营业执照!");

    const auto books0 = books();
    const QString written0 = written();
    QStringList numbers;
    for (Bill& b : bills) {
        numbers << b.billNo();
        sink.clear();
        EXPECT_NE(b.approve(), BillAudit::Result::Done);
        EXPECT_EQ(sink.texts(), QStringList{expected}) << sink.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(books(), books0);
        EXPECT_EQ(written(), written0);
    }

    // Put right: a valid trading licence fulfils its group, the business licence the other.
    setLicences({licence("药品经营许可证", "AA001", today.addYears(-5), today.addYears(1)),
                 licence("药品生产许可证", "SC002", today.addDays(1), today.addYears(5)),
                 licence("营业执照", "YY", QDate(), QDate())});
    for (Bill& b : bills) {
        ASSERT_TRUE(billfamily::openBill(*b.s, numbers.takeFirst()));
        sink.clear();
        EXPECT_EQ(b.approve(), BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
    }

    // Off again: the expired licences no longer stop anything.
    setLicences({licence("药品经营许可证", "AA001", today.addYears(-5), today.addDays(-1))});
    execOk(db(), QStringLiteral("UPDATE TS_Setup SET LicenseCheck=0"));
    Bill last = newBill(c.order);
    last.add(QStringLiteral("A01"), 1, 10);
    ASSERT_TRUE(last.save());
    EXPECT_EQ(last.approve(), BillAudit::Result::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
}

// The bill's own date decides: the licence's last day still counts, the day after does not; the
// party's code is matched whatever its letter case.
TEST_P(LicenceTest, TheBillsDateDecidesAndTheLastDayCounts)
{
    const SideCase& c = side();
    execOk(db(), S("UPDATE TS_Setup SET LicenseCheck=1, LicenseNeedProvider='营业执照', LicenseNeedClient='营业执照'"));
    const QDate end(2026, 6, 30);
    setLicences({licence("营业执照", "YY9", QDate(2020, 1, 1), end)});
    for (const auto& [day, passes] : {std::pair{end, true}, std::pair{end.addDays(1), false}}) {
        Bill b = newBill(c.order, side().party.toLower());
        b.set("BillDate", day);
        b.add(QStringLiteral("A01"), 1, 10);
        ASSERT_TRUE(b.save());
        sink.clear();
        EXPECT_EQ(b.approve() == BillAudit::Result::Done, passes) << day.toString(Qt::ISODate).toStdString();
        if (!passes)
            EXPECT_EQ(sink.texts(), QStringList{(buying() ? S("供应商P1(康华医药)") : S("客户C1(仁和大药房)"))
                                                + S("的营业执照(编号YY9)已于2026-06-30过期!")});
    }
}

MEDI_INSTANTIATE_SIDE_TEST(LicenceTest);

// The customers' requirement as the settings hold it by default: a business licence or a
// medical institution's licence.
class CustomerDefaultTest : public SaleTest {};

TEST_P(CustomerDefaultTest, EitherABusinessOrAMedicalLicenceWillDo)
{
    execOk(db(), QStringLiteral("UPDATE TS_Setup SET LicenseCheck=1"));
    const settings::Controls ctl = settings::controls(db());
    const QDate day(2026, 3, 1);
    EXPECT_EQ(license::findings(db(), ctl, false, QStringLiteral("C2"), day),
              QStringList{S("客户C2(百姓诊所)缺少证照: 营业执照或医疗机构执业许可证!")});
    license::Licence l;
    l.kind = S("医疗机构执业许可证");
    l.validTo = day;
    licenses::replace(db(), S("客户"), QStringLiteral("C2"), {l});
    EXPECT_TRUE(license::findings(db(), ctl, false, QStringLiteral("c2"), day).isEmpty());
    EXPECT_EQ(license::findings(db(), ctl, true, QStringLiteral("P2"), day),
              QStringList({S("供应商P2(O'Neil 药业)缺少证照: 药品经营许可证或药品生产许可证!"),
                           S("供应商P2(O'Neil 药业)缺少证照: 营业执照!")}));
}

MEDI_INSTANTIATE_DB_TEST(CustomerDefaultTest);

} // namespace
} // namespace medi::test
