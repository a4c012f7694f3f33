#pragma once
// Two conversions to text that every library writes with.

#include <QString>
#include <QVariant>

// A stored value as text: NULL reads as empty, whatever the column's type.
inline QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// The same for column i of a statement's current row (sql::Statement, QSqlQuery).
template <class Row>
QString text(const Row& q, int i)
{
    return text(q.value(i));
}

// A UTF-8 literal (the Chinese words of a table of rows) as a QString.
inline QString S(const char* utf8) { return QString::fromUtf8(utf8); }
