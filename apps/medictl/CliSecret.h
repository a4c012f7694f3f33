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

} // namespace medictl
