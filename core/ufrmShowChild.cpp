#include "core/ufrmShowChild.h"

#include "core/MessageSink.h"
#include "core/WindowSizes.h"
#include "core/udmSys.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QTableView>

namespace {
QPointer<QMdiArea> g_area;

QSqlDatabase settingsDb() { return dmSys ? dmSys->cnnInfo() : QSqlDatabase(); }

// Whether the form (or one of its actions) already holds the key.
bool bindsKey(const QWidget* form, const QKeySequence& key)
{
    QList<QAction*> actions = form->actions();
    actions += form->findChildren<QAction*>();
    for (const QAction* a : std::as_const(actions))
        if (a->shortcuts().contains(key))
            return true;
    return false;
}

// The form's own size, widened and heightened so that its largest grid shows every visible
// column and about sixteen rows.
QSize preferredFormSize(QWidget* form)
{
    QSize s = form->sizeHint().expandedTo(QSize(480, 320));
    QTableView* grid = nullptr;
    for (QTableView* t : form->findChildren<QTableView*>())
        if (!grid || t->sizeHint().width() * t->sizeHint().height() > grid->sizeHint().width() * grid->sizeHint().height())
            grid = t;
    if (!grid)
        return s;
    const QHeaderView* h = grid->horizontalHeader();
    int columns = 0;
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c))
            columns += h->sectionSize(c);
    const int frame = 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    const int gridWidth = columns + (grid->verticalHeader()->isVisible() ? grid->verticalHeader()->sizeHint().width() : 0) + frame;
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    const int gridHeight = 16 * rowHeight + h->sizeHint().height() + frame;
    const QSize hint = grid->sizeHint();
    s.setWidth(qMax(s.width(), form->sizeHint().width() - hint.width() + gridWidth));
    s.setHeight(qMax(s.height(), form->sizeHint().height() - hint.height() + gridHeight));
    return s;
}

// The rectangle r moved (not resized) so that as much of it as fits lies inside bounds.
QRect keptInside(QRect r, const QRect& bounds)
{
    r.moveLeft(qBound(bounds.left(), r.left(), qMax(bounds.left(), bounds.right() - r.width() + 1)));
    r.moveTop(qBound(bounds.top(), r.top(), qMax(bounds.top(), bounds.bottom() - r.height() + 1)));
    return r;
}

// Where windows of the program may go: the screen of the main window (else the primary one)
// less the panels of the desktop.
QRect workArea()
{
    QWidget* main = g_area ? g_area->window() : nullptr;
    QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The frame of an MDI child. Whatever closes the window (its own 关闭 button or command, Esc,
// Ctrl+F4, the frame's close button, the program's end) closes the frame with it, after the
// window's own close question, asked once; so no empty frame is ever left and the 窗口 menu lists
// only open windows. Esc and Ctrl+F4 close the window unless it binds those keys itself. The
// frame opens at the size the user last gave that window class, else at one that shows the
// window's grid, and remembers a size the user changed when it closes.
class ChildFrame : public QMdiSubWindow {
public:
    ChildFrame(const QString& windowClass, QWidget* form) : m_class(windowClass)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(form);
        setWindowIcon(form->windowIcon());
        // The frame's menu would claim Ctrl+F4 (and Ctrl+W) too and make the key ambiguous, so
        // that nothing happens: the frame's own close action below holds it.
        if (QMenu* m = systemMenu())
            for (QAction* a : m->actions())
                a->setShortcuts({});
        QList<QKeySequence> keys;
        for (const QKeySequence& k : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_F4)})
            if (!bindsKey(form, k))
                keys << k;
        if (!keys.isEmpty()) {
            auto* a = new QAction(QStringLiteral("关闭"), this);
            a->setObjectName(QStringLiteral("actCloseFrame"));
            a->setShortcuts(keys);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            connect(a, &QAction::triggered, this, &QWidget::close);
            addAction(a);
        }
    }

    // Size at opening: remembered, else fitted to the window's grid; never beyond the work area,
    // and placed inside it. An area not yet on screen has no size to go by (a window made before
    // the main window is shown, like the alert lists after login, would open as a bare title
    // bar): the frame is sized when the area first shows, and follows the area while the main
    // window takes its final size (maximised by the window manager), until the user sizes it.
    void placeInitially(QMdiArea* area)
    {
        if (!area->isVisible()) {
            m_following = area;
            area->installEventFilter(this);
            area->viewport()->installEventFilter(this);
            return;
        }
        fit(area, true);
    }

protected:
    // Sizes the frame for the area as it is now; moved inside it unless the area is still to
    // place it.
    void fit(QMdiArea* area, bool move)
    {
        // An empty alert list closes its window before the area shows; its frame, still waiting
        // for the area, goes with the next turn of the event loop and has nothing to size.
        if (!widget())
            return;
        const QSize room = area->viewport()->size();
        const QSize decoration = (sizeHint() - widget()->sizeHint()).expandedTo(QSize(0, 0));
        QSize want;
        if (const std::optional<QSize> kept = windowsizes::load(settingsDb(), m_class))
            want = *kept;
        else
            want = preferredFormSize(widget()) + decoration;
        m_opened = want.boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room));
        resize(m_opened);
        // The area chose the place for the frame's first, smaller size: a wider frame there would
        // run off the right edge.
        if (move)
            QWidget::move(keptInside(geometry(), QRect(QPoint(0, 0), room)).topLeft());
    }

    void stopFollowing()
    {
        if (!m_following)
            return;
        m_following->removeEventFilter(this);
        m_following->viewport()->removeEventFilter(this);
        m_following = nullptr;
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (m_following && o == m_following && e->type() == QEvent::Show && !m_opened.isValid()) {
            // Before the area's own show places the frames added while it was hidden: it places
            // this one at its real size then.
            fit(m_following, false);
            return false;
        }
        if (m_following && o == m_following->viewport() && e->type() == QEvent::Resize && m_opened.isValid()) {
            // The area's final size: the frame fits it, unless the user has sized it meanwhile.
            if (size() != m_opened || isMaximized() || isMinimized())
                stopFollowing();
            else
                fit(m_following, true);
            return false;
        }
        if (o == widget() && e->type() == QEvent::Close && !m_closing) {
            // The window closes itself: its own close event decides (and asks), then the frame
            // goes with it.
            m_closing = true;
            QCoreApplication::sendEvent(o, e);
            if (e->isAccepted())
                close();
            m_closing = false;
            return true;
        }
        return QMdiSubWindow::eventFilter(o, e);
    }

    void closeEvent(QCloseEvent* e) override
    {
        const bool was = m_closing;
        m_closing = true;
        const QSize normal = isMaximized() || isMinimized() || isShaded() ? QSize() : size();
        QMdiSubWindow::closeEvent(e);
        m_closing = was;
        if (e->isAccepted() && normal.isValid() && m_opened.isValid() && normal != m_opened)
            windowsizes::save(settingsDb(), m_class, normal);
    }

private:
    QString m_class;
    QSize m_opened;
    QPointer<QMdiArea> m_following;   // the area whose size the frame follows, until the user sizes it
    bool m_closing = false;
};

// A modal window that is no QDialog (the dictionaries) becomes a dialog window of the main
// window: at the size the user last gave it, else one that shows its grid, centred on the main
// window inside the work area (not at the screen's corner over the menu bar), closed by Esc unless
// it binds Esc itself. It remembers a size the user changed when it goes.
class ModalWindowKeeper : public QObject {
public:
    ModalWindowKeeper(const QString& windowClass, QWidget* form) : QObject(form), m_class(windowClass), m_form(form)
    {
        setObjectName(kName);
        QWidget* main = g_area ? g_area->window() : nullptr;
        const Qt::WindowFlags keep = form->windowFlags() & ~Qt::WindowType_Mask;
        if (main && main != form)
            form->setParent(main, keep | Qt::Dialog);
        else
            form->setWindowFlags(keep | Qt::Dialog);
        if (!bindsKey(form, QKeySequence(Qt::Key_Escape))) {
            auto* a = new QAction(QStringLiteral("关闭"), form);
            a->setObjectName(QStringLiteral("actCloseWindow"));
            a->setShortcut(QKeySequence(Qt::Key_Escape));
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            connect(a, &QAction::triggered, form, &QWidget::close);
            form->addAction(a);
        }
        form->installEventFilter(this);
    }

    // Size and place for this showing.
    void place()
    {
        const QRect room = workArea();
        // Room for the window manager's frame and title bar around the window.
        const QSize inner = (room.size() - QSize(16, 48)).expandedTo(QSize(200, 150));
        // The size the window gave itself, else one that shows its grid.
        QSize want = m_form->testAttribute(Qt::WA_Resized) ? m_form->size() : preferredFormSize(m_form);
        if (const std::optional<QSize> kept = windowsizes::load(settingsDb(), m_class))
            want = *kept;
        m_opened = want.boundedTo(inner).expandedTo(m_form->minimumSizeHint().boundedTo(inner));
        m_form->resize(m_opened);
        QWidget* main = g_area ? g_area->window() : nullptr;
        QRect r(QPoint(0, 0), m_opened);
        r.moveCenter(main && main->isVisible() ? main->frameGeometry().center() : room.center());
        m_form->move(keptInside(r, room).topLeft());
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_form && e->type() == QEvent::Hide && m_opened.isValid()) {
            const QSize now = m_form->size();
            if (!m_form->isMaximized() && !m_form->isMinimized() && now != m_opened)
                windowsizes::save(settingsDb(), m_class, now);
            m_opened = QSize();
        }
        return false;
    }

public:
    static inline const QString kName = QStringLiteral("mediModalWindowKeeper");

private:
    QString m_class;
    QWidget* m_form;
    QSize m_opened;
};

// Dialogs without an owner open in the middle of the main window, not at its corner.
class DialogPlacer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show || !o->isWidgetType())
            return false;
        auto* d = qobject_cast<QDialog*>(o);
        QWidget* main = g_area ? g_area->window() : nullptr;
        if (!d || d->parentWidget() || !main || !main->isVisible() || d == main || d->property("mediPlaced").toBool())
            return false;
        d->setProperty("mediPlaced", true);
        QRect r(QPoint(0, 0), d->frameGeometry().size().expandedTo(d->sizeHint()));
        r.moveCenter(main->frameGeometry().center());
        d->move(r.topLeft());
        return false;
    }
};
QHash<QString, QPointer<QWidget>>& forms()
{
    static QHash<QString, QPointer<QWidget>> f;
    return f;
}
QHash<QString, bool>& kept()
{
    static QHash<QString, bool> k;
    return k;
}

bool isForm(const QWidget* w)
{
    if (qobject_cast<const QMenu*>(w))
        return false;
    const Qt::WindowType t = w->windowType();
    return t == Qt::Window || t == Qt::Dialog || t == Qt::Sheet;
}
} // namespace

void setMdiArea(QMdiArea* area)
{
    g_area = area;
    static DialogPlacer* placer = nullptr;
    if (area && !placer && qApp) {
        placer = new DialogPlacer(qApp);
        qApp->installEventFilter(placer);
    }
}
QMdiArea* mdiArea() { return g_area; }

int FormCount()
{
    int n = 0;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (isForm(w))
            ++n;
    if (g_area)
        n += int(g_area->subWindowList().size());
    return n;
}

QWidget* FindForm(const QString& key)
{
    auto it = forms().find(key);
    if (it == forms().end())
        return nullptr;
    if (it->isNull()) {
        forms().erase(it);
        kept().remove(key);
        return nullptr;
    }
    return it->data();
}

bool FormExists(const QString& key) { return FindForm(key) != nullptr; }

void KeepForm(const QString& key, QWidget* form)
{
    forms().insert(key, form);
    kept().insert(key, true);
}

void CloseForm(QWidget* form)
{
    if (!form)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        sub->close();
    else
        form->close();
}

QWidget* ShowChild(const QString& key, const FormFactory& make, ShowMode mode)
{
    QWidget* form = FindForm(key);
    if (!form) {
        if (FormCount() > kMaxForms) {
            ShowMsg(kTooManyFormsMsg, QStringLiteral("提示"));
            return nullptr;
        }
        form = make ? make() : nullptr;
        if (!form)
            return nullptr;
        forms().insert(key, form);
        if (mode == ShowMode::NonModal && g_area && !qobject_cast<QDialog*>(form)) {
            form->setAttribute(Qt::WA_DeleteOnClose);
            auto* frame = new ChildFrame(key, form);
            g_area->addSubWindow(frame);
            frame->placeInitially(g_area);
        } else if (mode == ShowMode::NonModal) {
            form->setAttribute(Qt::WA_DeleteOnClose);
        }
    }
    if (mode == ShowMode::Modal) {
        if (form->isVisible())
            form->hide();
        QPointer<QWidget> guard(form);
        if (auto* dlg = qobject_cast<QDialog*>(form)) {
            dlg->exec();
        } else {
            auto* keeper = static_cast<ModalWindowKeeper*>(
                form->findChild<QObject*>(ModalWindowKeeper::kName, Qt::FindDirectChildrenOnly));
            if (!keeper)
                keeper = new ModalWindowKeeper(key, form);
            keeper->place();
            form->setWindowModality(Qt::ApplicationModal);
            form->show();
            form->raise();
            form->activateWindow();
        }
        if (guard && !kept().value(key) && qobject_cast<QDialog*>(guard.data())) {
            forms().remove(key);
            delete guard.data();
        }
        return nullptr;
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
        sub->show();
        if (sub->isMinimized())
            sub->showNormal();
        form->show();
        g_area->setActiveSubWindow(sub);
    } else {
        form->show();
        form->raise();
        form->activateWindow();
    }
    return form;
}

WindowRegistry& WindowRegistry::instance()
{
    static WindowRegistry r;
    return r;
}

void WindowRegistry::add(const QString& command, const FormFactory& make) { m_factories.insert(command, make); }
void WindowRegistry::remove(const QString& command) { m_factories.remove(command); }
bool WindowRegistry::has(const QString& command) const { return m_factories.contains(command); }
FormFactory WindowRegistry::factory(const QString& command) const { return m_factories.value(command); }
