#include "stock/EphedrineRule.h"

namespace ephedrine {

QStringList deliveryFindings(const QSqlDatabase&, const settings::Controls&, const QString&) { return {}; }

} // namespace ephedrine
