/*
 * Reads and writes the automatic backup settings in autobackup.ini, makes the day's whole backup
 * once, and prunes old backup files. Run names the day's file with backup::defaultFileName, and
 * expired decides what to remove from file names alone, so the BKyymmdd.dbb pattern dayOf parses
 * has to match that naming.
 */
#include "maintenance/AutoBackup.h"

#include "core/DbError.h"
#include "core/FileModes.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>

namespace autobackup {

namespace {

QDate dayOf(const QString& name)
{
    // A name that isn't exactly BK, six digits and .dbb gives an invalid date, and expired then
    // leaves that file alone. The "20" prefix reads yy as 20yy.
    static const QRegularExpression re(QStringLiteral("^BK(\\d{6})\\.dbb$"));
    const auto m = re.match(name);
    if (!m.hasMatch())
        return {};
    return QDate::fromString(QStringLiteral("20") + m.captured(1), QStringLiteral("yyyyMMdd"));
}

QString iniPath(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("autobackup.ini"));
}

} // namespace

Settings Settings::read(const QString& dataDir)
{
    Settings s;
    QSettings ini(iniPath(dataDir), QSettings::IniFormat);
    s.folder = ini.value(QStringLiteral("Folder")).toString().trimmed();
    if (s.folder.isEmpty())
        s.folder = QDir(dataDir).filePath(QStringLiteral("backup"));
    bool ok = false;
    const int keep = ini.value(QStringLiteral("KeepDays")).toInt(&ok);
    // Falls back to 30 when the value is missing, is not a number, or lies outside 1 to 3650.
    s.keepDays = ok && keep >= 1 && keep <= 3650 ? keep : 30;
    return s;
}

void Settings::write(const QString& dataDir) const
{
    QSettings ini(iniPath(dataDir), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Folder"), folder);
    ini.setValue(QStringLiteral("KeepDays"), keepDays);
}

QStringList expired(const QStringList& names, const QDate& today, int keepDays)
{
    // The first pass finds each month's earliest dated file. That file is never pruned, however
    // old it is.
    QMap<QString, QDate> firstOfMonth;   // yyyyMM -> earliest day with a file
    for (const QString& n : names)
        if (const QDate d = dayOf(n); d.isValid()) {
            const QString month = d.toString(QStringLiteral("yyyyMM"));
            if (!firstOfMonth.contains(month) || d < firstOfMonth[month])
                firstOfMonth[month] = d;
        }
    QStringList out;
    // With keepDays 30, oldestKept is 29 days before today, so today and the 29 days before it are
    // kept.
    const QDate oldestKept = today.addDays(-(keepDays - 1));
    for (const QString& n : names) {
        const QDate d = dayOf(n);
        // For an old month with files for the 1st and the 5th, the 5th is returned and the 1st
        // kept. The month key is always present from the first pass.
        if (d.isValid() && d < oldestKept && firstOfMonth[d.toString(QStringLiteral("yyyyMM"))] != d)
            out << n;
    }
    return out;
}

QString Run(const backup::Books& books, const Settings& s, const QDate& today)
{
    QDir dir(s.folder);
    // A missing folder is created as a private folder first.
    if (!dir.exists() && !filemodes::makePrivateFolder(s.folder))
        throw BusinessError(kFailed.arg(QStringLiteral("无法创建备份文件夹。"), s.folder));
    const QString target = backup::defaultFileName(s.folder, today);
    QString made;
    // An existing file for today is never overwritten, and Run then returns empty.
    if (!QFileInfo::exists(target)) {
        try {
            backup::BackupWhole(books, target);
        } catch (const BusinessError& e) {
            throw BusinessError(kFailed.arg(e.message(), s.folder));
        }
        made = target;
    }
    // Pruning runs on every call, even when no file was made, and looks only at BK*.dbb files.
    for (const QString& n : expired(dir.entryList({QStringLiteral("BK*.dbb")}, QDir::Files), today, s.keepDays))
        dir.remove(n);
    return made;
}

} // namespace autobackup
