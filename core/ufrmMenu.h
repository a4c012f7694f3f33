#pragma once
// The back office's main window: the MDI area, the menu of every command, the dispatcher that
// runs them, the navigation window, re-login and the end of the program.

#include "core/CommandTable.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QMdiArea;
class QMenu;
class TdmSys;
class TfrmNavigation;

class TfrmMenu : public QMainWindow, public commands::Host {
    Q_OBJECT
public:
    explicit TfrmMenu(TdmSys& sys, QWidget* parent = nullptr);
    ~TfrmMenu() override;

    // The one dispatcher: the right, the empty-desktop rule, then the action.
    commands::Outcome RunCommand(const QString& name);
    // After the first login: the alert lists the operator's rights allow, those with rows.
    void ShowStartAlerts();
    void updateCaption();

    QMdiArea* area() const { return m_area; }
    TfrmNavigation* navigation() const;
    QAction* action(const QString& command) const { return m_actions.value(command); }
    bool terminating() const { return m_terminating; }

    // Where the help file is looked for: help/index.html beside the program.
    static QString helpFile();

    // commands::Host
    int otherChildCount() const override;
    QSqlDatabase database() const override;
    void perform(const commands::Command& c) override;

signals:
    // The program is ending (after the exit question, a failed re-login or a password lockout).
    void terminated();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildMenu();
    void rebuildWindowMenu();
    void relogin();
    void changePassword();
    void openNavigation();
    void closeNavigation();
    void navigationClosed();
    void openColors();
    void openHelp();
    void openWebSite();
    // Ends the program without the exit question; every child still gets its own close question,
    // and while one stays open the program waits for it with every command refused.
    void terminate();
    bool closeChildren();

    TdmSys& m_sys;
    QMdiArea* m_area;
    QPointer<TfrmNavigation> m_nav;
    QHash<QString, QAction*> m_actions;
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_windowListActions;
    bool m_terminating = false;
    bool m_closed = false;
};

inline const QString kExitQuestion = QStringLiteral("真的退出系统吗?");
inline const QString kExitCaption = QStringLiteral("关闭");
inline const QString kHelpMissingCaption = QStringLiteral("提示");
inline const QString kWebSiteFailedMsg = QStringLiteral("无法打开网页浏览器，请确认已安装网页浏览器。公司主页：");
inline const QString kEndingMsg = QStringLiteral("系统即将退出，请先保存或关闭正在使用的功能!");
