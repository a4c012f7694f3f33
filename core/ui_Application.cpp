#include "core/ui_Application.h"

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"

TMediApplication::TMediApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    failure::installLogHandler();
}

bool TMediApplication::notify(QObject* receiver, QEvent* event)
{
    QString text, caption = QStringLiteral("错误");
    try {
        return QApplication::notify(receiver, event);
    } catch (const BusinessError& e) {
        text = failure::describe(e, QStringLiteral("event"));
        caption = e.caption();
    } catch (const std::exception& e) {
        text = failure::describe(e, QStringLiteral("event"));
    } catch (...) {
        text = failure::describeUnknown(QStringLiteral("event"));
    }
    // One box at a time: a failure while the box is up (its own events) is only logged.
    if (!m_showing) {
        m_showing = true;
        ShowMsg(text, caption, MsgIcon::Error);
        m_showing = false;
    }
    return true;
}
