#pragma once
// Secrets for medictl: an operator's password (or a server password) is taken from an
// environment variable or typed at the terminal without echo, never from the command line. The
// terminal is the controlling one (/dev/tty), so a password can still be typed while standard
// input carries a JSON bill or a CSV file.

#include <QSqlDatabase>
#include <QString>

namespace medictl {

// The variable's value when it is set (even to empty); else the text typed at the terminal after
// the prompt; else (no terminal) an empty text.
QString readSecret(const char* envName, const QString& prompt);

// Logs the operator in on db with the password from MEDICTL_PASSWORD, else typed at the terminal
// without echo (never an argument); true when the login succeeded.
bool logIn(const QSqlDatabase& db, const QString& user);

// The gate of every command that reads or writes business data: an operator named with --user,
// logged in, holding the right (0: any operator). 0 when the command may go on; else the message
// has been shown and the result is the exit code: 2 without an account or with a failed login,
// 1 without the right.
int logInWithRight(const QSqlDatabase& db, const QString& user, int right);

} // namespace medictl
