/*
 * Builds one stock bill of any kind through TdmStore's session for that kind, the same path the
 * stock windows use. It opens a new bill, fills the header and a single item row, then saves the
 * session's dataset. It then calls audit the requested number of times. It returns the bill
 * number, or an empty string with the reason written to *failure.
 */
#include "tests/reports/StoreBillRun.h"

#include "stock/bills/udmStore.h"
#include "bills/BillFamily.h"

namespace medi::test {

QString runStoreBill(const QSqlDatabase& db, StoreRun kind, const QDate& date, const QString& pdt, double qty,
                     const QString& store, const QString& batch, const QString& unit, int audits, QString* failure)
{
    // Maps by position, so StoreRun and StoreBill must both keep the order In, Out, Check, Shift.
    const StoreBill k = std::array{StoreBill::In, StoreBill::Out, StoreBill::Check, StoreBill::Shift}[int(kind)];
    TdmStore dm(db);
    BillSession& s = dm.session(k);
    billfamily::openNew(s);
    RowSet& h = s.head();
    h.setValue(QStringLiteral("BillDate"), QDateTime(date, QTime(0, 0)));
    h.setValue(QStringLiteral("EmpNo"), QStringLiteral("E1"));
    if (k == StoreBill::Shift) {
        h.setValue(QStringLiteral("StoreNo_Out"), store);
        // Store 01 sends to 02; any other store sends to 01.
        h.setValue(QStringLiteral("StoreNo_In"), store == QLatin1String("01") ? QStringLiteral("02") : QStringLiteral("01"));
    } else {
        h.setValue(QStringLiteral("StoreNo"), store);
    }
    RowSet& i = s.items();
    bool ok = i.append() && i.setValue(QStringLiteral("PdtNo"), pdt) && (unit.isEmpty() || i.setValue(QStringLiteral("UnitName"), unit))
           && i.setValue(QStringLiteral("BatchNo"), batch);
    if (k == StoreBill::Check)
        ok = ok && i.setValue(QStringLiteral("StockQty"), 40);
    // A count sets Quantity to 40 + qty over a StockQty of 40, so its difference is qty. For
    // example, qty 2.5 gives Quantity 42.5. Price is always 5.37.
    ok = ok && i.setValue(QStringLiteral("Quantity"), k == StoreBill::Check ? 40 + qty : qty) && i.setValue(QStringLiteral("Price"), 5.37);
    if (!ok) {
        *failure = QStringLiteral("row refused");
        return {};
    }
    // The item row is posted before the save.
    i.post();
    if (!s.ds().Save(db)) {
        *failure = QStringLiteral("not saved");
        return {};
    }
    for (int n = 0; n < audits; ++n)
        if (dm.audit(s) != BillAudit::Result::Done) {
            *failure = QStringLiteral("audit %1 failed").arg(n + 1);
            return {};
        }
    return h.value(QStringLiteral("BillNo")).toString();
}

} // namespace medi::test
