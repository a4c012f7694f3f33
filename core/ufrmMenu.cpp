/*
 * Back-office main window around an MDI area. The menu bar is built from the command table. Every
 * menu action, and every command from the navigation window, goes through RunCommand to
 * commands::RunCommand, which checks rights and calls back perform as the Host to open the
 * matching window. The window keeps a QPointer to the navigation window and keeps the paired open
 * and close menu checks in step with it. Ending runs through closeEvent, which asks the exit
 * question unless terminate started the ending. It then asks every child to close, and only then
 * emits terminated and quits.
 */
#include "core/ufrmMenu.h"

#include "core/Identity.h"
#include "core/Login.h"
#include "core/MessageSink.h"
#include "core/uPublic_Var.h"
#include "core/udmSys.h"
#include "core/ui_Desktop.h"
#include "core/ufrmAbout.h"
#include "core/ufrmChangePWD.h"
#include "core/ufrmColorSetting.h"
#include "core/ufrmLogin.h"
#include "core/ufrmNavigation.h"
#include "core/ufrmOper.h"
#include "core/ufrmSetup.h"
#include "core/ufrmShowChild.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QUrl>

namespace {
// A hidden subwindow counts as closed.
bool isOpen(const QMdiSubWindow* sub) { return sub && !sub->isHidden(); }
} // namespace

TfrmMenu::TfrmMenu(TdmSys& sys, QWidget* parent) : QMainWindow(parent), m_sys(sys)
{
    setObjectName(QStringLiteral("TfrmMenu"));
    // The identity is loaded before updateCaption, which builds the window title from it.
    identity::load();
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_area);
    // The area is registered here and unregistered in the destructor only if it is still the
    // registered one.
    setMdiArea(m_area);
    buildMenu();
    updateCaption();
    resize(1024, 720);
}

TfrmMenu::~TfrmMenu()
{
    // The navigation window tells this window when it goes; when it goes with this window, this
    // window's own members are already gone by then.
    if (m_nav)
        disconnect(m_nav, nullptr, this, nullptr);
    if (mdiArea() == m_area)
        setMdiArea(nullptr);
}

void TfrmMenu::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));
    // Each top menu scans the whole table, and a group's submenu is created at its first command.
    // Only that first command's separatorBefore places a separator, before the submenu; the flag
    // on later commands of the same group is ignored.
    for (const QString& top : commands::topMenus()) {
        QMenu* menu = bar->addMenu(top);
        menu->setObjectName(QStringLiteral("mnu_") + commands::commandOfCaption(top));
        QHash<QString, QMenu*> groups;
        for (const commands::Command& c : commands::table()) {
            if (c.menu != top)
                continue;
            QMenu* target = menu;
            if (!c.group.isEmpty()) {
                target = groups.value(c.group);
                if (!target) {
                    if (c.separatorBefore)
                        menu->addSeparator();
                    target = menu->addMenu(c.group);
                    target->setObjectName(QStringLiteral("mnu_") + commands::commandOfCaption(c.group));
                    groups.insert(c.group, target);
                }
            } else if (c.separatorBefore) {
                menu->addSeparator();
            }
            QAction* a = target->addAction(commands::menuCaption(c));
            a->setObjectName(QStringLiteral("mnu_") + c.name);
            // The caption less its accelerator suffix is the command.
            connect(a, &QAction::triggered, this, [this, a] { RunCommand(commands::commandOfCaption(a->text())); });
            m_actions.insert(c.name, a);
        }
        // The menu whose caption starts with this prefix also lists the open windows, rebuilt each
        // time it opens.
        if (top.startsWith(QStringLiteral("窗口"))) {
            m_windowMenu = menu;
            connect(menu, &QMenu::aboutToShow, this, &TfrmMenu::rebuildWindowMenu);
        }
    }
    if (QAction* a = m_actions.value(commands::kHelp))
        a->setShortcut(QKeySequence(Qt::Key_F1));
    // The two navigation items act as a pair of state marks. At start no navigation window exists,
    // so only the close item is checked.
    for (const QString& n : {commands::kOpenNavigation, commands::kCloseNavigation}) {
        if (QAction* a = m_actions.value(n))
            a->setCheckable(true);
    }
    if (QAction* a = m_actions.value(commands::kCloseNavigation))
        a->setChecked(true);
}

void TfrmMenu::rebuildWindowMenu()
{
    // The previous list is removed and deleted later, because one of its actions may still be in
    // use.
    for (QAction* a : m_windowListActions) {
        m_windowMenu->removeAction(a);
        a->deleteLater();
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> subs = m_area->subWindowList();
    int n = 0;
    for (QMdiSubWindow* sub : subs) {
        if (!isOpen(sub))
            continue;
        if (n == 0)
            m_windowListActions << m_windowMenu->addSeparator();
        ++n;
        // The first nine windows get an accelerator, as in "&1 Title"; the tenth shows "10 Title"
        // without one. The separator is added only when at least one window is open.
        QAction* a = m_windowMenu->addAction(
            (n < 10 ? QStringLiteral("&%1 ").arg(n) : QStringLiteral("%1 ").arg(n)) + sub->windowTitle());
        a->setCheckable(true);
        a->setChecked(sub == m_area->activeSubWindow());
        // The QPointer makes a click on a window that has closed since the menu was built do
        // nothing.
        connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                m_area->setActiveSubWindow(sub);
        });
        m_windowListActions << a;
    }
}

TfrmNavigation* TfrmMenu::navigation() const { return m_nav; }

void TfrmMenu::updateCaption() { setWindowTitle(identity::mainCaption()); }

void TfrmMenu::showEvent(QShowEvent* e)
{
    updateCaption();
    QMainWindow::showEvent(e);
}

int TfrmMenu::otherChildCount() const
{
    int n = 0;
    for (const QMdiSubWindow* sub : m_area->subWindowList())
        if (isOpen(sub) && !(m_nav && sub->widget() == m_nav))
            ++n;
    return n;
}

QSqlDatabase TfrmMenu::database() const { return m_sys.cnn(); }

commands::Outcome TfrmMenu::RunCommand(const QString& name)
{
    // While the program is ending nothing new opens.
    if (m_terminating)
        return commands::Outcome::Unknown;
    return commands::RunCommand(*this, name, CurrentRights);
}

void TfrmMenu::perform(const commands::Command& c)
{
    using namespace commands;
    const QString& n = c.name;
    // Fixed commands are matched by name first. Any other command opens its registered window,
    // using the command name as the window class when the table gives none.
    if (n == kRelogin)
        relogin();
    else if (n == kChangePassword)
        changePassword();
    else if (n == kOperators)
        ShowChild(c.windowClass, [this] { return new TfrmOper(m_sys.cnn()); }, ShowMode::NonModal);
    else if (n == kSetup)
        ShowChild(c.windowClass, [this] { return new TfrmSetup(m_sys, this); }, ShowMode::Modal);
    else if (n == kExit)
        close();
    else if (n == kOpenNavigation)
        openNavigation();
    else if (n == kCloseNavigation)
        closeNavigation();
    else if (n == kNavigationColors)
        openColors();
    else if (n == kHelp)
        openHelp();
    else if (n == kWebSite)
        openWebSite();
    else if (n == kAbout)
        ShowChild(c.windowClass, [this] { return new TfrmAbout(this); }, ShowMode::Modal);
    else if (FormFactory make = WindowRegistry::instance().factory(n))
        ShowChild(c.windowClass.isEmpty() ? n : c.windowClass, make,
                  c.mode == Mode::Modal ? ShowMode::Modal : ShowMode::NonModal);
    // Otherwise the command's window is not installed: nothing opens.
}

void TfrmMenu::ShowStartAlerts()
{
    for (const QString& name : commands::startAlertCommands(CurrentRights)) {
        const commands::Command* c = commands::find(name);
        const FormFactory make = WindowRegistry::instance().factory(name);
        if (!c || !make)
            continue;
        // Each alert window the rights allow is opened, and one whose list is empty is closed at
        // once, so only lists with rows stay open.
        QWidget* w = ShowChild(c->windowClass, make, ShowMode::NonModal);
        if (auto* alert = dynamic_cast<AlertList*>(w); alert && alert->listIsEmpty())
            CloseForm(w);
    }
}

void TfrmMenu::relogin()
{
    // Whether to re-login is decided from the count of open children other than the navigation
    // window. The login runs without a store field.
    if (!login::reloginAllowed(otherChildCount()))
        return;
    TfrmLogin dlg(m_sys.cnn(), false, this);
    dlg.exec();
    if (login::reloginEndsProgram(dlg.session())) {
        terminate();
        return;
    }
    // After a re-login that does not end the program, the caption is refreshed for the operator
    // now logged in.
    updateCaption();
}

void TfrmMenu::changePassword()
{
    bool mustEnd = false;
    ShowChild(
        QStringLiteral("TfrmChangePWD"),
        [this, &mustEnd] {
            auto* d = new TfrmChangePWD(m_sys.cnn(), this);
            connect(d, &QDialog::finished, this, [d, &mustEnd] { mustEnd = d->mustEnd(); });
            return d;
        },
        ShowMode::Modal);
    if (mustEnd) {
        // The operator is locked out at once; the open work is closed with its own questions.
        CurrentRights.clear();
        terminate();
    }
}

void TfrmMenu::openNavigation()
{
    QWidget* w = ShowChild(
        QStringLiteral("TfrmNavigation"),
        [this] {
            // Commands from the navigation window take the same path as menu commands. The
            // destroyed connection resets the menu checks however the window goes away.
            auto* nav = new TfrmNavigation(m_sys.cnnInfo(), [this](const QString& cmd) { RunCommand(cmd); });
            connect(nav, &QObject::destroyed, this, &TfrmMenu::navigationClosed);
            return nav;
        },
        ShowMode::NonModal);
    if (auto* nav = qobject_cast<TfrmNavigation*>(w)) {
        // Only the first navigation window is recorded and sized to 760 by 500; later calls just
        // update the checks.
        if (!m_nav) {
            m_nav = nav;
            if (auto* sub = qobject_cast<QMdiSubWindow*>(nav->parentWidget()))
                sub->resize(760, 500);
        }
        if (QAction* a = m_actions.value(commands::kOpenNavigation))
            a->setChecked(true);
        if (QAction* a = m_actions.value(commands::kCloseNavigation))
            a->setChecked(false);
    }
}

void TfrmMenu::closeNavigation()
{
    if (m_nav)
        CloseForm(m_nav);
    // Called directly as well, so the checks are reset even when there was no navigation window to
    // close.
    navigationClosed();
}

void TfrmMenu::navigationClosed()
{
    if (QAction* a = m_actions.value(commands::kOpenNavigation))
        a->setChecked(false);
    if (QAction* a = m_actions.value(commands::kCloseNavigation))
        a->setChecked(true);
}

void TfrmMenu::openColors()
{
    // Only while the navigation window exists.
    if (!m_nav)
        return;
    ShowChild(
        QStringLiteral("TfrmColorSetting"),
        [this] {
            auto* d = new TfrmColorSetting(m_sys.cnnInfo(), this);
            // The navigation window is held through a QPointer, so colours applied after it has
            // closed reach nothing.
            QPointer<TfrmNavigation> nav = m_nav;
            d->setOnApplied([nav] {
                if (nav)
                    nav->reloadColors();
            });
            return d;
        },
        ShowMode::Modal);
}

QString TfrmMenu::helpFile() { return QCoreApplication::applicationDirPath() + QStringLiteral("/help/index.html"); }

void TfrmMenu::openHelp()
{
    const QString path = helpFile();
    // A missing file gets its own message, while a file that cannot be opened gets the message
    // about the browser.
    if (!QFileInfo::exists(path)) {
        ShowMsg(QStringLiteral("找不到帮助文件：") + QDir::toNativeSeparators(path) + QStringLiteral("，请重新安装本系统。"),
                kHelpMissingCaption, MsgIcon::Warning);
        return;
    }
    desktop::open(QUrl::fromLocalFile(path),
                  QStringLiteral("无法打开帮助文件：") + QDir::toNativeSeparators(path) + QStringLiteral("，请确认已安装网页浏览器。"),
                  kHelpMissingCaption);
}

void TfrmMenu::openWebSite()
{
    if (!MakerWebSite.isEmpty())
        desktop::open(QUrl(MakerWebSite), kWebSiteFailedMsg + MakerWebSite, kHelpMissingCaption);
}

bool TfrmMenu::closeChildren()
{
    // Each child may refuse to close; any subwindow still open afterwards means one of them did.
    m_area->closeAllSubWindows();
    for (const QMdiSubWindow* sub : m_area->subWindowList())
        if (isOpen(sub))
            return false;
    return true;
}

void TfrmMenu::terminate()
{
    // Guarded so the ending starts only once. The disabled menu bar and the m_terminating flag
    // together refuse new commands.
    if (m_closed || m_terminating)
        return;
    m_terminating = true;
    menuBar()->setEnabled(false);
    // close goes through closeEvent, which skips the exit question because m_terminating is set.
    if (close())
        return;
    // A child kept itself open (its own question was cancelled): finish once the last one goes.
    ShowMsg(kEndingMsg, commands::kReminderCaption);
    for (QMdiSubWindow* sub : m_area->subWindowList())
        connect(sub, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { close(); }); });
}

void TfrmMenu::closeEvent(QCloseEvent* e)
{
    // Once closing has succeeded, a later close is accepted without any questions.
    if (m_closed) {
        e->accept();
        return;
    }
    if (!m_terminating && !AskYesNo(kExitQuestion, kExitCaption, true)) {
        e->ignore();
        return;
    }
    if (!closeChildren()) {
        e->ignore();
        return;
    }
    // m_closed is set before terminated is emitted and quit is called, so any close they cause is
    // accepted at once.
    m_closed = true;
    e->accept();
    emit terminated();
    QCoreApplication::quit();
}
