#pragma once
// TdmSale: the data of the sales bills: the sales order ("订销单"), the delivery ("销售单") and
// the sales return ("销售退货单"). It declares each bill (fields, defaults, follow-up rules,
// calculated columns, checks, postings, finder) and holds what their own commands do. The
// windows are thin declarations over sessions of these bills; the command line and the tests
// drive the same sessions without them.
//
// Costs. Approving a delivery first stamps every row with the drug's average cost per unit of
// the row, then takes the goods out of stock valued at that cost, so a sale leaves the average
// cost where it was and withdrawing it puts back exactly what was taken. A sales return puts
// goods back at their cost: rows copied from a delivery at the cost that delivery took them out
// at, typed rows at the average cost when the return is approved.

#include "bills/Catalogue.h"
#include "core/Money.h"
#include "bills/BillFamily.h"
#include "trade/TradeData.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>

// The three bills as kinds (bills/Catalogue): name, class and right.
inline const bills::BillKind& kSaleOrderBill = *bills::of(bills::Side::Sell, bills::Role::Order);
inline const QString kSaleOrderKind = kSaleOrderBill.name;
inline const int kSaleOrderClass = kSaleOrderBill.classNo;
inline const int kSaleOrderRight = kSaleOrderBill.right;
inline const bills::BillKind& kSalePickBill = *bills::of(bills::Side::Sell, bills::Role::Pick);
inline const QString kSalePickKind = kSalePickBill.name;
inline const int kSalePickClass = kSalePickBill.classNo;
inline const int kSalePickRight = kSalePickBill.right;
inline const bills::BillKind& kSaleBackBill = *bills::of(bills::Side::Sell, bills::Role::Back);
inline const QString kSaleBackKind = kSaleBackBill.name;
inline const int kSaleBackClass = kSaleBackBill.classNo;
inline const int kSaleBackRight = kSaleBackBill.right;
inline constexpr int kSalePriceRight = 35;   // the sales price history

inline const QString kMsgSaleOrderDateEmpty = QStringLiteral("预售日期不能为空!");
inline const QString kMsgSaleDateEmpty = QStringLiteral("销售日期不能为空!");
inline const QString kMsgClientEmpty = QStringLiteral("客户名称不能为空!");
inline const QString kMsgSaleStoreEmpty = QStringLiteral("销售仓库不能为空!");
inline const QString kMsgSaleBackDateEmpty = QStringLiteral("退货日期不能为空!");
inline const QString kMsgSaleBackStoreEmpty = QStringLiteral("退货仓库不能为空!");
inline const QString kMsgNoClient = trade::saleSide().noPartyMessage;
inline const QString kMsgClientPriceRefreshFailed = trade::saleSide().priceListFailed;

// A drug as the sales rows see it.
using SalePdt = bills::Pdt;

// A batch with its dates.
struct SaleBatch {
    QString batchNo, manuDate, abateDate;
};

class TdmSale : public QObject {
    Q_OBJECT
public:
    explicit TdmSale(const QSqlDatabase& db, QObject* parent = nullptr);
    ~TdmSale() override;

    QSqlDatabase database() const { return m_db; }

    // ---- the bills ----
    BillDef saleOrderDef();
    BillDef salePickDef();
    BillDef saleBackDef();
    // This module's own sessions (the command line, tests), made on first use.
    BillSession& saleOrder();
    BillSession& salePick();
    BillSession& saleBack();

    // Approves or withdraws the approval of the bill the session shows (the direction follows
    // the bill's state; with `wanted`, a bill already in that state is refused). Orders only
    // change their flag.
    BillAudit::Result audit(BillSession& s, std::optional<bool> wanted = std::nullopt);

    // ---- follow-up rules of a row ----
    SalePdt pdt(const QString& pdtNo) { return m_pdts.pdt(pdtNo); }      // by the exact number, cached
    SalePdt findPdt(const QString& code) { return m_pdts.find(code); }   // a number typed in any letter case
    // The customer's last list price of the drug in the unit, else the wholesale price SalePrice2
    // of that unit, else 0.
    Money defaultPrice(const QString& pdtNo, const QString& unitName, const QString& clientNo);
    // The batch of the drug in the store that has stock and leaves first by the counter's order
    // (salerule::leavesBefore: a batch without an expiry date before any dated one, then the
    // expiry day, near expiry or not, then the batch number). Batches that may not be sold
    // (stock/SaleRule: on a standing stop-sale notice, expired) are skipped. Nothing when the
    // store holds none of the drug that may be sold.
    std::optional<SaleBatch> firstExpiring(const QString& storeNo, const QString& pdtNo);
    // The cost per unitName of a drug as a delivery took it out: the delivery's row of that
    // drug in that unit, else its cost converted through the units' rates. Nothing when the
    // delivery has no row of the drug or the unit is not the drug's.
    std::optional<Money> deliveryCost(const QString& pickBillNo, const QString& pdtNo, const QString& unitName);
    void refreshLookups() { m_pdts.clear(); }
    bills::PdtCache& pdtCache() { return m_pdts; }

    // ---- commands ----
    // "引用订销单" of a delivery: the customer's approved orders that are not stopped.
    std::optional<SearchCatalogue> useOrderCatalogue(BillSession& s);
    // Appends every row of the order, each with the first-expiring batch of the delivery's store;
    // the order's price and discount stand. False when the order is not one the selection offers.
    bool useOrder(BillSession& s, const QString& orderBillNo);
    // "引用销售单" of a sales return: the customer's approved deliveries.
    std::optional<SearchCatalogue> usePickCatalogue(BillSession& s);
    // Appends every row of the delivery with its batch and dates, quantity, price, discount, the
    // cost it took the goods out at, and its number. False when it is not an approved delivery of
    // the bill's customer.
    bool usePick(BillSession& s, const QString& pickBillNo);
    // "查历史进价" from a sales bill opens the sales price history: right 35, the customer and the
    // current row's drug (returns need a store as well).
    static std::optional<billfamily::PriceHistoryRequest> priceHistory(BillSession& s);

    // The delivery shown may be exported: it is saved (otherwise the user is told).
    bool canExport(BillSession& s);
    // Writes the shown, saved delivery to an exchange file; as the receipt's export.
    bool exportBill(BillSession& s, const QString& path);
    QString templatePath() const { return m_templatePath; }
    void setTemplatePath(const QString& path) { m_templatePath = path; }

private:
    void orderItemChanged(RowSet& items, int row, const QString& column);
    void pickItemChanged(RowSet& items, int row, const QString& column);
    void backItemChanged(RowSet& items, int row, const QString& column);
    // Drug -> unit -> price, shared by the three bills (trade::drugAndUnit).
    void drugAndUnit(RowSet& items, int row, const QString& column);
    void applyBatch(RowSet& items, int row, const QString& batchNo);
    void restampCopiedCost(RowSet& items, int row);

    QSqlDatabase m_db;
    bills::PdtCache m_pdts;
    QString m_templatePath;
    std::unique_ptr<BillSession> m_order, m_pick, m_back;
};
