#pragma once
// A stored bill as plain rows, for whoever shows or prints it without editing it: the header row
// and the item rows in entry order, every column by its stored name. The kind's catalogue row
// says where it is kept (its tables, and for a side's settlements and prepayments, which share
// one table, which rows are the kind's).

#include "bills/Catalogue.h"

#include <QList>
#include <QSqlDatabase>
#include <QVariantMap>
#include <optional>

namespace bills {

struct StoredBill {
    QVariantMap head;
    QList<QVariantMap> items;   // none for a kind without item rows
};

// The bill of the kind with that number; nullopt when there is none (a settlement's number asked
// for as a prepayment is none). Throws DbError.
std::optional<StoredBill> readBill(const QSqlDatabase& db, const BillKind& kind, const QString& billNo);

} // namespace bills
