/*
 * Reads the stores and one drug's stock for the stock view and the store choice, through bound
 * queries only, and writes nothing. The store list decides the pivot's columns: shownStores
 * returns either every store or the chosen ones, and pdtStockPivot takes that list, sums
 * quantities per store and batch in one statement and lays them out as batch lines plus a total
 * line. pdtHead and pdtLots read the drug's master row and its raw stock rows, and do not depend
 * on which stores are shown.
 */
#include "stock/StockView.h"

#include "core/Money.h"
#include "core/Sql.h"
#include "core/Text.h"

#include <QHash>
#include <QMap>
#include <algorithm>

namespace stockview {

QList<StoreInfo> allStores(const QSqlDatabase& db)
{
    QList<StoreInfo> out;
    // Ordered by StoreNo, so the choice lists stores in number order.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT StoreNo, StoreName FROM TF_Store ORDER BY StoreNo"));
    while (q.next())
        out.append({text(q, 0), text(q, 1)});
    return out;
}

int storeCount(const QSqlDatabase& db)
{
    // COUNT(StoreNo) counts only rows whose StoreNo is not NULL.
    return sql::scalar(db, QStringLiteral("SELECT COUNT(StoreNo) FROM TF_Store")).toInt();
}

// With kMaxShownStores at 10, ten stores are all shown side by side, while eleven make the view
// ask which stores to show.
bool needsStoreChoice(const QSqlDatabase& db) { return storeCount(db) > kMaxShownStores; }

QString checkStoreChoice(int tickedCount)
{
    // Accepts 1 to 10 ticks inclusive: 0 or 11 ticks return kStoreChoiceMsg, and 5 return an empty
    // string.
    return tickedCount < 1 || tickedCount > kMaxShownStores ? kStoreChoiceMsg : QString();
}

QList<StoreInfo> shownStores(const QSqlDatabase& db, const QStringList& chosen, const QString& workstationStore)
{
    // With ten stores or fewer, the chosen list and the workstation store are ignored.
    if (!needsStoreChoice(db))
        return allStores(db);
    // With nothing chosen it falls back to the workstation store; a number that matches no store
    // simply yields no row, so the result can be empty.
    const QStringList wanted = chosen.isEmpty() ? QStringList{workstationStore} : chosen;
    QVariantList binds;
    for (const QString& s : wanted)
        binds << s;
    QList<StoreInfo> out;
    // One placeholder per wanted store. Results come back in StoreNo order, whatever order they
    // were chosen in, and a number given twice matches its store once.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT StoreNo, StoreName FROM TF_Store WHERE StoreNo IN (%1) ORDER BY StoreNo")
                                    .arg(sql::placeholders(int(binds.size()))),
                            binds);
    while (q.next())
        out.append({text(q, 0), text(q, 1)});
    return out;
}

PdtHead pdtHead(const QSqlDatabase& db, const QString& pdtNo)
{
    PdtHead h;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT A.PdtNo, A.PdtName, A.UnitName, A.PdtSpec, B.PdtClsName, A.Manufacturer,"
                                               " A.Quantity, A.Amount, A.Cost FROM TF_Pdt A LEFT JOIN TDT_PdtCls B ON A.PdtClsNo = B.PdtClsNo"
                                               " WHERE A.PdtNo = ?"),
                            {pdtNo});
    // For an unknown drug, h keeps found false and its default values.
    if (!q.next())
        return h;
    h.found = true;
    h.pdtNo = text(q, 0);
    h.pdtName = text(q, 1);
    h.unitName = text(q, 2);
    h.pdtSpec = text(q, 3);
    h.pdtClsName = text(q, 4);
    h.manufacturer = text(q, 5);
    h.quantity = q.value(6).toDouble();
    h.amount = Money::fromVariant(q.value(7));
    h.cost = Money::fromVariant(q.value(8));
    return h;
}

QList<Lot> pdtLots(const QSqlDatabase& db, const QString& pdtNo)
{
    QList<Lot> out;
    // The LEFT JOIN keeps stock rows whose store is missing from TF_Store; their store name is
    // read from a NULL column.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT S.StoreNo, T.StoreName, S.BatchNo, S.Quantity, S.ManuDate, S.AbateDate"
                                               " FROM TF_PdtStockItem S LEFT JOIN TF_Store T ON T.StoreNo = S.StoreNo"
                                               " WHERE S.PdtNo = ? ORDER BY S.StoreNo, S.BatchNo"),
                            {pdtNo});
    while (q.next())
        out.append({text(q, 0), text(q, 1), text(q, 2), q.value(3).toDouble(), text(q, 4), text(q, 5)});
    return out;
}

StockPivot pdtStockPivot(const QSqlDatabase& db, const QString& pdtNo, const QList<StoreInfo>& stores)
{
    StockPivot p;
    p.stores = stores;
    const int n = int(stores.size());
    QHash<QString, int> column;
    QVariantList binds{pdtNo};
    for (int j = 0; j < n; ++j) {
        column.insert(stores[j].storeNo, j);
        binds << stores[j].storeNo;
    }

    // batch -> quantity per store; the pivot is made here rather than by a query per store, so
    // the statement stays the same whatever the number of stores.
    QMap<QString, QList<double>> lines;
    // With no stores, no query runs at all, because "IN ()" would not be valid SQL; the pivot then
    // holds only the total line, with null cells.
    if (n > 0) {
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT StoreNo, BatchNo, SUM(Quantity) FROM TF_PdtStockItem"
                                                   " WHERE PdtNo = ? AND StoreNo IN (%1) AND ABS(Quantity) >= 0.000000001"
                                                   " GROUP BY StoreNo, BatchNo")
                                        .arg(sql::placeholders(n)),
                                binds);
        while (q.next()) {
            const auto it = column.constFind(text(q, 0));
            if (it == column.constEnd())
                continue;
            // QMap keeps the batch lines sorted by batch number. A batch's line is created
            // zero-filled, one cell per store, the first time any store reports it.
            QList<double>& line = lines[text(q, 1)];
            if (line.isEmpty())
                line = QList<double>(n, 0.0);
            line[*it] += q.value(2).toDouble();
        }
    }

    // The total line starts with n null cells and a null total; these are replaced only when some
    // batch line exists.
    PivotRow total{kTotalRow, true, QList<QVariant>(n), QVariant()};
    QList<double> sums(n, 0.0);
    double grand = 0;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        PivotRow row{it.key(), false, {}, {}};
        double sum = 0;
        for (int j = 0; j < n; ++j) {
            // Cells and totals are rounded to six places, but the sums add the unrounded
            // quantities, so a total can differ from the sum of its shown cells in the last place.
            row.perStore << qty::round6(it.value()[j]);
            sum += it.value()[j];
            sums[j] += it.value()[j];
        }
        grand += sum;
        row.total = qty::round6(sum);
        p.rows << row;
    }
    if (!lines.isEmpty()) {
        for (int j = 0; j < n; ++j)
            total.perStore[j] = qty::round6(sums[j]);
        total.total = qty::round6(grand);
    }
    p.rows << total;
    // The total line sorts by its text among the batch numbers, the same on both engines.
    std::stable_sort(p.rows.begin(), p.rows.end(),
                     [](const PivotRow& a, const PivotRow& b) { return a.batchNo.compare(b.batchNo) < 0; });
    return p;
}

} // namespace stockview
