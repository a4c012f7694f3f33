/*
 * Writes backup files of the books and restores them, either whole or in part: the master tables,
 * the bills of a period, or both. Every copy goes through copyRows, which selects the schema's
 * columns on one connection and inserts them through a prepared statement on the other. It
 * converts dates and numbers for the target engine and ticks a Counter that reports progress. A
 * backup fills a dbb::PendingFile that is committed only after its transaction and manifest are
 * in. A restore reads a dbb::ReadOnlyFile, checks it with restorecheck before the books change,
 * and replaces rows inside one WriteTransaction that also writes the restore into the change log.
 * The public functions log the detail of a failure and throw a BusinessError with a fixed message.
 */
#include "maintenance/Backup.h"

#include "core/ChangeLog.h"
#include "core/DaySum.h"
#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "core/udmSys.h"
#include "maintenance/DbbFile.h"
#include "maintenance/RestoreCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QSet>
#include <QSqlError>

namespace backup {

namespace {

// Backup and Restore check this right against CurrentRights. BackupWhole does not check it.
constexpr int kRight = 2;

void checkRight()
{
    if (!TYqString::HasRight(CurrentRights, kRight))
        throw BusinessError(kNoRightMsg, kNoRightCaption);
}

// Bills whose rows are kept whole in a partial file's source and never part of a period:
// the history, the transfers and the medical records.
bool keptWhole(const QString& table)
{
    // billGroups leaves these tables out, and masterTables takes only names starting TF_, TD_,
    // TDT_ or TS_. So a partial backup or restore copies none of their rows; only whole ones carry
    // them.
    static const QSet<QString> kept{QStringLiteral("T_Sale_His"), QStringLiteral("T_Store_Shift"),
                                    QStringLiteral("T_Ill_Doc"), QStringLiteral("T_Ill_Page")};
    return kept.contains(table);
}

bool hasColumn(const schema::Table& t, const QString& column)
{
    // A column exists when the schema gives back a non-empty canonical name for it.
    return !schema::canonicalColumn(t.name, column).isEmpty();
}

// The period condition on the header alias A, bound: start of the first day to the start of the
// day after the last.
struct Period {
    QDate from, to;
    QString where(const QString& alias) const
    {
        // An empty alias gives the bare column name, which the header delete in Backup needs.
        const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
        return QStringLiteral(" WHERE %1BillDate>=? AND %1BillDate<?").arg(a);
    }
    QVariantList binds(schema::Engine engine) const
    {
        const Dialect d(engine);
        // The upper bound is exclusive and falls on the day after `to`. From the 1st to the 3rd
        // means BillDate>=1st 00:00 and BillDate<4th 00:00, so bills timed late on the 3rd are
        // included.
        return {d.dateValue(from), d.dateValue(to.addDays(1))};
    }
};

Period periodOf(const Options& o)
{
    // A missing date becomes today, and reversed dates are swapped.
    QDate a = o.from.isValid() ? o.from : QDate::currentDate();
    QDate b = o.to.isValid() ? o.to : QDate::currentDate();
    if (b < a)
        std::swap(a, b);
    return {a, b};
}

// Rows done against rows in all, reported every few hundred rows and at the end.
class Counter {
public:
    // Reports 0 of total as soon as it is built.
    Counter(const Progress& cb, qint64 total) : m_cb(cb), m_total(total) { report(); }
    void step()
    {
        ++m_done;
        // Reports every 256 rows.
        if (m_done % 256 == 0)
            report();
    }
    void finish()
    {
        // Forces done to total, so the last report reads complete even if fewer rows were copied
        // than counted.
        m_done = m_total;
        report();
    }
    void report() const
    {
        if (m_cb)
            m_cb(m_done, m_total);
    }

private:
    // Holds only a reference, so the Progress must outlive the Counter. Every use here keeps both
    // inside the call that received the Progress.
    const Progress& m_cb;
    qint64 m_total = 0;
    qint64 m_done = 0;
};

QVariant convert(const schema::Column& c, const QVariant& v, schema::Engine target)
{
    // A null date becomes the target dialect's value for an invalid QDateTime. Other nulls pass
    // through unchanged.
    if (v.isNull() || !v.isValid())
        return c.type == schema::ColType::DateTime ? Dialect(target).dateValue(QDateTime()) : v;
    switch (c.type) {
    case schema::ColType::DateTime:
        // Dialect::readDate reads the value however the source engine stored it, and dateValue
        // writes it the way the target expects.
        return Dialect(target).dateValue(Dialect::readDate(v));
    case schema::ColType::Money:
    case schema::ColType::Double:
        // Money and Double are written as plain doubles.
        return v.toDouble();
    default:
        return v;
    }
}

// Copies the rows of table (alias B in the from clause) from src to dst; the ID too when withId.
void copyRows(const QSqlDatabase& src, const QSqlDatabase& dst, schema::Engine dstEngine,
              const QString& table, bool withId, const QString& fromWhere, const QVariantList& binds, Counter& counter)
{
    const schema::Table* t = schema::findTable(table);
    if (!t)
        throw DbError(QStringLiteral("unknown table"), table);
    std::vector<const schema::Column*> cols;
    QStringList names, selected;
    for (const auto& c : t->columns) {
        // Auto columns are left out unless withId is set, so the target gives the rows new IDs.
        if (c.type == schema::ColType::Auto && !withId)
            continue;
        cols.push_back(&c);
        names << c.name;
        selected << QStringLiteral("B.") + c.name;
    }
    // A fromWhere clause must alias the copied table as B, because the select list uses B.column.
    const QString from = fromWhere.isEmpty() ? table + QStringLiteral(" B") : fromWhere;
    QSqlQuery q = sql::exec(src, QStringLiteral("SELECT ") + selected.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + from, binds);
    sql::Prepared insert(dst, QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names.join(QLatin1Char(','))
                                  + QStringLiteral(") VALUES (") + sql::placeholders(int(names.size())) + QLatin1Char(')'));
    // Reports before the first row, so a table with no rows still shows progress.
    counter.report();
    QVariantList row;
    while (q.next()) {
        row.clear();
        for (int i = 0; i < int(cols.size()); ++i)
            row << convert(*cols[size_t(i)], q.value(i), dstEngine);
        insert.exec(row);
        counter.step();
    }
}

// fromWhere is either a bare table name or a FROM clause with its WHERE, matched by binds.
qint64 count(const QSqlDatabase& db, const QString& fromWhere, const QVariantList& binds = {})
{
    return sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM ") + fromWhere, binds).toLongLong();
}

QString itemsFrom(const BillGroup& g, const Period& p)
{
    // Lines are chosen through their header's BillDate, since only the header carries the date.
    return g.items + QStringLiteral(" B INNER JOIN ") + g.header + QStringLiteral(" A ON A.BillNo=B.BillNo") + p.where(QStringLiteral("A"));
}
QString headersFrom(const BillGroup& g, const Period& p)
{
    return g.header + QStringLiteral(" B") + p.where(QStringLiteral("B"));
}

qint64 partCount(const QSqlDatabase& db, schema::Engine engine, const Options& o, const Period& p)
{
    qint64 n = 0;
    // Counts exactly the rows that copyPart copies with the same o and p, so the progress total
    // matches.
    if (o.master)
        for (const QString& t : masterTables())
            n += count(db, t);
    if (o.bills)
        for (const BillGroup& g : billGroups()) {
            n += count(db, headersFrom(g, p), p.binds(engine));
            if (!g.items.isEmpty())
                n += count(db, itemsFrom(g, p), p.binds(engine));
        }
    return n;
}

// Copies the chosen part from src to dst without IDs (the rows get new ones).
void copyPart(const QSqlDatabase& src, schema::Engine srcEngine, const QSqlDatabase& dst, schema::Engine dstEngine,
              const Options& o, const Period& p, Counter& counter)
{
    if (o.master)
        for (const QString& t : masterTables())
            copyRows(src, dst, dstEngine, t, false, QString(), {}, counter);
    if (o.bills)
        for (const BillGroup& g : billGroups()) {
            copyRows(src, dst, dstEngine, g.header, false, headersFrom(g, p), p.binds(srcEngine), counter);
            if (!g.items.isEmpty())
                copyRows(src, dst, dstEngine, g.items, false, itemsFrom(g, p), p.binds(srcEngine), counter);
        }
}

void logFailure(const char* where, const std::exception& e)
{
    // A DbError adds its detail to the logged text.
    const auto* db = dynamic_cast<const DbError*>(&e);
    failure::log(QString::fromLatin1(where), QString::fromUtf8(e.what()) + (db ? QStringLiteral(": ") + db->detail() : QString()));
}

// A read snapshot of the books for the length of a copy (SQLite: deferred read transaction in WAL;
// PostgreSQL: repeatable read), ended without writing.
class ReadSnapshot {
public:
    ReadSnapshot(const QSqlDatabase& db, schema::Engine engine) : m_db(db)
    {
        // Opens a transaction on the books' connection. For PostgreSQL the isolation level is set
        // as the transaction's first statement.
        if (!m_db.transaction())
            throw DbError(QStringLiteral("begin"), m_db.lastError().text());
        if (engine == schema::Engine::PostgreSQL)
            sql::exec(m_db, QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    }
    // Always rolls back; the snapshot only reads.
    ~ReadSnapshot() { m_db.rollback(); }

private:
    QSqlDatabase m_db;
};

void wholeInto(const Books& books, const QString& target, const Progress& progress)
{
    Manifest m;
    m.whole = true;
    m.bills = m.master = true;
    m.schemaVersion = schema::currentVersion(schema::Store::Dat);
    m.created = QDateTime::currentDateTime();
    m.installation = books.installation;
    // Under SQLite the file is a snapshot of the whole database. Progress counts it as one step,
    // and the manifest is written into the snapshot.
    if (books.engine == schema::Engine::SQLite) {
        // A consistent snapshot under SQLite's own locks, whatever other connections write.
        dbb::PendingFile file = dbb::PendingFile::snapshotOf(books.cnn, target);
        Counter c(progress, 1);
        dbb::writeManifest(file.db(), m);
        c.finish();
        file.commit();
        return;
    }
    dbb::PendingFile file = dbb::PendingFile::create(target);
    // Other engines copy table by table inside a read snapshot, so the counts and the rows come
    // from the same state. IDs are kept, and the file is always SQLite.
    ReadSnapshot snap(books.cnn, books.engine);
    qint64 total = 0;
    for (const QString& t : wholeTables())
        total += count(books.cnn, t);
    Counter c(progress, total);
    {
        // All rows and the manifest go into the file in one transaction, committed before the file
        // itself is committed.
        WriteTransaction wt(file.db());
        for (const QString& t : wholeTables())
            copyRows(books.cnn, file.db(), schema::Engine::SQLite, t, true, QString(), {}, c);
        dbb::writeManifest(file.db(), m);
        wt.commit();
    }
    c.finish();
    file.commit();
}

// What a whole restore replaces: every table but the change log, which stays as it is and gets
// the restore's own row.
QStringList restoredTables()
{
    QStringList out = wholeTables();
    // The change log is neither deleted nor replaced by a whole restore.
    out.removeAll(QStringLiteral("TS_ChangeLog"));
    return out;
}

void logRestore(const Books& books, const QString& path, const QJsonObject& what)
{
    QJsonObject change = what;
    change.insert(QStringLiteral("File"), QFileInfo(path).fileName());
    // Appends to the books' connection. Callers do this inside their write transaction, so a
    // failed restore leaves no log entry.
    changelog::append(books.cnn, {changelog::kRestore, QString(), QString(), change});
}

// Replaces every table's rows by the file's, IDs included, in one writing transaction.
void replaceAll(const Books& books, const QString& path, const Progress& progress)
{
    dbb::ReadOnlyFile file(path);
    qint64 total = 0;
    for (const QString& t : restoredTables())
        total += count(file.db(), t);
    Counter c(progress, total);
    WriteTransaction wt(books.cnn);
    // The restore logs itself first, inside the transaction, before any table is emptied.
    logRestore(books, path, {{QStringLiteral("Kind"), QStringLiteral("whole")}});
    for (const QString& t : restoredTables()) {
        // Each table is emptied and then refilled with the file's rows, IDs included.
        sql::exec(books.cnn, QStringLiteral("DELETE FROM ") + t);
        copyRows(file.db(), books.cnn, books.engine, t, true, QString(), {}, c);
        // For PostgreSQL, a table whose first column is Auto gets its sequence set to MAX(ID)+1
        // with is_called false. That makes the next insert take exactly that value: with a largest
        // ID of 41, the next row gets 42 and does not collide with a copied ID.
        if (books.engine == schema::Engine::PostgreSQL && schema::findTable(t)->columns.front().type == schema::ColType::Auto)
            sql::exec(books.cnn, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1','id'), COALESCE(MAX(ID),0)+1, false) FROM %2")
                                     .arg(t.toLower(), t));
    }
    wt.commit();
    c.finish();
}

// Refuses the file, before anything of the books changes, when a row the restore would copy breaks
// a column rule or the file breaks the books' invariants.
void checkFile(const QSqlDatabase& file, const QList<restorecheck::Scope>& scopes, bool whole)
{
    try {
        // Asks for at most kShown + 1 findings of each kind.
        QList<restorecheck::Finding> found = restorecheck::columnFindings(file, scopes, restorecheck::kShown + 1);
        // Invariants over values that break the rules would only repeat them.
        if (found.isEmpty())
            found = restorecheck::invariantFindings(file, whole, restorecheck::kShown + 1);
        if (!found.isEmpty()) {
            for (const restorecheck::Finding& f : found)
                failure::log(QStringLiteral("restore check"), f.line());
            throw BusinessError(restorecheck::refusal(found));
        }
    } catch (const BusinessError&) {
        throw;
    } catch (const std::exception& e) {
        logFailure("restore check", e);
        throw BusinessError(kNotBackupFile);
    }
}

// The restored books hold what the file holds, table by table.
bool sameCounts(const Books& books, const QString& path)
{
    dbb::ReadOnlyFile file(path);
    // Stops at the first table whose row counts differ.
    for (const QString& t : restoredTables())
        if (count(file.db(), t) != count(books.cnn, t))
            return false;
    return true;
}

} // namespace

Books Books::of(const TdmSys& sys)
{
    Books b;
    b.cnn = sys.cnn();
    b.engine = sys.engine();
    b.dataDir = sys.dataDir();
    if (b.engine == schema::Engine::PostgreSQL) {
        const ServerSettings s = sys.serverSettings();
        // installation names the books in the manifest: server/database for PostgreSQL, otherwise
        // host:absolute data folder.
        b.installation = s.server + QLatin1Char('/') + s.database;
    } else {
        b.installation = QSysInfo::machineHostName() + QLatin1Char(':') + QDir(sys.dataDir()).absolutePath();
    }
    return b;
}

bool isOwnFile(const Books& books, const QString& path)
{
    const QString p = QFileInfo(path).absoluteFilePath();
    // The -wal and -shm side files count too, so no backup or restore may target the live
    // databases' files.
    for (const char* own : {"dat.db", "inf.db", "tmp.db"}) {
        const QString o = QFileInfo(QDir(books.dataDir), QString::fromLatin1(own)).absoluteFilePath();
        if (p == o || p == o + QStringLiteral("-wal") || p == o + QStringLiteral("-shm"))
            return true;
    }
    return false;
}

QString defaultFileName(const QString& folder, const QDate& day)
{
    // The date is written as yyMMdd, giving BK plus six digits plus .dbb, the pattern that
    // autobackup's pruning parses.
    return QDir(folder).filePath(QStringLiteral("BK") + day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".dbb"));
}

QString safetyCopyPath(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("datbk.dbb"));
}

QList<BillGroup> billGroups()
{
    QList<BillGroup> out;
    for (const auto& t : schema::tables()) {
        // A bill group is a Dat table named T_ (but not ending in Item and not kept whole) with
        // BillNo and BillDate. Its lines table is its name plus "Item", when that table exists and
        // has BillNo.
        if (t.store != schema::Store::Dat || !t.name.startsWith(QLatin1String("T_")) || t.name.endsWith(QLatin1String("Item"))
            || keptWhole(t.name) || !hasColumn(t, QStringLiteral("BillNo")) || !hasColumn(t, QStringLiteral("BillDate")))
            continue;
        BillGroup g{t.name, QString()};
        if (const schema::Table* items = schema::findTable(t.name + QStringLiteral("Item")); items && hasColumn(*items, QStringLiteral("BillNo")))
            g.items = items->name;
        out << g;
    }
    return out;
}

QStringList masterTables()
{
    // Not master data: the version row, the shared scratch table, login failure counts, grid
    // layouts, the change log (a whole backup carries it; no restore replaces it), the bill lines'
    // day sums (made again from the bills a partial restore brings).
    static const QSet<QString> skip{QStringLiteral("TS_SchemaVersion"), QStringLiteral("TF_StockTemp"),
                                    QStringLiteral("TS_LoginFail"), QStringLiteral("TS_Custom"),
                                    QStringLiteral("TS_ChangeLog"), QStringLiteral("TS_DaySum")};
    QStringList out;
    for (const auto& t : schema::tables()) {
        if (t.store != schema::Store::Dat || skip.contains(t.name))
            continue;
        // The first prefix that matches adds the table once. T_ bill tables never qualify.
        for (const char* prefix : {"TF_", "TD_", "TDT_", "TS_"})
            if (t.name.startsWith(QLatin1String(prefix))) {
                out << t.name;
                break;
            }
    }
    return out;
}

QStringList wholeTables()
{
    QStringList out;
    // Every Dat table except the version row, the change log included.
    for (const auto& t : schema::tables())
        if (t.store == schema::Store::Dat && t.name != QLatin1String("TS_SchemaVersion"))
            out << t.name;
    return out;
}

Manifest ReadManifest(const QString& path)
{
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile())
        throw BusinessError(kFileMissing);
    Manifest m;
    try {
        dbb::ReadOnlyFile file(path);
        m = dbb::readManifest(file.db());
        // A file from another schema version is refused, and the message gives both versions.
        if (m.schemaVersion != schema::currentVersion(schema::Store::Dat))
            throw BusinessError(kOtherVersion.arg(m.schemaVersion).arg(schema::currentVersion(schema::Store::Dat)));
        dbb::checkTables(file.db());
    } catch (const BusinessError&) {
        throw;
    } catch (const std::exception& e) {
        logFailure("backup file", e);
        throw BusinessError(kNotBackupFile);
    }
    return m;
}

void BackupWhole(const Books& books, const QString& target)
{
    try {
        // Checks no right and no own file and reports no progress. Any failure becomes
        // kBackupFailed after it is logged.
        wholeInto(books, target, {});
    } catch (const std::exception& e) {
        logFailure("backup", e);
        throw BusinessError(kBackupFailed);
    }
}

void Backup(const Books& books, const QString& target, const Options& o, const Progress& progress)
{
    checkRight();
    if (target.trimmed().isEmpty())
        throw BusinessError(kCreateFailed);
    if (isOwnFile(books, target))
        throw BusinessError(kOwnFile);
    if (o.whole) {
        try {
            wholeInto(books, target, progress);
        } catch (const std::exception& e) {
            logFailure("backup", e);
            throw BusinessError(kBackupFailed);
        }
        return;
    }

    const Period p = periodOf(o);
    // Deleting after the backup only applies when bills are backed up.
    const bool deleting = o.deleteAfter && o.bills;
    std::unique_ptr<dbb::PendingFile> file;
    try {
        // The target is created before any lock is taken on the books. Failing here gives
        // kCreateFailed.
        file = std::make_unique<dbb::PendingFile>(dbb::PendingFile::create(target));
    } catch (const std::exception& e) {
        logFailure("backup", e);
        throw BusinessError(kCreateFailed);
    }
    try {
        // Deleting: the writer lock is held from the first row read to the delete, so the
        // bills deleted are exactly the bills in the file.
        std::unique_ptr<WriteTransaction> write;
        std::unique_ptr<ReadSnapshot> snap;
        // Deleting holds the books' writer transaction. A plain backup only needs a read snapshot.
        if (deleting)
            write = std::make_unique<WriteTransaction>(books.cnn);
        else
            snap = std::make_unique<ReadSnapshot>(books.cnn, books.engine);
        // The total is counted inside that same transaction or snapshot, so it matches the rows
        // copied.
        Counter c(progress, partCount(books.cnn, books.engine, o, p));
        {
            WriteTransaction ft(file->db());
            copyPart(books.cnn, books.engine, file->db(), schema::Engine::SQLite, o, p, c);
            Manifest m;
            m.from = p.from;
            m.to = p.to;
            m.bills = o.bills;
            m.master = o.master;
            m.schemaVersion = schema::currentVersion(schema::Store::Dat);
            m.created = QDateTime::currentDateTime();
            m.installation = books.installation;
            dbb::writeManifest(file->db(), m);
            ft.commit();
        }
        // On disk, synced and in place before a single bill is deleted.
        file->commit();
        if (deleting) {
            // The deletion is logged in the same transaction as the deletes themselves.
            changelog::append(books.cnn, {changelog::kDelete, QString(), QString(),
                                          {{QStringLiteral("BackupFile"), QFileInfo(target).fileName()},
                                           {QStringLiteral("From"), p.from.toString(Qt::ISODate)},
                                           {QStringLiteral("To"), p.to.toString(Qt::ISODate)}}});
            for (const BillGroup& g : billGroups()) {
                // Lines are deleted before headers, because the lines' subquery finds bills
                // through the headers' dates. With the headers gone first, it would match nothing.
                if (!g.items.isEmpty())
                    sql::exec(books.cnn, QStringLiteral("DELETE FROM ") + g.items + QStringLiteral(" WHERE BillNo IN (SELECT A.BillNo FROM ")
                                             + g.header + QStringLiteral(" A") + p.where(QStringLiteral("A")) + QLatin1Char(')'),
                              p.binds(books.engine));
                sql::exec(books.cnn, QStringLiteral("DELETE FROM ") + g.header + p.where(QString()), p.binds(books.engine));
            }
            // The day sums are rebuilt because bills were removed.
            daysum::rebuild(books.cnn);
            // An exception before this point leaves the file committed on disk but the deletions
            // uncommitted.
            write->commit();
        }
        c.finish();
    } catch (const std::exception& e) {
        logFailure("backup", e);
        throw BusinessError(kBackupFailed);
    }
}

void Restore(const Books& books, const QString& path, const Options& o, const Progress& progress)
{
    checkRight();
    if (!QFileInfo(path).isFile())
        throw BusinessError(kFileMissing);
    if (isOwnFile(books, path))
        throw BusinessError(kOwnFile);
    // The manifest, the version and the tables are checked before anything else.
    const Manifest m = ReadManifest(path);

    if (o.whole) {
        // A whole restore takes only a whole backup file.
        if (!m.whole)
            throw BusinessError(kNotWhole);
        {
            // The file is opened only for the check and closed at the end of the block, before the
            // safety copy and replaceAll open it again.
            dbb::ReadOnlyFile file(path);
            QList<restorecheck::Scope> scopes;
            for (const QString& t : restoredTables())
                scopes.append(restorecheck::Scope{t, QString(), {}});
            checkFile(file.db(), scopes, true);
        }
        // Restoring the safety copy itself (undoing a restore) keeps it and makes the new one beside it.
        QString safety = safetyCopyPath(books.dataDir);
        if (QFileInfo(path).absoluteFilePath() == QFileInfo(safety).absoluteFilePath())
            safety = QDir(books.dataDir).filePath(QStringLiteral("datbk1.dbb"));
        try {
            // A whole backup of the current books is made first. If it fails, nothing of the books
            // has changed.
            wholeInto(books, safety, {});
        } catch (const std::exception& e) {
            logFailure("restore: safety copy", e);
            throw BusinessError(kSafetyFailed);
        }
        try {
            replaceAll(books, path, progress);
        } catch (const std::exception& e) {
            // Rolled back whole: the books are as they were.
            logFailure("restore", e);
            throw BusinessError(kRestoreFailed);
        }
        // If any table's row count differs from the file's, the books are replaced again from the
        // safety copy, and the restore is reported as rolled back.
        if (!sameCounts(books, path)) {
            replaceAll(books, safety, {});
            throw BusinessError(kRolledBack);
        }
        return;
    }

    // With neither part chosen, a partial restore does nothing.
    if (!o.bills && !o.master)
        return;
    if (o.master && !m.master)
        throw BusinessError(kNoMaster);
    if (o.bills && !m.bills)
        throw BusinessError(kNoBills);
    const Period p = periodOf(o);
    // A partial file's bills can be restored only within its own period. A file covering the 1st
    // to the 31st refuses a request from the 15th to the 5th of the next month.
    if (o.bills && !m.whole && (p.from < m.from || p.to > m.to))
        throw BusinessError(kOutsidePeriod.arg(m.from.toString(Qt::ISODate), m.to.toString(Qt::ISODate)));

    std::unique_ptr<dbb::ReadOnlyFile> file;
    try {
        file = std::make_unique<dbb::ReadOnlyFile>(path);
    } catch (const std::exception& e) {
        logFailure("restore", e);
        throw BusinessError(kOpenFailed);
    }
    {
        // The check covers only the rows this restore will copy. The binds are SQLite values
        // because they run against the file.
        QList<restorecheck::Scope> scopes;
        if (o.master)
            for (const QString& t : masterTables())
                scopes.append(restorecheck::Scope{t, QString(), {}});
        if (o.bills)
            for (const BillGroup& g : billGroups()) {
                scopes.append(restorecheck::Scope{g.header, headersFrom(g, p), p.binds(schema::Engine::SQLite)});
                if (!g.items.isEmpty())
                    scopes.append(restorecheck::Scope{g.items, itemsFrom(g, p), p.binds(schema::Engine::SQLite)});
            }
        checkFile(file->db(), scopes, false);
    }
    try {
        // The progress total is counted from the file, which is the side the rows are copied from.
        Counter c(progress, partCount(file->db(), schema::Engine::SQLite, o, p));
        WriteTransaction wt(books.cnn);
        {
            QJsonObject what{{QStringLiteral("Kind"), QStringLiteral("partial")}, {QStringLiteral("Bills"), o.bills},
                             {QStringLiteral("Master"), o.master}};
            if (o.bills) {
                what.insert(QStringLiteral("From"), p.from.toString(Qt::ISODate));
                what.insert(QStringLiteral("To"), p.to.toString(Qt::ISODate));
            }
            // The restore is logged first, inside the transaction, with its kind, parts and
            // period.
            logRestore(books, path, what);
        }
        if (o.bills)
            // The file's bills of the period replace the books' bills of the same numbers.
            for (const BillGroup& g : billGroups()) {
                // For a group without lines this statement targets the header table, but it runs
                // only when lines exist.
                sql::Prepared delItems(books.cnn, QStringLiteral("DELETE FROM ") + (g.items.isEmpty() ? g.header : g.items)
                                                      + QStringLiteral(" WHERE BillNo=?"));
                sql::Prepared delHeader(books.cnn, QStringLiteral("DELETE FROM ") + g.header + QStringLiteral(" WHERE BillNo=?"));
                // Bill numbers come from the file's bills in the period. The books' bills with
                // those numbers are removed whatever their own dates, and the books' bills that
                // the file lacks stay.
                QSqlQuery q = sql::exec(file->db(), QStringLiteral("SELECT B.BillNo FROM ") + headersFrom(g, p), p.binds(schema::Engine::SQLite));
                while (q.next()) {
                    const QVariantList no{q.value(0)};
                    if (!g.items.isEmpty())
                        delItems.exec(no);
                    delHeader.exec(no);
                }
            }
        // Master tables are emptied whole and then refilled from the file.
        if (o.master)
            for (const QString& t : masterTables())
                sql::exec(books.cnn, QStringLiteral("DELETE FROM ") + t);
        // Rows are copied without IDs, so the books give them new ones.
        copyPart(file->db(), schema::Engine::SQLite, books.cnn, books.engine, o, p, c);
        if (o.bills)
            daysum::rebuild(books.cnn);
        wt.commit();
        c.finish();
    } catch (const std::exception& e) {
        logFailure("restore", e);
        throw BusinessError(kPartRestoreFailed);
    }
}

} // namespace backup
