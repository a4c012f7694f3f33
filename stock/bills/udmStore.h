#pragma once
// TdmStore: the four stock bills of one store, without supplier or customer: stock-in ("入库单"),
// stock-out ("出库单"), stock count ("盘点单") and stock transfer ("调拨单"). Each is a BillDef run
// through a BillSession, like the trade bills; what they share is here once: the header and row
// checks with their messages, the follow-up of a row's drug, unit and batch (the unit's cost
// price, the batch's dates from stock), the postings through the stock engine, and the count's
// automatic filling from the store's stock.
//
// Approval postings (withdrawal runs the same with the opposite sign):
//   stock-in   barcodes, batch dates, stock "+" at quantity x price; after: upper-limit warning
//   stock-out  stock "-" at quantity x price; after: short-stock, then lower-limit warning
//   count      stock "+" of counted minus book quantity at the row's price
//   transfer   stock "+" into StoreNo_In, "-" out of StoreNo_Out at the same value (drug totals
//              unchanged); the receiving batch rows take the issuing rows' dates when they have none

#include "bills/Catalogue.h"
#include "framework/BillDef.h"
#include "bills/BillData.h"

#include <QObject>
#include <array>
#include <memory>
#include <optional>

enum class StoreBill { In, Out, Check, Shift };

// The four bills as kinds (bills/Catalogue): name, right and class. The transfer keeps its grid
// layout and print choice apart from the stock-in's: the two grids have different columns, and
// sharing one layout would hide the stock-in's barcode column.
inline const bills::BillKind& kStoreInBill = *bills::of(bills::Side::None, bills::Role::StockIn);
inline const QString kStoreInKind = kStoreInBill.name;
inline const int kStoreInClass = kStoreInBill.classNo;
inline const int kStoreInRight = kStoreInBill.right;
inline const bills::BillKind& kStoreOutBill = *bills::of(bills::Side::None, bills::Role::StockOut);
inline const QString kStoreOutKind = kStoreOutBill.name;
inline const int kStoreOutClass = kStoreOutBill.classNo;
inline const int kStoreOutRight = kStoreOutBill.right;
inline const bills::BillKind& kStoreCheckBill = *bills::of(bills::Side::None, bills::Role::Count);
inline const QString kStoreCheckKind = kStoreCheckBill.name;
inline const int kStoreCheckClass = kStoreCheckBill.classNo;
inline const int kStoreCheckRight = kStoreCheckBill.right;
inline const bills::BillKind& kStoreShiftBill = *bills::of(bills::Side::None, bills::Role::Transfer);
inline const QString kStoreShiftKind = kStoreShiftBill.name;
inline const int kStoreShiftClass = kStoreShiftBill.classNo;
inline const int kStoreShiftRight = kStoreShiftBill.right;

inline const QString kMsgStoreEmpEmpty = QStringLiteral("经办人不能为空!");
inline const QString kMsgStoreEmpty = QStringLiteral("仓库不能为空!");
inline const QString kMsgShiftOutEmpty = QStringLiteral("调出仓库不能为空!");
inline const QString kMsgShiftInEmpty = QStringLiteral("调入仓库不能为空!");
inline const QString kMsgCheckPdtEmpty = QStringLiteral("药品不能为空!");
inline const QString kMsgCheckQtyNegative = QStringLiteral("数量不能少于零!");
inline const QString kMsgStorePriceNegative = QStringLiteral("单价必须大于或等于零!");
inline const QString kMsgCountNoStore = QStringLiteral("您没有选择仓库，不能做此操作！");
inline const QString kMsgCountBusy = QStringLiteral("盘点时其它用户正在使用数据！");
// The same drug and batch counted on two rows would post the difference twice.
inline const QString kMsgCheckRowTwiceFmt = QStringLiteral("药品%1在盘点单中有多行,同一药品同一批号只能盘点一行!");

class TdmStore : public QObject {
    Q_OBJECT
public:
    explicit TdmStore(const QSqlDatabase& db, QObject* parent = nullptr);
    ~TdmStore() override;

    QSqlDatabase database() const { return m_db; }
    // Forgets the cached drugs (the drug list changed).
    void refreshLookups() { m_pdts.clear(); }

    BillDef def(StoreBill kind);
    BillSession& session(StoreBill kind);
    BillSession& storeIn() { return session(StoreBill::In); }
    BillSession& storeOut() { return session(StoreBill::Out); }
    BillSession& storeCheck() { return session(StoreBill::Check); }
    BillSession& storeShift() { return session(StoreBill::Shift); }

    // "审核"/"反审": right 3, a bill shown, saved first, rows of units not their drug's refused,
    // then the guarded approval with the kind's postings. With `wanted`, a bill already in that
    // state is refused with a message.
    BillAudit::Result audit(BillSession& s, std::optional<bool> wanted = std::nullopt);

    // "自动盘点" of a count bill: the bill's rows become one row per stock row of its store whose
    // quantity is not 0 (of pdtNo only, when given), book and counted quantity both the stock
    // quantity, price the drug's average cost. The bill is saved first; the rows are replaced in
    // one writing transaction, only while the stored bill is not approved. Every refusal is shown.
    enum class AutoCount { Done, NotEditable, NoStore, SaveFailed, Failed };
    AutoCount autoCount(BillSession& s, const QString& pdtNo = QString());
    // The command may run: a count bill is shown and is not approved.
    static bool canAutoCount(const BillSession& s);
    // The count names a store; otherwise the refusal is shown.
    static bool countStoreChosen(BillSession& s);

    // The drug's cost price in a unit: its average cost divided by the unit's rate; 0 when the
    // drug has no cost or the unit is none of its units.
    Money costPrice(const QString& pdtNo, const QString& unitName);
    // The book quantity of a drug and batch in a store (base units); 0 without a stock row.
    double bookQuantity(const QString& storeNo, const QString& pdtNo, const QString& batchNo);

private:
    void itemChanged(StoreBill kind, RowSet& items, int row, const QString& column);

    QSqlDatabase m_db;
    bills::PdtCache m_pdts;
    std::array<std::unique_ptr<BillSession>, 4> m_sessions;
};

// The header store column of a kind: where its batches' dates and book quantities are read.
QString storeColumnOf(StoreBill kind);
