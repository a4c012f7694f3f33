#include "core/DataCheck.h"

#include "core/DaySum.h"
#include "core/Dialect.h"
#include "core/Money.h"
#include "core/Sql.h"
#include "schema/SchemaDef.h"

#include <QSqlError>
#include <QSqlQuery>

namespace datacheck {

// Nothing is paid or returned against a receipt or delivery beyond what it holds: an open amount
// below zero means money or goods went back against a bill that was changed after.
QList<Problem> openAmounts(const QSqlDatabase& db)
{
    QList<Problem> out;
    for (const char* view : {"v_Buy_Cope", "v_Sale_Cope"}) {
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT PickBillNo, CopeAmt FROM %1 WHERE CopeAmt < 0 ORDER BY PickBillNo")
                                        .arg(QLatin1String(view)));
        while (q.next())
            out << Problem{QStringLiteral("open amount"),
                           QStringLiteral("%1 BillNo=%2 CopeAmt=%3")
                               .arg(QLatin1String(view), q.value(0).toString(), Money::fromVariant(q.value(1)).toString(2))};
    }
    return out;
}

QList<Problem> run(const QSqlDatabase& db)
{
    QList<Problem> out;
    const Dialect d = Dialect::of(db);

    // Every drug's quantity is the sum of its stock rows.
    {
        QSqlQuery q = sql::exec(db, QStringLiteral(
            "SELECT P.PdtNo, P.Quantity, COALESCE(S.Q, 0) FROM TF_Pdt P "
            "LEFT JOIN (SELECT PdtNo, SUM(Quantity) AS Q FROM TF_PdtStockItem GROUP BY PdtNo) S ON S.PdtNo=P.PdtNo "
            "WHERE ABS(P.Quantity - COALESCE(S.Q, 0)) > 0.000001 ORDER BY P.PdtNo"));
        while (q.next())
            out << Problem{QStringLiteral("quantity"),
                           QStringLiteral("PdtNo=%1 Quantity=%2 stock rows=%3")
                               .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString())};
    }
    // Cost is Amount / Quantity to four decimals wherever the quantity is not 0.
    {
        QSqlQuery q = sql::exec(db, QStringLiteral(
            "SELECT PdtNo, Quantity, Cost, Amount FROM TF_Pdt WHERE ABS(Quantity) > 0.000000001 "
            "AND ABS(Cost - %1) > 0.00005 ORDER BY PdtNo")
            .arg(d.round(QStringLiteral("Amount / NULLIF(Quantity, 0)"), 4)));
        while (q.next())
            out << Problem{QStringLiteral("cost"),
                           QStringLiteral("PdtNo=%1 Quantity=%2 Cost=%3 Amount=%4")
                               .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                    q.value(3).toString())};
    }
    // No stock row without its drug.
    {
        QSqlQuery q = sql::exec(db, QStringLiteral(
            "SELECT S.StoreNo, S.PdtNo, S.BatchNo FROM TF_PdtStockItem S "
            "WHERE NOT EXISTS (SELECT 1 FROM TF_Pdt P WHERE P.PdtNo=S.PdtNo) ORDER BY S.PdtNo"));
        while (q.next())
            out << Problem{QStringLiteral("orphan stock"),
                           QStringLiteral("StoreNo=%1 PdtNo=%2 BatchNo=%3")
                               .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString())};
    }
    out << openAmounts(db);
    // The kept day sums are the approved lines grouped per day.
    for (const QString& d : daysum::differences(db))
        out << Problem{QStringLiteral("day sums"), d};
    // No duplicate bill numbers in any header table (the unique indexes say so; old data may not).
    for (const schema::Table& t : schema::tables()) {
        if (t.store != schema::Store::Dat || !t.name.startsWith(QLatin1String("T_"))
            || t.name.endsWith(QLatin1String("Item")) || schema::canonicalColumn(t.name, QStringLiteral("BillNo")).isEmpty())
            continue;
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT BillNo, COUNT(*) FROM %1 GROUP BY BillNo HAVING COUNT(*) > 1").arg(t.name));
        while (q.next())
            out << Problem{QStringLiteral("duplicate bill"),
                           QStringLiteral("%1 BillNo=%2 count=%3").arg(t.name, q.value(0).toString(), q.value(1).toString())};
    }
    return out;
}

QList<Problem> fileCheck(const QSqlDatabase& db)
{
    QList<Problem> out;
    const QString rule = QStringLiteral("file");
    if (Dialect::of(db).engine() == schema::Engine::SQLite) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) {
            out << Problem{rule, q.lastError().text()};
            return out;
        }
        while (q.next()) {
            const QString line = q.value(0).toString();
            if (line.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
                out << Problem{rule, line};
        }
        return out;
    }
    for (const schema::Table& t : schema::tables()) {
        if (t.store != schema::Store::Dat)
            continue;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t.name)))
            out << Problem{rule, t.name + QStringLiteral(": ") + q.lastError().text()};
    }
    return out;
}

} // namespace datacheck
