#pragma once
// What the stock view ("库存查看") and the store choice ("选择仓库") show: a drug's master data
// and its stock as batches against stores, and the stores to choose from. Read only.

#include "core/Money.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace stockview {

struct StoreInfo {
    QString storeNo;
    QString storeName;
    bool operator==(const StoreInfo& o) const { return storeNo == o.storeNo && storeName == o.storeName; }
};

// More stores than this are not shown side by side: the user picks at most this many.
constexpr int kMaxShownStores = 10;

inline const QString kNoStoresMsg = QStringLiteral("您还没有建立仓库资料！");
inline const QString kNoStoresCaption = QStringLiteral("提醒");
inline const QString kStoreChoiceMsg = QStringLiteral("必须选中1个以上,10个以下仓库！");
inline const QString kStoreChoiceCaption = QStringLiteral("提示");
inline const QString kTotalRow = QStringLiteral("合计");

// Every store in store order: the lines of the store choice.
QList<StoreInfo> allStores(const QSqlDatabase& db);
int storeCount(const QSqlDatabase& db);
// Whether the stock view must ask which stores to show.
bool needsStoreChoice(const QSqlDatabase& db);
// The store choice's check on confirming: empty when acceptable, else the message to show
// (the dialog then stays open).
QString checkStoreChoice(int tickedCount);

// The stores the stock view shows, in store order: all of them when there are at most ten;
// otherwise the chosen ones, or only this workstation's store when nothing was chosen (empty
// when that store does not exist either).
QList<StoreInfo> shownStores(const QSqlDatabase& db, const QStringList& chosen, const QString& workstationStore);

// The head of the stock view with the drug's totals; found is false for an unknown drug.
struct PdtHead {
    bool found = false;
    QString pdtNo, pdtName, unitName, pdtSpec, pdtClsName, manufacturer;
    double quantity = 0;   // base units, all stores
    Money amount;
    Money cost;
};
PdtHead pdtHead(const QSqlDatabase& db, const QString& pdtNo);

// One line of the pivot: a batch (empty for stock without batch) or the total line.
struct PivotRow {
    QString batchNo;
    bool isTotal = false;
    // Quantity per shown store in base units, in the order of the stores, and the line's total.
    // The total line holds null values when the drug has no stock in any shown store.
    QList<QVariant> perStore;
    QVariant total;
};
struct StockPivot {
    QList<StoreInfo> stores;
    QList<PivotRow> rows;   // the batch lines with stock and the total line, sorted by their text
};
// Batches with stock (quantity not 0) in the given stores against those stores.
StockPivot pdtStockPivot(const QSqlDatabase& db, const QString& pdtNo, const QList<StoreInfo>& stores);

// Every stock row of a drug, empty ones included, by store and batch.
struct Lot {
    QString storeNo, storeName, batchNo;
    double quantity = 0;
    QString manuDate, abateDate;
};
QList<Lot> pdtLots(const QSqlDatabase& db, const QString& pdtNo);

} // namespace stockview
