/*
 * Builds the purchase order's bill definition and keeps one session over it. buyOrderDef fills a
 * BillDef with the buy side's order header, item and calculated fields. It also attaches
 * callbacks: defaults for a new header and row, the drug and unit lookup when a cell changes,
 * header and item checks, and the order catalogue. buyOrder returns the session held in m_session,
 * built from that definition. audit approves or withdraws it through bills::approve, and
 * priceHistory builds a request from it.
 */
#include "purchase/udmBuyOrder.h"

#include "bills/Approval.h"
#include "trade/TradeFields.h"
#include "trade/TradeSearch.h"

// m_pdts opens on the same connection; the calculated fields and itemChanged both read drugs
// through it, so refreshLookups clears one cache for both.
TdmBuyOrder::TdmBuyOrder(const QSqlDatabase& db, QObject* parent)
    : QObject(parent), m_db(db), m_pdts(db)
{
}

TdmBuyOrder::~TdmBuyOrder() = default;

BillDef TdmBuyOrder::buyOrderDef()
{
    using namespace billfamily;
    BillDef d = trade::billDef(kBuyOrderKind, kBuyOrderBill.header, kBuyOrderBill.items, kBuyOrderClass,
                               QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[140]UnitName[50]Quantity[70]Price[80]"
                                     "Amt[90]Agio[60]SaleRate1[70]SaleRate2[70]"));

    d.headerFields = trade::orderHeaderFields(trade::buySide());

    d.itemFields = trade::itemFields(trade::buySide(), trade::Rows::Order);
    // The calculated fields get m_pdts, so they look drugs up in the same cache that itemChanged
    // fills.
    d.calculatedFields = trade::calculatedFields(trade::buySide(), trade::Rows::Order, m_pdts);

    // A new order starts with term 0, delivery today at midnight and IsStop 0, so once approved it
    // can be offered to a receipt without further edits.
    d.newHeader = [](RowSet& h) {
        h.setValue(QStringLiteral("GatheringTerm"), 0);
        h.setValue(QStringLiteral("DeliveryDate"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        h.setValue(QStringLiteral("IsStop"), 0);
    };
    d.newItem = [](RowSet& s) { s.setValue(QStringLiteral("Price"), 0); };
    // The lambda captures this, so a BillDef returned here works only while this TdmBuyOrder
    // lives; the session kept in m_session meets that.
    d.itemChanged = [this](RowSet& s, int row, const QString& column) { itemChanged(s, row, column); };
    d.validateHeader = [](ValidationMessages& m, const RowSet& h, const QSqlDatabase& db) {
        // An empty order date gives kMsgOrderDateEmpty and an empty ProviderNo gives
        // kMsgProviderEmpty.
        checkHeader(m, h, db, {kBuyOrderBill.header, kMsgOrderDateEmpty, QStringLiteral("ProviderNo"), kMsgProviderEmpty, {}});
    };
    d.validateItem = [](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) { checkItem(m, s); };
    // Approval only sets the flag: no posting step.
    d.findCatalogue = [] { return FindBuyOrder(); };
    return d;
}

// Every call returns the same session stored in m_session, whose definition comes from
// buyOrderDef.
BillSession& TdmBuyOrder::buyOrder() { return bills::lazySession(m_session, m_db, [this] { return buyOrderDef(); }); }

void TdmBuyOrder::itemChanged(RowSet& s, int row, const QString& column)
{
    // Fills the row's drug and unit data for the changed column, on the buy side, from the cache.
    trade::drugAndUnit(s, row, column, m_pdts, trade::buySide());
}

BillAudit::Result TdmBuyOrder::audit(BillSession& s, std::optional<bool> wanted)
{
    // Nothing is posted, so the rows' units need no check.
    return bills::approve(s, wanted);
}

std::optional<billfamily::PriceHistoryRequest> TdmBuyOrder::priceHistory(BillSession& s)
{
    // The request is gated by kBuyPriceRight and keyed by the header's ProviderNo.
    return billfamily::priceHistory(s, kBuyPriceRight, QStringLiteral("ProviderNo"), false);
}
