#pragma once
// The prescription of a counter sale ("处方信息", the detail of the report "处方查找"): the
// prescription text and the sale's drugs.

#include <QSqlDatabase>
#include <QString>

namespace cffind {

inline const QString kDetailCaption = QStringLiteral("处方信息");

// The prescription text of a sale.
QString content(const QSqlDatabase& db, const QString& billNo);
// The sale's drugs ("药品名称", "规格", "单位", "数量", "批号"), by drug number. The counter's
// rows keep no batch dates, so none are shown.
QString drugsQuery();

} // namespace cffind
