/*
 * Builds the purchase return's bill definition and its commands. buyBackDef draws fields,
 * calculated columns and checks from the shared trade helpers for the buy side, then attaches the
 * goods-out and trace postings. buyBack builds one session from it on first use and keeps it in
 * m_session. Row edits pass through itemChanged to the drug cache, and usePick copies a receipt's
 * rows together with the return store's batch dates.
 */
#include "purchase/udmBuyBack.h"

#include "bills/Approval.h"
#include "bills/Postings.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "trade/TradeFields.h"
#include "trade/TradeSearch.h"
#include "stock/uPublic_Stock.h"
#include "trace/TraceCodes.h"

using billfamily::text;

namespace {
const QString kPdtNo = QStringLiteral("PdtNo");
const QString kUnitName = QStringLiteral("UnitName");
const QString kBatchNo = QStringLiteral("BatchNo");

stock::RowSource backRows(const QString& billNo)
{
    // These are the return's stock rows, read from its own item and header tables by bill number
    // and valued at the discounted price.
    return stock::RowSource::bill(kBuyBackBill.items, kBuyBackBill.header, billNo,
                                  stock::AmountKind::DiscountedPrice);
}
} // namespace

TdmBuyBack::TdmBuyBack(const QSqlDatabase& db, QObject* parent)
    : QObject(parent), m_db(db), m_pdts(db)
{
}

TdmBuyBack::~TdmBuyBack() = default;

BillDef TdmBuyBack::buyBackDef()
{
    using namespace billfamily;
    BillDef d = trade::billDef(kBuyBackKind, kBuyBackBill.header, kBuyBackBill.items, kBuyBackClass,
                               QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[140]UnitName[50]BatchNo[90]ManuDate[80]"
                                     "AbateDate[80]Eligibility[60]Quantity[70]Price[80]Amt[90]Agio[60]PickBillNo[120]TraceCodes[160]"));

    d.headerFields = trade::returnHeaderFields(trade::buySide());

    // The dates always come from the batch's stock row; the receipt number is copied.
    d.itemFields = trade::itemFields(trade::buySide(), trade::Rows::Back);
    d.calculatedFields = trade::calculatedFields(trade::buySide(), trade::Rows::Back, m_pdts);

    // A new return starts with RefundMode 0, and each new row starts with price 0.
    d.newHeader = [](RowSet& h) { h.setValue(QStringLiteral("RefundMode"), 0); };
    d.newItem = [](RowSet& s) { s.setValue(QStringLiteral("Price"), 0); };
    d.itemChanged = [this](RowSet& s, int row, const QString& column) { itemChanged(s, row, column); };
    d.validateHeader = [](ValidationMessages& m, const RowSet& h, const QSqlDatabase& db) {
        checkHeader(m, h, db, {kBuyBackBill.header, kMsgBackDateEmpty, QStringLiteral("ProviderNo"), kMsgProviderEmpty,
                               kMsgBackStoreEmpty});
    };
    d.validateItem = [](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) { checkItem(m, s); };

    // The goods leave stock at the return price; withdrawing puts the same rows back.
    bills::add(d, bills::goodsOut(&backRows) + bills::traced(kBuyBackKind, false, trace::Returned));
    d.findCatalogue = [] { return FindBuyBack(); };
    return d;
}

// The definition is built only on the first call; later calls return the same session.
BillSession& TdmBuyBack::buyBack() { return bills::lazySession(m_session, m_db, [this] { return buyBackDef(); }); }

void TdmBuyBack::itemChanged(RowSet& s, int row, const QString& column)
{
    if (column == kBatchNo)
        bills::takeBatchDates(s, row, m_db);
    else
        trade::drugAndUnit(s, row, column, m_pdts, trade::buySide());
}

BillAudit::Result TdmBuyBack::audit(BillSession& s, std::optional<bool> wanted)
{
    // The stock posting checks the units first inside the transaction.
    return bills::approve(s, wanted);
}

std::optional<SearchCatalogue> TdmBuyBack::usePickCatalogue(BillSession& s) { return trade::pickCatalogue(s, trade::buySide()); }

bool TdmBuyBack::usePick(BillSession& s, const QString& pickBillNo)
{
    // pickOffered decides whether the receipt may be used; when it refuses, nothing on the bill
    // changes.
    if (!trade::pickOffered(s, trade::buySide(), pickBillNo))
        return false;
    RowSet& h = s.head();
    // A receipt row with no stock row for this store still comes through the LEFT JOIN, with its
    // dates lacking a value. COALESCE lets a null batch match the stock row whose batch is empty.
    const QString store = text(h.value(QStringLiteral("StoreNo")));
    // The batch dates are those of the return's store, where the goods leave from.
    sql::Statement q(m_db,
                     QStringLiteral("SELECT A.PdtNo, A.UnitName, A.BatchNo, A.Quantity, A.Price, A.Agio, A.BillNo AS PickBillNo,"
                                    " S.ManuDate, S.AbateDate"
                                    " FROM T_Buy_PickItem A LEFT JOIN TF_PdtStockItem S ON S.StoreNo=? AND S.PdtNo=A.PdtNo"
                                    " AND S.BatchNo=COALESCE(A.BatchNo, '') WHERE A.BillNo=? ORDER BY A.ID"),
                     {store, pickBillNo});
    RowSet& items = s.items();
    billfamily::CopyingRows copying(s);
    // Columns are read by position in the SELECT's order (0 drug through 8 expiry date), so
    // changing the SELECT list means changing these indexes.
    for (const QVariantList& r : billfamily::readAll(q)) {
        // A refused append ends the copy; earlier rows stay and true is still returned.
        if (!items.append())
            break;
        items.setValue(kPdtNo, text(r[0]));
        items.setValue(kUnitName, text(r[1]));
        items.setValue(kBatchNo, text(r[2]));
        items.setValue(QStringLiteral("Quantity"), r[3].toDouble());
        // The price passes through Money before it is stored as a double.
        items.setValue(QStringLiteral("Price"), Money::fromVariant(r[4]).toDouble());
        items.setValue(QStringLiteral("Agio"), r[5].toDouble());
        items.setValue(QStringLiteral("PickBillNo"), text(r[6]));
        items.setValue(QStringLiteral("ManuDate"), text(r[7]));
        items.setValue(QStringLiteral("AbateDate"), text(r[8]));
        items.post();
    }
    return true;
}

std::optional<billfamily::PriceHistoryRequest> TdmBuyBack::priceHistory(BillSession& s)
{
    // The return passes true as the last argument, where the receipt passes false.
    return billfamily::priceHistory(s, kBuyPriceRight, QStringLiteral("ProviderNo"), true);
}
