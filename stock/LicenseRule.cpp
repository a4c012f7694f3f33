#include "stock/LicenseRule.h"

namespace license {

QStringList findings(const QSqlDatabase&, const settings::Controls&, bool, const QString&, const QDate&) { return {}; }

} // namespace license
