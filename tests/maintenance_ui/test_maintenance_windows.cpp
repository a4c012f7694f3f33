// The backup, restore and initialisation windows, driven by keys offscreen.

#include "maintenance/CatalogueExchange.h"
#include "maintenance/Init.h"
#include "maintenance/ufrmMaintenance.h"
#include "tests/maintenance/MaintFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace mainttest;

namespace {

class MaintWindowTest : public MaintTest {
protected:
    // Looks the widget up by object name; a missing one records a non-fatal failure naming it and
    // returns nullptr.
    template <class T>
    T* child(QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // For looking at the windows: MEDI_SHOT_DIR=/some/folder saves each as a PNG.
    void shot(QWidget& w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("MEDI_SHOT_DIR");
        if (!dir.isEmpty())
            w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // Collects every message the windows show while a ScopedMessageSink points at it, so tests can
    // read them instead of seeing dialogs.
    RecordingSink sink;
};

TEST_P(MaintWindowTest, PartialBackupFromTheKeyboard)
{
    seed();
    ScopedMessageSink scoped(&sink);
    TfrmBackup w(books);
    w.show();
    w.activateWindow();
    auto* ok = child<QPushButton>(w, "btnOK");
    auto* file = child<QLineEdit>(w, "edtFile");
    // The window proposes a file named after today, for example 2026-01-31 gives BK260131.dbb.
    EXPECT_TRUE(file->text().endsWith(QDate::currentDate().toString(QStringLiteral("'BK'yyMMdd'.dbb'"))));
    shot(w, QStringLiteral("backup"));
    file->clear();
    EXPECT_FALSE(ok->isEnabled());   // no name, no backup
    file->setFocus();
    const QString target = this->file(QStringLiteral("p.dbb"));
    // Typing a name re-enables OK, which was disabled while the field was empty.
    QTest::keyClicks(file, target);
    EXPECT_TRUE(ok->isEnabled());
    auto* part = child<QRadioButton>(w, "rbPart");
    part->setFocus();
    // Choosing a partial backup must enable the date range.
    QTest::keyClick(part, Qt::Key_Space);
    EXPECT_TRUE(part->isChecked());
    auto* from = child<QDateEdit>(w, "dtFrom");
    auto* to = child<QDateEdit>(w, "dtTo");
    EXPECT_TRUE(from->isEnabled());
    // The range is set later-to-earlier, as in the command-line test; the backup still succeeds.
    from->setDate(QDate(2026, 1, 31));
    to->setDate(QDate(2026, 1, 1));
    auto* del = child<QCheckBox>(w, "chkDelete");
    del->setFocus();
    QTest::keyClick(del, Qt::Key_Space);
    shot(w, QStringLiteral("backup_partial"));
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Space);
    // A successful backup from the window shows no message at all.
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(',').toStdString();
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(count(QStringLiteral("T_Sale_PickItem")), 1);   // the period's bills went after the backup

    TfrmResume r(books);
    r.show();
    shot(r, QStringLiteral("resume"));
    child<QLineEdit>(r, "edtFile")->setText(target);
    auto* okR = child<QPushButton>(r, "btnOK");
    okR->setFocus();
    QTest::keyClick(okR, Qt::Key_Space);   // the whole restore refuses a partial file
    EXPECT_EQ(sink.texts().value(0), QStringLiteral("该文件只是部分数据的备份,不能用来恢复整个数据库!"));
}

TEST_P(MaintWindowTest, InitialisationRefusesMasterAloneAndEmptiesAll)
{
    seed();
    ScopedMessageSink scoped(&sink);
    TfrmInit w(db());
    w.show();
    shot(w, QStringLiteral("init"));
    auto* master = child<QCheckBox>(w, "chkMaster");
    master->setFocus();
    // Ticking master data alone must be refused, and the seeded three drugs stay.
    QTest::keyClick(master, Qt::Key_Space);
    auto* ok = child<QPushButton>(w, "btnOK");
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Space);
    EXPECT_EQ(sink.texts().value(0), QStringLiteral("清空基础资料前一定要清空所有单据及库存!"));
    EXPECT_EQ(count(QStringLiteral("TF_Pdt")), 3);
    auto* all = child<QPushButton>(w, "btnAll");
    all->setFocus();
    // btnAll adds the other parts, so master data is no longer alone and OK can clear everything.
    QTest::keyClick(all, Qt::Key_Space);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Space);
    // The dialog closes accepted only after the clearing succeeded.
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(count(QStringLiteral("TF_Pdt")), 0);
    EXPECT_EQ(count(QStringLiteral("T_Buy_Pick")), 0);
}

TEST_P(MaintWindowTest, ExchangeWindowExports)
{
    seed();
    ScopedMessageSink scoped(&sink);
    TfrmImExp w(books);
    w.show();
    shot(w, QStringLiteral("imexp"));
    auto* ok = child<QPushButton>(w, "btnOK");
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Space);
    // Exporting with no name typed writes exchange::kDefaultName into the test folder, and the
    // message names that full path.
    const QString path = QDir(folder()).filePath(exchange::kDefaultName);
    EXPECT_EQ(sink.texts().value(0), QStringLiteral("数据已成功导出到文件%1中!").arg(path));
}

MEDI_INSTANTIATE_DB_TEST(MaintWindowTest);

} // namespace
