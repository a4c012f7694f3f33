#pragma once
// Opening windows: each window kind at most once, within the limit of open forms, as an MDI child
// of the main window or as a modal dialog; and the registry through which every subsystem makes
// its windows reachable by command name.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QMdiArea;

enum class ShowMode { NonModal = 1, Modal = 2 };

using FormFactory = std::function<QWidget*()>;

// The area MDI children open in (the main window's). Without one, non-modal windows open as
// top-level windows.
void setMdiArea(QMdiArea* area);
QMdiArea* mdiArea();

// Forms of the application: top-level windows, shown or hidden (the main window and the shared
// hidden windows among them), plus the MDI children. Menus, pop-ups and tool tips do not count.
int FormCount();
// Beyond this many forms no new one is opened.
inline constexpr int kMaxForms = 30;
inline const QString kTooManyFormsMsg =
    QStringLiteral("您的机器的资源不允许您同时打开过多窗口,请选关闭部门窗口再执行该操作!");

// The open form kept under key (a window class name), or nullptr.
QWidget* FindForm(const QString& key);
bool FormExists(const QString& key);

// Opens the form kept under key, making it with make() when it does not exist. NonModal: shows
// it or brings it forward; a widget that is not a QDialog becomes an MDI child. Modal: shows it
// modally (hiding it first when it was visible) and frees it afterwards unless it was kept
// (KeepForm). Refuses with the too-many-windows message when the limit is reached and the form
// does not exist yet. Returns the form for NonModal, nullptr when refused or after a modal run.
QWidget* ShowChild(const QString& key, const FormFactory& make, ShowMode mode);

// Registers an existing form under key without showing it (the shared windows made hidden at
// start-up); such forms survive modal runs.
void KeepForm(const QString& key, QWidget* form);

// Closes a form wherever it lives (its MDI sub-window, or itself).
void CloseForm(QWidget* form);

// A start-up alert list: after creation, an empty list closes its window at once.
class AlertList {
public:
    virtual ~AlertList() = default;
    virtual bool listIsEmpty() const = 0;
};

// Command name -> the factory of its window. Each subsystem adds its windows once at start-up:
//     WindowRegistry::instance().add<TfrmBuyPick>(QStringLiteral("进货单"));
// A command without a registered window opens nothing.
class WindowRegistry {
public:
    static WindowRegistry& instance();

    void add(const QString& command, const FormFactory& make);
    template <class T>
    void add(const QString& command)
    {
        add(command, [] { return static_cast<QWidget*>(new T()); });
    }
    void remove(const QString& command);
    bool has(const QString& command) const;
    FormFactory factory(const QString& command) const;

private:
    QHash<QString, FormFactory> m_factories;
};
