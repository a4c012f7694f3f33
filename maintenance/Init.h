#pragma once
// Emptying the books for a fresh start, in three nested ranges: the bills (with the price
// histories), the stock figures, and the master data. Operators, settings, layouts, counter
// settings and the bill-number rules always stay, so the administrator can still log in.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace init {

inline const QString kMasterNeedsAll = QStringLiteral("清空基础资料前一定要清空所有单据及库存!");
inline const QString kStockNeedsBills = QStringLiteral("清空库存前一定要清空所有单据!");
inline const QString kRuleCaption = QStringLiteral("错误");
inline const QString kFailed = QStringLiteral("初始化系统时,数据正被其他用户使用!");
inline const QString kFailedCaption = QStringLiteral("初始化失败");

struct Ranges {
    bool master = false;   // "清空基础资料"
    bool stock = false;    // "清空库存数据"
    bool bills = false;    // "清空各种单据"
    bool any() const { return master || stock || bills; }
};

// The tables each range empties, read from the schema: every bill table (items before their
// header) and the price histories; the master tables of drugs, parties, stores and dictionaries.
QStringList billTables();
QStringList masterTables();

// Right 1. Throws BusinessError: the order rules (caption "错误"), a missing right, or any failure
// (rolled back whole, kFailed with kFailedCaption). Nothing ticked does nothing.
void Initialize(const QSqlDatabase& cnn, const Ranges& ranges, const std::function<void(int percent)>& progress = {});

} // namespace init
