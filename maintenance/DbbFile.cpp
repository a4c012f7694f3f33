/*
 * Builds and reads .dbb files. A PendingFile owns a uniquely named SQLite connection on a ".tmp"
 * file beside its target. create or snapshotOf fills that file, the caller writes rows and the
 * manifest through db(), and commit puts the file in place by syncing and renaming it. A
 * PendingFile destroyed without commit deletes its temporary file. ReadOnlyFile opens an existing
 * file without write access, and readManifest and checkTables then decide whether that file is a
 * .dbb of this schema.
 */
#include "maintenance/DbbFile.h"

#include "core/DbError.h"
#include "core/FileModes.h"
#include "core/Sql.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace dbb {

namespace {

QString nextConnectionName()
{
    // One counter serves the whole process, so every file object gets its own connection name
    // (dbb_0, dbb_1, …) and two open files never share a Qt connection.
    static QAtomicInt n;
    return QStringLiteral("dbb_%1").arg(n.fetchAndAddRelaxed(1));
}

void syncPath(const QString& path, int flags)
{
    // This is used both on the written file and on its folder; syncing the folder makes the rename
    // itself durable.
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        throw DbError(QStringLiteral("sync"), path);
    // The descriptor is closed before the result is checked, so a failed fsync still releases it.
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw DbError(QStringLiteral("sync"), path);
}

QString value(const QSqlDatabase& db, const char* name)
{
    return sql::scalar(db, QStringLiteral("SELECT Value FROM TBK_Manifest WHERE Name=?"), {QString::fromLatin1(name)}).toString();
}

} // namespace

PendingFile::PendingFile(const QString& target, const QString& temp)
    : m_target(target), m_temp(temp), m_conn(nextConnectionName())
{
}

PendingFile::PendingFile(PendingFile&& o) noexcept
    : m_target(std::move(o.m_target)), m_temp(std::move(o.m_temp)), m_conn(std::move(o.m_conn)), m_done(o.m_done)
{
    // The moved-from object must not delete the temporary file this one now owns; create and
    // snapshotOf return by value and rely on this.
    o.m_done = true;
}

PendingFile::~PendingFile()
{
    if (m_done)
        return;
    // The connection is closed first so that SQLite holds no handle on the files being removed;
    // the journal may be left by an unfinished transaction.
    close();
    QFile::remove(m_temp);
    QFile::remove(m_temp + QStringLiteral("-journal"));
}

void PendingFile::open()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conn);
    db.setDatabaseName(m_temp);
    if (!db.open())
        throw DbError(QStringLiteral("dbb open"), db.lastError().text());
}

void PendingFile::close()
{
    if (!QSqlDatabase::contains(m_conn))
        return;
    {
        // The handle lives in its own scope so it is released before removeDatabase, which expects
        // no live copies of the connection.
        QSqlDatabase db = QSqlDatabase::database(m_conn, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_conn);
}

QSqlDatabase PendingFile::db() const
{
    return QSqlDatabase::database(m_conn, false);
}

PendingFile PendingFile::create(const QString& target)
{
    PendingFile f(target, target + QStringLiteral(".tmp"));
    // Without this removal, a temporary file left by an earlier failed run would be reused.
    QFile::remove(f.m_temp);
    // Private from its first byte: the copy holds everything the books hold.
    filemodes::createPrivateFile(f.m_temp);
    f.open();
    const QSqlDatabase db = f.db();
    // All schema statements run in one transaction, so the file gets either the whole schema or
    // none of it.
    sql::exec(db, QStringLiteral("BEGIN"));
    for (const QString& s : schema::createStatements(schema::Store::Dat, schema::Engine::SQLite))
        sql::exec(db, s);
    sql::exec(db, QStringLiteral("CREATE TABLE TBK_Manifest (Name TEXT PRIMARY KEY, Value TEXT)"));
    sql::exec(db, QStringLiteral("COMMIT"));
    return f;
}

PendingFile PendingFile::snapshotOf(const QSqlDatabase& source, const QString& target)
{
    PendingFile f(target, target + QStringLiteral(".tmp"));
    QFile::remove(f.m_temp);
    // VACUUM INTO fills an empty file and keeps its mode.
    filemodes::createPrivateFile(f.m_temp);
    // VACUUM INTO writes only into an absent or empty file, which is why the old file is removed
    // and a fresh empty one is created above.
    sql::exec(source, QStringLiteral("VACUUM INTO ?"), {f.m_temp});
    f.open();
    const QSqlDatabase db = f.db();
    // A single self-contained file, whatever journal the books use.
    sql::exec(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    // The source may carry a manifest of its own; this file gets a fresh, empty one.
    sql::exec(db, QStringLiteral("DROP TABLE IF EXISTS TBK_Manifest"));
    sql::exec(db, QStringLiteral("CREATE TABLE TBK_Manifest (Name TEXT PRIMARY KEY, Value TEXT)"));
    return f;
}

void PendingFile::commit()
{
    {
        QSqlQuery q(db());
        // This leaves WAL mode if the file was in it, so the renamed target is a single file with
        // no -wal or -shm file beside it.
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")))
            throw DbError(QStringLiteral("dbb journal"), q.lastError().text());
    }
    // The connection is closed before the rename so that every page is in the temporary file when
    // it is synced.
    close();
    filemodes::narrow(m_temp, filemodes::groupShared(QFileInfo(m_target).absolutePath()));
    syncPath(m_temp, O_RDONLY);
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0)
        throw DbError(QStringLiteral("dbb rename"), m_target);
    syncPath(QFileInfo(m_target).absolutePath(), O_RDONLY | O_DIRECTORY);
    // This is set only after the folder sync; any earlier throw leaves m_done false, and the
    // destructor then removes the temporary file.
    m_done = true;
}

ReadOnlyFile::ReadOnlyFile(const QString& path) : m_conn(nextConnectionName())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conn);
    db.setDatabaseName(path);
    // The connection is read-only at the SQLite level, so checking a chosen file cannot change it.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open())
        throw DbError(QStringLiteral("dbb open"), db.lastError().text());
}

ReadOnlyFile::~ReadOnlyFile()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_conn, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_conn);
}

QSqlDatabase ReadOnlyFile::db() const
{
    return QSqlDatabase::database(m_conn, false);
}

void writeManifest(const QSqlDatabase& db, const backup::Manifest& m)
{
    const QList<std::pair<const char*, QString>> rows{
        {"Kind", m.whole ? QStringLiteral("whole") : QStringLiteral("partial")},
        {"DateFrom", m.from.toString(Qt::ISODate)},
        {"DateTo", m.to.toString(Qt::ISODate)},
        {"Bills", m.bills ? QStringLiteral("1") : QStringLiteral("0")},
        {"Master", m.master ? QStringLiteral("1") : QStringLiteral("0")},
        {"SchemaVersion", QString::number(m.schemaVersion)},
        {"Created", m.created.toString(Qt::ISODate)},
        {"Installation", m.installation},
    };
    // Clearing first keeps one row per name when a manifest is written twice; the eight names are
    // always rewritten together.
    sql::exec(db, QStringLiteral("DELETE FROM TBK_Manifest"));
    for (const auto& [name, v] : rows)
        sql::exec(db, QStringLiteral("INSERT INTO TBK_Manifest (Name, Value) VALUES (?, ?)"), {QString::fromLatin1(name), v});
}

backup::Manifest readManifest(const QSqlDatabase& db)
{
    // Integrity is checked first, so a damaged file is refused before any of its tables is read.
    const QString check = sql::scalar(db, QStringLiteral("PRAGMA integrity_check")).toString();
    if (check != QLatin1String("ok"))
        throw DbError(QStringLiteral("integrity"), check);
    if (!sql::tableExists(db, kManifestTable))
        throw DbError(QStringLiteral("no manifest"), db.databaseName());
    backup::Manifest m;
    const QString kind = value(db, "Kind");
    // Any other kind, including an absent one, means the file is not taken as a .dbb.
    if (kind != QLatin1String("whole") && kind != QLatin1String("partial"))
        throw DbError(QStringLiteral("manifest kind"), kind);
    m.whole = kind == QLatin1String("whole");
    m.from = QDate::fromString(value(db, "DateFrom"), Qt::ISODate);
    m.to = QDate::fromString(value(db, "DateTo"), Qt::ISODate);
    m.bills = value(db, "Bills") == QLatin1String("1");
    m.master = value(db, "Master") == QLatin1String("1");
    m.schemaVersion = value(db, "SchemaVersion").toInt();
    m.created = QDateTime::fromString(value(db, "Created"), Qt::ISODate);
    m.installation = value(db, "Installation");
    // Only a partial file with bills needs its period; a whole file, or a partial one without
    // bills, may carry empty or invalid dates.
    if (!m.whole && m.bills && (!m.from.isValid() || !m.to.isValid()))
        throw DbError(QStringLiteral("manifest period"), db.databaseName());
    return m;
}

void checkTables(const QSqlDatabase& db)
{
    for (const QString& t : backup::wholeTables()) {
        QStringList cols;
        for (const auto& c : schema::findTable(t)->columns)
            cols << c.name;
        // WHERE 1=0 reads no rows. The statement only has to prepare, and preparing fails when the
        // table or any listed column is missing.
        sql::exec(db, QStringLiteral("SELECT ") + cols.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + t + QStringLiteral(" WHERE 1=0"));
    }
}

} // namespace dbb
