#include "core/ui_Desktop.h"

#include "core/MessageSink.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace desktop {

namespace {
// xdg-open when the desktop has it: it is the opener Qt would start, and its exit status says
// whether a program took the address (QDesktopServices only says whether it started).
void desktopOpen(const QUrl& url, const std::function<void()>& failed)
{
    const QString xdg = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdg.isEmpty()) {
        if (!QDesktopServices::openUrl(url))
            failed();
        return;
    }
    auto* p = new QProcess(QCoreApplication::instance());
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    auto once = std::make_shared<bool>(false);
    auto fail = [failed, once] {
        if (!*once) {
            *once = true;
            failed();
        }
    };
    QObject::connect(p, &QProcess::errorOccurred, p, [p, fail](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            fail();
            p->deleteLater();
        }
    });
    QObject::connect(p, &QProcess::finished, p, [p, fail](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            fail();
        p->deleteLater();
    });
    p->start(xdg, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
}

Opener& opener()
{
    static Opener o = desktopOpen;
    return o;
}
} // namespace

void setOpener(Opener o) { opener() = o ? std::move(o) : Opener(desktopOpen); }

void open(const QUrl& url, const QString& failMessage, const QString& caption)
{
    opener()(url, [failMessage, caption] { ShowMsg(failMessage, caption, MsgIcon::Warning); });
}

} // namespace desktop
