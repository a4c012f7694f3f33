#pragma once
// The .dbb file itself: a SQLite file in the business schema plus the manifest table TBK_Manifest
// (Name, Value). Written under a temporary name beside the target and put in place only when
// complete (synced, mode 0600, renamed over the target); read only through a read-only connection.

#include "maintenance/Backup.h"

#include <QSqlDatabase>
#include <QString>

namespace dbb {

inline const QString kManifestTable = QStringLiteral("TBK_Manifest");

class PendingFile {
public:
    // An empty file of the business schema (tables and indexes) with the manifest table.
    static PendingFile create(const QString& target);
    // A consistent copy of a SQLite business database (VACUUM INTO), plus the manifest table.
    static PendingFile snapshotOf(const QSqlDatabase& source, const QString& target);

    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    ~PendingFile();   // removes the temporary file unless committed

    QSqlDatabase db() const;
    // Closes the file, syncs it, makes it 0600 and renames it over the target.
    void commit();

private:
    PendingFile(const QString& target, const QString& temp);
    void open();
    void close();
    QString m_target, m_temp, m_conn;
    bool m_done = false;
};

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    QSqlDatabase db() const;

private:
    QString m_conn;
};

void writeManifest(const QSqlDatabase& db, const backup::Manifest& m);
// Checks the file's integrity and reads its manifest; throws DbError when it is not a .dbb.
backup::Manifest readManifest(const QSqlDatabase& db);
// Every business table of this version is there with all its columns; throws DbError otherwise.
void checkTables(const QSqlDatabase& db);

} // namespace dbb
