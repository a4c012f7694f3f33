#pragma once
// The one way to write: a writing transaction on a connection, rolled back unless committed.
//
// It takes the single writer lock first (SQLite BEGIN IMMEDIATE, waiting up to the busy timeout;
// PostgreSQL pg_advisory_xact_lock), so two workstations writing at once are serialised, and a
// check made inside the transaction still holds at its commit.
// Guards nest: an inner guard on a connection that already has one joins it, and only the
// outermost commit commits. An inner guard destroyed without commit marks the whole
// transaction failed, so the outer commit throws instead of saving half the work.

#include <QSqlDatabase>
#include <QString>

class WriteTransaction {
public:
    explicit WriteTransaction(const QSqlDatabase& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void commit();
    void rollback();
    bool isOutermost() const { return m_outer; }

    // Whether the connection is inside a writing transaction now.
    static bool active(const QSqlDatabase& db);

private:
    QSqlDatabase m_db;
    QString m_name;
    bool m_outer = false;
    bool m_done = false;
};

// The key of the advisory lock every writer takes on PostgreSQL.
inline constexpr long long kWriterLockKey = 0x4D4544494C4447LL;
