#pragma once
// The value of one movement line, as SQL: the one text the movement views record and the stock
// engine moves a drug's value by. The two must agree to the ten-thousandth on every line, or the
// stock summary, which works back from the drug's kept value through the views' lines, cannot
// open at 0 before the first bill: the same operands in the same order, rounded once per line,
// half away from zero (ROUND of a double on SQLite, of its NUMERIC on PostgreSQL). The same rule
// over money in C++, for what the windows and prints show, is lineAmount (core/Money.h).

#include "schema/SchemaDef.h"

#include <QString>

namespace schema {

// Four decimals, the same on both engines.
inline QString round4(Engine e, const QString& expr)
{
    return e == Engine::PostgreSQL ? QStringLiteral("ROUND(CAST(%1 AS NUMERIC), 4)").arg(expr)
                                   : QStringLiteral("ROUND(%1, 4)").arg(expr);
}

// quantity x price x discount / 100 (agio "100" where the bill has no discount).
inline QString lineAmountSql(Engine e, const QString& qty, const QString& price, const QString& agio)
{
    return round4(e, QStringLiteral("(%1)*%2*%3/100").arg(qty, price, agio));
}

// quantity x the cost the line took the goods out (or back in) at.
inline QString costAmountSql(Engine e, const QString& qty, const QString& cost)
{
    return round4(e, QStringLiteral("(%1)*%2").arg(qty, cost));
}

} // namespace schema
