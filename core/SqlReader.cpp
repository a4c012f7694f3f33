/*
 * Reads a query's rows one at a time. On an open SQLite connection it prepares the statement on
 * the driver's own sqlite3 handle, binds each value through bindValue and steps it, converting a
 * cell only when value() asks for it. On any other connection it runs sql::exec and reads the
 * resulting QSqlQuery. Column names are captured once, in the constructor, and indexOf uses them.
 * The statement is finalized when stepping ends, when a step fails, or in the destructor; after
 * that next() returns false and every cell reads as null.
 */
#include "core/SqlReader.h"

#include "core/Sql.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QTime>
#include <sqlite3.h>

namespace sql {

namespace {

[[noreturn]] void fail(sqlite3* h, const QString& text)
{
    // The detail is SQLite's last message for the handle, then " | ", then the statement text, so
    // a log shows both the cause and the statement.
    throw DbError(QStringLiteral("SQL 错误"), QString::fromUtf8(sqlite3_errmsg(h)) + QStringLiteral(" | ") + text);
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    // A null handle sends Reader down the QSqlQuery path. That happens for any other driver, and
    // for a closed connection.
    if (db.driverName() != QLatin1String("QSQLITE") || !db.isOpen())
        return nullptr;
    const QVariant h = db.driver()->handle();
    // The driver hands its handle back inside a QVariant. Only a payload whose type name is
    // exactly "sqlite3*" is read as the pointer.
    return h.isValid() && QByteArray(h.typeName()) == "sqlite3*" ? *static_cast<sqlite3* const*>(h.constData()) : nullptr;
}

// As the SQLite driver binds a value, once sql::bindable has put a date-time in its stored form.
int bindValue(sqlite3_stmt* st, int i, const QVariant& value)
{
    // Converting first lets a date or date-time bind in the same form sql::exec would give it.
    const QVariant v = bindable(value);
    if (v.isNull())
        return sqlite3_bind_null(st, i);
    auto text = [&](const QString& s) {
        // SQLite takes the length in bytes, which is UTF-16 units times two ("abc" is 6).
        // SQLITE_TRANSIENT makes SQLite copy the text, because s is a temporary.
        return sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    };
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    // A bool binds as the integer 0 or 1.
    case QMetaType::Bool: return sqlite3_bind_int(st, i, v.toInt());
    case QMetaType::Double: return sqlite3_bind_double(st, i, v.toDouble());
    // UInt is widened to 64 bits, so a value above INT_MAX keeps its sign and size.
    case QMetaType::UInt:
    case QMetaType::LongLong: return sqlite3_bind_int64(st, i, v.toLongLong());
    // A time binds with milliseconds, such as 09:05:03.007.
    case QMetaType::QTime: return text(v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    // Every other type, QString included, binds as its toString() text.
    default: return text(v.toString());
    }
}

} // namespace

Reader::Reader(const QSqlDatabase& db, const QString& text, const QVariantList& binds) : m_text(text)
{
    sqlite3* h = sqliteHandle(db);
    if (!h) {
        m_q = std::make_unique<QSqlQuery>(exec(db, text, binds));
        const QSqlRecord rec = m_q->record();
        for (int i = 0; i < rec.count(); ++i)
            m_columns << rec.fieldName(i);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // The length is given in bytes, so SQLite does not scan for a terminator.
    if (sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        fail(h, text);
    }
    // SQLite numbers its parameters from 1, so bind i goes to parameter i+1.
    for (int i = 0; i < binds.size(); ++i)
        if (bindValue(m_stmt, i + 1, binds.at(i)) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            fail(h, text);
        }
    // The names are known right after prepare, so columns() works before the first next().
    for (int i = 0, n = sqlite3_column_count(m_stmt); i < n; ++i)
        m_columns << QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

Reader::~Reader()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

int Reader::indexOf(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Reader::next()
{
    if (m_q)
        return m_q->next();
    if (!m_stmt)
        return false;
    switch (sqlite3_step(m_stmt)) {
    case SQLITE_ROW: return true;
    case SQLITE_DONE:
        // The read is over: let the statement go now, so SQLite holds no read open.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return false;
    default: {
        // The message is read while the statement still exists.
        sqlite3* h = sqlite3_db_handle(m_stmt);
        const QString why = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(QStringLiteral("SQL 错误"), why + QStringLiteral(" | ") + m_text);
    }
    }
}

bool Reader::isNull(int i) const
{
    if (m_q)
        return m_q->isNull(i);
    // Once the statement is finished, every cell reads as null.
    return !m_stmt || sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}

QVariant Reader::value(int i) const
{
    if (m_q)
        return m_q->value(i);
    // An index outside the columns gives an invalid QVariant and never reaches SQLite.
    if (!m_stmt || i < 0 || i >= m_columns.size())
        return QVariant();
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(m_stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, i);
    // A null QVariant of type QString, matching QSqlQuery: isNull holds and text() gives an empty
    // string.
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        // The blob is copied, because SQLite's pointer is only good until the next step.
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    }
}

} // namespace sql
