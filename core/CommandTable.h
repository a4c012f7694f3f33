#pragma once
// The back office's commands: every menu item, navigation button and start-up step names one by
// its Chinese caption. This table is the one list of them, in menu order, with the right each
// needs; RunCommand is the one gate every way of reaching a command passes through, so a refused
// command opens nothing whether it came from the menu, a key, the navigation window or code.

#include <QChar>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

namespace commands {

// How the command's window is shown: as a non-modal (usually MDI) child, or as a modal dialog.
enum class Mode { None = 0, NonModal = 1, Modal = 2 };

struct Command {
    QString menu;          // top menu caption as shown, e.g. "辅助功能(&A)"
    QString group;         // sub-menu caption as shown, or empty
    QString name;          // the command name (the item's caption without accelerator)
    QChar accel;           // accelerator letter of the item; null for items captioned with it
    QString windowClass;   // the window that serves it; empty for actions of the main window
    Mode mode = Mode::None;
    int right = 0;         // rights-string position, 0 for none
    bool needsEmptyDesktop = false;   // only while no child other than the navigation window is open
    bool separatorBefore = false;     // a menu separator goes above this item
};

// Every command, in menu order (sub-menu items follow their group).
const std::vector<Command>& table();
const Command* find(const QString& name);

// The right position a command needs, 0 for none (and for names not in the table).
int RightOfCommand(const QString& name);

// The item caption as the menu shows it: name + "(&X)", or the name alone when it already ends in
// such a suffix.
QString menuCaption(const Command& c);
// The command a menu caption dispatches: the caption without its "(&X)" suffix.
QString commandOfCaption(const QString& caption);

// The top menus in order, with accelerators.
QStringList topMenus();
// The sub-menu captions of a top menu in order of first appearance.
QStringList groupsOf(const QString& menu);

// What the dispatcher needs from the window that hosts the commands.
class Host {
public:
    virtual ~Host() = default;
    // Open child windows other than the navigation window.
    virtual int otherChildCount() const = 0;
    // The business database (for the commands that check data first).
    virtual QSqlDatabase database() const = 0;
    // Carries the command out; called only after every check has passed.
    virtual void perform(const Command& c) = 0;
};

enum class Outcome { Performed, NoRight, DesktopBusy, NoStores, Unknown };

// Checks the right (warning "您没有执行该功能的权限,请与管理员联系!" and nothing else), the empty
// desktop for backup, restore and initialisation, and the store list for the place report; then
// asks the host to perform. A name not in the table does nothing.
Outcome RunCommand(Host& host, const QString& name, const QString& rights);
Outcome RunCommand(Host& host, const QString& name);   // with CurrentRights

// The alert lists shown after the first login, in order, that the rights allow.
QStringList startAlertCommands(const QString& rights);

// The navigation window's four groups: bill buttons, then sub-pages of report buttons.
struct NavSubPage {
    QString caption;
    QStringList commands;
};
struct NavGroup {
    QString caption;
    QStringList bills;
    QList<NavSubPage> subPages;
};
const QList<NavGroup>& navigationGroups();

inline const QString kDesktopBusyMsg = QStringLiteral("请您先关闭所有正在使用的功能，再执行此操作!");
inline const QString kReminderCaption = QStringLiteral("提醒");
inline const QString kNoStoresMsg = QStringLiteral("您还没有建立仓库资料！");

// Commands the main window carries out itself (no window class of their own).
inline const QString kRelogin = QStringLiteral("重新登录");
inline const QString kChangePassword = QStringLiteral("更改密码");
inline const QString kOperators = QStringLiteral("操作员管理");
inline const QString kSetup = QStringLiteral("系统设置");
inline const QString kExit = QStringLiteral("退出系统");
inline const QString kOpenNavigation = QStringLiteral("打开导航图");
inline const QString kCloseNavigation = QStringLiteral("关闭导航图");
inline const QString kNavigationColors = QStringLiteral("导航图颜色");
inline const QString kHelp = QStringLiteral("帮助");
inline const QString kWebSite = QStringLiteral("访问开发商网站");
inline const QString kAbout = QStringLiteral("关于本软件");

} // namespace commands
