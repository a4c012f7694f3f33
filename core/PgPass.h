#pragma once
// The PostgreSQL password lives in the user's libpq password file (PGPASSFILE or ~/.pgpass,
// mode 0600), never in the workstation settings.

#include <QString>

namespace pgpass {
QString filePath();
// Adds or replaces the line for host, port, database and user. Throws DbError on failure.
void store(const QString& host, int port, const QString& database, const QString& user, const QString& password);
}
