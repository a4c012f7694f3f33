#pragma once
// Creates a store's tables on first use and brings an older store up to the current version.

#include "schema/SchemaDef.h"

#include <QSqlDatabase>

namespace schemasetup {
// Creates or upgrades; throws DbError. Safe when two workstations start at once: the check and
// the creation happen inside one writing transaction.
void ensure(const QSqlDatabase& db, schema::Store store);
// The version the store is at; 0 when it has no schema yet.
int version(const QSqlDatabase& db);
}
