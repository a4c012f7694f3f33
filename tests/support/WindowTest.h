#pragma once
// What the window tests share: a window shown and made active, so that real key presses reach it
// offscreen, a picture of it for a look by eye, the dialog a command opens, text as an input
// method commits it, and the prescription registration filled in.

#include "framework/ui_DBControls.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace medi::test {

// With MEDI_SCREENSHOTS=DIR the window is saved as DIR/name.png.
inline void snapshot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("MEDI_SCREENSHOTS");
    if (!dir.isEmpty())
        w->window()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

inline void showActive(QWidget* w, QSize size)
{
    w->resize(size);
    w->show();
    QApplication::setActiveWindow(w->window());
    w->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
}

// Runs fn on the modal window once it is up (a modal window blocks the caller's exec()). The
// polling belongs to context: when the test's window goes, a poll still pending goes with it.
inline void whenModal(QObject* context, std::function<void(QWidget*)> fn, int tries = 500)
{
    QTimer::singleShot(20, context, [context, fn, tries] {
        // Up means shown and active, as the operator would find it (its focus set): on a busy
        // machine activation can come a moment after the window.
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && w->isActiveWindow()) {
            const QPointer<QWidget> up(w);
            fn(w);
            // A fatal failure inside fn returns early: close the window so the test fails
            // instead of waiting in exec() for ever.
            if (::testing::Test::HasFatalFailure() && up && up->isVisible())
                up->close();
            return;
        }
        if (w && w->isVisible())
            w->activateWindow();
        if (tries > 0) {
            whenModal(context, fn, tries - 1);
            return;
        }
        ADD_FAILURE() << "no modal window came up";
        // Close what did come up, so the caller's exec() returns and the test fails instead of hanging.
        if (w)
            w->close();
    });
}

// The visible top-level window of class T (the dialog a command opened), or nullptr.
template <class T>
T* modal()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Runs steps inside the next modal loop (a dialog's exec()).
inline void whenShown(std::function<void()> steps) { QTimer::singleShot(0, std::move(steps)); }

// The line edit a field is typed into: the field itself, or the edit of a date or lookup field.
inline QLineEdit* lineOf(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e;
    if (auto* d = qobject_cast<TZtDBEditDate*>(w))
        return d->edit();
    if (auto* l = qobject_cast<TZtDBLookupComboBoxEx*>(w))
        return l->edit();
    return nullptr;
}

// Text as an input method commits it: the way Chinese reaches a field (the focus stays where it is).
inline void commitText(QWidget* w, const QString& text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

// The prescription registration (its dialog up) filled in: the patient, the hospital, the doctor
// and the prescription. Confirming it is left to the test.
inline void fillPrescription(QWidget* dialog, const QString& patient, const QString& hospital, const QString& doctor,
                             const QString& prescription)
{
    commitText(dialog->findChild<QLineEdit*>(QStringLiteral("edtIllName")), patient);
    commitText(dialog->findChild<QLineEdit*>(QStringLiteral("edtHistory")), hospital);
    commitText(dialog->findChild<QLineEdit*>(QStringLiteral("edtDoctor")), doctor);
    commitText(dialog->findChild<QWidget*>(QStringLiteral("memContent")), prescription);
}

} // namespace medi::test
