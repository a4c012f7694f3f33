// Short builders the report declarations are written with: UTF-8 text, a column, an entry of the
// filter catalogue.

#pragma once

#include "core/Text.h"
#include "reports/ReportDef.h"
#include "schema/SchemaDef.h"

#include <QRegularExpression>

namespace report::parts {

using ::S;

inline Column col(const char* field, const char* title, Fmt f = Fmt::Text, int width = 90, bool sum = false)
{
    return {QString::fromLatin1(field), QString::fromUtf8(title), f, width, sum};
}

// list: the choices of a list entry ("text|value;…") or the SELECT of a lookup entry.
inline CatalogueEntry entry(const char* caption, const char* expr, CondKind k = CondKind::C, const char* list = "")
{
    return {QString::fromUtf8(caption), QString::fromLatin1(expr), k, QString::fromUtf8(list)};
}

// The kinds of bill a movement view gives, as the SQL list "'往来销售', '销售退货', …" (constants of
// the schema, never a user's text).
inline QString typeList(const QString& view)
{
    QStringList out;
    for (const QString& t : schema::movementTypes(view))
        out << QLatin1Char('\'') + t + QLatin1Char('\'');
    return out.join(QStringLiteral(", "));
}

// Whether a filter reads, of its row A, only the given columns (the catalogues qualify every
// column by its alias; the other aliases are the joined tables).
inline bool readsOnly(const SqlCondition& filter, const QStringList& columns)
{
    static const QRegularExpression rowColumn(QStringLiteral("\\bA\\.(\\w+)"));
    for (auto it = rowColumn.globalMatch(filter.text); it.hasNext();)
        if (!columns.contains(it.next().captured(1), Qt::CaseInsensitive))
            return false;
    return true;
}

} // namespace report::parts
