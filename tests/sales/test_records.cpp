// The medical records (patients with numbered pages), on both engines.

#include "tests/sales/SaleFixture.h"

#include "core/DbError.h"
#include "core/Dialect.h"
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
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("医生姓名不能为空!")});
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Ill_Doc")).toInt(), 0);
    b.pages().setValue(QStringLiteral("Doctor"), QStringLiteral("张医生"));
    ASSERT_TRUE(b.save()) << qPrintable(sink.texts().join(QLatin1Char('|')));

    // Both names missing: both messages at once.
    ASSERT_TRUE(b.docs().append());
    sink.clear();
    EXPECT_FALSE(b.save());
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("病人编号不能为空!\n病人姓名不能为空!")});
    // The same number in another letter case and with blanks is the same patient.
    b.docs().setValue(QStringLiteral("IllNo"), QStringLiteral(" b001 "));
    b.docs().setValue(QStringLiteral("IllName"), QStringLiteral("赵六"));
    sink.clear();
    EXPECT_FALSE(b.save());
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("编号不能重复!")});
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

} // namespace
} // namespace medi::test
