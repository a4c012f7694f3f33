#pragma once
// TdmBuy: the data of the purchase bills. For the receipt ("进货单") it declares the bill (its
// fields, defaults, follow-up rules, calculated columns, checks, postings and finder) and holds
// what the receipt's own commands do: approval with the withdrawal, use of an order, the bill
// exchange, the stock-status and price-history commands. The window is a thin declaration over
// a session of this bill; the command line and the tests drive the same session without one.

#include "bills/Catalogue.h"
#include "core/Money.h"
#include "framework/BillDef.h"
#include "bills/BillFamily.h"
#include "trade/TradeData.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>

// The receipt as a kind of bill (bills/Catalogue): its name (bill numbers, command), class and the
// right to open and edit receipts.
inline const bills::BillKind& kBuyPickBill = *bills::of(bills::Side::Buy, bills::Role::Pick);
inline const QString kBuyPickKind = kBuyPickBill.name;
inline const int kBuyPickClass = kBuyPickBill.classNo;
inline const int kBuyPickRight = kBuyPickBill.right;
inline constexpr int kBuyPriceRight = 25;     // look at the purchase price history

// Checks of a receipt that only the receipt words this way; the rest are the family's.
inline const QString kMsgBillDateEmpty = QStringLiteral("进货日期不能为空!");
inline const QString kMsgProviderEmpty = QStringLiteral("供商名称不能为空!");
inline const QString kMsgStoreEmpty = QStringLiteral("进货仓库不能为空!");

inline const QString kMsgNoProvider = trade::buySide().noPartyMessage;
inline const QString kMsgPriceRefreshFailed = trade::buySide().priceListFailed;

// A drug as the receipt rows see it.
using BuyPdt = bills::Pdt;

class TdmBuy : public QObject {
    Q_OBJECT
public:
    explicit TdmBuy(const QSqlDatabase& db, QObject* parent = nullptr);
    ~TdmBuy() override;

    QSqlDatabase database() const { return m_db; }

    // ---- the receipt ----
    // The receipt as a bill. Its rules read this module's drug cache and connection, so the
    // module outlives every session made from it.
    BillDef buyPickDef();
    // This module's own receipt session (the command line, tests), made on first use.
    BillSession& buyPick();

    // Approves or withdraws the approval of the receipt the session shows, as the audit command
    // does (the direction follows the bill's state). With `wanted`, a bill already in that state
    // is refused with a message. Anything but Done means nothing was posted.
    BillAudit::Result audit(BillSession& s, std::optional<bool> wanted = std::nullopt);

    // ---- follow-up rules of a row ----
    BuyPdt pdt(const QString& pdtNo) { return m_pdts.pdt(pdtNo); }      // by the exact number, cached
    BuyPdt findPdt(const QString& code) { return m_pdts.find(code); }   // a number typed in any letter case
    // The supplier's last list price of the drug in the unit, else the drug's purchase price in
    // that unit, else 0.
    Money defaultPrice(const QString& pdtNo, const QString& unitName, const QString& providerNo);
    // Forgets the cached drugs (the drug list changed).
    void refreshLookups() { m_pdts.clear(); }

    // ---- commands ----
    // "查历史进价": right 25, the supplier and the current row's drug.
    static std::optional<billfamily::PriceHistoryRequest> priceHistory(BillSession& s);
    // The selection of orders to copy from; nullopt when the bill cannot take rows now, or (with
    // the message) when no supplier is chosen.
    std::optional<SearchCatalogue> useOrderCatalogue(BillSession& s);
    // Appends every row of the order to the bill; the order must be approved, not stopped and of
    // the bill's supplier. False when it is not (or the bill cannot take rows).
    bool useOrder(BillSession& s, const QString& orderBillNo);

    // Writes the shown, saved receipt to an exchange file (trade::exportBill).
    bool exportBill(BillSession& s, const QString& path) { return trade::exportBill(s, m_templatePath, path); }
    // Fills a new receipt from an exchange file (not saved: the user reviews and saves). An empty
    // path is a cancelled dialog. Shows the outcome.
    bool importBill(BillSession& s, const QString& path);

    // The exchange template beside the data (made when missing).
    QString templatePath() const { return m_templatePath; }
    void setTemplatePath(const QString& path) { m_templatePath = path; }

private:
    void itemChanged(RowSet& items, int row, const QString& column);

    QSqlDatabase m_db;
    bills::PdtCache m_pdts;
    QString m_templatePath;
    std::unique_ptr<BillSession> m_buyPick;
};
