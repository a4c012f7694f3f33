// The shell's windows offscreen: the login dialog, the main window's dispatch and window rules,
// the navigation colours, the rights and settings windows, and the end of the program.

#include "core/CommandTable.h"
#include "core/Identity.h"
#include "core/Login.h"
#include "core/MessageSink.h"
#include "core/NavColors.h"
#include "core/Password.h"
#include "core/Settings.h"
#include "core/Sql.h"
#include "core/uPublic_Var.h"
#include "core/udmSetup.h"
#include "core/ufrmColorSetting.h"
#include "core/ufrmLogin.h"
#include "core/ufrmMenu.h"
#include "core/ufrmMessageBox.h"
#include "core/ufrmNavigation.h"
#include "core/ufrmOper.h"
#include "core/ufrmPrintCustom.h"
#include "core/ufrmSelectDlg.h"
#include "core/ufrmRights.h"
#include "core/ufrmSetup.h"
#include "core/ufrmShowChild.h"
#include "core/ui_Desktop.h"
#include "tests/support/SysFixture.h"
#include "tests/support/WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QScreen>

using namespace medi::test;

namespace {
// Drives the shell's windows offscreen on each engine. ShellWindows starts a TdmSys for every
// test, logs in as the administrator with kAdminRights (250 ones) and routes all messages into
// rec, so tests can check texts, captions and questions. Commands reach windows through
// WindowRegistry; registerFake adds FakeChild factories that count creations and close questions,
// and TearDown removes them so none outlive their test. onModal answers the next modal window from
// a zero-delay timer, and openChildren counts visible MDI frames. The cases cover login, refused
// commands, the window limit, sizes and placement, navigation colours, the rights and settings
// windows, exit and lockout.
const QString kAdminRights(250, QLatin1Char('1'));

// A stand-in for a window a later part of the system provides.
class FakeChild : public QWidget {
public:
    explicit FakeChild(const QString& title) { setWindowTitle(title); }
    // Static counters shared by every FakeChild: made counts factory calls and closeQuestions
    // counts close events; SetUp resets them, since statics outlive a single test.
    static inline int made = 0;
    static inline int closeQuestions = 0;
    static inline bool refuseClose = false;

protected:
    // Each close request is counted; with refuseClose set the event is ignored, so the MDI frame
    // stays open, and so does a program exit that waits on it.
    void closeEvent(QCloseEvent* e) override
    {
        ++closeQuestions;
        if (refuseClose)
            e->ignore();
        else
            e->accept();
    }
};

// Also an AlertList whose listIsEmpty answer is fixed when it is built, so the start alerts can be
// tried with and without rows.
class FakeAlert : public FakeChild, public AlertList {
public:
    FakeAlert(const QString& title, bool empty) : FakeChild(title), m_empty(empty) {}
    bool listIsEmpty() const override { return m_empty; }

private:
    bool m_empty;
};

// Runs f on the next modal dialog that opens.
void onModal(std::function<void(QWidget*)> f)
{
    // A zero-delay timer fires once an event loop runs, which is inside the modal exec that opens
    // the dialog; w is null if nothing modal is open, so every f checks it.
    QTimer::singleShot(0, [f] {
        QWidget* w = QApplication::activeModalWidget();
        f(w);
        // If f left the same dialog open, it is rejected so the caller's exec returns and the test
        // cannot hang waiting for it.
        if (QWidget* still = QApplication::activeModalWidget(); still && still == w)
            if (auto* d = qobject_cast<QDialog*>(still))
                d->reject();
    });
}

int openChildren(const QMdiArea* area)
{
    int n = 0;
    // Hidden frames are not counted, so a frame that was closed but not yet deleted does not look
    // open.
    for (const QMdiSubWindow* s : area->subWindowList())
        if (!s->isHidden())
            ++n;
    return n;
}
} // namespace

class ShellWindows : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skipped engine or a failed base set-up leaves nothing to start, so the rest is passed
        // over.
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            // The start's own messages go into rec through a nested scope and are cleared just
            // after, so each test sees only what it caused.
            ScopedMessageSink quiet(&rec);
            sys = startSys(scratch(), folder(), Program::Ledger);
        }
        ASSERT_TRUE(sys && sys->connected());
        rec.clear();
        // The operator globals and the FakeChild counters are process-wide, so every test begins
        // from the same administrator and zero counts.
        CurrentOperAcc = kAdminAcc;
        CurrentRights = kAdminRights;
        FakeChild::made = 0;
        FakeChild::closeQuestions = 0;
        FakeChild::refuseClose = false;
    }
    void TearDown() override
    {
        // Every command added through the fixture is removed from the singleton registry, so
        // factories that capture test locals are not called after the test ends.
        for (const QString& c : m_registered)
            WindowRegistry::instance().remove(c);
        // sys is destroyed here, ahead of the base class's tear-down.
        sys.reset();
        DbEngineTest::TearDown();
    }
    void registerFake(const QString& command)
    {
        m_registered << command;
        // The factory captures the command by value, so each fake's title is its command name,
        // which the tests use to find its frame.
        WindowRegistry::instance().add(command, [command] {
            ++FakeChild::made;
            return new FakeChild(command);
        });
    }
    void addOperator(const QString& acc, const QString& pwd, const QString& rights)
    {
        // The password is stored through password::hash, the form the login checks against.
        execOk(sys->cnn(), QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)"),
               {acc, password::hash(pwd), rights});
    }

    std::unique_ptr<TdmSys> sys;
    RecordingSink rec;
    // The sink is installed for the fixture's whole life; rec is declared first, so it is built
    // before scope and destroyed after it.
    ScopedMessageSink scope{&rec};
    QStringList m_registered;
};

TEST_P(ShellWindows, LoginDialogByKeyboard)
{
    addOperator(QStringLiteral("clerk"), QStringLiteral("pw"), QStringLiteral("01"));
    TfrmLogin dlg(sys->cnn(), false);
    dlg.show();
    // The dialog must be the active window before key clicks and focus checks mean anything.
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    auto* account = dlg.findChild<QComboBox*>(QStringLiteral("cboAccount"));
    auto* pwd = dlg.findChild<QLineEdit*>(QStringLiteral("edtPassword"));
    auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("btnOK"));
    ASSERT_TRUE(account && pwd && ok);
    EXPECT_EQ(account->currentText(), QStringLiteral("clerk"));   // first account by order

    // With the account box empty OK is disabled; typing the account name enables it again.
    account->lineEdit()->clear();
    EXPECT_FALSE(ok->isEnabled());
    account->setFocus();
    QTest::keyClicks(account->lineEdit(), QStringLiteral("clerk"));
    EXPECT_TRUE(ok->isEnabled());
    // Return in the account box moves focus to the password box instead of accepting the dialog.
    QTest::keyClick(account->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), pwd);
    QTest::keyClicks(pwd, QStringLiteral("pw "));   // the trailing blank is part of it
    QTest::keyClick(pwd, Qt::Key_Return);           // Enter in the password box logs in
    // The wrong password gives one message, the dialog stays open and focus returns to the
    // password box.
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("密码错,请重新输入您的密码!")});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), pwd);

    // The administrator's account is Chinese: typed through the input method.
    account->setFocus();
    account->lineEdit()->selectAll();
    // commitText delivers the text as an input-method commit, the way Chinese is typed, after
    // selectAll marks the old text to be replaced.
    commitText(account->lineEdit(), kAdminAcc);
    EXPECT_EQ(account->currentText(), kAdminAcc);
    pwd->setFocus();
    pwd->clear();
    // The administrator's empty password with Return logs in and accepts the dialog.
    QTest::keyClick(pwd, Qt::Key_Return);
    EXPECT_TRUE(dlg.loggedIn());
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    // Both tries are counted: the refused one and this one.
    EXPECT_EQ(dlg.session().attempts(), 2);
    EXPECT_EQ(CurrentOperAcc, kAdminAcc);
}

TEST_P(ShellWindows, CounterLoginOffersTheStores)
{
    execOk(sys->cnn(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','总库'),('02','门市')"));
    // CurrentStoreNo decides which store is selected first, so store 02 shows as its name.
    CurrentStoreNo = QStringLiteral("02");
    TfrmLogin dlg(sys->cnn(), true);
    auto* store = dlg.findChild<QComboBox*>(QStringLiteral("cboStore"));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->count(), 2);
    EXPECT_EQ(store->currentText(), QStringLiteral("门市"));
}

TEST_P(ShellWindows, RefusedCommandOpensNothingWhicheverWayItComes)
{
    registerFake(QStringLiteral("进货单"));
    TfrmMenu menu(*sys);
    menu.RunCommand(commands::kOpenNavigation);
    ASSERT_TRUE(menu.navigation());
    CurrentRights = QString(21, QLatin1Char('1'));   // up to 21: not 22

    // The three ways a command arrives are RunCommand, the menu action and the navigation button;
    // each is refused with the same warning, and none calls the factory.
    EXPECT_EQ(menu.RunCommand(QStringLiteral("进货单")), commands::Outcome::NoRight);
    menu.action(QStringLiteral("进货单"))->trigger();
    menu.navigation()->commandButton(QStringLiteral("进货单"))->click();
    EXPECT_EQ(FakeChild::made, 0);
    EXPECT_EQ(openChildren(menu.area()), 1);   // the navigation window only
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("您没有执行该功能的权限,请与管理员联系!"), QStringLiteral("您没有执行该功能的权限,请与管理员联系!"), QStringLiteral("您没有执行该功能的权限,请与管理员联系!")}));
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("警告"));

    // With the right it opens, once; asking again brings the same window forward.
    CurrentRights = QString(22, QLatin1Char('1'));
    registerFake(QStringLiteral("订购单"));
    // Opening 进货单 by button and 订购单 by command gives three visible frames with navigation, the
    // last one opened being active.
    menu.navigation()->commandButton(QStringLiteral("进货单"))->click();
    menu.RunCommand(QStringLiteral("订购单"));
    ASSERT_EQ(openChildren(menu.area()), 3);
    EXPECT_EQ(menu.area()->activeSubWindow()->windowTitle(), QStringLiteral("订购单"));
    // Triggering 进货单 again activates its existing frame: made stays at 2 and the frame count at 3.
    menu.action(QStringLiteral("进货单"))->trigger();
    EXPECT_EQ(FakeChild::made, 2);
    EXPECT_EQ(openChildren(menu.area()), 3);
    EXPECT_EQ(menu.area()->activeSubWindow()->windowTitle(), QStringLiteral("进货单"));

    // A command whose window is not installed opens nothing and says nothing.
    rec.clear();
    // With 22 rights 销售单 is still refused and warned; with every right RunCommand reports
    // Performed although no window is registered for it, so no frame opens and nothing more is
    // said.
    EXPECT_EQ(menu.RunCommand(QStringLiteral("销售单")), commands::Outcome::NoRight);
    CurrentRights = kAdminRights;
    EXPECT_EQ(menu.RunCommand(QStringLiteral("销售单")), commands::Outcome::Performed);
    EXPECT_EQ(openChildren(menu.area()), 3);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("您没有执行该功能的权限,请与管理员联系!")});
}

TEST_P(ShellWindows, BackupWaitsForAnEmptyDesktop)
{
    int backups = 0;
    m_registered << QStringLiteral("数据备份");
    // The backup factory returns a dialog that accepts itself as soon as its event loop runs, so
    // the modal run ends at once; backups counts the factory calls.
    WindowRegistry::instance().add(QStringLiteral("数据备份"), [&backups] {
        ++backups;
        auto* d = new QDialog;
        QTimer::singleShot(0, d, &QDialog::accept);
        return d;
    });
    registerFake(QStringLiteral("进货单"));
    TfrmMenu menu(*sys);
    menu.RunCommand(commands::kOpenNavigation);
    menu.RunCommand(QStringLiteral("进货单"));
    // With the bill open the backup is refused as DesktopBusy, its factory is never called and a
    // single reminder is shown.
    EXPECT_EQ(menu.RunCommand(QStringLiteral("数据备份")), commands::Outcome::DesktopBusy);
    EXPECT_EQ(backups, 0);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("请您先关闭所有正在使用的功能，再执行此操作!")});
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("提醒"));

    // Closing the 进货单 window, found by its class name, leaves only navigation, and then the backup
    // runs.
    CloseForm(FindForm(QStringLiteral("TfrmBuyPick")));
    EXPECT_EQ(openChildren(menu.area()), 1);
    EXPECT_EQ(menu.RunCommand(QStringLiteral("数据备份")), commands::Outcome::Performed);
    EXPECT_EQ(backups, 1);
    EXPECT_FALSE(FormExists(QStringLiteral("TfrmBackup")));   // a modal window is freed after use
}

TEST_P(ShellWindows, ThirtyOneFormsAreTheLimit)
{
    TfrmMenu menu(*sys);
    QStringList reports;
    // Every non-modal command with a right from 51 to 63 is collected; at least 40 are needed so
    // the limit is reached before the list runs out.
    for (const commands::Command& c : commands::table())
        if (c.mode == commands::Mode::NonModal && c.right >= 51 && c.right <= 63)
            reports << c.name;
    ASSERT_GE(reports.size(), 40);
    for (const QString& r : reports)
        registerFake(r);

    int opened = 0;
    QString refused;
    for (const QString& r : reports) {
        const int before = FormCount();
        menu.RunCommand(r);
        // A call that leaves made unchanged is the refused one, and at that moment 31 forms must
        // already be open.
        if (FakeChild::made == opened) {
            refused = r;
            EXPECT_EQ(before, 31);
            break;
        }
        ++opened;
    }
    ASSERT_FALSE(refused.isEmpty());
    // The count stays at 31 and the refusal is said once, with its own caption.
    EXPECT_EQ(FormCount(), 31);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("您的机器的资源不允许您同时打开过多窗口,请选关闭部门窗口再执行该操作!")});
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("提示"));

    // An open window still comes forward.
    rec.clear();
    // Asking for a window that is already open is not refused even at the limit: no message, and
    // its frame becomes active.
    menu.RunCommand(reports.first());
    EXPECT_TRUE(rec.entries.isEmpty());
    EXPECT_EQ(menu.area()->activeSubWindow()->windowTitle(), reports.first());
    // One closed, one more opens.
    CloseForm(FindForm(commands::find(reports.at(1))->windowClass));
    // Deferred deletes are run so the closed form is really gone before the refused command is
    // tried again and now opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    menu.RunCommand(refused);
    EXPECT_TRUE(FormExists(commands::find(refused)->windowClass));
}

TEST_P(ShellWindows, MenuKeysDispatch)
{
    TfrmMenu menu(*sys);
    menu.show();
    QApplication::setActiveWindow(&menu);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
    // The title is the product name followed by the operator's description.
    EXPECT_EQ(menu.windowTitle(), ProductName + QStringLiteral("(操作员：系统管理员)"));
    EXPECT_TRUE(ProductName.endsWith(QLatin1String("7.0")));

    // F1: help; the test program has no help file beside it, which is said plainly.
    QTest::keyClick(&menu, Qt::Key_F1);
    ASSERT_EQ(rec.entries.size(), 1);
    EXPECT_TRUE(rec.entries[0].text.startsWith(QStringLiteral("找不到帮助文件"))) << rec.entries[0].text.toStdString();

    // Alt+A opens "辅助功能", O chooses "操作员管理".
    QTest::keyClick(&menu, Qt::Key_A, Qt::AltModifier);
    QMenu* aux = menu.findChild<QMenu*>(QStringLiteral("mnu_辅助功能"));
    ASSERT_TRUE(aux);
    // The menu appears asynchronously, so the test waits up to 2000 ms for it before pressing O.
    ASSERT_TRUE(QTest::qWaitFor([aux] { return aux->isVisible(); }, 2000));
    QTest::keyClick(aux, Qt::Key_O);
    ASSERT_TRUE(QTest::qWaitFor([] { return FormExists(QStringLiteral("TfrmOper")); }, 2000));
    EXPECT_TRUE(qobject_cast<TfrmOper*>(FindForm(QStringLiteral("TfrmOper"))));

    // The window menu lists the open children.
    QMenu* win = menu.findChild<QMenu*>(QStringLiteral("mnu_窗口"));
    ASSERT_TRUE(win);
    // The signal is emitted by hand because the window menu builds its items when it is about to
    // show, and an offscreen test never opens it.
    emit win->aboutToShow();
    QStringList items;
    for (QAction* a : win->actions())
        items << a->text();
    EXPECT_TRUE(items.contains(QStringLiteral("&1 操作员管理"))) << items.join(QLatin1Char('|')).toStdString();

    // Esc, Ctrl+F4 and the window's own 关闭 each close the frame too: no empty frame is left,
    // the window menu lists nothing, and the command opens one window again.
    auto openOper = [&menu] {
        menu.RunCommand(commands::kOperators);
        return qobject_cast<TfrmOper*>(FindForm(QStringLiteral("TfrmOper")));
    };
    // processEvents does not deliver DeferredDelete events, so they are sent explicitly to let
    // closed frames really go.
    auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    auto windowItems = [win] {
        emit win->aboutToShow();
        QStringList l;
        for (QAction* a : win->actions())
            if (a->isCheckable() && QRegularExpression(QStringLiteral("^&?[0-9]+ ")).match(a->text()).hasMatch())
                l << a->text();
        return l;
    };
    const QList<std::function<void(TfrmOper*)>> ways = {
        [](TfrmOper*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
        [](TfrmOper*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier); },
        [](TfrmOper* o) { o->findChild<QPushButton*>(QStringLiteral("btnClose"))->click(); },
    };
    for (int i = 0; i < ways.size(); ++i) {
        // The first way uses the operators window already opened from the menu; the later ways
        // open it again through the command.
        TfrmOper* oper = i == 0 ? qobject_cast<TfrmOper*>(FindForm(QStringLiteral("TfrmOper"))) : openOper();
        ASSERT_TRUE(oper) << i;
        settle();
        QApplication::setActiveWindow(&menu);
        // The frame is made active and focus put on the first visible child that takes tab focus,
        // since Esc and Ctrl+F4 go to the focused widget.
        menu.area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(oper->parentWidget()));
        for (QWidget* c : oper->findChildren<QWidget*>())
            if (c->isVisible() && (c->focusPolicy() & Qt::TabFocus)) {
                c->setFocus();
                break;
            }
        ASSERT_TRUE(QApplication::focusWidget() && oper->isAncestorOf(QApplication::focusWidget())) << i;
        ways[i](oper);
        settle();
        // After each way there are no visible frames, no frames at all (so no empty frame is left)
        // and no window-menu entries.
        EXPECT_EQ(openChildren(menu.area()), 0) << "way " << i;
        EXPECT_EQ(menu.area()->subWindowList().size(), 0) << "way " << i;
        EXPECT_EQ(windowItems(), QStringList()) << "way " << i;
    }
    // Running the command twice still leaves exactly one frame.
    ASSERT_TRUE(openOper());
    ASSERT_TRUE(openOper());
    EXPECT_EQ(openChildren(menu.area()), 1);
}

TEST_P(ShellWindows, ChildWindowsKeepTheSizeTheUserGaveThemAndTheOpenerFailureIsSaid)
{
    registerFake(QStringLiteral("进货单"));
    TfrmMenu menu(*sys);
    menu.resize(1200, 860);
    menu.show();
    QApplication::setActiveWindow(&menu);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
    const QString cls = commands::find(QStringLiteral("进货单"))->windowClass;
    menu.RunCommand(QStringLiteral("进货单"));
    // frame is looked up again each time, because closing deletes the frame and a later open makes
    // a new one.
    auto frame = [&] { return qobject_cast<QMdiSubWindow*>(FindForm(cls)->parentWidget()); };
    ASSERT_TRUE(frame());
    const QSize first = frame()->size();
    EXPECT_GE(first.width(), 480);   // never the old 400 x 260
    // The frame is grown by 77 by 33 and closed; once the deferred delete runs, TST_Window holds
    // the new width under the window class.
    frame()->resize(first + QSize(77, 33));
    frame()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sql::scalar(sys->cnnInfo(), QStringLiteral("SELECT Width FROM TST_Window WHERE WindowClass=?"), {cls}).toInt(),
              first.width() + 77);
    menu.RunCommand(QStringLiteral("进货单"));
    ASSERT_TRUE(frame());
    // Reopened, the frame takes exactly the size it had when closed.
    EXPECT_EQ(frame()->size(), first + QSize(77, 33));
    menu.area()->closeAllSubWindows();

    // The maker's web site with no program to show it: said, not silently nothing.
    QUrl opened;
    // The opener hook records the URL and calls failed, as if no browser could be started; it is
    // cleared right after the command so it affects nothing else.
    desktop::setOpener([&opened](const QUrl& url, const std::function<void()>& failed) {
        opened = url;
        failed();
    });
    rec.clear();
    menu.RunCommand(commands::kWebSite);
    desktop::setOpener({});
    EXPECT_EQ(opened, QUrl(MakerWebSite));
    ASSERT_EQ(rec.entries.size(), 1);
    EXPECT_TRUE(rec.entries[0].text.startsWith(QStringLiteral("无法打开网页浏览器，请确认已安装网页浏览器。公司主页："))) << rec.entries[0].text.toStdString();
}

TEST_P(ShellWindows, NavigationTakesItsColoursFromTheWorkstation)
{
    navcolors::write(sys->cnnInfo(), {navcolors::fromRgb(10, 20, 30), -2147483640, 255, 16711680});
    TfrmMenu menu(*sys);
    menu.RunCommand(commands::kOpenNavigation);
    TfrmNavigation* nav = menu.navigation();
    ASSERT_TRUE(nav);
    EXPECT_TRUE(menu.action(commands::kOpenNavigation)->isChecked());
    EXPECT_FALSE(menu.action(commands::kCloseNavigation)->isChecked());
    // A missing child gives an invalid QColor, so a wrong object name fails the comparison instead
    // of crashing.
    auto role = [nav](const char* name, QPalette::ColorRole r) {
        auto* w = nav->findChild<QWidget*>(QString::fromLatin1(name));
        return w ? w->palette().color(r) : QColor();
    };
    EXPECT_EQ(nav->palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_EQ(role("lblTitle", QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(role("pnlLine0", QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(role("lblSubtitle", QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(role("btnGroup0", QPalette::ButtonText), QColor(0, 0, 255));
    // Negative values are the desktop's own colours: 8 is the window text.
    EXPECT_EQ(nav->commandButton(QStringLiteral("进货单"))->palette().color(QPalette::ButtonText),
              QApplication::palette().color(QPalette::Text));
    EXPECT_EQ(nav->findChild<QLabel*>(QStringLiteral("lblSubtitle"))->text(), QStringLiteral("  >> 当前位置：进货管理"));
    // The ▲ marker follows the chosen sub-button: clicking btnSub0_2 moves it from marker 0_0 to
    // marker 0_2.
    EXPECT_EQ(nav->findChild<QLabel*>(QStringLiteral("lblMarker0_0"))->text(), QStringLiteral("▲"));
    nav->findChild<QToolButton*>(QStringLiteral("btnSub0_2"))->click();
    EXPECT_EQ(nav->findChild<QLabel*>(QStringLiteral("lblMarker0_0"))->text(), QString());
    EXPECT_EQ(nav->findChild<QLabel*>(QStringLiteral("lblMarker0_2"))->text(), QStringLiteral("▲"));
    // Choosing group 3 changes the subtitle to that group's place.
    nav->findChild<QToolButton*>(QStringLiteral("btnGroup3"))->click();
    EXPECT_EQ(nav->findChild<QLabel*>(QStringLiteral("lblSubtitle"))->text(), QStringLiteral("  >> 当前位置：经理查询"));

    // The colour window: the second preset, confirmed, recolours the open navigation window.
    bool shown = false;
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<TfrmColorSetting*>(w);
        if (!d)
            return;
        shown = true;
        EXPECT_EQ(d->colors().line, 255);   // the colours in use
        d->findChild<QPushButton*>(QStringLiteral("btnScheme2"))->click();
        d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    menu.RunCommand(commands::kNavigationColors);
    EXPECT_TRUE(shown);
    EXPECT_EQ(nav->palette().color(QPalette::Window), QColor(235, 242, 250));
    EXPECT_EQ(role("lblTitle", QPalette::WindowText), QColor(0, 0, 128));
    // The colours now stored equal preset 2 as read returns it.
    EXPECT_EQ(navcolors::read(sys->cnnInfo()), navcolors::read(sys->cnnInfo(), 2));

    // Closing it flips the two window-menu ticks; the colour command then does nothing.
    menu.RunCommand(commands::kCloseNavigation);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(menu.navigation());
    EXPECT_FALSE(menu.action(commands::kOpenNavigation)->isChecked());
    EXPECT_TRUE(menu.action(commands::kCloseNavigation)->isChecked());
    EXPECT_EQ(menu.RunCommand(commands::kNavigationColors), commands::Outcome::Performed);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_P(ShellWindows, ColourValuesConvertBothWays)
{
    // Values pack red + green*256 + blue*65536: 255 is red, 16711680 is blue, 32768 is green 128,
    // and (235,242,250) gives 235 + 242*256 + 250*65536 = 16446187.
    EXPECT_EQ(colorOfValue(255), QColor(255, 0, 0));
    EXPECT_EQ(colorOfValue(16711680), QColor(0, 0, 255));
    EXPECT_EQ(colorOfValue(32768), QColor(0, 128, 0));
    EXPECT_EQ(valueOfColor(QColor(235, 242, 250)), 16446187);
    EXPECT_EQ(colorOfValue(valueOfColor(QColor(1, 2, 3))), QColor(1, 2, 3));
    // A value with the top bit set names a desktop colour by its low bits: 8 gives the palette's
    // text colour and 15 its button colour.
    EXPECT_EQ(colorOfValue(-2147483640), QApplication::palette().color(QPalette::Text));
    EXPECT_EQ(colorOfValue(-2147483633), QApplication::palette().color(QPalette::Button));   // 15, button face
}

TEST_P(ShellWindows, RightsWindowClearsOnlyTheVisibleTab)
{
    // The clerk starts with all 250 rights, so any zero afterwards comes only from the clear or
    // the uncheck.
    addOperator(QStringLiteral("clerk"), QString(), QString(250, QLatin1Char('1')));
    const qint64 id = scalar(sys->cnn(), QStringLiteral("SELECT ID FROM TS_Oper WHERE OperAcc='clerk'")).toLongLong();
    TfrmRights dlg(sys->cnn(), id, QStringLiteral("clerk"));
    dlg.show();
    EXPECT_EQ(dlg.tabs()->count(), 5);
    EXPECT_EQ(dlg.list(2)->item(1)->text(), QStringLiteral("进货单"));
    EXPECT_EQ(dlg.list(2)->item(1)->checkState(), Qt::Checked);
    dlg.tabs()->setCurrentIndex(2);
    // Clear all acts on tab 2, the current one, only; the first item of tab 0 is then unchecked by
    // hand.
    dlg.findChild<QPushButton*>(QStringLiteral("btnClearAll"))->click();
    dlg.list(0)->item(0)->setCheckState(Qt::Unchecked);   // 系统设置/系统初始化
    dlg.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    const QString stored = scalar(sys->cnn(), QStringLiteral("SELECT OperRights FROM TS_Oper WHERE ID=?"), {id}).toString();
    // The stored string keeps its full length of 250.
    ASSERT_EQ(stored.size(), 250);
    // Position p is index p-1: the hand uncheck gives position 1 and the cleared tab gives 21 to
    // 25, 52 and 63, while positions on other tabs and beyond every tab, up to 250, keep their 1.
    for (int p : {1, 21, 22, 23, 24, 25, 52, 63})
        EXPECT_EQ(stored.at(p - 1), QLatin1Char('0')) << p;
    for (int p : {2, 3, 4, 5, 11, 31, 41, 51, 61, 6, 100, 250})
        EXPECT_EQ(stored.at(p - 1), QLatin1Char('1')) << p;
}

TEST_P(ShellWindows, SettingsWindowApplyFollowsChangesAndChecksTheStore)
{
    execOk(sys->cnn(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','总库')"));
    TfrmSetup dlg(*sys);
    dlg.show();
    // Apply starts disabled, and tab 3 exists with its title but is hidden.
    EXPECT_FALSE(dlg.applyButton()->isEnabled());
    EXPECT_FALSE(dlg.tabs()->isTabVisible(3));
    EXPECT_EQ(dlg.tabs()->tabText(3), QStringLiteral("数 据 库"));
    dlg.tabs()->setCurrentIndex(1);
    auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("edtUserName"));
    name->setFocus();
    commitText(name, QStringLiteral("青禾大药房"));
    // A typed name marks the settings as changed and enables Apply.
    EXPECT_TRUE(dlg.applyButton()->isEnabled());

    dlg.applyButton()->click();   // no store set yet: refused, nothing stored
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("系统设置中的仓库不存在，请重新设置！")});
    EXPECT_TRUE(dlg.applyButton()->isEnabled());
    EXPECT_NE(scalar(sys->cnn(), QStringLiteral("SELECT UserName FROM TS_Setup")).toString(), QStringLiteral("青禾大药房"));

    // With store 01 set, Apply stores the name in the business TS_Setup and the store in the
    // workstation TST_Setup, then disables itself and keeps the window open.
    dlg.findChild<QLineEdit*>(QStringLiteral("edtStoreNo"))->setText(QStringLiteral("01"));
    dlg.applyButton()->click();
    EXPECT_FALSE(dlg.applyButton()->isEnabled());
    EXPECT_TRUE(dlg.isVisible());   // "应用" keeps the window open
    EXPECT_EQ(scalar(sys->cnn(), QStringLiteral("SELECT UserName FROM TS_Setup")).toString(), QStringLiteral("青禾大药房"));
    EXPECT_EQ(scalar(sys->cnnInfo(), QStringLiteral("SELECT StoreNo FROM TST_Setup")).toString(), QStringLiteral("01"));
}

// The page 质量控制: its boxes by keys, saved with "应用"; a requirement naming a licence kind the
// dictionary lacks is refused with nothing stored and the page as typed.
TEST_P(ShellWindows, SettingsWindowQualityPageSavesTheControls)
{
    execOk(sys->cnn(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','总库')"));
    // The workstation row names store 01, so the store check passes and only the quality page can
    // refuse.
    execOk(sys->cnnInfo(), QStringLiteral("UPDATE TST_Setup SET StoreNo='01'"));
    TfrmSetup dlg(*sys);
    showActive(&dlg, QSize(560, 420));
    dlg.tabs()->setCurrentIndex(4);
    EXPECT_EQ(dlg.tabs()->tabText(4), QStringLiteral("质量控制"));
    auto* firstCheck = dlg.findChild<QCheckBox*>(QStringLiteral("chkFirstCheck"));
    auto* limit = dlg.findChild<QSpinBox*>(QStringLiteral("spnEphedrineLimit"));
    auto* provider = dlg.findChild<QLineEdit*>(QStringLiteral("edtLicenseNeedProvider"));
    // The provider requirement starts as its default text.
    EXPECT_EQ(provider->text(), QStringLiteral("药品经营许可证/药品生产许可证,营业执照"));
    firstCheck->setFocus();
    // Space toggles the first-check box on.
    QTest::keyClick(firstCheck, Qt::Key_Space);
    limit->setFocus();
    limit->selectAll();
    // Selecting all first makes the typed 3 replace the spin box's value.
    QTest::keyClicks(limit, "3");
    provider->setFocus();
    provider->selectAll();
    commitText(provider, QStringLiteral("营业执照,卫生许可证"));
    snapshot(&dlg, QStringLiteral("setup-quality"));
    EXPECT_TRUE(dlg.applyButton()->isEnabled());

    dlg.applyButton()->click();
    // Apply is refused because the second licence kind is not in the dictionary; nothing is stored
    // and the typed text stays in the box.
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("证照种类\"卫生许可证\"不存在,请先在证照种类中增加!")});
    EXPECT_FALSE(settings::controls(sys->cnn()).firstCheck);
    EXPECT_EQ(provider->text(), QStringLiteral("营业执照,卫生许可证"));

    provider->selectAll();
    commitText(provider, QStringLiteral("营业执照"));
    rec.clear();
    dlg.applyButton()->click();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join(QLatin1Char('|')).toStdString();
    // With a known licence kind every control is saved; licenseCheck stays false because it was
    // not touched.
    const settings::Controls c = settings::controls(sys->cnn());
    EXPECT_TRUE(c.firstCheck);
    EXPECT_EQ(c.ephedrineLimit, 3);
    EXPECT_EQ(c.needProvider, QStringLiteral("营业执照"));
    EXPECT_FALSE(c.licenseCheck);
}

TEST_P(ShellWindows, ExitAsksWithNoAsDefault)
{
    registerFake(QStringLiteral("进货单"));
    TfrmMenu menu(*sys);
    menu.show();
    menu.RunCommand(QStringLiteral("进货单"));
    // answers supplies the sink's replies to questions in order; false is No.
    rec.answers = {false};
    EXPECT_FALSE(menu.close());
    ASSERT_EQ(rec.entries.size(), 1);
    EXPECT_TRUE(rec.entries[0].question);
    EXPECT_EQ(rec.entries[0].text, QStringLiteral("真的退出系统吗?"));
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("关闭"));
    // After a No no child is asked to close.
    EXPECT_EQ(FakeChild::closeQuestions, 0);
    // With no answer the default is taken: No.
    EXPECT_FALSE(menu.close());

    // A child that keeps itself open keeps the program open too.
    FakeChild::refuseClose = true;
    rec.answers = {true};
    // With Yes the child is asked once and refuses, so close still fails.
    EXPECT_FALSE(menu.close());
    EXPECT_EQ(FakeChild::closeQuestions, 1);
    FakeChild::refuseClose = false;
    rec.answers = {true};
    // With the child accepting, close succeeds and terminated is emitted exactly once.
    QSignalSpy ended(&menu, &TfrmMenu::terminated);
    EXPECT_TRUE(menu.close());
    EXPECT_EQ(ended.count(), 1);
}

TEST_P(ShellWindows, CancelledReloginKeepsTheOperator)
{
    registerFake(QStringLiteral("进货单"));
    TfrmMenu menu(*sys);
    menu.RunCommand(commands::kOpenNavigation);
    menu.RunCommand(QStringLiteral("进货单"));
    // Relogin while a bill is open is refused with a message and no login dialog.
    menu.RunCommand(commands::kRelogin);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("请您先关闭所有正在使用的功能，再更换操作员!")});
    CloseForm(FindForm(QStringLiteral("TfrmBuyPick")));

    bool asked = false;
    // Esc cancels the login: the operator and rights stay as they were and the program does not
    // end.
    onModal([&](QWidget* w) {
        if (!qobject_cast<TfrmLogin*>(w))
            return;
        asked = true;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    menu.RunCommand(commands::kRelogin);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(menu.terminating());
    EXPECT_EQ(CurrentOperAcc, kAdminAcc);
    EXPECT_EQ(CurrentRights, kAdminRights);

    // Three failures end the program.
    addOperator(QStringLiteral("clerk"), QStringLiteral("pw"), QStringLiteral("1"));
    onModal([&](QWidget* w) {
        auto* pwd = w->findChild<QLineEdit*>(QStringLiteral("edtPassword"));
        auto* ok = w->findChild<QPushButton*>(QStringLiteral("btnOK"));
        // Three bad passwords, stopping early if the dialog closes first.
        for (int i = 0; i < 3 && w->isVisible(); ++i) {
            pwd->setText(QStringLiteral("bad"));
            ok->click();
        }
    });
    QSignalSpy ended(&menu, &TfrmMenu::terminated);
    menu.RunCommand(commands::kRelogin);
    // The third failure ends the program, and the operator is not replaced.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(CurrentOperAcc, kAdminAcc);
}

TEST_P(ShellWindows, PasswordLockoutAsksEveryOpenWindowFirst)
{
    registerFake(QStringLiteral("进货单"));
    TfrmMenu menu(*sys);
    menu.show();
    menu.RunCommand(QStringLiteral("进货单"));
    FakeChild::refuseClose = true;   // the bill holds unsaved work and its question is cancelled
    onModal([&](QWidget* w) {
        auto* ok = w->findChild<QPushButton*>(QStringLiteral("btnOK"));
        auto* fresh = w->findChild<QLineEdit*>(QStringLiteral("edtNewPassword"));
        auto* confirm = w->findChild<QLineEdit*>(QStringLiteral("edtConfirm"));
        // Three mismatched entries of the new password and its confirmation, stopping early if the
        // dialog closes.
        for (int i = 0; i < 3 && w->isVisible(); ++i) {
            fresh->setText(QStringLiteral("a"));
            confirm->setText(QStringLiteral("b"));
            ok->click();
        }
    });
    QSignalSpy ended(&menu, &TfrmMenu::terminated);
    menu.RunCommand(commands::kChangePassword);
    // The program is ending but cannot finish while the bill refuses to close: the child was asked
    // once, terminated is not yet emitted, the rights are cleared and the last message asks to
    // save or close.
    EXPECT_TRUE(menu.terminating());
    EXPECT_EQ(FakeChild::closeQuestions, 1);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(CurrentRights.isEmpty());
    EXPECT_EQ(rec.texts().last(), QStringLiteral("系统即将退出，请先保存或关闭正在使用的功能!"));
    // Nothing new opens meanwhile.
    EXPECT_EQ(menu.RunCommand(QStringLiteral("操作员管理")), commands::Outcome::Unknown);

    // Once the bill is closed the program ends, without the exit question.
    FakeChild::refuseClose = false;
    CloseForm(FindForm(QStringLiteral("TfrmBuyPick")));
    // Closing the bill, running deferred deletes and a short wait let the pending end go through,
    // so terminated is emitted once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(20);
    EXPECT_EQ(ended.count(), 1);
    // No message during the whole lockout was a question, the exit question included.
    for (const auto& e : rec.entries)
        EXPECT_FALSE(e.question);
}

TEST_P(ShellWindows, StartAlertsShowOnlyListsWithRows)
{
    m_registered << QStringLiteral("缺货药品清单") << QStringLiteral("积压药品清单") << QStringLiteral("超期应收款");
    WindowRegistry::instance().add(QStringLiteral("缺货药品清单"), [] { return new FakeAlert(QStringLiteral("缺货药品清单"), true); });
    WindowRegistry::instance().add(QStringLiteral("积压药品清单"), [] { return new FakeAlert(QStringLiteral("积压药品清单"), false); });
    WindowRegistry::instance().add(QStringLiteral("超期应收款"), [] { return new FakeAlert(QStringLiteral("超期应收款"), false); });
    TfrmMenu menu(*sys);
    QString r(200, QLatin1Char('0'));
    r[60] = QLatin1Char('1');   // 61: stock alerts; no 51
    CurrentRights = r;
    // ShowStartAlerts keeps only lists whose listIsEmpty is false, so the empty one is not shown,
    // and 超期应收款, though it has rows, is not among the visible frames with these rights.
    menu.ShowStartAlerts();
    QStringList open;
    for (const QMdiSubWindow* s : menu.area()->subWindowList())
        if (!s->isHidden())
            open << s->windowTitle();
    EXPECT_EQ(open, QStringList{QStringLiteral("积压药品清单")});
}

namespace {
// A list window with a grid wider than any screen.
template <class Base, class... Args>
QWidget* withWideGrid(Args... args)
{
    auto* w = new Base(args...);
    auto* grid = new QTableView(w);
    // 14 columns of 110 pixels make a grid at least 1540 pixels wide, so the frame's sizing must
    // keep it within the work area.
    grid->setModel(new QStandardItemModel(3, 14, grid));
    for (int c = 0; c < 14; ++c)
        grid->setColumnWidth(c, 110);
    auto* v = new QVBoxLayout(w);
    v->addWidget(grid);
    return w;
}

bool inside(const QRect& r, const QRect& bounds) { return bounds.contains(r); }

// Rights that open the stock alerts (61) and nothing else.
QString stockAlertsOnly()
{
    QString r(200, QLatin1Char('0'));
    // Index 60 is right 61.
    r[60] = QLatin1Char('1');
    return r;
}

// As after login: the alert lists made while the main window is hidden, then the window shown
// maximised and active.
void showAfterStartAlerts(TfrmMenu& menu)
{
    menu.ShowStartAlerts();
    menu.showMaximized();
    QApplication::setActiveWindow(&menu);
    // ASSERT in a void helper only returns from the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
}
} // namespace

// The alert lists are made before the main window is shown (right after login): they open at a
// readable size inside the work area once it is, and so does a wide window opened later. A
// dictionary window (a modal window that is no dialog) opens centred on the main window inside the
// screen, not at its corner over the menu bar, and Esc closes it.
TEST_P(ShellWindows, WindowsOpenReadableInsideTheWorkAreaAndDictionariesCloseWithEsc)
{
    m_registered << QStringLiteral("缺货药品清单") << QStringLiteral("积压药品清单");
    WindowRegistry::instance().add(QStringLiteral("缺货药品清单"), [] {
        return withWideGrid<FakeAlert>(QStringLiteral("缺货药品清单"), false);
    });
    WindowRegistry::instance().add(QStringLiteral("积压药品清单"), [] { return new FakeAlert(QStringLiteral("积压药品清单"), false); });
    m_registered << QStringLiteral("进货单") << QStringLiteral("结算方式");
    WindowRegistry::instance().add(QStringLiteral("进货单"), [] { return withWideGrid<FakeChild>(QStringLiteral("进货单")); });
    WindowRegistry::instance().add(QStringLiteral("结算方式"), [] {
        QWidget* w = withWideGrid<FakeChild>(QStringLiteral("结算方式"));
        // The grid is named grdDict and the window gives itself 460 by 360, a size it must keep
        // when opened.
        w->findChild<QTableView*>()->setObjectName(QStringLiteral("grdDict"));
        w->resize(460, 360);
        return w;
    });
    CurrentRights = stockAlertsOnly();
    TfrmMenu menu(*sys);
    ASSERT_NO_FATAL_FAILURE(showAfterStartAlerts(menu));
    // The work area is the viewport's size starting at 0,0, the coordinates a frame's geometry
    // uses within the area.
    const QRect area(QPoint(0, 0), menu.area()->viewport()->size());
    ASSERT_GT(area.width(), 600);
    QStringList alerts;
    for (const QMdiSubWindow* s : menu.area()->subWindowList()) {
        // The navigation frame is skipped, so only the alert frames are checked for size and
        // position.
        if (s->isHidden() || s->widget() == menu.navigation())
            continue;
        alerts << s->windowTitle();
        EXPECT_GE(s->width(), 480) << s->windowTitle().toStdString();
        EXPECT_GE(s->height(), 320) << s->windowTitle().toStdString();
        EXPECT_TRUE(inside(s->geometry(), area)) << s->windowTitle().toStdString() << " " << s->x() << "," << s->y() << " "
                                                 << s->width() << "x" << s->height() << " in " << area.width() << "x" << area.height();
    }
    // Both alert lists have rows, so both are open, in the order they were made.
    EXPECT_EQ(alerts, (QStringList{QStringLiteral("缺货药品清单"), QStringLiteral("积压药品清单")}));
    snapshot(&menu, QStringLiteral("start-alerts"));

    // Opened later, a window wider than the area fits it, left edge to right edge.
    CurrentRights = kAdminRights;
    // With every right restored, 进货单 opens later, after the main window is shown, with its wide
    // grid.
    menu.RunCommand(QStringLiteral("进货单"));
    QWidget* pickForm = FindForm(commands::find(QStringLiteral("进货单"))->windowClass);
    ASSERT_TRUE(pickForm);
    auto* pick = qobject_cast<QMdiSubWindow*>(pickForm->parentWidget());
    ASSERT_TRUE(pick);
    EXPECT_TRUE(inside(pick->geometry(), area)) << pick->x() << "," << pick->y() << " " << pick->width() << "x" << pick->height();
    EXPECT_GE(pick->height(), 320);

    // A dictionary window: a window of its own, centred on the main window, inside the screen.
    menu.RunCommand(QStringLiteral("结算方式"));
    QWidget* dict = FindForm(commands::find(QStringLiteral("结算方式"))->windowClass);
    ASSERT_TRUE(dict);
    EXPECT_TRUE(dict->isWindow());
    // Active as the application sees it, so that its keys reach it.
    ASSERT_TRUE(QTest::qWaitFor([dict] { return QApplication::activeWindow() == dict; }));
    EXPECT_EQ(dict->size(), QSize(460, 360));   // the size it gave itself
    const QRect screen = menu.screen()->availableGeometry();
    EXPECT_TRUE(inside(dict->frameGeometry(), screen));
    const QPoint off = dict->frameGeometry().center() - menu.frameGeometry().center();
    // The centres of the dictionary and the main window may differ by at most 4 pixels, counting x
    // and y together.
    EXPECT_LE(off.manhattanLength(), 4) << off.x() << "," << off.y();
    // Its top lies below the bottom of the main window's menu bar in global coordinates, so it
    // does not cover the menu.
    EXPECT_GT(dict->geometry().top(), menu.mapToGlobal(QPoint(0, menu.menuBar()->geometry().bottom())).y());
    snapshot(dict, QStringLiteral("dictionary"));
    QWidget* grid = dict->findChild<QTableView*>(QStringLiteral("grdDict"));
    grid->setFocus();
    // Esc in the grid closes the dictionary.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(dict->isVisible());
    menu.area()->closeAllSubWindows();
}

// An alert with nothing to list closes its window while the main window is still hidden; the
// frame that waited for the work area must not size what is no longer there when it shows.
TEST_P(ShellWindows, AnEmptyAlertClosedBeforeTheMainWindowShowsLeavesNoFrame)
{
    m_registered << QStringLiteral("缺货药品清单") << QStringLiteral("积压药品清单");
    WindowRegistry::instance().add(QStringLiteral("缺货药品清单"), [] { return new FakeAlert(QStringLiteral("缺货药品清单"), true); });
    WindowRegistry::instance().add(QStringLiteral("积压药品清单"), [] { return new FakeAlert(QStringLiteral("积压药品清单"), false); });
    CurrentRights = stockAlertsOnly();
    TfrmMenu menu(*sys);
    ASSERT_NO_FATAL_FAILURE(showAfterStartAlerts(menu));
    // Deferred deletes are run so the empty alert's frame is gone before the frames are listed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList alerts;
    for (const QMdiSubWindow* s : menu.area()->subWindowList())
        if (s->widget() != menu.navigation())
            alerts << s->windowTitle();
    EXPECT_EQ(alerts, QStringList{QStringLiteral("积压药品清单")});
    menu.area()->closeAllSubWindows();
}

TEST_P(ShellWindows, SelectionDialogFiltersAndPicks)
{
    // A store named Men% checks that the filter matches either case and treats % as plain text.
    execOk(sys->cnn(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','总库'),('02','门市一'),('03','Men%')"));
    TfrmSelectDlg shared;
    KeepForm(QStringLiteral("TfrmSelectDlg"), &shared);
    bool checked = false;
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<TfrmSelectDlg*>(w);
        if (!d)
            return;
        checked = true;
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("btnOK"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("选择"));
        // All three stores are listed before any filter is typed.
        EXPECT_EQ(d->grid()->model()->rowCount(), 3);
        commitText(d->filterBox(), QStringLiteral("无此"));
        EXPECT_EQ(d->grid()->model()->rowCount(), 0);
        // With no row left OK is disabled.
        EXPECT_FALSE(ok->isEnabled());
        d->filterBox()->clear();
        QTest::keyClicks(d->filterBox(), QStringLiteral("men%"));   // either case; % is plain text
        EXPECT_EQ(d->grid()->model()->rowCount(), 1);
        EXPECT_TRUE(ok->isEnabled());
        // Return in the filter box picks the single row left, so PickValue returns Men%.
        QTest::keyClick(d->filterBox(), Qt::Key_Return);
    });
    const std::optional<QString> picked =
        PickValue(sys->cnn(), QStringLiteral("SELECT StoreName FROM TF_Store ORDER BY StoreNo"), QStringLiteral("StoreName"));
    EXPECT_TRUE(checked);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, QStringLiteral("Men%"));

    // Esc cancels the dialog, so PickValue returns no value.
    onModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_FALSE(PickValue(sys->cnn(), QStringLiteral("SELECT StoreName FROM TF_Store"), QStringLiteral("StoreName")).has_value());
}

TEST(ShellDialogs, ColumnChooserSetsTheVisibleColumns)
{
    QStandardItemModel model(1, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("药品编号"), QStringLiteral("药品名称"), QStringLiteral("规格")});
    QTableView grid;
    grid.setModel(&model);
    // Column 2 starts hidden, so its item must start unchecked.
    grid.setColumnHidden(2, true);
    onModal([](QWidget* w) {
        auto* d = qobject_cast<TfrmPrintCustom*>(w);
        if (!d)
            return;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("打印定制"));
        ASSERT_EQ(d->list()->count(), 3);
        EXPECT_EQ(d->list()->item(2)->checkState(), Qt::Unchecked);
        // Clearing all and ticking only column 2 reverses what is visible.
        d->findChild<QPushButton*>(QStringLiteral("btnClearAll"))->click();
        d->list()->item(2)->setCheckState(Qt::Checked);
        d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    EXPECT_TRUE(ChooseGridColumns(&grid));
    EXPECT_TRUE(grid.isColumnHidden(0));
    EXPECT_TRUE(grid.isColumnHidden(1));
    EXPECT_FALSE(grid.isColumnHidden(2));
}

// A short text under a long caption: the box is as wide as the caption, so that a window
// manager has no reason to cut it to "...".
TEST(ShellDialogs, MessageBoxIsWideEnoughForItsCaption)
{
    const QString caption = QStringLiteral("更改密码时数据正被其它用户使用,请稍后重试");
    int width = 0, captionWidth = 0;
    // The box's width and the caption's width in the box's font are taken while it is open; Return
    // then closes it.
    onModal([&](QWidget* w) {
        if (!w)
            return;
        width = w->width();
        captionWidth = QFontMetrics(w->font()).horizontalAdvance(caption);
        QTest::keyClick(w, Qt::Key_Return);
    });
    BoxSink().show(QStringLiteral("好"), caption, MsgIcon::Information);
    EXPECT_GT(captionWidth, 0);
    // The box must be at least 100 pixels wider than the caption text itself.
    EXPECT_GE(width, captionWidth + 100);
}

// Instantiates the ShellWindows cases for each engine the DbEngineTest parameter provides.
MEDI_INSTANTIATE_DB_TEST(ShellWindows);
