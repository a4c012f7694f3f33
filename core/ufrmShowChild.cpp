#include "core/ufrmShowChild.h"

#include "core/MessageSink.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace {
QPointer<QMdiArea> g_area;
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

void setMdiArea(QMdiArea* area) { g_area = area; }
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
            QMdiSubWindow* sub = g_area->addSubWindow(form);
            sub->setAttribute(Qt::WA_DeleteOnClose);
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
            form->setWindowModality(Qt::ApplicationModal);
            form->show();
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
