#pragma once
// First-business approval (首营企业、首营品种): a supplier or drug is bought only once quality
// has approved it. State per supplier and drug in FirstState: 0 未审核, 1 已审核, 2 停用.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace firstbusiness {

// The findings for a purchase bill: its supplier and each drug of its rows not approved.
QStringList findings(const QSqlDatabase& db, const QString& headerTable, const QString& itemTable, const QString& billNo);

} // namespace firstbusiness
