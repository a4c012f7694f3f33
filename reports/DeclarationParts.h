// Short builders the report declarations are written with: UTF-8 text, a column, an entry of the
// filter catalogue.

#pragma once

#include "reports/ReportDef.h"

namespace report::parts {

inline QString S(const char* t) { return QString::fromUtf8(t); }

inline Column col(const char* field, const char* title, Fmt f = Fmt::Text, int width = 90, bool sum = false)
{
    return {QString::fromLatin1(field), QString::fromUtf8(title), f, width, sum};
}

// list: the choices of a list entry ("text|value;…") or the SELECT of a lookup entry.
inline CatalogueEntry entry(const char* caption, const char* expr, CondKind k = CondKind::C, const char* list = "")
{
    return {QString::fromUtf8(caption), QString::fromLatin1(expr), k, QString::fromUtf8(list)};
}

} // namespace report::parts
