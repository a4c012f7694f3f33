#include "sales/udmSale.h"

#include "bills/Approval.h"
#include "bills/Postings.h"
#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/Transaction.h"
#include "core/udmSys.h"
#include "trade/TradeFields.h"
#include "trade/BillExchange.h"
#include "trade/TradeSearch.h"
#include "trade/TradeData.h"
#include "trade/PayBill.h"
#include "stock/SaleRule.h"
#include "stock/uPublic_Stock.h"
#include "trace/TraceCodes.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

using namespace billfamily;

namespace {

const QString kBillNo = QStringLiteral("BillNo");
const QString kPdtNo = QStringLiteral("PdtNo");
const QString kUnitName = QStringLiteral("UnitName");
const QString kBatchNo = QStringLiteral("BatchNo");
const QString kPickBillNo = QStringLiteral("PickBillNo");
const QString kCost = QStringLiteral("Cost");
const QString kClientNo = QStringLiteral("ClientNo");

stock::RowSource pickRows(const QString& billNo)
{
    return stock::RowSource::bill(kSalePickBill.items, kSalePickBill.header, billNo,
                                  stock::AmountKind::Cost);
}

stock::RowSource backRows(const QString& billNo, stock::RowFilter filter = stock::RowFilter::All)
{
    stock::RowSource r = stock::RowSource::bill(kSaleBackBill.items, kSaleBackBill.header, billNo,
                                                stock::AmountKind::Cost);
    r.filter = filter;
    return r;
}

} // namespace

TdmSale::TdmSale(const QSqlDatabase& db, QObject* parent) : QObject(parent), m_db(db), m_pdts(db)
{
    if (dmSys)
        m_templatePath = trade::templatePath(dmSys->dataDir());
}

TdmSale::~TdmSale() = default;

// ---------------------------------------------------------------- the sales order

BillDef TdmSale::saleOrderDef()
{
    BillDef d = trade::billDef(kSaleOrderKind, kSaleOrderBill.header, kSaleOrderBill.items, kSaleOrderClass,
                               QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[140]UnitName[50]Quantity[70]Price[80]Amt[90]Agio[60]SaleRate[70]"));

    d.headerFields = trade::orderHeaderFields(trade::saleSide());
    d.itemFields = trade::itemFields(trade::saleSide(), trade::Rows::Order);
    d.calculatedFields = trade::calculatedFields(trade::saleSide(), trade::Rows::Order, m_pdts);

    d.newHeader = [](RowSet& h) {
        h.setValue(QStringLiteral("GatheringTerm"), 0);
        h.setValue(QStringLiteral("DeliveryDate"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        h.setValue(QStringLiteral("IsStop"), 0);
    };
    d.newItem = [](RowSet& s) { s.setValue(QStringLiteral("Price"), 0); };
    d.itemChanged = [this](RowSet& s, int row, const QString& column) { orderItemChanged(s, row, column); };
    d.validateHeader = [](ValidationMessages& m, const RowSet& h, const QSqlDatabase& db) {
        checkHeader(m, h, db, {kSaleOrderBill.header, kMsgSaleOrderDateEmpty, kClientNo, kMsgClientEmpty, {}});
    };
    d.validateItem = [](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) { checkItem(m, s); };
    // Approval only sets the flag: no posting step.
    d.findCatalogue = [] { return FindSaleOrder(); };
    return d;
}

// ---------------------------------------------------------------- the delivery

BillDef TdmSale::salePickDef()
{
    BillDef d = trade::billDef(kSalePickKind, kSalePickBill.header, kSalePickBill.items, kSalePickClass,
                               QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[140]UnitName[50]BatchNo[90]ManuDate[80]"
                                     "AbateDate[80]Eligibility[60]Quantity[70]Price[80]Amt[90]Agio[60]OrderBillNo[120]TraceCodes[160]SaleRate[70]"));

    d.headerFields = trade::pickHeaderFields(
        trade::saleSide(), {QStringLiteral("销售日期："), QStringLiteral("销售仓库："), QStringLiteral("现款销售"), false});
    // The buyer of ephedrine compounds sold to a retail customer (stock/EphedrineRule, judged at
    // approval), before the operator, who closes the header.
    d.headerFields.insert(d.headerFields.size() - 1, HeaderField{QStringLiteral("BuyerName"), QStringLiteral("购 药 人：")});
    d.headerFields.insert(d.headerFields.size() - 1, HeaderField{QStringLiteral("BuyerIdNo"), QStringLiteral("身份证号：")});

    // The dates always come from the chosen batch's stock row; the cost is the approval's.
    d.itemFields = trade::itemFields(trade::saleSide(), trade::Rows::Pick);
    d.calculatedFields = trade::calculatedFields(trade::saleSide(), trade::Rows::Pick, m_pdts);

    d.newHeader = [](RowSet& h) {
        h.setValue(QStringLiteral("GatheringTerm"), 0);
        h.setValue(QStringLiteral("IsPaid"), 0);
    };
    d.newItem = [](RowSet& s) { s.setValue(QStringLiteral("Price"), 0); };
    d.itemChanged = [this](RowSet& s, int row, const QString& column) { pickItemChanged(s, row, column); };
    d.validateHeader = [](ValidationMessages& m, const RowSet& h, const QSqlDatabase& db) {
        checkHeader(m, h, db, {kSalePickBill.header, kMsgSaleDateEmpty, kClientNo, kMsgClientEmpty, kMsgSaleStoreEmpty});
    };
    d.validateItem = [](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) { checkItem(m, s); };

    // The cost is stamped before the goods leave, so the sale is valued at the average cost as
    // it stood and leaves it unchanged; a withdrawal puts back the stamped value and keeps the
    // stamp (the next approval stamps the cost of its day).
    bills::add(d, bills::sold(&pickRows) + bills::traced(kSalePickKind, false, trace::Sold) + trade::priceList(trade::saleSide()));
    // Paid or returned against, the delivery keeps its approval (and so its amounts).
    d.referencedBy = paybill::pickReferences(trade::saleSide());
    d.findCatalogue = [] { return FindSalePick(); };
    return d;
}

// ---------------------------------------------------------------- the sales return

BillDef TdmSale::saleBackDef()
{
    BillDef d = trade::billDef(kSaleBackKind, kSaleBackBill.header, kSaleBackBill.items, kSaleBackClass,
                               QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[140]UnitName[50]BatchNo[90]ManuDate[80]"
                                     "AbateDate[80]Barcode[110]Eligibility[60]Quantity[70]Price[80]Amt[90]Agio[60]PickBillNo[120]TraceCodes[160]"));

    d.headerFields = trade::returnHeaderFields(trade::saleSide());

    d.itemFields = trade::itemFields(trade::saleSide(), trade::Rows::Back);
    d.calculatedFields = trade::calculatedFields(trade::saleSide(), trade::Rows::Back, m_pdts);

    d.newHeader = [](RowSet& h) { h.setValue(QStringLiteral("RefundMode"), 0); };
    d.newItem = [](RowSet& s) { s.setValue(QStringLiteral("Price"), 0); };
    d.itemChanged = [this](RowSet& s, int row, const QString& column) { backItemChanged(s, row, column); };
    d.validateHeader = [](ValidationMessages& m, const RowSet& h, const QSqlDatabase& db) {
        checkHeader(m, h, db,
                    {kSaleBackBill.header, kMsgSaleBackDateEmpty, kClientNo, kMsgClientEmpty, kMsgSaleBackStoreEmpty});
    };
    d.validateItem = [](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) { checkItem(m, s); };

    // Typed rows come back at the average cost of the day; rows copied from a delivery keep the
    // cost that delivery took them out at, so only the typed rows are stamped.
    const auto typedRows = [](const QString& billNo) { return backRows(billNo, stock::RowFilter::NotFromDelivery); };
    const auto allRows = [](const QString& billNo) { return backRows(billNo); };
    bills::add(d, bills::costStamped(typedRows) + bills::goodsIn(allRows) + bills::traced(kSaleBackKind, true, trace::Sold));
    d.findCatalogue = [] { return FindSaleBack(); };
    return d;
}

BillSession& TdmSale::saleOrder() { return bills::lazySession(m_order, m_db, [this] { return saleOrderDef(); }); }

BillSession& TdmSale::salePick() { return bills::lazySession(m_pick, m_db, [this] { return salePickDef(); }); }

BillSession& TdmSale::saleBack() { return bills::lazySession(m_back, m_db, [this] { return saleBackDef(); }); }

BillAudit::Result TdmSale::audit(BillSession& s, std::optional<bool> wanted)
{
    // Orders post nothing. The delivery's and the return's postings check their units first,
    // inside their transaction (the return's cost stamp before it refuses nothing).
    const bool posts = s.def().headerTable != QLatin1String("T_Sale_Order");
    const BillAudit::Result r = bills::approve(s, wanted);
    // The approval stamped costs into the rows: show them (the margins are measured by them).
    if (r == BillAudit::Result::Done && posts && !s.items().hasCachedUpdates())
        s.items().rereadColumn(QStringLiteral("Cost"));
    return r;
}

// ---------------------------------------------------------------- follow-up rules

void TdmSale::drugAndUnit(RowSet& s, int row, const QString& column)
{
    trade::drugAndUnit(s, row, column, m_pdts, trade::saleSide());
}

void TdmSale::applyBatch(RowSet& s, int row, const QString& batchNo)
{
    s.setValue(kBatchNo, batchNo);
    // Set again even when the batch text did not change: the drug may have.
    bills::takeBatchDates(s, row, m_db);
}

void TdmSale::orderItemChanged(RowSet& s, int row, const QString& column) { drugAndUnit(s, row, column); }

void TdmSale::pickItemChanged(RowSet& s, int row, const QString& column)
{
    if (column == kPdtNo) {
        drugAndUnit(s, row, column);
        const RowSet* h = s.master();
        const auto b = firstExpiring(h ? text(h->value(QStringLiteral("StoreNo"))) : QString(), text(s.value(row, kPdtNo)));
        applyBatch(s, row, b ? b->batchNo : QString());
    } else if (column == kUnitName) {
        drugAndUnit(s, row, column);
    } else if (column == kBatchNo) {
        bills::takeBatchDates(s, row, m_db);
    }
}

void TdmSale::backItemChanged(RowSet& s, int row, const QString& column)
{
    if (column == kPdtNo || column == kUnitName) {
        drugAndUnit(s, row, column);
        restampCopiedCost(s, row);
    } else if (column == kPickBillNo) {
        restampCopiedCost(s, row);
    } else if (column == kBatchNo) {
        bills::takeBatchDates(s, row, m_db);
    }
}

void TdmSale::restampCopiedCost(RowSet& s, int row)
{
    // A row copied from a delivery carries the cost per unit of the row at which the delivery
    // took the goods out. When its drug or unit changes, that cost must follow the row's unit
    // (two boxes' cost must never be applied to twenty tablets): it is taken again from the
    // delivery for the new unit. A drug the delivery did not carry makes it an ordinary row,
    // stamped with the average cost when the return is approved.
    const QString pick = text(s.value(row, kPickBillNo)).trimmed();
    if (pick.isEmpty())
        return;
    const std::optional<Money> cost = deliveryCost(pick, text(s.value(row, kPdtNo)), text(s.value(row, kUnitName)));
    if (cost) {
        s.setValue(kCost, cost->toDouble());
        return;
    }
    s.setValue(kPickBillNo, QString());
    s.setValue(kCost, 0);
}

Money TdmSale::defaultPrice(const QString& pdtNo, const QString& unitName, const QString& clientNo)
{
    return trade::defaultPrice(m_db, trade::saleSide(), pdtNo, unitName, clientNo);
}

std::optional<SaleBatch> TdmSale::firstExpiring(const QString& storeNo, const QString& pdtNo)
{
    if (pdtNo.isEmpty())
        return std::nullopt;
    // Chosen here rather than by ORDER BY: the engines disagree on where NULL sorts and
    // PostgreSQL compares text by its collation, while the dates are compared as plain text.
    sql::Statement q(m_db,
                     QStringLiteral("SELECT BatchNo, ManuDate, AbateDate, ID FROM TF_PdtStockItem "
                                    "WHERE StoreNo=? AND PdtNo=? AND Quantity > 0.000000001"),
                     {storeNo, pdtNo});
    const QList<QVariantList> rows = readAll(q);
    // Batches that may not be sold (on a stop-sale notice, expired) are never proposed: the
    // approval would refuse them.
    const QDate today = QDate::currentDate();
    const salerule::Stops stops = salerule::Stops::load(m_db, {pdtNo}, today);
    std::optional<SaleBatch> best;
    qint64 bestId = 0;
    for (const QVariantList& r : rows) {
        const SaleBatch b{text(r[0]), text(r[1]), text(r[2])};
        const qint64 id = r[3].toLongLong();
        if (stops.stopping(pdtNo, b.batchNo) || salerule::isExpired(b.abateDate, today))
            continue;
        // The order the counter allocates in (stock/SaleRule), so a row proposes the batch a
        // counter sale would take first; the row's ID only settles what the lot index rules out.
        const bool first = !best || salerule::leavesBefore(b.abateDate, b.batchNo, best->abateDate, best->batchNo)
                           || (!salerule::leavesBefore(best->abateDate, best->batchNo, b.abateDate, b.batchNo) && id < bestId);
        if (first) {
            best = b;
            bestId = id;
        }
    }
    return best;
}

std::optional<Money> TdmSale::deliveryCost(const QString& pickBillNo, const QString& pdtNo, const QString& unitName)
{
    if (pickBillNo.isEmpty() || pdtNo.isEmpty())
        return std::nullopt;
    const std::optional<double> rate = unitRate(m_db, pdtNo, unitName);
    if (!rate)
        return std::nullopt;
    sql::Statement q(m_db,
                     QStringLiteral("SELECT UnitName, Cost FROM T_Sale_PickItem WHERE BillNo=? AND PdtNo=? ORDER BY ID"),
                     {pickBillNo, pdtNo});
    std::optional<Money> converted;
    for (const QVariantList& row : readAll(q)) {
        const QString unit = text(row[0]);
        const Money cost = Money::fromVariant(row[1]);
        // The delivery's own figure in that unit, when it has one, needs no conversion.
        if (unit.trimmed().compare(unitName.trimmed(), Qt::CaseInsensitive) == 0)
            return cost;
        if (!converted)
            if (const std::optional<double> from = unitRate(m_db, pdtNo, unit))
                converted = Money::fromDouble(cost.toDouble() * *from / *rate);
    }
    return converted;
}

// ---------------------------------------------------------------- commands

std::optional<SearchCatalogue> TdmSale::useOrderCatalogue(BillSession& s) { return trade::orderCatalogue(s, trade::saleSide()); }

bool TdmSale::useOrder(BillSession& s, const QString& orderBillNo)
{
    const auto rows = trade::orderRows(s, trade::saleSide(), orderBillNo);
    if (!rows)
        return false;
    const QString store = text(s.head().value(QStringLiteral("StoreNo")));
    RowSet& items = s.items();
    CopyingRows copying(s);
    for (const QVariantList& r : *rows) {
        if (!trade::appendOrderRow(items, r))
            break;
        // Each row goes out of the batch that expires first, as a typed row would.
        if (const auto b = firstExpiring(store, text(r[0]))) {
            items.setValue(kBatchNo, b->batchNo);
            items.setValue(QStringLiteral("ManuDate"), b->manuDate);
            items.setValue(QStringLiteral("AbateDate"), b->abateDate);
        }
        items.post();
    }
    return true;
}

std::optional<SearchCatalogue> TdmSale::usePickCatalogue(BillSession& s) { return trade::pickCatalogue(s, trade::saleSide()); }

bool TdmSale::usePick(BillSession& s, const QString& pickBillNo)
{
    if (!trade::pickOffered(s, trade::saleSide(), pickBillNo))
        return false;
    const QString store = text(s.head().value(QStringLiteral("StoreNo")));
    // The batch dates come along: approving the return writes them onto the batch's stock row,
    // which must not lose its dates because the copy had none. The return store's own row wins.
    sql::Statement q(m_db,
                     QStringLiteral("SELECT A.PdtNo, A.UnitName, A.BatchNo, A.Quantity, A.Price, A.Agio, A.Cost,"
                                    " A.BillNo AS PickBillNo, COALESCE(S.ManuDate, A.ManuDate), COALESCE(S.AbateDate, A.AbateDate)"
                                    " FROM T_Sale_PickItem A LEFT JOIN TF_PdtStockItem S ON S.StoreNo=? AND S.PdtNo=A.PdtNo"
                                    " AND S.BatchNo=COALESCE(A.BatchNo, '') WHERE A.BillNo=? ORDER BY A.ID"),
                     {store, pickBillNo});
    RowSet& items = s.items();
    CopyingRows copying(s);
    for (const QVariantList& r : readAll(q)) {
        if (!items.append())
            break;
        items.setValue(kPdtNo, text(r[0]));
        items.setValue(kUnitName, text(r[1]));
        items.setValue(kBatchNo, text(r[2]));
        items.setValue(QStringLiteral("Quantity"), r[3].toDouble());
        items.setValue(QStringLiteral("Price"), Money::fromVariant(r[4]).toDouble());
        items.setValue(QStringLiteral("Agio"), r[5].toDouble());
        items.setValue(kCost, Money::fromVariant(r[6]).toDouble());
        items.setValue(kPickBillNo, text(r[7]));
        items.setValue(QStringLiteral("ManuDate"), text(r[8]));
        items.setValue(QStringLiteral("AbateDate"), text(r[9]));
        items.post();
    }
    return true;
}

std::optional<billfamily::PriceHistoryRequest> TdmSale::priceHistory(BillSession& s)
{
    const bool needsStore = s.def().headerTable == kSaleBackBill.header;
    return billfamily::priceHistory(s, kSalePriceRight, kClientNo, needsStore);
}

// ---------------------------------------------------------------- exchange

bool TdmSale::canExport(BillSession& s) { return trade::canExport(s); }

bool TdmSale::exportBill(BillSession& s, const QString& path) { return trade::exportBill(s, m_templatePath, path); }
