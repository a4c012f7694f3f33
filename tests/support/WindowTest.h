#pragma once
// What the window tests of the bills share: a window shown and made active, so that real key
// presses reach it offscreen, and a picture of it for a look by eye.

#include <QApplication>
#include <QSize>
#include <QString>
#include <QTest>
#include <QWidget>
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

} // namespace medi::test
