#include "stock/FirstBusiness.h"

namespace firstbusiness {

QStringList findings(const QSqlDatabase&, const QString&, const QString&, const QString&) { return {}; }

} // namespace firstbusiness
