/*
 * Draws an animated wait dialog and shows it for the life of a WaitScope. Showing starts a 90 ms
 * timer and the wait cursor; hiding, or losing activation to another window, stops both. WaitScope
 * reuses the form kept under TfrmWait when there is one, else makes its own and deletes it at the
 * end.
 */
#include "core/ufrmWait.h"

#include "core/ufrmShowChild.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QtMath>

TfrmWait::TfrmWait(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("TfrmWait"));
    setFixedSize(320, 90);
    m_timer = new QTimer(this);
    m_timer->setInterval(90);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Each tick moves the head of the ring one of twelve positions, and update() schedules the
        // repaint that reads m_step.
        m_step = (m_step + 1) % 12;
        update();
    });
}

bool TfrmWait::animating() const { return m_timer->isActive(); }

void TfrmWait::start()
{
    m_timer->start();
    // m_cursor keeps the override cursor pushed at most once, so stop() pops exactly what start()
    // pushed even when start() runs again.
    if (!m_cursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursor = true;
    }
}

void TfrmWait::stop()
{
    m_timer->stop();
    if (m_cursor) {
        QApplication::restoreOverrideCursor();
        m_cursor = false;
    }
}

void TfrmWait::showEvent(QShowEvent* e)
{
    // Centres on the window's own screen, or on the primary screen before it has one.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
    start();
}

void TfrmWait::hideEvent(QHideEvent* e)
{
    stop();
    QDialog::hideEvent(e);
}

void TfrmWait::changeEvent(QEvent* e)
{
    // Losing the focus to another window ends the animation and gives the cursor back.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && QApplication::activeWindow())
        stop();
    QDialog::changeEvent(e);
}

void TfrmWait::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    p.setPen(QPen(palette().mid().color(), 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // A turning ring of twelve dots.
    const QPointF c(45, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        const qreal a = qDegreesToRadians(30.0 * i);
        // age counts ticks since the head passed dot i: with m_step 3, dot 3 has age 0 and alpha
        // 255, while dot 4 has age 11 and alpha 57.
        const int age = (m_step - i + 12) % 12;
        QColor dot(200, 0, 0);
        dot.setAlpha(255 - age * 18);
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(c + QPointF(16 * qCos(a), 16 * qSin(a)), 3.2, 3.2);
    }
    p.setPen(QColor(220, 0, 0));
    QFont f = font();
    f.setPointSize(11);
    p.setFont(f);
    p.drawText(QRect(80, 0, width() - 90, height()), Qt::AlignVCenter | Qt::AlignLeft, kWaitText);
}

WaitScope::WaitScope()
{
    m_wait = qobject_cast<TfrmWait*>(FindForm(QStringLiteral("TfrmWait")));
    if (!m_wait) {
        m_wait = new TfrmWait;
        m_own = true;
    }
    m_wait->show();
    m_wait->repaint();
    // Events run once, with user input left out, so the dialog is painted before the caller blocks
    // on its work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

WaitScope::~WaitScope()
{
    m_wait->hide();
    // A shared form is only hidden, because it stays registered.
    if (m_own)
        delete m_wait;
}
