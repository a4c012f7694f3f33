#include "core/udmSys.h"
#include "core/Failure.h"

#include "core/DbError.h"
#include "core/FileModes.h"
#include "core/MessageSink.h"
#include "core/Password.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/Transaction.h"
#include "core/ZtEncrypt.h"
#include "core/uPublic_Var.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

TdmSys* dmSys = nullptr;

namespace {
// The navigation colours a new back-office workstation starts with (Windows colour values).
constexpr qint64 kDefaultBKColor = 16777215;       // white
constexpr qint64 kDefaultTextColor = -2147483640;  // system window text
constexpr qint64 kDefaultLineColor = 32768;        // green
constexpr qint64 kDefaultClassColor = 16711680;    // blue

void closeConnection(const QString& name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        sql::forgetStatements(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString decodeField(const QVariant& v)
{
    const QString s = v.toString();
    return s.isEmpty() ? QString() : TZtEncrypt::settings().DecodeText(s);
}

QString encodeField(const QString& s) { return s.isEmpty() ? QString() : TZtEncrypt::settings().EncodeText(s); }
} // namespace

QSqlDatabase openSqlite(const QString& connectionName, const QString& path)
{
    closeConnection(connectionName);
    // A new file is made private (or group-shared) before SQLite creates it with its own 0644;
    // its -wal and -shm files take the mode of the file they belong to.
    filemodes::createPrivateFile(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(failure::kBusyTimeoutMs));
    if (!db.open())
        throw DbError(QStringLiteral("无法打开数据库文件"), db.lastError().text());
    QSqlQuery q(db);
    // WAL lets readers go on while one workstation writes; the checks make a damaged file fail here.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next())
        throw DbError(QStringLiteral("无法打开数据库文件"), q.lastError().text());
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")))
        throw DbError(QStringLiteral("无法打开数据库文件"), q.lastError().text());
    return db;
}

QString TdmSys::defaultDataDir()
{
    const QString env = qEnvironmentVariable("MEDI_DATA_DIR");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath();
}

TdmSys::TdmSys(const SysOptions& options) : m_options(options), m_prefix(options.connectionPrefix)
{
    if (!dmSys)
        dmSys = this;
    closeAll();
    m_dataDir = QDir(options.dataDir.isEmpty() ? defaultDataDir() : options.dataDir).absolutePath();
    if (!checkWritable())
        return;
    // Files made by an older version, or copied in, lose what others could read of them.
    filemodes::narrowDataFolder(m_dataDir, QCoreApplication::applicationDirPath());
    failure::setLogFolder(m_dataDir);
    // Decided before anything is opened: opening inf.db creates it.
    const bool newFolder = !QFileInfo::exists(m_dataDir + QStringLiteral("/inf.db"));
    if (newFolder && !businessMayOpen(true)) {
        refuse(StartProblem::MissingBusiness, kBusinessMissing.arg(QDir::toNativeSeparators(m_dataDir + QStringLiteral("/dat.db"))));
        return;
    }
    if (!openInfo()) {
        refuse(StartProblem::ClientFiles, kClientFilesBroken);
        return;
    }
    if (m_server.isEmpty() && !businessMayOpen(newFolder)) {
        refuse(StartProblem::MissingBusiness, kBusinessMissing.arg(QDir::toNativeSeparators(m_dataDir + QStringLiteral("/dat.db"))));
        return;
    }
    if (!openTemp()) {
        refuse(StartProblem::ClientFiles, kClientFilesBroken);
        return;
    }
    if (!openDat())
        return;
    try {
        ensureAdmin();
        ProbeWildcards();
    } catch (const DbError& e) {
        qWarning("start-up: %s", qPrintable(e.detail()));
        if (m_engine == schema::Engine::SQLite && sql::isDamage(e.detail()))
            refuse(StartProblem::Damaged, kBusinessDamaged.arg(QDir::toNativeSeparators(m_dataDir + QStringLiteral("/dat.db"))));
        else
            refuse(StartProblem::CannotConnect, kCannotConnect);
        return;
    }
    m_connected = true;
}

void TdmSys::refuse(StartProblem problem, const QString& message)
{
    m_problem = problem;
    closeAll();
    ShowMsg(message, kStartFailedCaption, MsgIcon::Error);
}

bool TdmSys::checkWritable()
{
    // Tried, not read from the permission bits: they say nothing for root or a read-only mount,
    // and SQLite would otherwise open the file read-only and fail later with a misleading message.
    const QString folder = QDir::toNativeSeparators(m_dataDir);
    if (!filemodes::makePrivateFolder(m_dataDir)) {
        refuse(StartProblem::ReadOnly, kReadOnlyFolder.arg(folder));
        return false;
    }
    {
        QFile probe(m_dataDir + QStringLiteral("/.write-test-") + QUuid::createUuid().toString(QUuid::Id128));
        if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            refuse(StartProblem::ReadOnly, kReadOnlyFolder.arg(folder));
            return false;
        }
        probe.close();
        probe.remove();
    }
    for (const char* name : {"inf.db", "tmp.db", "dat.db"}) {
        const QString path = m_dataDir + QLatin1Char('/') + QLatin1String(name);
        if (!QFileInfo::exists(path))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
            refuse(StartProblem::ReadOnly, kReadOnlyFile.arg(QDir::toNativeSeparators(path)));
            return false;
        }
    }
    return true;
}

bool TdmSys::businessMayOpen(bool newFolder) const
{
    const QFileInfo dat(m_dataDir + QStringLiteral("/dat.db"));
    if (dat.exists() && dat.size() > 0)
        return true;
    switch (m_options.create) {
    case BusinessCreate::Always:
        return true;
    case BusinessCreate::NewFolder:
        return newFolder;
    case BusinessCreate::Never:
        return false;
    }
    return false;
}

TdmSys::~TdmSys()
{
    closeAll();
    if (m_options.compactOnExit) {
        CompactMdb(m_dataDir + QStringLiteral("/inf.db"));
        CompactMdb(m_dataDir + QStringLiteral("/tmp.db"));
        if (m_engine == schema::Engine::SQLite)
            CompactMdb(m_dataDir + QStringLiteral("/dat.db"));
    }
    if (dmSys == this)
        dmSys = nullptr;
}

void TdmSys::closeAll()
{
    closeConnection(m_prefix + QStringLiteral("cnnBackup"));
    closeConnection(m_prefix + QStringLiteral("cnnInfo"));
    closeConnection(m_prefix + QStringLiteral("cnnTemp"));
    if (QSqlDatabase::contains(m_prefix + QStringLiteral("cnn")))
        sql::optimizeStatistics(cnn());
    closeConnection(m_prefix + QStringLiteral("cnn"));
}

QSqlDatabase TdmSys::cnn() const { return QSqlDatabase::database(m_prefix + QStringLiteral("cnn"), false); }
QSqlDatabase TdmSys::cnnTemp() const { return QSqlDatabase::database(m_prefix + QStringLiteral("cnnTemp"), false); }
QSqlDatabase TdmSys::cnnInfo() const { return QSqlDatabase::database(m_prefix + QStringLiteral("cnnInfo"), false); }
QSqlDatabase TdmSys::cnnBackup() const
{
    const QString name = m_prefix + QStringLiteral("cnnBackup");
    if (!QSqlDatabase::contains(name))
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    return QSqlDatabase::database(name, false);
}

bool TdmSys::openTemp()
{
    try {
        QSqlDatabase db = openSqlite(m_prefix + QStringLiteral("cnnTemp"), m_dataDir + QStringLiteral("/tmp.db"));
        schemasetup::ensure(db, schema::Store::Temp);
        return true;
    } catch (const DbError& e) {
        qWarning("tmp.db: %s", qPrintable(e.detail()));
        return false;
    }
}

bool TdmSys::openInfo()
{
    try {
        QSqlDatabase db = openSqlite(m_prefix + QStringLiteral("cnnInfo"), m_dataDir + QStringLiteral("/inf.db"));
        schemasetup::ensure(db, schema::Store::Info);
        WriteTransaction tx(db);
        if (!sql::hasRows(db, QStringLiteral("SELECT ID FROM TST_Setup"))) {
            sql::exec(db, QStringLiteral("INSERT INTO TST_Setup (UID,PWD,DBN,SVR) VALUES ('','','','')"));
            if (m_options.program == Program::Ledger) {
                sql::exec(db, QStringLiteral("UPDATE TST_Setup SET BKColor=?"), {kDefaultBKColor});
                sql::exec(db, QStringLiteral("UPDATE TST_Setup SET TextColor=?"), {kDefaultTextColor});
                sql::exec(db, QStringLiteral("UPDATE TST_Setup SET LineColor=?"), {kDefaultLineColor});
                sql::exec(db, QStringLiteral("UPDATE TST_Setup SET ClassColor=?"), {kDefaultClassColor});
            }
        }
        tx.commit();
        m_server = readServerSettings(db);
        return true;
    } catch (const DbError& e) {
        qWarning("inf.db: %s", qPrintable(e.detail()));
        return false;
    }
}

bool TdmSys::openDat()
{
    const QString name = m_prefix + QStringLiteral("cnn");
    try {
        if (m_server.isEmpty()) {
            m_engine = schema::Engine::SQLite;
            QSqlDatabase db = openSqlite(name, m_dataDir + QStringLiteral("/dat.db"));
            schemasetup::ensure(db, schema::Store::Dat);
            return true;
        }
        m_engine = schema::Engine::PostgreSQL;
        closeConnection(name);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        QString host = m_server.server.trimmed();
        int port = -1;
        // host:port; a socket folder may itself not contain ':'
        const int colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon > 0 && !host.startsWith(QLatin1Char('['))) {
            bool ok = false;
            const int p = host.mid(colon + 1).toInt(&ok);
            if (ok) {
                port = p;
                host = host.left(colon);
            }
        }
        db.setHostName(host);
        if (port > 0)
            db.setPort(port);
        db.setDatabaseName(m_server.database.trimmed());
        db.setUserName(m_server.user.trimmed());
        // No password here: libpq reads it from the user's password file (PGPASSFILE or ~/.pgpass).
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=mediledger"));
        if (!db.open())
            throw DbError(kCannotConnect, db.lastError().text());
        failure::routeServerNotices(db);
        // The reports' statements are costed high (the unit-rate lookups the planner cannot size)
        // though they run in a fraction of a second: compiling them to machine code first (JIT)
        // took longer than running them. A server without the setting (before 11) has no JIT.
        QSqlQuery(db).exec(QStringLiteral("SET jit = off"));
        schemasetup::ensure(db, schema::Store::Dat);
        return true;
    } catch (const DbError& e) {
        qWarning("dat: %s", qPrintable(e.detail()));
        closeConnection(name);
        if (m_engine == schema::Engine::SQLite && sql::isDamage(e.detail()))
            refuse(StartProblem::Damaged, kBusinessDamaged.arg(QDir::toNativeSeparators(m_dataDir + QStringLiteral("/dat.db"))));
        else
            refuse(StartProblem::CannotConnect, kCannotConnect);
        return false;
    }
}

void TdmSys::ensureAdmin()
{
    QSqlDatabase db = cnn();
    if (sql::hasRows(db, QStringLiteral("SELECT ID FROM TS_Oper WHERE OperAcc=?"), {kAdminAcc}))
        return;
    // The initial administrator password is a setting; by default it is empty.
    const QString initial = qEnvironmentVariable("MEDI_ADMIN_INITIAL_PASSWORD");
    const QString hashed = password::hash(initial);
    WriteTransaction tx(db);
    if (!sql::hasRows(db, QStringLiteral("SELECT ID FROM TS_Oper WHERE OperAcc=?"), {kAdminAcc})) {
        sql::exec(db, QStringLiteral("INSERT INTO TS_Oper (OperAcc,OperNote,OperPWD,OperRights) VALUES (?,?,?,?)"),
                  {kAdminAcc, kAdminAcc, hashed, QString(250, QLatin1Char('1'))});
    }
    tx.commit();
}

void TdmSys::ProbeWildcards()
{
    SqlWildcard = QStringLiteral("*");
    FilterWildcard = QStringLiteral("%");
    QSqlDatabase db = cnn();
    if (sql::hasRows(db, QStringLiteral("SELECT ID FROM TS_Oper WHERE OperAcc LIKE ?"), {QStringLiteral("系统*")}))
        SqlWildcard = QStringLiteral("*");
    if (sql::hasRows(db, QStringLiteral("SELECT ID FROM TS_Oper WHERE OperAcc LIKE ?"), {QStringLiteral("系统%")}))
        SqlWildcard = QStringLiteral("%");
    // In-memory filters are evaluated by our own code, which takes "%".
}

ServerSettings TdmSys::readServerSettings(const QSqlDatabase& info)
{
    QSqlQuery q = sql::exec(info, QStringLiteral("SELECT SVR,DBN,UID FROM TST_Setup ORDER BY ID"));
    ServerSettings s;
    if (q.next()) {
        s.server = decodeField(q.value(0));
        s.database = decodeField(q.value(1));
        s.user = decodeField(q.value(2));
    }
    return s;
}

void TdmSys::writeServerSettings(const QSqlDatabase& info, const ServerSettings& s)
{
    WriteTransaction tx(info);
    sql::exec(info, QStringLiteral("UPDATE TST_Setup SET SVR=?"), {encodeField(s.server.trimmed())});
    sql::exec(info, QStringLiteral("UPDATE TST_Setup SET DBN=?"), {encodeField(s.database.trimmed())});
    sql::exec(info, QStringLiteral("UPDATE TST_Setup SET UID=?"), {encodeField(s.user.trimmed())});
    // The password is never kept here (see PgPass).
    sql::exec(info, QStringLiteral("UPDATE TST_Setup SET PWD=''"));
    tx.commit();
}

bool CompactMdb(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    const QString name = QStringLiteral("compact_") + QUuid::createUuid().toString(QUuid::Id128);
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (db.open()) {
            QSqlQuery q(db);
            // Leaving WAL needs the only connection to the file: this is the test that nobody
            // else (another workstation or program) has it open. If someone does, skip quietly.
            if (q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && q.next()
                && q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0) {
                q.finish();
                // VACUUM rebuilds the file through a temporary copy and replaces the content
                // atomically under SQLite's own locks: a failure leaves the file as it was.
                done = q.exec(QStringLiteral("VACUUM"));
                q.finish();
                q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}
