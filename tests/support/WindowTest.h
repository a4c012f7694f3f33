#pragma once
// What the window tests of the bills share: a window shown and made active, so that real key
// presses reach it offscreen, and a picture of it for a look by eye.

#include <QApplication>
#include <QDialog>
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

} // namespace medi::test
