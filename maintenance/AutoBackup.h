#pragma once
// The daily automatic backup: at the back office's first start of a day (and from
// medictl backup --auto) a whole backup into the backup folder, keeping the last N days and the
// first file of each month. It needs no right (the operator chooses nothing), and a failure is
// reported once by the caller and never stops the work.

#include "maintenance/Backup.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace autobackup {

inline const QString kFailed = QStringLiteral("今天的自动备份没有完成: %1 请检查备份文件夹 %2。");

struct Settings {
    QString folder;        // default: the "backup" folder beside the data
    int keepDays = 30;
    // From autobackup.ini in the data folder (Folder=, KeepDays=); defaults where missing.
    static Settings read(const QString& dataDir);
    void write(const QString& dataDir) const;
};

// Today's whole backup unless the folder already has it, then the pruning. Returns the file
// made, empty when today's was there. Throws BusinessError on failure.
QString Run(const backup::Books& books, const Settings& settings, const QDate& today);

// Of the backup files named (BKyymmdd.dbb), those to remove: older than keepDays and not the
// first file of their month.
QStringList expired(const QStringList& fileNames, const QDate& today, int keepDays);

} // namespace autobackup
