/*
 * Reads the drug and stock data that bill rows need. PdtCache keeps one Pdt per drug number for
 * its database, and find resolves typed codes through pdt. The batch-date functions copy a store's
 * batch dates into a row, and lazySession builds a session on its first call.
 */
#include "bills/BillData.h"

#include "bills/BillFamily.h"
#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"

namespace bills {

using billfamily::text;

Pdt PdtCache::pdt(const QString& pdtNo)
{
    // An empty number returns a not-found Pdt without a query and without a cache entry.
    if (pdtNo.isEmpty())
        return {};
    auto it = m_pdts.constFind(pdtNo);
    if (it != m_pdts.constEnd())
        return *it;
    Pdt p;
    sql::Statement q(m_db,
                            QStringLiteral("SELECT PdtNo, PdtName, PdtSpec, Manufacturer, UnitName, BuyPrice, SalePrice1, "
                                           "SalePrice2 FROM TF_Pdt WHERE PdtNo=?"),
                            {pdtNo});
    if (q.next()) {
        p.found = true;
        p.pdtNo = text(q.value(0));
        p.pdtName = text(q.value(1));
        p.pdtSpec = text(q.value(2));
        p.manufacturer = text(q.value(3));
        p.unitName = text(q.value(4));
        p.buyPrice = Money::fromVariant(q.value(5));
        p.salePrice1 = Money::fromVariant(q.value(6));
        p.salePrice2 = Money::fromVariant(q.value(7));
    }
    // Misses are cached too, so a missing number is not queried again until clear().
    m_pdts.insert(pdtNo, p);
    return p;
}

Pdt PdtCache::find(const QString& code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return {};
    // An exact match is tried first. The dialect comparison runs only when the exact number has no
    // row.
    QVariant stored = sql::scalar(m_db, QStringLiteral("SELECT PdtNo FROM TF_Pdt WHERE PdtNo=?"), {c});
    if (!stored.isValid())
        stored = sql::scalar(
            m_db, QStringLiteral("SELECT PdtNo FROM TF_Pdt WHERE %1 ORDER BY ID").arg(Dialect::of(m_db).codeEquals(QStringLiteral("PdtNo"))),
            {c});
    // The matched stored spelling goes through pdt, so it shares the cache.
    return stored.isValid() ? pdt(stored.toString()) : Pdt{};
}

QPair<QString, QString> batchDates(const QSqlDatabase& db, const QString& storeNo, const QString& pdtNo,
                                   const QString& batchNo)
{
    sql::Statement q(db,
                            QStringLiteral("SELECT ManuDate, AbateDate FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo=? "
                                           "AND BatchNo=?"),
                            // Stock rows hold '' for no batch; an empty cell may read as NULL.
                            {storeNo, pdtNo, batchNo.isNull() ? QStringLiteral("") : batchNo});
    // With no stock row, both dates come back as null strings.
    if (!q.next())
        return {};
    return {text(q.value(0)), text(q.value(1))};
}

void takeBatchDates(RowSet& s, int row, const QSqlDatabase& db)
{
    const RowSet* h = s.master();
    // A row set without a master header looks up an empty store number.
    const auto dates = batchDates(db, h ? text(h->value(QStringLiteral("StoreNo"))) : QString(),
                                  text(s.value(row, QStringLiteral("PdtNo"))), text(s.value(row, QStringLiteral("BatchNo"))));
    s.setValue(QStringLiteral("ManuDate"), dates.first);
    s.setValue(QStringLiteral("AbateDate"), dates.second);
}

BillSession& lazySession(std::unique_ptr<BillSession>& slot, const QSqlDatabase& db, const std::function<BillDef()>& def)
{
    // def() is called only when the slot is empty. Later calls return that same session and ignore
    // db and def.
    if (!slot)
        slot = std::make_unique<BillSession>(def(), db);
    return *slot;
}

} // namespace bills
