#pragma once
// What the quality controls forbid, judged at approval inside the approval's transaction, so a
// check made there holds at its commit. Each control is a business setting (settings::Controls)
// and off by default; a bill kind no control names passes without a read.
//
// - Licences (LicenseRule): a supplier's or customer's licences the settings require, missing or
//   expired on the bill's date, refuse the orders, receipts, deliveries and returns naming it.
// - First-business approval (FirstBusiness): a receipt or purchase order naming a supplier or a
//   drug not approved ("已审核") is refused.
// - Ephedrine compounds (EphedrineRule): a delivery to a retail customer keeps the counter's
//   limits (buyer named with a valid ID number, at most the limit per sale and per day).
//
// The findings of every control are collected and refused together, one line each.

#include "bills/Catalogue.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace quality {

// The findings that forbid approving the stored bill of this kind (empty: it may be approved).
QStringList findings(const QSqlDatabase& db, const bills::BillKind& kind, const QString& billNo);
// Throws a BusinessError with the findings, one a line, when there are any.
void check(const QSqlDatabase& db, const bills::BillKind& kind, const QString& billNo);

} // namespace quality
