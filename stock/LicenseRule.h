#pragma once
// Licences of suppliers, customers and drugs (TF_License) and the rule that a party's bills need
// the licence kinds the settings require, valid on the bill's date.

#include "core/Settings.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace license {

// The findings for a party of the bill's side on the bill's date: each required kind missing or
// expired, named with the party and the licence. provider: a supplier, else a customer.
QStringList findings(const QSqlDatabase& db, const settings::Controls& c, bool provider, const QString& partyNo,
                     const QDate& billDate);

} // namespace license
