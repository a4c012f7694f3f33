#pragma once
// Backup and restore of the business books through .dbb files.
//
// A .dbb file is a SQLite database in the business schema of this version (whatever engine the
// books live on), plus one table TBK_Manifest saying what it holds: the whole books, or a part
// (the bills of a period and/or the master and system data). The whole backup of a SQLite file is
// a consistent snapshot (VACUUM INTO), never a copy of a live file; a PostgreSQL installation is
// read in one snapshot transaction and written into the same format.
//
// Restores open the file read-only and check it first (integrity, manifest, version, tables);
// the whole restore replaces every table's rows in one writing transaction after a safety copy of
// the books (datbk.dbb in the data folder), checks the result and puts the safety copy back when
// the check fails. Failures are BusinessError with the system's message; nothing is half-written.

#include "schema/SchemaDef.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class TdmSys;

namespace backup {

inline const QString kBackupDone = QStringLiteral("数据库已成功备份!");
inline const QString kBackupFailed = QStringLiteral("备份失败，可能是磁盘空间不够，或者其它用户正使用数据!");
inline const QString kCreateFailed = QStringLiteral("创建备份文件失败!");
inline const QString kOverwrite = QStringLiteral("文件已存在, 覆盖它吗?");
inline const QString kFileMissing = QStringLiteral("备份文件不存在!");
inline const QString kOpenFailed = QStringLiteral("打开备份文件失败!");
inline const QString kRestoreDone = QStringLiteral("数据库恢复成功!");
inline const QString kSafetyFailed = QStringLiteral("恢复失败，可能其它用户正使用数据!");
inline const QString kRestoreFailed = QStringLiteral("恢复失败，可能是磁盘空间不够，或者其它用户正使用数据!");
inline const QString kPartRestoreFailed = QStringLiteral("数据恢复失败，可能是其它用户正使用数据!");
inline const QString kNotBackupFile = QStringLiteral("该文件不是本系统的备份文件或已损坏,未恢复任何数据!");
inline const QString kNotWhole = QStringLiteral("该文件只是部分数据的备份,不能用来恢复整个数据库!");
inline const QString kNoMaster = QStringLiteral("该备份文件不含系统设置、操作员、信息中心及库存信息,不能恢复这些资料!");
inline const QString kNoBills = QStringLiteral("该备份文件不含单据,不能恢复单据!");
inline const QString kOtherVersion = QStringLiteral("备份文件的数据版本(%1)与本系统的数据版本(%2)不同,不能恢复!");
inline const QString kOutsidePeriod = QStringLiteral("恢复期间超出了备份文件的期间(%1 至 %2)!");
inline const QString kRolledBack = QStringLiteral("恢复后的数据检查未通过,已还原为恢复前的数据!");
inline const QString kOwnFile = QStringLiteral("不能使用系统自身的数据文件作为备份文件!");

// The books a backup reads or a restore writes.
struct Books {
    QSqlDatabase cnn;
    schema::Engine engine = schema::Engine::SQLite;
    QString dataDir;       // where the safety copy goes; the program's own files are never a target
    QString installation;  // written into the manifest: which books a file came from
    static Books of(const TdmSys& sys);
};

struct Manifest {
    bool whole = false;
    QDate from, to;        // the period of a partial file's bills
    bool bills = false;
    bool master = false;
    int schemaVersion = 0;
    QDateTime created;
    QString installation;
};

struct Options {
    bool whole = true;
    QDate from, to;        // either order; both days belong to the period
    bool bills = true;
    bool master = false;
    bool deleteAfter = false;   // only acted on when the bills were copied
};

// Rows done and rows in all; may throw to stop (the operation then rolls back).
using Progress = std::function<void(qint64 done, qint64 total)>;

// data folder + "BK" + yymmdd + ".dbb"
QString defaultFileName(const QString& folder, const QDate& day);

// The tables a partial file carries, read from the schema: the bill headers (BillNo and BillDate,
// with an item table named header + "Item" when there is one) and the master and system tables.
struct BillGroup {
    QString header;
    QString items;   // empty for a single table
};
QList<BillGroup> billGroups();
QStringList masterTables();
// Every business table a whole backup copies (everything but the version row's table).
QStringList wholeTables();

// Writes target (mode 0600, replaced atomically on success). Right 2 is checked.
void Backup(const Books& books, const QString& target, const Options& options, const Progress& progress = {});
// The whole books into target without the right check: the daily automatic backup, whose target
// no operator chooses.
void BackupWhole(const Books& books, const QString& target);
// Restores from file. Whole: options.whole; else the period and the two boxes. Right 2 is checked.
void Restore(const Books& books, const QString& file, const Options& options, const Progress& progress = {});

// Reads and checks a candidate file: throws BusinessError (kFileMissing, kNotBackupFile, kOtherVersion).
Manifest ReadManifest(const QString& file);

// Whether path is one of the program's own database files (never a backup or exchange target).
bool isOwnFile(const Books& books, const QString& path);

// The safety copy a whole restore makes first.
QString safetyCopyPath(const QString& dataDir);

} // namespace backup
