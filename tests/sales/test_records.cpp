// The medical records (patients with numbered pages) and the prescription search over the
// counter's sales, on both engines.

#include "tests/sales/SaleFixture.h"

#include "core/DbError.h"
#include "core/Dialect.h"
#include "sales/CFFind.h"
#include "sales/IllDoc.h"

namespace medi::test {
namespace {

class MedicalRecordTest : public SaleTest {
protected:
    // A new patient with pages written by the given doctors, the text naming each page.
    void newPatient(illdoc::Book& b, const QString& no, const QStringList& doctors)
    {
        ASSERT_TRUE(b.docs().append());
        b.docs().setValue(QStringLiteral("IllNo"), no);
        b.docs().setValue(QStringLiteral("IllName"), QStringLiteral("王小明"));
        for (int i = 0; i < doctors.size(); ++i) {
            ASSERT_TRUE(illdoc::nextPage(b.pages()));
            b.pages().setValue(QStringLiteral("Doctor"), doctors[i]);
            b.pages().setValue(QStringLiteral("Content"), QStringLiteral("<p>第%1页</p>").arg(i + 1));
        }
    }
    QStringList storedPages(const QString& no)
    {
        QStringList out;
        QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT PageNo, Content FROM T_Ill_Page WHERE IllNo=? ORDER BY PageNo"), {no});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    }
};

TEST_P(MedicalRecordTest, PagesAreNumberedInOrderWhenSaved)
{
    illdoc::Book b(db());
    b.open();
    EXPECT_EQ(illdoc::pageNumberText(b.pages()), QStringLiteral("0"));
    newPatient(b, QStringLiteral("B001"), {QStringLiteral("李医生"), QStringLiteral("张医生"), QStringLiteral("李医生")});
    EXPECT_EQ(illdoc::pageNumberText(b.pages()), QStringLiteral("3"));
    // "下一页" on an untouched new page stays on it.
    ASSERT_TRUE(illdoc::nextPage(b.pages()));
    ASSERT_TRUE(illdoc::nextPage(b.pages()));
    EXPECT_EQ(illdoc::pageNumberText(b.pages()), QStringLiteral("4"));
    ASSERT_TRUE(illdoc::priorPage(b.pages()));
    EXPECT_EQ(illdoc::pageNumberText(b.pages()), QStringLiteral("3"));
    ASSERT_TRUE(b.save()) << qPrintable(sink.texts().join(QLatin1Char('|')));
    EXPECT_EQ(storedPages(QStringLiteral("B001")),
              (QStringList{QStringLiteral("1:<p>第1页</p>"), QStringLiteral("2:<p>第2页</p>"), QStringLiteral("3:<p>第3页</p>")}));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Ill_Page WHERE IllNo='B001' AND CheckDate IS NOT NULL")).toInt(), 3);

    // Page 2 deleted: the third becomes the second.
    illdoc::Book again(db());
    again.open();
    ASSERT_EQ(again.pages().count(), 3);
    ASSERT_TRUE(again.pages().moveTo(1));
    ASSERT_TRUE(again.pages().deleteCurrent());
    ASSERT_TRUE(again.save()) << qPrintable(sink.texts().join(QLatin1Char('|')));
    EXPECT_EQ(storedPages(QStringLiteral("B001")), (QStringList{QStringLiteral("1:<p>第1页</p>"), QStringLiteral("2:<p>第3页</p>")}));

    // Deleting the patient takes his pages.
    ASSERT_TRUE(again.ds().Delete(db()));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Ill_Page")).toInt(), 0);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Ill_Doc")).toInt(), 0);
}

TEST_P(MedicalRecordTest, RecordRulesRefuseTheSave)
{
    illdoc::Book b(db());
    b.open();
    // A page without a doctor: nothing is written.
    newPatient(b, QStringLiteral("B001"), {QStringLiteral("李医生"), QString()});
    sink.clear();
    EXPECT_FALSE(b.save());
    EXPECT_EQ(sink.texts(), QStringList{kMsgDoctorEmpty});
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Ill_Doc")).toInt(), 0);
    b.pages().setValue(QStringLiteral("Doctor"), QStringLiteral("张医生"));
    ASSERT_TRUE(b.save()) << qPrintable(sink.texts().join(QLatin1Char('|')));

    // Both names missing: both messages at once.
    ASSERT_TRUE(b.docs().append());
    sink.clear();
    EXPECT_FALSE(b.save());
    EXPECT_EQ(sink.texts(), QStringList{illdoc::kMsgIllNoEmpty + QLatin1Char('\n') + kMsgIllNameEmpty});
    // The same number in another letter case and with blanks is the same patient.
    b.docs().setValue(QStringLiteral("IllNo"), QStringLiteral(" b001 "));
    b.docs().setValue(QStringLiteral("IllName"), QStringLiteral("赵六"));
    sink.clear();
    EXPECT_FALSE(b.save());
    EXPECT_EQ(sink.texts(), QStringList{illdoc::kMsgIllNoDuplicate});
    // And the database refuses it whatever writes it.
    EXPECT_THROW(sql::exec(db(), QStringLiteral("INSERT INTO T_Ill_Doc (IllNo, IllName) VALUES ('b001', 'x')")), DbError);
    b.docs().setValue(QStringLiteral("IllNo"), QStringLiteral("B002"));
    ASSERT_TRUE(b.save()) << qPrintable(sink.texts().join(QLatin1Char('|')));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Ill_Doc")).toInt(), 2);
}

// A business store of version 4 (before the records' unique numbers) gets them by its upgrades.
TEST_P(MedicalRecordTest, AnOlderStoreGetsUniquePatientNumbers)
{
    sql::exec(db(), QStringLiteral("DROP INDEX ux_t_ill_doc_illno"));
    execOk(db(), QStringLiteral("UPDATE TS_SchemaVersion SET Version=4"));
    execOk(db(), QStringLiteral("INSERT INTO T_Ill_Doc (IllNo, IllName) VALUES ('B001', 'x')"));
    schemasetup::ensure(db(), schema::Store::Dat);
    EXPECT_EQ(schemasetup::version(db()), schema::currentVersion(schema::Store::Dat));
    EXPECT_THROW(sql::exec(db(), QStringLiteral("INSERT INTO T_Ill_Doc (IllNo, IllName) VALUES ('b001', 'y')")), DbError);
}

MEDI_INSTANTIATE_DB_TEST(MedicalRecordTest);

class PrescriptionSearchTest : public SaleTest {
protected:
    void counterSale(const QString& no, const QDateTime& when, const QString& ill, const QString& doctor, const QStringList& drugs)
    {
        const Dialect& d = Dialect::of(db());
        sql::exec(db(),
                  QStringLiteral("INSERT INTO T_Sale_Pos (BillNo, BillDate, StoreNo, IllName, Sex, History, Doctor, Content, IsAudit) "
                                 "VALUES (?, ?, '01', ?, '女', '市一医院', ?, '阿莫西林 0.5g 每日三次', 1)"),
                  {no, d.dateValue(when), ill, doctor});
        for (const QString& p : drugs)
            sql::exec(db(),
                      QStringLiteral("INSERT INTO T_Sale_PosItem (BillNo, PdtNo, UnitName, BatchNo, Quantity, Price) VALUES (?, ?, '盒', 'L1', 1, 10)"),
                      {no, p});
    }
    QStringList listed(const QDate& from, const QDate& to, const SqlCondition& filter = {})
    {
        const SqlCondition q = cffind::listQuery(from, to, filter, db());
        QSqlQuery r = sql::exec(db(), q.text, q.binds);
        QStringList out;
        while (r.next())
            out << r.value(QStringLiteral("BillNo")).toString();
        return out;
    }
};

TEST_P(PrescriptionSearchTest, ListsEachDrugRowOfSalesWithPatientAndDoctor)
{
    const QDate day(2026, 3, 10);
    counterSale(QStringLiteral("LS1"), QDateTime(day, QTime(18, 30)), QStringLiteral("王小明"), QStringLiteral("李医生"),
                {QStringLiteral("A01"), QStringLiteral("B02"), QStringLiteral("D04")});
    counterSale(QStringLiteral("LS2"), QDateTime(day, QTime(9, 0)), QStringLiteral("王小明"), QString(), {QStringLiteral("A01")});
    counterSale(QStringLiteral("LS3"), QDateTime(day, QTime(9, 0)), QStringLiteral("  "), QStringLiteral("李医生"), {QStringLiteral("A01")});
    counterSale(QStringLiteral("LS4"), QDateTime(day.addDays(1), QTime(0, 0)), QStringLiteral("周七"), QStringLiteral("李医生"),
                {QStringLiteral("A01")});

    // The whole last day counts, the next day does not.
    EXPECT_EQ(listed(day, day), (QStringList{QStringLiteral("LS1"), QStringLiteral("LS1"), QStringLiteral("LS1")}));
    EXPECT_EQ(listed(day, day.addDays(1)).count(QStringLiteral("LS4")), 1);
    EXPECT_TRUE(listed(day.addDays(-5), day.addDays(-1)).isEmpty());

    // A filter on a drug, its text bound (a quote is only a character).
    ConditionList c;
    ASSERT_FALSE(c.add(cffind::filterCatalogue().at(6), QStringLiteral("包含"), QStringLiteral("板蓝根")));
    EXPECT_EQ(listed(day, day, c.result(Dialect::of(db()))), QStringList{QStringLiteral("LS1")});
    ConditionList quote;
    ASSERT_FALSE(quote.add(cffind::filterCatalogue().at(1), QStringLiteral("包含"), QStringLiteral("王' OR '1'='1")));
    EXPECT_TRUE(listed(day, day, quote.result(Dialect::of(db()))).isEmpty());

    EXPECT_EQ(cffind::content(db(), QStringLiteral("LS1")), QStringLiteral("阿莫西林 0.5g 每日三次"));
    QSqlQuery d = sql::exec(db(), cffind::drugsQuery(), {QStringLiteral("LS1")});
    QStringList names;
    while (d.next())
        names << d.value(0).toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("阿莫西林胶囊"), QStringLiteral("板蓝根颗粒"), QStringLiteral("布洛芬缓释胶囊")}));
}

MEDI_INSTANTIATE_DB_TEST(PrescriptionSearchTest);

} // namespace
} // namespace medi::test
