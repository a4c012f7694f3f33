/*
 * Starts a TdmSys for a test as a workstation would. For PostgreSQL, it first writes into the
 * workstation's inf.db the server, database and user of the scratch database, taken from
 * MEDI_TEST_PG. For SQLite, every workstation is pointed at the shared data folder. One counter
 * numbers both the temporary settings connections and each data module's connection prefix, so
 * several modules can run side by side in one process.
 */
#include "tests/support/SysFixture.h"

#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/Transaction.h"

#include <QAtomicInt>
#include <QDir>

namespace medi::test {

namespace {
QAtomicInt g_sysCounter;

void pointAtServer(const QString& infFile, const ScratchDatabase& db)
{
    const QString name = QStringLiteral("prep_inf_%1").arg(g_sysCounter.fetchAndAddOrdered(1));
    {
        // The settings file gets its schema and at least one TST_Setup row before the server
        // settings are written into it.
        QSqlDatabase info = openSqlite(name, infFile);
        schemasetup::ensure(info, schema::Store::Info);
        if (!sql::hasRows(info, QStringLiteral("SELECT ID FROM TST_Setup")))
            sql::exec(info, QStringLiteral("INSERT INTO TST_Setup (UID,PWD,DBN,SVR) VALUES ('','','','')"));
        QString host, port, user;
        for (const QString& p : pgConnectInfo().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (p.startsWith(QLatin1String("host=")))
                host = p.mid(5);
            else if (p.startsWith(QLatin1String("port=")))
                port = p.mid(5);
            else if (p.startsWith(QLatin1String("user=")))
                user = p.mid(5);
        }
        // The server is written as host, or host:port when a port is given; for example, "host=/s
        // port=5433" gives "/s:5433".
        TdmSys::writeServerSettings(info, {port.isEmpty() ? host : host + QLatin1Char(':') + port, db.pgDatabaseName(), user});
        // The connection is closed and its handle dropped at the end of this scope before
        // removeDatabase.
        info.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

std::unique_ptr<TdmSys> startSys(const ScratchDatabase& db, const QString& folder, Program program,
                                 const QString& workstationFolder)
{
    // The business database lies in folder (SQLite); a second workstation has its own settings
    // and scratch files in workstationFolder but the same business data.
    QString ws = workstationFolder.isEmpty() ? folder : workstationFolder;
    if (db.engine() == schema::Engine::PostgreSQL) {
        pointAtServer(ws + QStringLiteral("/inf.db"), db);
    } else if (ws != folder) {
        // SQLite workstations share the data folder; only PostgreSQL has separate folders.
        ws = folder;
    }
    SysOptions opt;
    opt.program = program;
    opt.dataDir = ws;
    // A distinct prefix keeps two data modules in one process from sharing connection names.
    opt.connectionPrefix = QStringLiteral("ws%1_").arg(g_sysCounter.fetchAndAddOrdered(1));
    opt.compactOnExit = false;
    return std::make_unique<TdmSys>(opt);
}

} // namespace medi::test
