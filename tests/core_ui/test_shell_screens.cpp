// Pictures of the shell's windows for looking at, written only when MEDI_SCREENSHOT_DIR names a
// folder (otherwise skipped): login, main window with navigation, rights, settings, About, cover.

#include "core/CommandTable.h"
#include "core/Identity.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/uPublic_Var.h"
#include "core/ufrmAbout.h"
#include "core/ufrmColorSetting.h"
#include "core/ufrmCover.h"
#include "core/ufrmLogin.h"
#include "core/ufrmMenu.h"
#include "core/ufrmNavigation.h"
#include "core/ufrmOper.h"
#include "core/ufrmRights.h"
#include "core/ufrmSetup.h"
#include "core/ufrmShowChild.h"
#include "tests/support/SysFixture.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>

using namespace medi::test;

// Writes PNG pictures of the shell's windows into the folder named by MEDI_SCREENSHOT_DIR and is
// skipped when that variable is empty. It starts a TdmSys on a temporary folder with its options
// set by name, makes the session the administrator with 250 rights, and adds an operator and a
// store so the lists are not empty. Each window is then built, shown and grabbed with the save
// lambda. The main window is driven through RunCommand, and short waits let the MDI area and the
// popup menu lay themselves out before each grab.
TEST(ShellScreens, Write)
{
    const QString dir = qEnvironmentVariable("MEDI_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set MEDI_SCREENSHOT_DIR to write the pictures";
    // mkpath also makes missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(dir);
    QTemporaryDir data;
    RecordingSink rec;
    ScopedMessageSink scope(&rec);
    SysOptions opt;
    opt.dataDir = data.path();
    opt.connectionPrefix = QStringLiteral("shots_");
    opt.compactOnExit = false;
    TdmSys sys(opt);
    ASSERT_TRUE(sys.connected());
    // The globals make the shell treat the session as the administrator with every right, so no
    // command driven below is refused.
    CurrentOperAcc = kAdminAcc;
    CurrentRights = QString(250, QLatin1Char('1'));
    // A second operator with mostly zero rights gives the rights window an ordinary account to
    // show.
    sql::exec(sys.cnn(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperNote, OperPWD, OperRights) VALUES "
                                        "('zhang', '前台收款员', '', '00000000000000000000010000000000000000001')"));
    sql::exec(sys.cnn(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01', '总库')"));
    // grab renders the widget as it is at that moment, so every call comes after show and after
    // any wait the layout needs; the file is the given name plus .png in the chosen folder.
    auto save = [&dir](QWidget* w, const char* name) {
        w->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
    };

    identity::load();
    {
        TfrmCover cover;
        cover.show();
        save(&cover, "cover");
    }
    {
        TfrmLogin login(sys.cnn(), false);
        login.show();
        save(&login, "login");
        // A second argument of true builds the counter form of the login, which adds the store
        // list.
        TfrmLogin counter(sys.cnn(), true);
        counter.show();
        save(&counter, "login-counter");
    }
    {
        TfrmMenu menu(sys);
        // Resizing before showing gives every picture of the main window the same size.
        menu.resize(1200, 780);
        menu.show();
        menu.RunCommand(commands::kOpenNavigation);
        // The navigation widget's parent is its MDI frame, and that frame is moved near the area's
        // corner so its place is the same in every picture.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(menu.navigation()->parentWidget()))
            sub->move(10, 10);
        // qWait runs pending events, so the new sub-window is laid out and painted before the
        // grab.
        QTest::qWait(50);
        save(&menu, "main-navigation");
        menu.RunCommand(QStringLiteral("操作员管理"));
        QTest::qWait(50);
        save(&menu, "main-operators");
        // The purchase menu is found by object name, popped up at a fixed point under the menu bar
        // and grabbed on its own, then hidden so it does not cover the later pictures.
        QMenu* m = menu.findChild<QMenu*>(QStringLiteral("mnu_进货管理"));
        m->popup(menu.mapToGlobal(QPoint(150, 20)));
        QTest::qWait(50);
        save(m, "menu-purchase");
        m->hide();
        // The rights window needs the operator's row ID, read back after the insert above.
        const qint64 id = sql::scalar(sys.cnn(), QStringLiteral("SELECT ID FROM TS_Oper WHERE OperAcc='zhang'")).toLongLong();
        TfrmRights rights(sys.cnn(), id, QStringLiteral("zhang"));
        rights.show();
        save(&rights, "rights");
        rights.tabs()->setCurrentIndex(2);
        save(&rights, "rights-purchase");
        TfrmSetup setup(sys);
        setup.show();
        // Each of the first three setup tabs is made current in turn and saved as setup-0 to
        // setup-2.
        for (int i = 0; i < 3; ++i) {
            setup.tabs()->setCurrentIndex(i);
            save(&setup, QStringLiteral("setup-%1").arg(i).toLatin1().constData());
        }
        TfrmAbout about;
        about.show();
        save(&about, "about");
        TfrmColorSetting colors(sys.cnnInfo());
        colors.show();
        save(&colors, "colors");
    }
}
