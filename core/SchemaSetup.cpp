/*
 * Brings a store's schema to the version this program expects. version reads the highest number in
 * TS_SchemaVersion, or 0 when that table does not exist. ensure creates and seeds an empty store,
 * then applies each upgrade of this store whose target is above the version reached, in the order
 * schema::upgrades lists them. Creation and each upgrade run in a WriteTransaction of their own
 * and read the version again inside it, so a step another workstation finished while this one
 * waited is skipped.
 */
#include "core/SchemaSetup.h"

#include "core/BatchDate.h"
#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/Transaction.h"

namespace schemasetup {

namespace {
const QString kVersionTable = QStringLiteral("TS_SchemaVersion");

void runAll(const QSqlDatabase& db, const QStringList& statements)
{
    for (const QString& s : statements)
        sql::exec(db, s);
}

void addMissingColumns(const QSqlDatabase& db, const std::vector<schema::NewColumn>& columns, schema::Engine engine)
{
    for (const schema::NewColumn& c : columns) {
        const QString table = QString::fromLatin1(c.table), column = QString::fromLatin1(c.column);
        if (!sql::columnExists(db, table, column))
            sql::exec(db, schema::addColumnStatement(table, column, engine));
    }
}

// Steps whose data change needs the program's own rules rather than SQL: run after the step's
// statements, inside its transaction.
void runDataStep(const QSqlDatabase& db, schema::Store store, int toVersion)
{
    if (store == schema::Store::Dat && toVersion == 3)
        batchdate::convertStoredRows(db);
}
}

int version(const QSqlDatabase& db)
{
    if (!sql::tableExists(db, kVersionTable))
        return 0;
    return sql::scalar(db, QStringLiteral("SELECT MAX(Version) FROM TS_SchemaVersion")).toInt();
}

void ensure(const QSqlDatabase& db, schema::Store store)
{
    const schema::Engine engine = Dialect::of(db).engine();
    const int target = schema::currentVersion(store);
    int have = version(db);
    if (have == target)
        return;
    if (have == 0) {
        WriteTransaction tx(db);
        // Another workstation may have created it while we waited for the lock.
        if (version(db) == 0) {
            runAll(db, schema::createStatements(store, engine));
            runAll(db, schema::seedStatements(store, engine));
        }
        tx.commit();
        // Read again after the commit, since the store may now be at a version set by this or
        // another workstation's creation.
        have = version(db);
    }
    // A store newer than the program is refused before any upgrade touches it.
    if (have > target)
        throw DbError(QStringLiteral("数据库版本高于程序版本"),
                      QStringLiteral("database version %1, program version %2").arg(have).arg(target));
    for (const schema::Upgrade& u : schema::upgrades()) {
        if (u.store != store || u.toVersion <= have)
            continue;
        WriteTransaction tx(db);
        if (version(db) < u.toVersion) {
            // Only columns that columnExists reports missing are added, and before the step's own
            // statements run.
            addMissingColumns(db, u.columns, engine);
            runAll(db, u.statements(engine));
            runDataStep(db, store, u.toVersion);
            sql::exec(db, QStringLiteral("UPDATE TS_SchemaVersion SET Version=?"), {u.toVersion});
        }
        tx.commit();
        // The version held here advances to the step just applied or found applied, so later steps
        // are compared with it.
        have = u.toVersion;
    }
}

} // namespace schemasetup
