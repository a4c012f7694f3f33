/*
 * Reads one bill by its trimmed number: the header row from the kind's header table, then, when
 * the kind has an item table, its item rows in ID order. Only a kind with a pay filter adds a
 * PayType condition to the header query.
 */
#include "bills/BillReader.h"

#include "core/Sql.h"

namespace bills {

std::optional<StoredBill> readBill(const QSqlDatabase& db, const BillKind& kind, const QString& billNo)
{
    // Table names come from the catalogue; the number is bound.
    QString where = QStringLiteral(" WHERE BillNo=?");
    // Prepayments are PayType 0 and settlements any other value, so a number asked for under the
    // other filter finds nothing.
    if (kind.pay == PayFilter::Prepayment)
        where += QStringLiteral(" AND PayType=0");
    else if (kind.pay == PayFilter::Settlement)
        where += QStringLiteral(" AND PayType<>0");
    const QList<QVariantMap> heads = sql::rows(db, QStringLiteral("SELECT * FROM ") + kind.header + where, {billNo.trimmed()});
    if (heads.isEmpty())
        return std::nullopt;
    StoredBill b;
    b.head = heads.first();
    if (!kind.items.isEmpty())
        b.items = sql::rows(db, QStringLiteral("SELECT * FROM ") + kind.items + QStringLiteral(" WHERE BillNo=? ORDER BY ID"),
                            {billNo.trimmed()});
    return b;
}

} // namespace bills
