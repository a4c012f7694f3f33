#include "core/Sql.h"
#include "core/SqlStatement.h"

#include "core/Dialect.h"
#include "core/Transaction.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>

namespace sql {

struct Statement::Entry {
    QSqlQuery q;
    qsizetype binds = 0;   // the count it was prepared for: another count gets a fresh query
    bool busy = false;     // lent to a Statement
    quint64 used = 0;
    explicit Entry(const QSqlDatabase& db) : q(db) {}
};

namespace {

[[noreturn]] void fail(const QSqlQuery& q, const QString& text)
{
    throw DbError(QStringLiteral("SQL 错误"), q.lastError().text() + QStringLiteral(" | ") + text);
}

void prepare(QSqlQuery& q, const QString& text)
{
    q.setForwardOnly(true);
    if (!q.prepare(text))
        fail(q, text);
}

// Statements both engines prepare: a read or a row change. Anything else without values (DDL,
// PRAGMA, SET, a transaction's own words) runs unprepared.
bool preparable(const QString& text)
{
    const QStringView t = QStringView(text).trimmed();
    for (const char* word : {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH"})
        if (t.startsWith(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

bool changesSchema(const QString& text)
{
    const QStringView t = QStringView(text).trimmed();
    for (const char* word : {"CREATE", "DROP", "ALTER"})
        if (t.startsWith(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// The native connection (sqlite3* or PGconn*) the driver has open now.
const void* nativeHandle(const QSqlDriver* driver)
{
    const QVariant h = driver->handle();
    return h.isValid() ? *static_cast<const void* const*>(h.constData()) : nullptr;
}

// The prepared statements of one connection, kept as a child of its driver so they go with it.
class StatementCache : public QObject {
public:
    StatementCache(QSqlDriver* driver, const void* handle) : QObject(driver), handle(handle)
    {
        setObjectName(name());
    }
    static QString name() { return QStringLiteral("medi_statement_cache"); }

    const void* handle;   // the session the statements were prepared in
    QHash<QString, std::shared_ptr<Statement::Entry>> entries;
    quint64 clock = 0;

    // Makes room for one more; false when every cached statement is lent out.
    bool makeRoom()
    {
        if (entries.size() < kStatementCacheSize)
            return true;
        auto oldest = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (!it.value()->busy && (oldest == entries.end() || it.value()->used < oldest.value()->used))
                oldest = it;
        if (oldest == entries.end())
            return false;
        entries.erase(oldest);
        return true;
    }
};

// Whether a cached statement failed because its session ended (the connection was closed and
// opened again) rather than on the values: SQLite's driver then refuses it before the engine
// runs anything (no engine code); PostgreSQL no longer knows the name (26000), which outside a
// transaction has touched nothing.
bool lostWithSession(const QSqlDatabase& db, const QSqlError& e)
{
    if (db.driverName() == QLatin1String("QSQLITE"))
        return e.nativeErrorCode().isEmpty();
    return e.nativeErrorCode() == QLatin1String("26000") && !WriteTransaction::active(db);
}

bool g_cacheEnabled = true;

StatementCache* cacheOf(const QSqlDatabase& db, bool create)
{
    QSqlDriver* driver = db.driver();
    if (!driver || !driver->isOpen() || (create && !g_cacheEnabled))
        return nullptr;
    auto* cache = dynamic_cast<StatementCache*>(driver->findChild<QObject*>(StatementCache::name(), Qt::FindDirectChildrenOnly));
    const void* handle = nativeHandle(driver);
    if (cache && cache->handle != handle) {
        // Closed and opened again: the old statements belonged to the session that ended.
        cache->entries.clear();
        cache->handle = handle;
    }
    if (!cache && create)
        cache = new StatementCache(driver, handle);
    return cache;
}

} // namespace

// A QDateTime bound as it is would reach PostgreSQL as a UTC instant (the driver's form, put back
// into a calendar value in the session's zone) and SQLite as ISO text with milliseconds, a QDate
// SQLite as a day without its time: none of them the stored form. Every date is bound as the
// dialect writes it, whoever made the value (a window, a row read back and written again, a
// routine's "today"). The form is the same on both engines.
QVariant bindable(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return Dialect().dateValue(v.toDateTime());
    case QMetaType::QDate: return Dialect().dateValue(v.toDate());
    default: return v;
    }
}

QSqlQuery exec(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Statements without values run unprepared: PostgreSQL cannot prepare DDL.
    if (binds.isEmpty()) {
        // Prepared statements may name what the DDL changes (and SQLite cannot drop a table
        // that a prepared statement still holds open): let them go first.
        if (changesSchema(text))
            forgetStatements(db);
        if (!q.exec(text))
            fail(q, text);
        return q;
    }
    prepare(q, text);
    for (const QVariant& b : binds)
        q.addBindValue(bindable(b));
    if (!q.exec())
        fail(q, text);
    return q;
}

Statement::Statement(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    if (binds.isEmpty() && !preparable(text)) {
        m_own = std::make_unique<QSqlQuery>(exec(db, text));
        m_q = m_own.get();
        return;
    }
    StatementCache* cache = cacheOf(db, true);
    if (cache) {
        const auto it = cache->entries.constFind(text);
        if (it != cache->entries.cend()) {
            if (!it.value()->busy && it.value()->binds == binds.size()) {
                m_entry = it.value();
                m_reused = true;
            }
        } else if (cache->makeRoom()) {
            auto entry = std::make_shared<Entry>(db);
            prepare(entry->q, text);
            entry->binds = binds.size();
            cache->entries.insert(text, entry);
            m_entry = std::move(entry);
        }
    }
    if (m_entry) {
        m_entry->busy = true;
        m_entry->used = ++cache->clock;
        m_q = &m_entry->q;
    } else {
        m_own = std::make_unique<QSqlQuery>(db);
        prepare(*m_own, text);
        m_q = m_own.get();
    }
    for (qsizetype i = 0; i < binds.size(); ++i)
        m_q->bindValue(int(i), bindable(binds.at(i)));
    bool done = m_q->exec();
    if (!done && m_reused && lostWithSession(db, m_q->lastError())) {
        // The connection was closed and opened again under the cache's eyes: the statement is
        // gone, nothing ran. Prepare it anew in this session.
        cache->entries.remove(text);
        m_entry->busy = false;
        m_entry.reset();
        m_reused = false;
        m_own = std::make_unique<QSqlQuery>(db);
        prepare(*m_own, text);
        m_q = m_own.get();
        for (qsizetype i = 0; i < binds.size(); ++i)
            m_q->bindValue(int(i), bindable(binds.at(i)));
        done = m_q->exec();
    }
    if (!done) {
        const QString why = m_q->lastError().text();
        if (m_entry) {
            // Prepare it anew next time: the statement may be what went wrong (a table changed
            // under it by another program).
            const auto it = cache->entries.constFind(text);
            if (it != cache->entries.cend() && it.value() == m_entry)
                cache->entries.erase(it);
            m_entry->q.finish();
            m_entry->busy = false;
        }
        throw DbError(QStringLiteral("SQL 错误"), why + QStringLiteral(" | ") + text);
    }
}

Statement::Statement(Statement&& other) noexcept
    : m_entry(std::move(other.m_entry)), m_own(std::move(other.m_own)), m_q(other.m_q), m_reused(other.m_reused)
{
    other.m_q = nullptr;
}

Statement::~Statement()
{
    if (m_entry) {
        m_entry->q.finish();   // resets the statement: no open read, values may be bound anew
        m_entry->busy = false;
    }
}

void setStatementCacheEnabled(bool on) { g_cacheEnabled = on; }

void forgetStatements(const QSqlDatabase& db)
{
    if (StatementCache* cache = cacheOf(db, false))
        cache->entries.clear();
}

int cachedStatementCount(const QSqlDatabase& db)
{
    StatementCache* cache = cacheOf(db, false);
    return cache ? int(cache->entries.size()) : 0;
}

Prepared::Prepared(const QSqlDatabase& db, const QString& text) : m_q(db), m_text(text)
{
    m_q.setForwardOnly(true);
    if (!m_q.prepare(text))
        throw DbError(QStringLiteral("SQL 错误"), m_q.lastError().text() + QStringLiteral(" | ") + text);
}

QSqlQuery& Prepared::exec(const QVariantList& binds)
{
    m_q.finish();
    for (int i = 0; i < binds.size(); ++i)
        m_q.bindValue(i, bindable(binds.at(i)));
    if (!m_q.exec())
        throw DbError(QStringLiteral("SQL 错误"), m_q.lastError().text() + QStringLiteral(" | ") + m_text);
    return m_q;
}

bool Prepared::hasRows(const QVariantList& binds)
{
    const bool found = exec(binds).next();
    m_q.finish();
    return found;
}

void run(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    Statement q(db, text, binds);
}

int execAffected(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    Statement q(db, text, binds);
    return q.numRowsAffected();
}

QVariant scalar(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    Statement q(db, text, binds);
    return q.next() ? q.value(0) : QVariant();
}

bool hasRows(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    Statement q(db, text, binds);
    return q.next();
}

qint64 insertReturningId(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    Statement q(db, text, binds);
    if (!q.next())
        throw DbError(QStringLiteral("SQL 错误"), QStringLiteral("no ID returned | ") + text);
    return q.value(0).toLongLong();
}

QList<QVariantMap> rows(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    Statement q(db, text, binds);
    QList<QVariantMap> out;
    while (q.next()) {
        const QSqlRecord r = q.record();
        QVariantMap m;
        for (int i = 0; i < r.count(); ++i)
            m.insert(r.fieldName(i), r.value(i));
        out.append(std::move(m));
    }
    return out;
}

QVariant value(const QVariantMap& row, const QString& name)
{
    const auto exact = row.constFind(name);
    if (exact != row.cend())
        return exact.value();
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

QVariant value(const QSqlRecord& rec, const QString& name)
{
    const int i = rec.indexOf(name);
    if (i >= 0)
        return rec.value(i);
    for (int k = 0; k < rec.count(); ++k)
        if (rec.fieldName(k).compare(name, Qt::CaseInsensitive) == 0)
            return rec.value(k);
    return {};
}

QString placeholders(int count)
{
    QString s;
    s.reserve(count * 2);
    for (int i = 0; i < count; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

bool tableExists(const QSqlDatabase& db, const QString& table)
{
    const QStringList all = db.tables(QSql::Tables) + db.tables(QSql::Views);
    for (const QString& t : all)
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool columnExists(const QSqlDatabase& db, const QString& table, const QString& column)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table)))
        throw DbError(QStringLiteral("SQL 错误"), q.lastError().text());
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        if (r.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isDamage(const QString& engineDetail)
{
    // SQLite's damaged image; PostgreSQL's data-corruption and index-corruption classes.
    for (const char* sign : {"malformed", "not a database", "disk image", "corrupt", "XX001", "XX002", "invalid page"})
        if (engineDetail.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    return false;
}

void optimizeStatistics(const QSqlDatabase& db)
{
    if (!db.isOpen() || db.driverName() != QLatin1String("QSQLITE"))
        return;
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA optimize"));   // a busy file just keeps its old statistics
}

} // namespace sql
