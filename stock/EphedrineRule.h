#pragma once
// Ephedrine-compound preparations (含麻黄碱类复方制剂): limits on a sale to a person.

#include "core/Settings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace ephedrine {

// The findings for a stored delivery (T_Sale_Pick) to a retail customer; empty for any other.
QStringList deliveryFindings(const QSqlDatabase& db, const settings::Controls& c, const QString& billNo);

} // namespace ephedrine
