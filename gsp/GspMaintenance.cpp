/*
 * Writes one maintenance check record for each stock batch with a positive quantity, optionally
 * for one store only, inside one write transaction. It returns the new bill numbers in insertion
 * order. Each record gets its own number from NewBillNo for the same day. The production date is
 * normalized and stored as a dialect date, or as NULL. A change-log entry with the first number,
 * the count and the last number is written only when some record was added.
 */
#include "gsp/GspMaintenance.h"

#include "core/BatchDate.h"
#include "core/ChangeLog.h"
#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/uPublic_Pro.h"

namespace gsp {

namespace {

// The stored production date, or NULL when the text is no date.
QVariant makeDate(const Dialect& d, const QString& manuDate)
{
    // Text that normalize cannot read, or reads as empty, is stored as NULL. So is a normalized
    // value that is not a valid yyyyMMdd date.
    const std::optional<QString> n = batchdate::normalize(manuDate);
    if (!n || n->isEmpty())
        return QVariant();
    const QDate day = QDate::fromString(*n, QStringLiteral("yyyyMMdd"));
    return day.isValid() ? d.dateValue(day) : QVariant();
}

} // namespace

QStringList autoMaintain(const QSqlDatabase& db, const QString& storeNo, const QDate& today)
{
    const Dialect d = Dialect::of(db);
    // The stock read, the bill numbers, the inserts and the change log all run in this
    // transaction; commit is the last step.
    WriteTransaction tx(db);
    QString text = QStringLiteral("SELECT A.PdtNo AS PdtNo, B.UnitName AS UnitName, A.Quantity AS Quantity, A.BatchNo AS BatchNo,"
                                  " B.GSP_Pack AS Pack, A.ManuDate AS ManuDate, E.StoreName AS StoreName"
                                  " FROM TF_PdtStockItem A JOIN TF_Pdt B ON B.PdtNo = A.PdtNo"
                                  " LEFT JOIN TF_Store E ON E.StoreNo = A.StoreNo WHERE A.Quantity > 0");
    QVariantList binds;
    // A blank or whitespace-only store number means every store. Otherwise the trimmed number is
    // bound as a parameter.
    if (!storeNo.trimmed().isEmpty()) {
        text += QStringLiteral(" AND A.StoreNo = ?");
        binds << storeNo.trimmed();
    }
    // Ordered by drug, store and batch, so the bill numbers are issued in that order.
    text += QStringLiteral(" ORDER BY A.PdtNo, A.StoreNo, A.BatchNo");
    const QList<QVariantMap> stock = sql::rows(db, text, binds);

    QStringList numbers;
    const QVariant billDate = d.dateValue(today);
    for (const QVariantMap& r : stock) {
        const QString no = NewBillNo(db, QStringLiteral("养护检查记录"), today);
        // SavePlace gets the store name cut to 20 characters.
        sql::exec(db,
                  QStringLiteral("INSERT INTO T_GSP_StockCheck (BillNo, BillDate, PdtNo, UnitName, Quantity, BatchNo, MakeDate, Pack,"
                                 " SavePlace) VALUES (?,?,?,?,?,?,?,?,?)"),
                  {no, billDate, sql::value(r, QStringLiteral("PdtNo")), sql::value(r, QStringLiteral("UnitName")),
                   sql::value(r, QStringLiteral("Quantity")), sql::value(r, QStringLiteral("BatchNo")),
                   makeDate(d, sql::value(r, QStringLiteral("ManuDate")).toString()), sql::value(r, QStringLiteral("Pack")),
                   sql::value(r, QStringLiteral("StoreName")).toString().left(20)});
        numbers << no;
    }
    // With no stock rows there is no log entry, the list comes back empty, and the transaction is
    // still committed.
    if (!numbers.isEmpty())
        changelog::append(db, {changelog::kSave, QStringLiteral("T_GSP_StockCheck"), numbers.first(),
                               {{QStringLiteral("Added"), int(numbers.size())}, {QStringLiteral("Last"), numbers.last()}}});
    tx.commit();
    return numbers;
}

} // namespace gsp
