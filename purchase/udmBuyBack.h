#pragma once
// TdmBuyBack: the purchase return ("进货退货单"): drugs sent back to a supplier out of one store.
// Approving it takes the goods out of stock valued at the discounted return price (not at the
// average cost, so a return at another price moves the average cost by the difference);
// withdrawing puts the same rows back. "引用进货单" copies an approved receipt of the supplier.

#include "bills/BillFamily.h"
#include "purchase/udmBuy.h"

#include <QObject>
#include <memory>

inline const bills::BillKind& kBuyBackBill = *bills::of(bills::Side::Buy, bills::Role::Back);
inline const QString kBuyBackKind = kBuyBackBill.name;
inline const int kBuyBackClass = kBuyBackBill.classNo;
inline const int kBuyBackRight = kBuyBackBill.right;
inline const QString kMsgBackDateEmpty = QStringLiteral("退货日期不能为空!");
inline const QString kMsgBackStoreEmpty = QStringLiteral("退货仓库不能为空!");

class TdmBuyBack : public QObject {
    Q_OBJECT
public:
    explicit TdmBuyBack(const QSqlDatabase& db, QObject* parent = nullptr);
    ~TdmBuyBack() override;

    QSqlDatabase database() const { return m_db; }
    // Forgets the cached drugs (the drug list changed).
    void refreshLookups() { m_pdts.clear(); }

    BillDef buyBackDef();
    BillSession& buyBack();

    BillAudit::Result audit(BillSession& s, std::optional<bool> wanted = std::nullopt);

    // "引用进货单": the supplier's approved receipts; nullopt when the bill cannot take rows now,
    // or (with the message) when no supplier is chosen.
    std::optional<SearchCatalogue> usePickCatalogue(BillSession& s);
    // Appends every row of the receipt (drug, unit, batch, full quantity, price, discount, the
    // receipt's number) with the batch dates of the return's store. The receipt must be an
    // approved receipt of the bill's supplier; false when it is not.
    bool usePick(BillSession& s, const QString& pickBillNo);

    // "查历史进价": right 25, the supplier, the store and the current row's drug.
    static std::optional<billfamily::PriceHistoryRequest> priceHistory(BillSession& s);

private:
    void itemChanged(RowSet& items, int row, const QString& column);

    QSqlDatabase m_db;
    bills::PdtCache m_pdts;
    std::unique_ptr<BillSession> m_session;
};
