/*
 * Keeps TS_DaySum, the per-day sums of approved bill lines, in step with the bills. post runs the
 * posting statements that the schema defines for one header table, binding the bill number;
 * rebuild empties the table and fills it again from the schema's fill statement; differences
 * compares the kept rows with the schema's line query. Posting statements are built once per
 * engine and direction and looked up by table name, ignoring letter case.
 */
#include "core/DaySum.h"

#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "schema/SchemaDef.h"

#include <QHash>

namespace daysum {

namespace {
// The posting statements of every header, per engine and direction, made once.
const QStringList& postingOf(const QString& headerTable, bool approving, schema::Engine engine)
{
    using Map = QHash<QString, QStringList>;
    // Maps each Dat table that has posting statements to them, keyed by its lower-cased name; a
    // table with no statements is left out.
    static const auto make = [](bool approving, schema::Engine e) {
        Map m;
        for (const schema::Table& t : schema::tables())
            if (t.store == schema::Store::Dat) {
                const QStringList s = schema::daySumPosting(t.name, approving, e);
                if (!s.isEmpty())
                    m.insert(t.name.toLower(), s);
            }
        return m;
    };
    // All four maps are built on the first call, indexed as [engine][direction]: PostgreSQL is row
    // 1 and any other engine row 0; approving is column 1.
    static const Map maps[2][2] = {{make(false, schema::Engine::SQLite), make(true, schema::Engine::SQLite)},
                                   {make(false, schema::Engine::PostgreSQL), make(true, schema::Engine::PostgreSQL)}};
    static const QStringList none;
    const Map& m = maps[engine == schema::Engine::PostgreSQL ? 1 : 0][approving ? 1 : 0];
    // Lower-casing both sides means the caller's spelling of the header name does not matter; a
    // table with no statements gets the empty list, so post does nothing for it.
    const auto it = m.find(headerTable.toLower());
    return it == m.end() ? none : *it;
}
} // namespace

void post(const QSqlDatabase& db, const QString& headerTable, const QString& billNo, bool approving)
{
    // Each statement is run with the bill number as its only bound value, in the order the schema
    // gives them.
    for (const QString& s : postingOf(headerTable, approving, Dialect::of(db).engine()))
        sql::run(db, s, {billNo});
}

void rebuild(const QSqlDatabase& db)
{
    sql::exec(db, QStringLiteral("DELETE FROM TS_DaySum"));
    sql::exec(db, schema::daySumFill(Dialect::of(db).engine()));
}

QStringList differences(const QSqlDatabase& db, double tolerance)
{
    const QString key = QStringLiteral("BillDay, BillType, StoreNo, PartyNo, EmpNo, PdtNo, UnitName, Dir");
    // The kept rows and the negated view lines are put together and summed per key, so a group the
    // sums keep exactly nets to zero and is dropped. For example, kept Quantity 12 against lines
    // totalling 10 leaves Quantity 2 and is reported. The tolerance is bound three times, once for
    // each "?".
    QSqlQuery q = sql::exec(db,
                     QStringLiteral("SELECT %1, SUM(X.Lines), SUM(X.Quantity), SUM(X.Amt), SUM(X.CostAmt) FROM ("
                                    "SELECT %1, Lines, Quantity, Amt, CostAmt FROM TS_DaySum UNION ALL"
                                    " SELECT %1, -Lines, -Quantity, -Amt, -CostAmt FROM (%2) V) X GROUP BY %1"
                                    " HAVING SUM(X.Lines) <> 0 OR ABS(SUM(X.Quantity)) > ? OR ABS(SUM(X.Amt)) > ? OR ABS(SUM(X.CostAmt)) > ?"
                                    " ORDER BY %1")
                         .arg(key, schema::daySumLines(Dialect::of(db).engine())),
                     {tolerance, tolerance, tolerance});
    QStringList out;
    while (q.next()) {
        QStringList parts;
        // Each row has twelve columns: the eight key columns, then the net Lines, Quantity, Amt
        // and CostAmt. The second arg call fills %10 to %12.
        for (int i = 0; i < 12; ++i)
            parts << q.value(i).toString();
        out << QStringLiteral("BillDay=%1 BillType=%2 StoreNo=%3 PartyNo=%4 EmpNo=%5 PdtNo=%6 UnitName=%7 Dir=%8:"
                              " Lines %9 Quantity %10 Amt %11 CostAmt %12")
                   .arg(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], parts[7], parts[8])
                   .arg(parts[9], parts[10], parts[11]);
    }
    return out;
}

} // namespace daysum
