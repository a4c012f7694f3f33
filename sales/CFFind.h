#pragma once
// The prescription search ("处方查找"): the counter sales for which a prescription was
// registered (a patient and a doctor on the sale), one line per drug row of the sale, within a
// period and a filter; and the detail of one ("处方信息": the prescription text and the sale's
// drugs). A query with its columns and bound values, so a list window, a report row and
// `medictl report 处方查找` all run the same one.

#include "framework/Conditions.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace cffind {

inline const QString kCaption = QStringLiteral("处方查找");
inline constexpr int kClass = 215;
inline const QString kDetailCaption = QStringLiteral("处方信息");

// "单据编号", "病人姓名", "性别" (男;女), "医院名称", "医生姓名", "药品编号", "药品名称", "规格",
// "批号", "生产厂家".
QList<CatalogueEntry> filterCatalogue();

// The list's SELECT: columns 单号, 日期, 病人姓名, 性别, 医院名称, 医生姓名 shown, then BillNo and
// Content; sales dated from `from` (inclusive) up to the day after `to` (exclusive), with a
// patient name and a doctor, the filter joined with AND; ordered by bill number. Everything
// given is bound.
SqlCondition listQuery(const QDate& from, const QDate& to, const SqlCondition& filter, const QSqlDatabase& db);

// The prescription text of a sale.
QString content(const QSqlDatabase& db, const QString& billNo);
// The sale's drugs ("药品名称", "规格", "单位", "数量", "批号"), by drug number. The counter's
// rows keep no batch dates, so none are shown.
QString drugsQuery();

} // namespace cffind
