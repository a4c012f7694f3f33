#include "core/FileModes.h"

#include "core/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filemodes {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool statOf(const QString& path, struct stat* st) { return ::stat(native(path).constData(), st) == 0; }

mode_t newMode(const QString& parent, bool folder)
{
    const mode_t owner = folder ? S_IRWXU : (S_IRUSR | S_IWUSR);
    const mode_t group = folder ? S_IRWXG : (S_IRGRP | S_IWGRP);
    return groupShared(parent) ? owner | group : owner;
}

QString parentOf(const QString& path) { return QFileInfo(path).absolutePath(); }

} // namespace

bool groupShared(const QString& folder)
{
    struct stat st {};
    // A folder anyone may write to (/tmp, a careless 0777) is no share with a group.
    return statOf(folder, &st) && S_ISDIR(st.st_mode) && (st.st_mode & S_IWGRP) && !(st.st_mode & S_IWOTH);
}

void createPrivateFile(const QString& path)
{
    const mode_t mode = newMode(parentOf(path), false);
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return;   // there already (or not creatable: whoever opens it next says so)
    // The umask may have taken the group's bits of a shared folder away: set them as meant.
    ::fchmod(fd, mode);
    ::close(fd);
}

bool makePrivateFolder(const QString& path)
{
    const QString abs = QDir(path).absolutePath();
    if (QFileInfo(abs).isDir())
        return true;
    const QString parent = parentOf(abs);
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return false;
    const mode_t mode = newMode(parent, true);
    if (::mkdir(native(abs).constData(), mode) != 0)
        return QFileInfo(abs).isDir();
    ::chmod(native(abs).constData(), mode | (groupShared(parent) ? S_ISGID : 0));
    return true;
}

void narrow(const QString& path, bool shared)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != ::geteuid())
        return;
    // Only ever takes away: a file its owner made read-only stays so (start-up then says so).
    mode_t mode = st.st_mode & 07777 & ~mode_t(S_IRWXO);
    if (!shared)
        mode &= ~mode_t(S_IRWXG);
    if (mode != (st.st_mode & 07777))
        ::chmod(native(path).constData(), mode);
}

void narrowDataFolder(const QString& dataDir, const QString& programDir)
{
    const QDir dir(dataDir);
    const bool shared = groupShared(dataDir);
    if (QDir(programDir).canonicalPath() != dir.canonicalPath())
        narrow(dir.absolutePath(), shared);
    QStringList names;
    for (const char* base : {"dat.db", "inf.db", "tmp.db"})
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            names << QString::fromLatin1(base) + QString::fromLatin1(suffix);
    names << failure::kLogFileName;
    names << dir.entryList({QStringLiteral("*.dbb")}, QDir::Files | QDir::Hidden);
    for (const QString& n : names)
        narrow(dir.filePath(n), shared);
    const QString backups = dir.filePath(QStringLiteral("backup"));
    if (QFileInfo(backups).isDir()) {
        narrow(backups, shared);
        for (const QString& n : QDir(backups).entryList(QDir::Files | QDir::Hidden))
            narrow(QDir(backups).filePath(n), shared);
    }
}

} // namespace filemodes
