#pragma once
// A forward read of many rows (a report's thousands): the query prepared, bound and stepped
// through, each cell converted only when it is asked for. On SQLite it reads the engine's own
// statement on the connection's handle, so the rows are not first copied, every column of every
// row, into the driver's values; elsewhere it reads through QSqlQuery. Either way a cell reads as
// QSqlQuery would give it (an integer as qint64, a real as double, text as QString, NULL as a null
// QString), and values are bound as sql::exec binds them. Failures throw DbError.

#include "core/DbError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

struct sqlite3_stmt;

namespace sql {

class Reader {
public:
    Reader(const QSqlDatabase& db, const QString& text, const QVariantList& binds = {});
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The result's column names as the engine gives them.
    const QStringList& columns() const { return m_columns; }
    // The result column of a name in any letter case; -1 when there is none.
    int indexOf(const QString& name) const;
    bool next();
    bool isNull(int i) const;
    QVariant value(int i) const;

private:
    QString m_text;
    QStringList m_columns;
    sqlite3_stmt* m_stmt = nullptr;
    std::unique_ptr<QSqlQuery> m_q;   // not SQLite
};

} // namespace sql
