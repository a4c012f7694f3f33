/*
 * Reads values and rows of the coded master tables by code. tableOf maps each Coded kind to its
 * table, its code column and its name column. columnOf puts the dialect's code comparison into one
 * query and binds the trimmed code. storedCode, nameOf and rowOf share that path; an empty or
 * blank code returns an empty result without a query. drugUnit reads one named unit of a drug,
 * with its rate and prices, from v_Pdt_Unit, and DrugUnit::price picks one of those prices by
 * column name.
 */
#include "core/CodeLookup.h"

#include "core/Dialect.h"
#include "core/Sql.h"

namespace lookup {

namespace {

struct CodedTable {
    QLatin1String table;
    QLatin1String code;
    QLatin1String name;
};

CodedTable tableOf(Coded kind)
{
    switch (kind) {
    case Coded::Provider: return {QLatin1String("TF_Provider"), QLatin1String("ProviderNo"), QLatin1String("FullName")};
    case Coded::Client: return {QLatin1String("TF_Client"), QLatin1String("ClientNo"), QLatin1String("FullName")};
    case Coded::Emp: return {QLatin1String("TF_Emp"), QLatin1String("EmpNo"), QLatin1String("EmpName")};
    case Coded::Store: return {QLatin1String("TF_Store"), QLatin1String("StoreNo"), QLatin1String("StoreName")};
    case Coded::PayMode: return {QLatin1String("TD_PayMode"), QLatin1String("PayModeNo"), QLatin1String("PayModeName")};
    case Coded::Drug: return {QLatin1String("TF_Pdt"), QLatin1String("PdtNo"), QLatin1String("PdtName")};
    }
    // Reached only for a value outside the enumerators; it falls back to the drug table.
    return {QLatin1String("TF_Pdt"), QLatin1String("PdtNo"), QLatin1String("PdtName")};
}

// The first column of the row whose code is the given one; an invalid value when none.
QVariant columnOf(const QSqlDatabase& db, Coded kind, const QString& column, const QString& code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return {};
    const CodedTable t = tableOf(kind);
    // Column and table names are spliced in as text; only the code is bound as a parameter.
    return sql::scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(column, t.table, Dialect::of(db).codeEquals(t.code)), {c});
}

} // namespace

QString storedCode(const QSqlDatabase& db, Coded kind, const QString& code)
{
    // Returns the code column's own value, not the argument. With no matching row, the invalid
    // QVariant converts to an empty string.
    return columnOf(db, kind, tableOf(kind).code, code).toString();
}

QString nameOf(const QSqlDatabase& db, Coded kind, const QString& code)
{
    // The stored name comes back with blanks around it trimmed; it is empty when no row matches.
    return columnOf(db, kind, tableOf(kind).name, code).toString().trimmed();
}

QVariantMap rowOf(const QSqlDatabase& db, Coded kind, const QString& code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return {};
    const CodedTable t = tableOf(kind);
    const QList<QVariantMap> r = sql::rows(db, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(t.table, Dialect::of(db).codeEquals(t.code)), {c});
    // When several rows match, only the first is returned.
    return r.isEmpty() ? QVariantMap() : r.first();
}

// Several drugs may share a help code, so the result is a list ordered by PdtNo; it is empty for a
// blank help code.
QStringList drugsByHelpCode(const QSqlDatabase& db, const QString& helpCode)
{
    QStringList out;
    const QString c = helpCode.trimmed();
    if (c.isEmpty())
        return out;
    QSqlQuery q = sql::exec(
        db, QStringLiteral("SELECT PdtNo FROM TF_Pdt WHERE %1 ORDER BY PdtNo").arg(Dialect::of(db).codeEquals(QStringLiteral("HelpCode"))), {c});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

Money DrugUnit::price(QStringView column) const
{
    // Column names compare ignoring letter case. A name outside the five price columns gives a
    // default Money.
    const auto is = [column](const char* name) { return column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("SalePrice1"))
        return salePrice1;
    if (is("SalePrice2"))
        return salePrice2;
    if (is("SalePrice3"))
        return salePrice3;
    if (is("SalePrice4"))
        return salePrice4;
    if (is("BuyPrice"))
        return buyPrice;
    return {};
}

std::optional<DrugUnit> drugUnit(const QSqlDatabase& db, const QString& pdtNo, const QString& unitName)
{
    // The drug's rows come by its code's index; among its few units the name compares ignoring
    // letter case and blanks around it. A drug has at most one unit of a name (the view leaves out
    // a further unit that repeats the drug's own); the smallest rate would win otherwise.
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT UnitName, Rate, SalePrice1, SalePrice2, SalePrice3, SalePrice4, BuyPrice"
                                           " FROM v_Pdt_Unit WHERE PdtNo = ? AND UPPER(TRIM(UnitName)) = UPPER(TRIM(?)) ORDER BY Rate"),
                            {pdtNo, unitName});
    if (!q.next())
        return std::nullopt;
    DrugUnit u;
    u.unitName = q.value(0).toString();
    // A null Rate becomes 0.0; the price columns go through Money::fromVariant.
    u.rate = q.value(1).isNull() ? 0.0 : q.value(1).toDouble();
    u.salePrice1 = Money::fromVariant(q.value(2));
    u.salePrice2 = Money::fromVariant(q.value(3));
    u.salePrice3 = Money::fromVariant(q.value(4));
    u.salePrice4 = Money::fromVariant(q.value(5));
    u.buyPrice = Money::fromVariant(q.value(6));
    return u;
}

} // namespace lookup
