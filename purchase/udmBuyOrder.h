#pragma once
// TdmBuyOrder: the purchase order ("订购单"). It moves no stock and no money: approving it only
// sets IsAudit, and an approved order that is not stopped (IsStop 0) is what a receipt's
// "引用订购单" offers. The drug, price and margin rules are the receipt's (TdmBuy).

#include "bills/BillFamily.h"
#include "purchase/udmBuy.h"

#include <QObject>
#include <memory>

inline const bills::BillKind& kBuyOrderBill = *bills::of(bills::Side::Buy, bills::Role::Order);
inline const QString kBuyOrderKind = kBuyOrderBill.name;
inline const int kBuyOrderClass = kBuyOrderBill.classNo;
inline const int kBuyOrderRight = kBuyOrderBill.right;
inline const QString kMsgOrderDateEmpty = QStringLiteral("订货日期不能为空!");

class TdmBuyOrder : public QObject {
    Q_OBJECT
public:
    explicit TdmBuyOrder(const QSqlDatabase& db, QObject* parent = nullptr);
    ~TdmBuyOrder() override;

    QSqlDatabase database() const { return m_db; }
    // Forgets the cached drugs (the drug list changed).
    void refreshLookups() { m_pdts.clear(); }

    BillDef buyOrderDef();
    BillSession& buyOrder();

    // Approves or withdraws the order the session shows; only the flag changes.
    BillAudit::Result audit(BillSession& s, std::optional<bool> wanted = std::nullopt);
    // "查历史进价": right 25, the supplier and the current row's drug.
    static std::optional<billfamily::PriceHistoryRequest> priceHistory(BillSession& s);

private:
    void itemChanged(RowSet& items, int row, const QString& column);

    QSqlDatabase m_db;
    bills::PdtCache m_pdts;
    std::unique_ptr<BillSession> m_session;
};
