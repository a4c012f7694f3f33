// Who may read the data files: made private under any umask, narrowed at start-up, and a folder
// deliberately shared with a group kept shared.

#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/udmSys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

int mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

void setMode(const QString& path, int m) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(m)), 0) << path.toStdString(); }

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// The program's umask for the length of a test; a umask of 000 is what makes a 0644 file 0644.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t m) : m_old(::umask(m)) {}
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

struct Started {
    explicit Started(const QString& dir, const QString& prefix)
        : sys({Program::Ledger, dir, prefix, false})
    {
    }
    RecordingSink rec;
    ScopedMessageSink scope{&rec};
    TdmSys sys;
};

} // namespace

// A first start in a folder that does not exist yet, under umask 000: the folder, the three
// databases with their -wal and -shm files, and the log file are the owner's alone.
TEST(FileModes, NewDataFolderIsPrivateUnderUmask000)
{
    QTemporaryDir root;
    const QString dir = root.path() + QStringLiteral("/books");
    ScopedUmask open(0);
    Started s(dir, QStringLiteral("modes_new_"));
    ASSERT_TRUE(s.sys.connected());
    failure::log(QStringLiteral("test"), QStringLiteral("a line"));
    EXPECT_EQ(mode(dir), 0700);
    for (const char* name : {"dat.db", "inf.db", "tmp.db", "dat.db-wal", "dat.db-shm", "inf.db-wal", "tmp.db-shm", "medi.log"})
        EXPECT_EQ(mode(dir + QLatin1Char('/') + QLatin1String(name)), 0600) << name;
}

// An existing folder as an older version or a copy left it. Start-up takes every access of others
// away; the group's too unless the folder is shared with it (group write), where the group keeps
// what it was given. New files get group read and write only in a shared folder.
TEST(FileModes, StartUpNarrowsAnExistingFolderAndKeepsAGroupShare)
{
    struct Case {
        const char* what;
        int folder, files;                  // as found
        int wantFolder, wantFiles, wantNew; // after start-up; a file made by it
    };
    const Case cases[] = {
        {"the usual 0755/0644", 0755, 0644, 0700, 0600, 0600},
        {"open to everyone", 0777, 0666, 0700, 0600, 0600},
        {"group read without a share", 0750, 0640, 0700, 0600, 0600},
        {"shared with a group", 02770, 0660, 02770, 0660, 0660},
        {"shared, but world bits too", 02775, 0664, 02770, 0660, 0660},
        {"shared folder, a private file", 02770, 0600, 02770, 0600, 0660},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString dir = root.path() + QStringLiteral("/books");
        {
            Started first(dir, QStringLiteral("modes_first%1_").arg(n));
            ASSERT_TRUE(first.sys.connected());
        }
        const QStringList old{QStringLiteral("dat.db"), QStringLiteral("inf.db"), QStringLiteral("medi.log"),
                              QStringLiteral("datbk.dbb"), QStringLiteral("backup/BK260101.dbb")};
        QDir().mkpath(dir + QStringLiteral("/backup"));
        for (const QString& f : {QStringLiteral("medi.log"), QStringLiteral("datbk.dbb"), QStringLiteral("backup/BK260101.dbb")})
            touch(dir + QLatin1Char('/') + f);
        ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/tmp.db")));
        for (const QString& f : old)
            setMode(dir + QLatin1Char('/') + f, c.files);
        setMode(dir + QStringLiteral("/backup"), c.folder & 0777);
        setMode(dir, c.folder);

        ScopedUmask open(0);
        Started s(dir, QStringLiteral("modes_again%1_").arg(n++));
        ASSERT_TRUE(s.sys.connected());
        EXPECT_EQ(mode(dir), c.wantFolder);
        EXPECT_EQ(mode(dir + QStringLiteral("/backup")), c.wantFolder & 0777);
        for (const QString& f : old)
            EXPECT_EQ(mode(dir + QLatin1Char('/') + f), c.wantFiles) << f.toStdString();
        // SQLite's own files follow the database they belong to.
        EXPECT_EQ(mode(dir + QStringLiteral("/dat.db-wal")), c.wantFiles);
        EXPECT_EQ(mode(dir + QStringLiteral("/tmp.db")), c.wantNew);
        EXPECT_EQ(mode(dir + QStringLiteral("/tmp.db-wal")), c.wantNew);
    }
}
