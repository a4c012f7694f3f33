#pragma once
// Automatic maintenance ("自动养护"): one maintenance check per stock row that holds goods.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace gsp {

inline const QString kMaintainQuestion = QStringLiteral("自动养护自动生成养护记录，继续吗？");
inline const QString kMaintainTitle = QStringLiteral("提醒");

// Appends one T_GSP_StockCheck record per TF_PdtStockItem row with a quantity above 0 (of one
// store when storeNo is given), in drug-code order, numbered by the rule "养护检查记录", dated
// `today`, in one transaction. The production date is the stock row's ManuDate read as
// yyyymmdd, yyyy-mm-dd or yyyy.mm.dd, NULL when it is no date. Returns the new numbers.
QStringList autoMaintain(const QSqlDatabase& db, const QString& storeNo = QString(), const QDate& today = QDate::currentDate());

} // namespace gsp
