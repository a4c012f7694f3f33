#pragma once
// The statement cache of a connection: statements prepared once per connection and text.
// sql::scalar, hasRows, execAffected, insertReturningId and rows (core/Sql.h) read their result
// before they return and always run through it; sql::exec returns a fresh query the caller may
// keep, and forgets the connection's prepared statements when it runs a CREATE, DROP or ALTER.

#include "core/Sql.h"

#include <memory>

namespace sql {

// Runs a statement whose result nobody reads (an INSERT, UPDATE or DELETE on every line).
void run(const QSqlDatabase& db, const QString& text, const QVariantList& binds = {});

// A statement run through the connection's statement cache: prepared once per connection and
// text, then only bound and executed (SQLite skips its parser; PostgreSQL keeps one server-side
// prepared statement instead of PREPARE, EXECUTE and DEALLOCATE on every call). The object holds
// the prepared query while it lives and gives it back, finished, when it goes: read its rows
// before then. While it lives, the same text asked again (a nested call) gets a fresh query of
// its own, so neither clobbers the other's rows. A read or row change without values is cached
// too; any other statement without values (DDL, PRAGMA, SET) runs unprepared and uncached, as in
// exec(). A failed execution drops the cached query, so the next call prepares
// anew. The cache is bounded (kStatementCacheSize per connection, the least recently used one
// goes), is forgotten when the connection closes or is opened anew, and after DDL.
class Statement {
public:
    Statement(const QSqlDatabase& db, const QString& text, const QVariantList& binds = {});
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    bool next() { return m_q->next(); }
    QVariant value(int i) const { return m_q->value(i); }
    QSqlRecord record() const { return m_q->record(); }
    int numRowsAffected() const { return m_q->numRowsAffected(); }
    const QSqlQuery& query() const { return *m_q; }
    // Ends the read before the object goes (SQLite then holds no read open).
    void finish() { m_q->finish(); }
    // Whether this call reused a query the cache had prepared before (for tests and benchmarks).
    bool reused() const { return m_reused; }

    struct Entry;

private:
    std::shared_ptr<Entry> m_entry;        // a cached query, lent to this object
    std::unique_ptr<QSqlQuery> m_own;      // or a query of its own
    QSqlQuery* m_q = nullptr;
    bool m_reused = false;
};

constexpr int kStatementCacheSize = 128;
// Switches the cache off (every Statement prepares its own query, as exec() does) or on again;
// on by default. For measuring what it saves.
void setStatementCacheEnabled(bool on);
// Drops the connection's prepared statements (before it closes, after its schema changed).
void forgetStatements(const QSqlDatabase& db);
// How many statements the connection holds prepared (tests).
int cachedStatementCount(const QSqlDatabase& db);

} // namespace sql
