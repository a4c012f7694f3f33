#pragma once
// Opening a file or web address with the desktop's program (help page, maker's web site). When
// no opener is installed, or the one started reports that it could not open the address, the
// user is told with the given message instead of nothing happening.

#include <QString>
#include <QUrl>
#include <functional>

namespace desktop {
// Starts the opener and returns; failure is reported by ShowMsg(failMessage) as soon as it is known
// (at once when nothing can be started, else when the opener ends with an error status).
void open(const QUrl& url, const QString& failMessage, const QString& caption);
// How an address is opened; the function calls failed() when it could not be. Tests replace it.
using Opener = std::function<void(const QUrl& url, const std::function<void()>& failed)>;
void setOpener(Opener opener);   // an empty opener restores the desktop's
} // namespace desktop
