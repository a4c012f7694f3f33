#include "core/Transaction.h"

#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Failure.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {
struct TxState {
    int depth = 0;
    bool failed = false;
};
// Keyed by connection name; connections belong to one thread, as do their transactions.
thread_local QHash<QString, TxState> g_tx;

void run(const QSqlDatabase& db, const QString& text)
{
    QSqlQuery q(db);
    if (!q.exec(text)) {
        const QString detail = q.lastError().text() + QStringLiteral(" | ") + text;
        // Waiting for the writer lock ran out (SQLite's busy timeout, PostgreSQL's lock_timeout):
        // the same words on both engines.
        if (failure::causeOf(detail) == failure::kBusyMsg)
            throw DbError(failure::kBusyMsg, detail);
        throw DbError(QStringLiteral("数据库事务失败"), detail);
    }
}
} // namespace

WriteTransaction::WriteTransaction(const QSqlDatabase& db) : m_db(db), m_name(db.connectionName())
{
    {
        auto it = g_tx.find(m_name);
        if (it != g_tx.end() && it->depth > 0) {
            ++it->depth;
            return;
        }
    }
    const Dialect d = Dialect::of(db);
    if (d.isPg()) {
        run(db, QStringLiteral("BEGIN"));
        try {
            // The writer lock is waited for as long as SQLite's busy timeout, not without limit.
            // One round trip: the subquery sets the timeout (for this transaction) before the
            // lock is asked for.
            run(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1) FROM (SELECT set_config('lock_timeout', '%2', true)) AS T")
                        .arg(kWriterLockKey)
                        .arg(failure::kBusyTimeoutMs));
        } catch (...) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    } else {
        run(db, QStringLiteral("BEGIN IMMEDIATE"));
    }
    g_tx.insert(m_name, TxState{1, false});
    m_outer = true;
}

WriteTransaction::~WriteTransaction()
{
    if (!m_done)
        rollback();
}

void WriteTransaction::commit()
{
    if (m_done)
        return;
    m_done = true;
    TxState& st = g_tx[m_name];
    if (!m_outer) {
        --st.depth;
        return;
    }
    if (st.failed) {
        g_tx.remove(m_name);
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        throw DbError(QStringLiteral("数据库事务失败"), QStringLiteral("an inner step failed"));
    }
    try {
        run(m_db, QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        g_tx.remove(m_name);
        throw;
    }
    g_tx.remove(m_name);
}

void WriteTransaction::rollback()
{
    if (m_done && !m_outer)
        return;
    m_done = true;
    auto it = g_tx.find(m_name);
    if (it == g_tx.end())
        return;
    if (!m_outer) {
        it->failed = true;
        --it->depth;
        return;
    }
    g_tx.erase(it);
    QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
}

bool WriteTransaction::active(const QSqlDatabase& db)
{
    auto it = g_tx.constFind(db.connectionName());
    return it != g_tx.constEnd() && it->depth > 0;
}
