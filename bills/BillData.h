#pragma once
// The data pieces every bill of drugs reads the same way, whatever its kind: the drug as a row
// sees it (cached per module), a batch's dates in a store, and a data module's lazily made
// session.

#include "core/Money.h"
#include "framework/BillDef.h"
#include "stock/uPublic_Stock.h"

#include <QHash>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

namespace bills {

// A drug as the bill rows see it.
struct Pdt {
    bool found = false;
    QString pdtNo, pdtName, pdtSpec, manufacturer, unitName;
    Money buyPrice, salePrice1, salePrice2;   // in the drug's own unit
};

// The drugs a module's rules have looked up, read once each.
class PdtCache {
public:
    explicit PdtCache(const QSqlDatabase& db) : m_db(db) {}
    // By the exact number.
    Pdt pdt(const QString& pdtNo);
    // A number typed in any letter case, blanks trimmed: the exact spelling first, then the
    // stored one whatever its case (through the code index).
    Pdt find(const QString& code);
    // Forgets the drugs read (the drug list changed).
    void clear() { m_pdts.clear(); }
    QSqlDatabase database() const { return m_db; }

private:
    QSqlDatabase m_db;
    QHash<QString, Pdt> m_pdts;
};

// Manufacture and expiry dates of a batch in a store; empty when the store has no row of it.
QPair<QString, QString> batchDates(const QSqlDatabase& db, const QString& storeNo, const QString& pdtNo,
                                   const QString& batchNo);

// The row's batch dates from its store's stock row of the batch (the header's StoreNo).
void takeBatchDates(RowSet& items, int row, const QSqlDatabase& db);

// A data module's own session of one of its bills, made from its declaration on first use.
BillSession& lazySession(std::unique_ptr<BillSession>& slot, const QSqlDatabase& db, const std::function<BillDef()>& def);

} // namespace bills
