/*
 * Gets a password from an environment variable or from the controlling terminal with echo off, and
 * uses it to log an operator in. readSecret feeds logIn, and logInWithRight wraps logIn with a
 * check for a named account and, after the login, a check of one right in CurrentRights.
 */
#include "apps/medictl/CliSecret.h"

#include "core/Login.h"
#include "core/MessageSink.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"

#include <QByteArray>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace medictl {

QString readSecret(const char* envName, const QString& prompt)
{
    const QByteArray env = qgetenv(envName);
    // isNull, not isEmpty: a variable set to an empty value is used as the password and no prompt
    // is shown.
    if (!env.isNull())
        return QString::fromUtf8(env);
    // O_NOCTTY keeps the open from making this the controlling terminal; O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const QByteArray p = prompt.toUtf8();
    if (::write(fd, p.constData(), size_t(p.size())) < 0) {
        ::close(fd);
        return {};
    }
    termios old{};
    // When the descriptor is not a terminal, tcgetattr fails and the echo settings are left alone,
    // both here and when restoring.
    const bool isTerm = tcgetattr(fd, &old) == 0;
    if (isTerm) {
        termios noEcho = old;
        noEcho.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fd, TCSANOW, &noEcho);
    }
    std::string line;
    char c = 0;
    // Bytes are read one at a time up to a newline, end of input or an error; multi-byte UTF-8 is
    // decoded only at the end.
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    if (isTerm)
        tcsetattr(fd, TCSANOW, &old);
    // The user's Enter was not echoed, so the newline is written here to move past the prompt
    // line.
    [[maybe_unused]] const ssize_t ignored = ::write(fd, "\n", 1);
    ::close(fd);
    // Drops the carriage return of a terminal that ends lines with CR LF.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

bool logIn(const QSqlDatabase& db, const QString& user)
{
    login::Session session(db);
    return session.attempt(user, readSecret("MEDICTL_PASSWORD", QStringLiteral("密码: "))) == login::Result::Success;
}

int logInWithRight(const QSqlDatabase& db, const QString& user, int right)
{
    if (user.trimmed().isEmpty()) {
        std::fprintf(stderr, "%s\n", QStringLiteral("请用 --user 指定操作员").toUtf8().constData());
        return 2;
    }
    if (!logIn(db, user))
        return 2;
    // A right of 0 skips the check, so any logged-in operator passes.
    if (right > 0 && !TYqString::HasRight(CurrentRights, right)) {
        ShowMsg(kNoRightMsg, kNoRightCaption, MsgIcon::Warning);
        return 1;
    }
    return 0;
}

} // namespace medictl
