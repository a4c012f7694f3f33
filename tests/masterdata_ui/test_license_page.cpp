// The 证照 page of the supplier dialog offscreen, typed with real keys: a licence entered in the
// grid is saved by its button with the state it is in today, a change left unsaved is offered
// for saving, and a record not saved yet has no licences to edit.

#include "core/MessageSink.h"
#include "core/Question.h"
#include "core/SchemaSetup.h"
#include "core/Text.h"
#include "core/uPublic_Var.h"
#include "masterdata/ufrmDictConst.h"
#include "masterdata/ufrmPdt.h"
#include "masterdata/ufrmPdtDlg.h"
#include "masterdata/ufrmProvider.h"
#include "masterdata/Licenses.h"
#include "masterdata/ui_LicensePage.h"
#include "stock/LicenseRule.h"
#include "tests/support/DbTest.h"
#include "tests/support/WindowTest.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace medi::test;

namespace {

class LicencePage : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        m_rights = CurrentRights;
        CurrentRights = QString(200, QLatin1Char('1'));
    }
    void TearDown() override
    {
        CurrentRights = m_rights;
        DbEngineTest::TearDown();
    }
    static void type(const QString& text)
    {
        for (const QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    }
    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }

    RecordingSink sink;
    ScopedMessageSink scoped{&sink};
    ScopedQuestionHandler questions{[](const QString&, const QString&, Answer) { return Answer::No; }};
    QStringList asked() const
    {
        QStringList out;
        for (const auto& e : sink.entries)
            if (e.question)
                out << e.text;
        return out;
    }
    QString m_rights;
};

TEST_P(LicencePage, ALicenceTypedIntoThePageIsSavedWithItsState)
{
    execOk(db(), S("INSERT INTO TF_Provider (ProviderNo, ShortName, FullName) VALUES ('G01', '康华', '康华医药有限公司')"));
    const QDate to = QDate::currentDate().addDays(10);
    TfrmProvider list(db());
    showActive(&list, QSize(700, 300));
    bool ran = false;
    whenModal(&list, [&](QWidget* w) {
        auto* dlg = qobject_cast<TfrmMasterDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        TLicensePage* page = dlg->licensePage();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(dlg->pgcMaster, nullptr);
        // Ctrl+Tab from the first field turns to "证照".
        key(Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(dlg->pgcMaster->tabText(dlg->pgcMaster->currentIndex()), S("证照"));
        EXPECT_EQ(page->grdLicense->rowCount(), 0);
        EXPECT_FALSE(page->btnSaveLicense->isEnabled());

        QTest::mouseClick(page->btnAddLicense, Qt::LeftButton);
        // The kind from the dictionary: 药品经营许可证, 药品生产许可证, 营业执照 ...
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);   // past the state
        type(QStringLiteral("91320100X"));
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);   // no issuer
        type(QStringLiteral("20240101"));
        key(Qt::Key_Tab);
        type(to.toString(QStringLiteral("yyyy-MM-dd")));
        key(Qt::Key_Tab);
        EXPECT_EQ(page->grdLicense->item(0, 1)->text(), S("即将到期"));
        ASSERT_TRUE(page->btnSaveLicense->isEnabled());
        QTest::mouseClick(page->btnSaveLicense, Qt::LeftButton);
        EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(QLatin1Char('|')).toStdString();
        snapshot(dlg, QStringLiteral("licence_page"));

        const QList<license::Licence> saved = license::ofOwner(db(), S("供应商"), QStringLiteral("G01"));
        ASSERT_EQ(saved.size(), 1);
        EXPECT_EQ(saved[0].kind, S("营业执照"));
        EXPECT_EQ(saved[0].number, QStringLiteral("91320100X"));
        EXPECT_EQ(saved[0].validFrom, QDate(2024, 1, 1));
        EXPECT_EQ(saved[0].validTo, to);
        EXPECT_FALSE(page->btnSaveLicense->isEnabled());

        // A change left unsaved is offered for saving when the dialog moves on; declined, it goes.
        page->grdLicense->item(0, 2)->setText(QStringLiteral("CHANGED"));
        EXPECT_TRUE(page->btnSaveLicense->isEnabled());
        // A new supplier has nothing to attach licences to until it is saved.
        sink.answers << false;
        ASSERT_TRUE(dlg->runCommand(Cmd::New));
        EXPECT_EQ(asked(), QStringList{S("证照已修改，是否保存？")});
        EXPECT_EQ(license::ofOwner(db(), S("供应商"), QStringLiteral("G01")).value(0).number, QStringLiteral("91320100X"));
        EXPECT_FALSE(page->grdLicense->isEnabled());
        EXPECT_FALSE(page->btnAddLicense->isEnabled());
        EXPECT_EQ(page->lblNote->text(), S("资料保存后才能录入证照。"));
        ran = true;
        dlg->close();
    });
    list.runCommand(Cmd::Modify);
    EXPECT_TRUE(ran);
}

// A picture of the drug dialog's page with a licence on it, for a look by eye.
TEST_P(LicencePage, PictureOfTheDrugDialogsPage)
{
    if (qEnvironmentVariable("MEDI_SCREENSHOTS").isEmpty() || isPg())
        GTEST_SKIP() << "set MEDI_SCREENSHOTS to write the picture";
    execOk(db(), S("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName) VALUES ('A01', '阿莫西林胶囊', '盒')"));
    license::Licence l;
    l.kind = S("药品注册证/批准文号");
    l.number = S("国药准字H20050001");
    l.issuer = S("国家药品监督管理局");
    l.validFrom = QDate(2021, 3, 1);
    l.validTo = QDate::currentDate().addDays(-3);
    licenses::replace(db(), S("药品"), QStringLiteral("A01"), {l});
    TfrmPdt list(db());
    showActive(&list, QSize(700, 300));
    bool ran = false;
    whenModal(&list, [&](QWidget* w) {
        auto* dlg = qobject_cast<TfrmPdtDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->pgcPdt->setCurrentIndex(2);
        EXPECT_EQ(dlg->licensePage()->grdLicense->item(0, 1)->text(), S("已过期"));
        snapshot(dlg, QStringLiteral("licence_page_drug"));
        ran = true;
        dlg->close();
    });
    list.runCommand(Cmd::Modify);
    EXPECT_TRUE(ran);
}

// The licence kinds are one of the flat dictionaries of "常量字典": chosen by key, an in-use
// kind refuses its deletion; turning back to the settlement modes deletes there as before.
TEST_P(LicencePage, LicenceKindsInTheDictionaryWindow)
{
    execOk(db(), S("INSERT INTO TD_PayMode (PayModeNo, PayModeName) VALUES ('99', '赊账')"));
    TfrmDictConst w(db());
    showActive(&w, QSize(460, 360));
    w.cboDict->setFocus();
    const int kinds = w.cboDict->findText(S("证照类别"));
    ASSERT_GE(kinds, 0);
    while (w.cboDict->currentIndex() < kinds)
        key(Qt::Key_Down);
    ASSERT_EQ(w.data().dict(), md::Dict::LicenseKind);
    EXPECT_EQ(w.data().entries().count(), 7);
    ASSERT_TRUE(w.data().entries().locate(S("LicenseKindName"), S("营业执照")));   // the requirement names it
    QTest::mouseClick(w.btnDelete, Qt::LeftButton);
    EXPECT_EQ(sink.texts().value(0), S("该证照类别已被证照或证照效期检查的设置使用,不能删除!"));
    EXPECT_EQ(scalar(db(), S("SELECT COUNT(*) FROM TD_LicenseKind")).toInt(), 7);

    w.cboDict->setFocus();
    while (w.cboDict->currentIndex() > 0)
        key(Qt::Key_Up);
    ASSERT_EQ(w.data().dict(), md::Dict::PayMode);
    ASSERT_TRUE(w.data().entries().locate(S("PayModeNo"), S("99")));
    sink.clear();
    QTest::mouseClick(w.btnDelete, Qt::LeftButton);
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(db(), S("SELECT COUNT(*) FROM TD_PayMode WHERE PayModeNo='99'")).toInt(), 0);
}

MEDI_INSTANTIATE_DB_TEST(LicencePage);

} // namespace
