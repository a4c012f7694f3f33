#pragma once
// The system data module: the connections to the three databases, the start-up repairs
// (settings row, administrator account) and the exit-time compaction.
//
//   cnn        business data: dat.db in the data folder, or a PostgreSQL database when the
//              workstation settings name a server (SVR)
//   cnnInfo    workstation settings, inf.db
//   cnnTemp    workstation scratch, tmp.db
//   cnnBackup  spare connection pointed at other files by backup, restore and exchange

#include "core/Dialect.h"

#include <QSqlDatabase>
#include <QString>

enum class Program { Ledger, Counter, Tool };

// When start-up may create the business database (SQLite dat.db). A missing or empty dat.db
// beside existing workstation settings is a lost book, not a new one: replacing it with an empty
// book would restart the numbering and hide every bill.
enum class BusinessCreate {
    NewFolder,  // only on the first start in a folder without workstation settings (inf.db)
    Always,     // medictl init: the operator asked for it
    Never       // read-only commands (medictl check)
};

// Why a start failed (TdmSys::problem()).
enum class StartProblem { None, ReadOnly, MissingBusiness, Damaged, ClientFiles, CannotConnect };

struct SysOptions {
    Program program = Program::Ledger;
    QString dataDir;            // empty: --data / MEDI_DATA_DIR / the program's folder
    QString connectionPrefix;   // "" for the program's own instance; tests give each instance its own
    bool compactOnExit = true;
    BusinessCreate create = BusinessCreate::NewFolder;
};

// Where the server settings are kept and how a server is reached.
struct ServerSettings {
    QString server;    // SVR: host, host:port, or a socket folder (starting with /)
    QString database;  // DBN
    QString user;      // UID
    bool isEmpty() const { return server.trimmed().isEmpty(); }
};

class TdmSys {
public:
    explicit TdmSys(const SysOptions& options = {});
    ~TdmSys();
    TdmSys(const TdmSys&) = delete;
    TdmSys& operator=(const TdmSys&) = delete;

    bool connected() const { return m_connected; }
    StartProblem problem() const { return m_problem; }
    QSqlDatabase cnn() const;
    QSqlDatabase cnnTemp() const;
    QSqlDatabase cnnInfo() const;
    QSqlDatabase cnnBackup() const;
    QString cnnName() const { return m_prefix + QStringLiteral("cnn"); }

    schema::Engine engine() const { return m_engine; }
    Dialect dialect() const { return Dialect(m_engine); }
    QString dataDir() const { return m_dataDir; }
    Program program() const { return m_options.program; }
    ServerSettings serverSettings() const { return m_server; }

    // Sets SqlWildcard and FilterWildcard by asking the engine.
    void ProbeWildcards();
    void setCompactOnExit(bool on) { m_options.compactOnExit = on; }

    // The data folder the programs use when none is given: MEDI_DATA_DIR, else the program's folder.
    static QString defaultDataDir();

    // Reads and writes the workstation's server settings (kept encoded in TST_Setup).
    static ServerSettings readServerSettings(const QSqlDatabase& info);
    static void writeServerSettings(const QSqlDatabase& info, const ServerSettings& s);

private:
    bool checkWritable();
    bool businessMayOpen(bool newFolder) const;
    void refuse(StartProblem problem, const QString& message);
    bool openTemp();
    bool openInfo();
    bool openDat();
    void ensureAdmin();
    void closeAll();

    SysOptions m_options;
    QString m_prefix;
    QString m_dataDir;
    schema::Engine m_engine = schema::Engine::SQLite;
    ServerSettings m_server;
    bool m_connected = false;
    StartProblem m_problem = StartProblem::None;
};

// The program's instance (the first one created).
extern TdmSys* dmSys;

// Compacts one SQLite database file in place; false when it was not done (in use by another
// connection, missing, or any failure), in which case the file is unchanged.
bool CompactMdb(const QString& path);

// Opens a SQLite file under a connection name with the settings every SQLite connection gets
// (busy timeout, WAL journal). Creates the file when missing. Throws DbError.
QSqlDatabase openSqlite(const QString& connectionName, const QString& path);

// The messages of a failed start.
inline const QString kClientFilesBroken = QStringLiteral("客户端文件已被破坏,启动失败!");
inline const QString kCannotConnect = QStringLiteral("无法连接数据库,启动失败!");
inline const QString kReadOnlyFolder = QStringLiteral("数据文件夹 %1 是只读的,启动失败! 请让当前用户可以写入该文件夹。");
inline const QString kReadOnlyFile = QStringLiteral("数据文件 %1 是只读的,启动失败! 请让当前用户可以写入该文件。");
inline const QString kBusinessMissing = QStringLiteral(
    "业务数据文件 %1 不存在或为空,启动失败! 未创建新的账簿: 请从备份恢复该文件; 确实要新建账簿时请用 medictl init。");
inline const QString kBusinessDamaged = QStringLiteral("业务数据文件 %1 已损坏,启动失败! 请从备份恢复该文件。");
inline const QString kStartFailedCaption = QStringLiteral("启动失败");
