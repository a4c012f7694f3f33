/*
 * Makes Enter act like Tab in data-entry forms. EnterMovesFocus gives one shared filter, owned by
 * the form, to each line edit, combo box and spin box that exists at the time of the call. The
 * filter takes plain Enter or Return key presses and moves focus forward to the next enabled,
 * visible, tab-focusable widget in the same window.
 */
#include "core/ufrmEnterKey.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace {
class EnterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(ev);
        // The keypad modifier is masked off so the keypad Enter also counts. Enter with any other
        // modifier passes through untouched.
        if ((ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter)
            || (ke->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w)
            return false;
        // An open drop-down list takes Enter as its choice.
        if (auto* cb = qobject_cast<QComboBox*>(w); cb && cb->view() && cb->view()->isVisible())
            return false;
        // The line edit inside an editable combo box: move on from the combo box.
        QWidget* from = w;
        if (auto* cb = qobject_cast<QComboBox*>(w->parentWidget()); cb && cb->lineEdit() == w)
            from = cb;
        QWidget* top = from->window();
        QWidget* next = from->nextInFocusChain();
        // Skips widgets that cannot take Tab focus or belong to another window. It also skips the
        // inner line edit of a combo box, so focus lands on the combo box itself. The search stops
        // if it wraps back to the starting widget.
        while (next && next != from && (!next->isEnabled() || !next->isVisible() || next->focusPolicy() == Qt::NoFocus
                                        || !(next->focusPolicy() & Qt::TabFocus) || next->window() != top
                                        || (qobject_cast<QComboBox*>(next->parentWidget())
                                            && qobject_cast<QComboBox*>(next->parentWidget())->lineEdit() == next)))
            next = next->nextInFocusChain();
        if (next && next != from)
            next->setFocus(Qt::TabFocusReason);
        // Enter is consumed even when no other field qualifies, so it never reaches the dialog's
        // default button.
        return true;
    }
};
} // namespace

void EnterMovesFocus(QWidget* form)
{
    // Owned by the form, the filter is deleted with it. Widgets added after this call do not get
    // the filter.
    auto* filter = new EnterFilter(form);
    const auto edits = form->findChildren<QWidget*>();
    for (QWidget* w : edits)
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
            w->installEventFilter(filter);
}
