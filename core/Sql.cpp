#include "core/Sql.h"

#include <QSqlError>

namespace sql {

QSqlQuery exec(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Statements without values run unprepared: PostgreSQL cannot prepare DDL.
    if (binds.isEmpty()) {
        if (!q.exec(text))
            throw DbError(QStringLiteral("SQL 错误"), q.lastError().text() + QStringLiteral(" | ") + text);
        return q;
    }
    if (!q.prepare(text))
        throw DbError(QStringLiteral("SQL 错误"), q.lastError().text() + QStringLiteral(" | ") + text);
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec())
        throw DbError(QStringLiteral("SQL 错误"), q.lastError().text() + QStringLiteral(" | ") + text);
    return q;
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
        m_q.bindValue(i, binds.at(i));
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

int execAffected(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    QSqlQuery q = exec(db, text, binds);
    return q.numRowsAffected();
}

QVariant scalar(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    QSqlQuery q = exec(db, text, binds);
    return q.next() ? q.value(0) : QVariant();
}

bool hasRows(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    QSqlQuery q = exec(db, text, binds);
    return q.next();
}

qint64 insertReturningId(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    QSqlQuery q = exec(db, text, binds);
    if (!q.next())
        throw DbError(QStringLiteral("SQL 错误"), QStringLiteral("no ID returned | ") + text);
    return q.value(0).toLongLong();
}

QList<QVariantMap> rows(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    QSqlQuery q = exec(db, text, binds);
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
