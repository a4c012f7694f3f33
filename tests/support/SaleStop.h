#pragma once
// A stop-sale notice written as the register writes it, for the tests of what may be sold.

#include "core/Dialect.h"
#include "tests/support/DbTest.h"

#include <QDate>

namespace medi::test {

// Notice `no` on the drug (the batch only, when one is given), lifted from `lift` when valid.
inline void stopSale(const QSqlDatabase& db, const QString& no, const QString& pdt, const QString& batch, const QDate& lift = {})
{
    const Dialect d = Dialect::of(db);
    execOk(db, QStringLiteral("INSERT INTO T_GSP_SaleStop (BillNo, BillDate, PdtNo, BatchNo, LiftDate) VALUES (?,?,?,?,?)"),
           {no, d.dateValue(QDate::currentDate()), pdt, batch.isNull() ? QStringLiteral("") : batch,
            d.dateValue(lift.isValid() ? lift.startOfDay() : QDateTime())});
}

// The notices of one case of a table: drug, batch ("" for the whole drug), lift date.
struct StopNotice {
    const char* pdt;
    const char* batch;
    QDate lift;
};
// Replaces every notice by these, numbered prefix1, prefix2, ...
inline void replaceSaleStops(const QSqlDatabase& db, const QList<StopNotice>& notices, const QString& prefix)
{
    execOk(db, QStringLiteral("DELETE FROM T_GSP_SaleStop"));
    int n = 0;
    for (const StopNotice& x : notices)
        stopSale(db, prefix + QString::number(++n), QString::fromLatin1(x.pdt), QString::fromLatin1(x.batch), x.lift);
}

} // namespace medi::test
