#include "sales/udmSale.h"

#include "core/BatchDate.h"
#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/udmSys.h"
#include "purchase/BillExchange.h"
#include "purchase/uPublic_FuncBuy.h"
#include "purchase/udmBuy.h"
#include "stock/uPublic_Stock.h"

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
    return stock::RowSource::bill(QStringLiteral("T_Sale_PickItem"), QStringLiteral("T_Sale_Pick"), billNo,
                                  stock::AmountKind::Cost);
}

stock::RowSource backRows(const QString& billNo, stock::RowFilter filter = stock::RowFilter::All)
{
    stock::RowSource r = stock::RowSource::bill(QStringLiteral("T_Sale_BackItem"), QStringLiteral("T_Sale_Back"), billNo,
                                                stock::AmountKind::Cost);
    r.filter = filter;
    return r;
}

QString storeOf(const QSqlDatabase& db, const QString& headerTable, const QString& billNo)
{
    return text(sql::scalar(db, QStringLiteral("SELECT StoreNo FROM %1 WHERE BillNo=?").arg(headerTable), {billNo}));
}

QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

} // namespace

TdmSale::TdmSale(const QSqlDatabase& db, QObject* parent) : QObject(parent), m_db(db)
{
    if (dmSys)
        m_templatePath = TdmBuy::templatePath(dmSys->dataDir());
}

TdmSale::~TdmSale() = default;

FieldDef TdmSale::pdtField(const char* name, const char* label, int width, QString SalePdt::*member)
{
    return calcField(name, label, width,
                     [this, member](const RowSet& s, int row) -> QVariant { return pdt(text(s.value(row, kPdtNo))).*member; });
}

// ---------------------------------------------------------------- the sales order

BillDef TdmSale::saleOrderDef()
{
    BillDef d;
    d.billKind = kSaleOrderKind;
    d.title = kSaleOrderKind;
    d.headerTable = QStringLiteral("T_Sale_Order");
    d.itemTable = QStringLiteral("T_Sale_OrderItem");
    d.classNo = kSaleOrderClass;
    d.duplicateMessage = kMsgBillNoDuplicate;
    d.defaultLayout =
        QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[140]UnitName[50]Quantity[70]Price[80]Amt[90]Agio[60]SaleRate[70]");

    using E = HeaderField::Editor;
    // The stop flag is chosen from its two-entry list; the window adds that box.
    d.headerFields = {{QStringLiteral("BillDate"), QStringLiteral("预售日期："), E::Date},
                      {kClientNo, QStringLiteral("客户名称："), E::Lookup, MasterKind::Client},
                      {QStringLiteral("EmpNo"), QStringLiteral("业 务 员："), E::Lookup, MasterKind::Emp},
                      {QStringLiteral("PayModeNo"), QStringLiteral("结算方式："), E::Lookup, MasterKind::PayMode},
                      {QStringLiteral("GatheringTerm"), QStringLiteral("收款期限："), E::Number},
                      {QStringLiteral("DeliveryDate"), QStringLiteral("交货日期："), E::Date},
                      {QStringLiteral("DeliveryAddr"), QStringLiteral("交货地点："), E::Text},
                      {QStringLiteral("OperAcc"), QStringLiteral("操作员："), E::Text, MasterKind::Store, true}};
    d.itemFields = {itemField("PdtNo", "药品编号", 90), itemField("UnitName", "单位", 50, FieldFormat::Plain, true),
                    itemField("Quantity", "数量", 70, FieldFormat::Quantity), itemField("Price", "单价", 80, FieldFormat::Amount),
                    itemField("Agio", "折扣(%)", 60)};
    d.calculatedFields = {pdtField("PdtName", "药品名称", 140, &SalePdt::pdtName), pdtField("PdtSpec", "规格", 80, &SalePdt::pdtSpec),
                          pdtField("Manufacturer", "生产厂家", 140, &SalePdt::manufacturer), amountField(),
                          calcField(
                              "SaleRate", "利润率", 70,
                              [this](const RowSet& s, int row) -> QVariant {
                                  return saleMargin(Money::fromVariant(s.value(row, QStringLiteral("Price"))),
                                                    s.value(row, QStringLiteral("Agio")).toDouble(),
                                                    pdt(text(s.value(row, kPdtNo))).buyPrice);
                              },
                              FieldFormat::Mask, QStringLiteral("#0.00"))};

    d.newHeader = [](RowSet& h) {
        h.setValue(QStringLiteral("GatheringTerm"), 0);
        h.setValue(QStringLiteral("DeliveryDate"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        h.setValue(QStringLiteral("IsStop"), 0);
    };
    d.newItem = [](RowSet& s) { s.setValue(QStringLiteral("Price"), 0); };
    d.itemChanged = [this](RowSet& s, int row, const QString& column) { orderItemChanged(s, row, column); };
    d.validateHeader = [](ValidationMessages& m, const RowSet& h, const QSqlDatabase& db) {
        checkHeader(m, h, db, {QStringLiteral("T_Sale_Order"), kMsgSaleOrderDateEmpty, kClientNo, kMsgClientEmpty, {}});
    };
    d.validateItem = [](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) { checkItem(m, s); };
    // Approval only sets the flag: no posting step.
    d.findCatalogue = [] { return FindSaleOrder(); };
    return d;
}

// ---------------------------------------------------------------- the delivery

BillDef TdmSale::salePickDef()
{
    BillDef d;
    d.billKind = kSalePickKind;
    d.title = kSalePickKind;
    d.headerTable = QStringLiteral("T_Sale_Pick");
    d.itemTable = QStringLiteral("T_Sale_PickItem");
    d.classNo = kSalePickClass;
    d.duplicateMessage = kMsgBillNoDuplicate;
    d.defaultLayout = QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[140]UnitName[50]BatchNo[90]ManuDate[80]"
                                     "AbateDate[80]Eligibility[60]Quantity[70]Price[80]Amt[90]Agio[60]OrderBillNo[120]SaleRate[70]");

    using E = HeaderField::Editor;
    d.headerFields = {{QStringLiteral("BillDate"), QStringLiteral("销售日期："), E::Date},
                      {kClientNo, QStringLiteral("客户名称："), E::Lookup, MasterKind::Client},
                      {QStringLiteral("EmpNo"), QStringLiteral("业 务 员："), E::Lookup, MasterKind::Emp},
                      {QStringLiteral("PayModeNo"), QStringLiteral("结算方式："), E::Lookup, MasterKind::PayMode},
                      {QStringLiteral("GatheringTerm"), QStringLiteral("收款期限："), E::Number},
                      {QStringLiteral("StoreNo"), QStringLiteral("销售仓库："), E::Lookup, MasterKind::Store},
                      {QStringLiteral("IsPaid"), QStringLiteral("现款销售"), E::Check},
                      {QStringLiteral("OperAcc"), QStringLiteral("操作员："), E::Text, MasterKind::Store, true}};

    // The dates always come from the chosen batch's stock row; the cost is the approval's.
    FieldDef cost = itemField("Cost", "成本价", 80, FieldFormat::Amount, true);
    cost.visible = false;
    d.itemFields = {itemField("PdtNo", "药品编号", 90),
                    itemField("UnitName", "单位", 50, FieldFormat::Plain, true),
                    itemField("BatchNo", "批号", 90),
                    itemField("ManuDate", "生产日期", 80, FieldFormat::Plain, true),
                    itemField("AbateDate", "有效期", 80, FieldFormat::Plain, true),
                    itemField("Eligibility", "合格证", 60),
                    itemField("Quantity", "数量", 70, FieldFormat::Quantity),
                    itemField("Price", "单价", 80, FieldFormat::Amount),
                    itemField("Agio", "折扣(%)", 60),
                    itemField("OrderBillNo", "订销单编号", 120, FieldFormat::Plain, true),
                    cost};
    d.calculatedFields = {pdtField("PdtName", "药品名称", 140, &SalePdt::pdtName), pdtField("PdtSpec", "规格", 80, &SalePdt::pdtSpec),
                          pdtField("Manufacturer", "生产厂家", 140, &SalePdt::manufacturer), amountField(),
                          calcField(
                              "SaleRate", "预计利润率", 70,
                              [this](const RowSet& s, int row) -> QVariant {
                                  return pickMargin(Money::fromVariant(s.value(row, QStringLiteral("Price"))),
                                                    s.value(row, QStringLiteral("Agio")).toDouble(),
                                                    Money::fromVariant(s.value(row, kCost)), pdt(text(s.value(row, kPdtNo))).buyPrice);
                              },
                              FieldFormat::Mask, QStringLiteral("#0.00"))};

    d.newHeader = [](RowSet& h) {
        h.setValue(QStringLiteral("GatheringTerm"), 0);
        h.setValue(QStringLiteral("IsPaid"), 0);
    };
    d.newItem = [](RowSet& s) { s.setValue(QStringLiteral("Price"), 0); };
    d.itemChanged = [this](RowSet& s, int row, const QString& column) { pickItemChanged(s, row, column); };
    d.validateHeader = [](ValidationMessages& m, const RowSet& h, const QSqlDatabase& db) {
        checkHeader(m, h, db, {QStringLiteral("T_Sale_Pick"), kMsgSaleDateEmpty, kClientNo, kMsgClientEmpty, kMsgSaleStoreEmpty});
    };
    d.validateItem = [](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) { checkItem(m, s); };

    // The cost is stamped before the goods leave, so the sale is valued at the average cost as
    // it stood and leaves it unchanged; a withdrawal puts back the stamped value and keeps the
    // stamp (the next approval stamps the cost of its day).
    d.posting << [](const AuditContext& c) {
        const stock::RowSource rows = pickRows(c.billNo);
        if (c.approving)
            stock::UpdateCost(c.db, rows);
        stock::UpdateStock(c.db, rows, c.approving ? stock::Sign::Minus : stock::Sign::Plus);
    };
    d.afterCommit << [this](const AuditContext& c) { refreshPriceList(c); };
    d.afterCommit << [](const AuditContext& c) {
        if (!c.approving)
            return;
        const stock::RowSource rows = pickRows(c.billNo);
        stock::ShowStockWarning(stock::CheckStockShort(c.db, rows, storeOf(c.db, QStringLiteral("T_Sale_Pick"), c.billNo)));
        stock::ShowStockWarning(stock::CheckStockLower(c.db, rows));
    };
    d.findCatalogue = [] { return FindSalePick(); };
    return d;
}

// ---------------------------------------------------------------- the sales return

BillDef TdmSale::saleBackDef()
{
    BillDef d;
    d.billKind = kSaleBackKind;
    d.title = kSaleBackKind;
    d.headerTable = QStringLiteral("T_Sale_Back");
    d.itemTable = QStringLiteral("T_Sale_BackItem");
    d.classNo = kSaleBackClass;
    d.duplicateMessage = kMsgBillNoDuplicate;
    d.defaultLayout = QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[140]UnitName[50]BatchNo[90]ManuDate[80]"
                                     "AbateDate[80]Barcode[110]Eligibility[60]Quantity[70]Price[80]Amt[90]Agio[60]PickBillNo[120]");

    using E = HeaderField::Editor;
    // The refund mode is chosen from its list; the window adds that box.
    d.headerFields = {{QStringLiteral("BillDate"), QStringLiteral("退货日期："), E::Date},
                      {kClientNo, QStringLiteral("客户名称："), E::Lookup, MasterKind::Client},
                      {QStringLiteral("EmpNo"), QStringLiteral("业 务 员："), E::Lookup, MasterKind::Emp},
                      {QStringLiteral("StoreNo"), QStringLiteral("退货仓库："), E::Lookup, MasterKind::Store},
                      {QStringLiteral("OperAcc"), QStringLiteral("操作员："), E::Text, MasterKind::Store, true}};

    FieldDef cost = itemField("Cost", "成本价", 80, FieldFormat::Amount, true);
    cost.visible = false;
    d.itemFields = {itemField("PdtNo", "药品编号", 90),
                    itemField("UnitName", "单位", 50, FieldFormat::Plain, true),
                    itemField("BatchNo", "批号", 90),
                    itemField("ManuDate", "生产日期", 80),
                    itemField("AbateDate", "有效期", 80),
                    itemField("Barcode", "条码", 110),
                    itemField("Eligibility", "合格证", 60),
                    itemField("Quantity", "数量", 70, FieldFormat::Quantity),
                    itemField("Price", "单价", 80, FieldFormat::Amount),
                    itemField("Agio", "折扣(%)", 60),
                    itemField("PickBillNo", "销售单编号", 120, FieldFormat::Plain, true),
                    cost};
    d.calculatedFields = {pdtField("PdtName", "药品名称", 140, &SalePdt::pdtName), pdtField("PdtSpec", "规格", 80, &SalePdt::pdtSpec),
                          pdtField("Manufacturer", "生产厂家", 140, &SalePdt::manufacturer), amountField()};

    d.newHeader = [](RowSet& h) { h.setValue(QStringLiteral("RefundMode"), 0); };
    d.newItem = [](RowSet& s) { s.setValue(QStringLiteral("Price"), 0); };
    d.itemChanged = [this](RowSet& s, int row, const QString& column) { backItemChanged(s, row, column); };
    d.validateHeader = [](ValidationMessages& m, const RowSet& h, const QSqlDatabase& db) {
        checkHeader(m, h, db,
                    {QStringLiteral("T_Sale_Back"), kMsgSaleBackDateEmpty, kClientNo, kMsgClientEmpty, kMsgSaleBackStoreEmpty});
    };
    d.validateItem = [](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) { checkItem(m, s); };

    // Typed rows come back at the average cost of the day; rows copied from a delivery keep the
    // cost that delivery took them out at, so only the typed rows are stamped.
    d.posting << [](const AuditContext& c) {
        if (c.approving)
            stock::UpdateCost(c.db, backRows(c.billNo, stock::RowFilter::NotFromDelivery));
        const stock::RowSource rows = backRows(c.billNo);
        stock::UpdateBarcode(c.db, rows);
        stock::UpdateBatchDate(c.db, rows);
        stock::UpdateStock(c.db, rows, c.approving ? stock::Sign::Plus : stock::Sign::Minus);
    };
    d.afterCommit << [](const AuditContext& c) {
        if (c.approving)
            stock::ShowStockWarning(stock::CheckStockUpper(c.db, backRows(c.billNo)));
    };
    d.findCatalogue = [] { return FindSaleBack(); };
    return d;
}

BillSession& TdmSale::saleOrder()
{
    if (!m_order)
        m_order = std::make_unique<BillSession>(saleOrderDef(), m_db);
    return *m_order;
}

BillSession& TdmSale::salePick()
{
    if (!m_pick)
        m_pick = std::make_unique<BillSession>(salePickDef(), m_db);
    return *m_pick;
}

BillSession& TdmSale::saleBack()
{
    if (!m_back)
        m_back = std::make_unique<BillSession>(saleBackDef(), m_db);
    return *m_back;
}

BillAudit::Result TdmSale::audit(BillSession& s, std::optional<bool> wanted)
{
    // Orders post nothing, so only the stock bills need their units checked first.
    const bool posts = s.def().headerTable != QLatin1String("T_Sale_Order");
    const BillAudit::Result r = billfamily::audit(s, wanted, posts);
    // The approval stamped costs into the rows: show them (the margins are measured by them).
    if (r == BillAudit::Result::Done && posts && !s.items().hasCachedUpdates())
        s.items().reopen();
    return r;
}

// ---------------------------------------------------------------- follow-up rules

void TdmSale::drugAndUnit(RowSet& s, int row, const QString& column)
{
    const RowSet* h = s.master();
    auto applyPrice = [&] {
        const QString client = h ? text(h->value(kClientNo)) : QString();
        s.setValue(QStringLiteral("Price"), defaultPrice(text(s.value(row, kPdtNo)), text(s.value(row, kUnitName)), client).toDouble());
    };
    if (column == kPdtNo) {
        const QString typed = text(s.value(row, kPdtNo));
        const SalePdt p = findPdt(typed);
        // The row keeps the drug's number as stored: the postings join by the exact number.
        if (p.found && p.pdtNo != typed)
            s.assign(row, s.indexOf(kPdtNo), p.pdtNo);
        const QString unit = p.found ? p.unitName : QString();
        if (text(s.value(row, kUnitName)) == unit)
            applyPrice();   // another drug in the same unit still needs its own price
        else
            s.setValue(kUnitName, unit);
    } else if (column == kUnitName) {
        applyPrice();
    }
}

void TdmSale::applyBatch(RowSet& s, int row, const QString& batchNo)
{
    s.setValue(kBatchNo, batchNo);
    // Set again even when the batch text did not change: the drug may have.
    const RowSet* h = s.master();
    const auto dates = batchDates(h ? text(h->value(QStringLiteral("StoreNo"))) : QString(), text(s.value(row, kPdtNo)), batchNo);
    s.setValue(QStringLiteral("ManuDate"), dates.first);
    s.setValue(QStringLiteral("AbateDate"), dates.second);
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
        const RowSet* h = s.master();
        const auto dates = batchDates(h ? text(h->value(QStringLiteral("StoreNo"))) : QString(), text(s.value(row, kPdtNo)),
                                      text(s.value(row, kBatchNo)));
        s.setValue(QStringLiteral("ManuDate"), dates.first);
        s.setValue(QStringLiteral("AbateDate"), dates.second);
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
        const RowSet* h = s.master();
        const auto dates = batchDates(h ? text(h->value(QStringLiteral("StoreNo"))) : QString(), text(s.value(row, kPdtNo)),
                                      text(s.value(row, kBatchNo)));
        s.setValue(QStringLiteral("ManuDate"), dates.first);
        s.setValue(QStringLiteral("AbateDate"), dates.second);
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

SalePdt TdmSale::pdt(const QString& pdtNo)
{
    if (pdtNo.isEmpty())
        return {};
    auto it = m_pdts.constFind(pdtNo);
    if (it != m_pdts.constEnd())
        return *it;
    SalePdt p;
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT PdtNo, PdtName, PdtSpec, Manufacturer, UnitName, BuyPrice FROM TF_Pdt WHERE PdtNo=?"),
                            {pdtNo});
    if (q.next()) {
        p.found = true;
        p.pdtNo = text(q.value(0));
        p.pdtName = text(q.value(1));
        p.pdtSpec = text(q.value(2));
        p.manufacturer = text(q.value(3));
        p.unitName = text(q.value(4));
        p.buyPrice = Money::fromVariant(q.value(5));
    }
    m_pdts.insert(pdtNo, p);
    return p;
}

SalePdt TdmSale::findPdt(const QString& code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return {};
    QVariant stored = sql::scalar(m_db, QStringLiteral("SELECT PdtNo FROM TF_Pdt WHERE PdtNo=?"), {c});
    if (!stored.isValid())
        stored = sql::scalar(m_db, QStringLiteral("SELECT PdtNo FROM TF_Pdt WHERE UPPER(PdtNo)=UPPER(?) ORDER BY ID"), {c});
    return stored.isValid() ? pdt(stored.toString()) : SalePdt{};
}

Money TdmSale::defaultPrice(const QString& pdtNo, const QString& unitName, const QString& clientNo)
{
    if (pdtNo.isEmpty())
        return {};
    const QVariant last = sql::scalar(m_db,
                                      QStringLiteral("SELECT Price FROM TF_PdtPriceClient WHERE PdtNo=? AND UnitName=? "
                                                     "AND ClientNo=? ORDER BY ID"),
                                      {pdtNo, unitName, clientNo});
    const Money p = Money::fromVariant(last);
    if (last.isValid() && !p.isZero())
        return p;
    // The wholesale price of that unit: the drug's own for the drug's unit, the unit's otherwise.
    return Money::fromVariant(sql::scalar(m_db,
                                          QStringLiteral("SELECT SalePrice2 FROM v_Pdt_Unit WHERE PdtNo=? "
                                                         "AND UPPER(TRIM(UnitName))=UPPER(TRIM(?)) ORDER BY Rate"),
                                          {pdtNo, unitName}));
}

std::optional<SaleBatch> TdmSale::firstExpiring(const QString& storeNo, const QString& pdtNo)
{
    if (pdtNo.isEmpty())
        return std::nullopt;
    // Chosen here rather than by ORDER BY: the engines disagree on where NULL sorts and
    // PostgreSQL compares text by its collation, while the dates are compared as plain text.
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT BatchNo, ManuDate, AbateDate, ID FROM TF_PdtStockItem "
                                           "WHERE StoreNo=? AND PdtNo=? AND Quantity > 0.000000001"),
                            {storeNo, pdtNo});
    std::optional<SaleBatch> best;
    qint64 bestId = 0;
    while (q.next()) {
        const SaleBatch b{text(q.value(0)), text(q.value(1)), text(q.value(2))};
        const qint64 id = q.value(3).toLongLong();
        // Stored dates are yyyymmdd (core/BatchDate); one in another form still sorts by its day.
        auto key = [](const SaleBatch& x, qint64 i) {
            return std::make_tuple(batchdate::normalize(x.abateDate).value_or(x.abateDate), x.batchNo, i);
        };
        if (!best || key(b, id) < key(*best, bestId)) {
            best = b;
            bestId = id;
        }
    }
    return best;
}

QPair<QString, QString> TdmSale::batchDates(const QString& storeNo, const QString& pdtNo, const QString& batchNo)
{
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT ManuDate, AbateDate FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo=? "
                                           "AND BatchNo=?"),
                            {storeNo, pdtNo, batchNo});
    if (!q.next())
        return {};
    return {text(q.value(0)), text(q.value(1))};
}

std::optional<Money> TdmSale::deliveryCost(const QString& pickBillNo, const QString& pdtNo, const QString& unitName)
{
    if (pickBillNo.isEmpty() || pdtNo.isEmpty())
        return std::nullopt;
    const std::optional<double> rate = unitRate(m_db, pdtNo, unitName);
    if (!rate)
        return std::nullopt;
    QSqlQuery q = sql::exec(m_db,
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

void TdmSale::refreshLookups() { m_pdts.clear(); }

double TdmSale::pickMargin(const Money& price, double agio, const Money& cost, const Money& buyPrice)
{
    if (!cost.isZero())
        return saleMargin(price, agio, cost);
    return saleMargin(price, agio, buyPrice);
}

// ---------------------------------------------------------------- price list

void TdmSale::refreshPriceList(const AuditContext& c)
{
    // Its own transaction, after the approval's: delete and insert stand or fall together, so a
    // failure here cannot lose the customer's last prices, and it cannot undo the approval.
    try {
        WriteTransaction tx(c.db);
        const QString client = text(sql::scalar(c.db, QStringLiteral("SELECT ClientNo FROM T_Sale_Pick WHERE BillNo=?"), {c.billNo}));
        // The bill's few rows drive the delete: joined, the engine may start from every past row
        // of the partner's drugs.
        sql::exec(c.db,
                  QStringLiteral("DELETE FROM TF_PdtPriceClient WHERE ClientNo=? AND (PdtNo, UnitName) IN "
                                 "(SELECT PdtNo, UnitName FROM T_Sale_PickItem WHERE BillNo=?)"),
                  {client, c.billNo});
        sql::exec(c.db,
                  QStringLiteral("INSERT INTO TF_PdtPriceClient (PdtNo, UnitName, Price, ClientNo) "
                                 "SELECT PdtNo, UnitName, Price, CAST(? AS VARCHAR(15)) FROM T_Sale_PickItem WHERE BillNo=? ORDER BY ID"),
                  {client, c.billNo});
        tx.commit();
    } catch (const DbError& e) {
        qWarning("customer price list: %s %s", qPrintable(e.message()), qPrintable(e.detail()));
        throw BusinessError(kMsgClientPriceRefreshFailed, QStringLiteral("错误"));
    }
}

// ---------------------------------------------------------------- commands

std::optional<SearchCatalogue> TdmSale::useOrderCatalogue(BillSession& s)
{
    if (!takesRows(s))
        return std::nullopt;
    const QString client = text(s.head().value(kClientNo));
    if (client.trimmed().isEmpty()) {
        ShowMsg(kMsgNoClient, kCaptionNotice);
        return std::nullopt;
    }
    return SelectSaleOrder(client);
}

bool TdmSale::useOrder(BillSession& s, const QString& orderBillNo)
{
    if (!takesRows(s))
        return false;
    const QString client = text(s.head().value(kClientNo));
    if (client.trimmed().isEmpty()) {
        ShowMsg(kMsgNoClient, kCaptionNotice);
        return false;
    }
    // Only what the selection offers: an approved order of this customer that is not stopped.
    if (!sql::hasRows(m_db,
                      QStringLiteral("SELECT ID FROM T_Sale_Order WHERE BillNo=? AND IsAudit<>0 AND IsStop=0 AND ClientNo=?"),
                      {orderBillNo, client}))
        return false;
    const QString store = text(s.head().value(QStringLiteral("StoreNo")));
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT A.PdtNo, A.UnitName, A.Quantity, A.Price, A.Agio, A.BillNo AS OrderBillNo "
                                           "FROM T_Sale_OrderItem A WHERE A.BillNo=? ORDER BY A.ID"),
                            {orderBillNo});
    const QList<QVariantList> rows = readAll(q);
    RowSet& items = s.items();
    CopyingRows copying(s);
    for (const QVariantList& r : rows) {
        if (!items.append())
            break;
        const QString pdtNo = text(r[0]);
        items.setValue(kPdtNo, pdtNo);
        items.setValue(kUnitName, text(r[1]));
        items.setValue(QStringLiteral("Quantity"), r[2].toDouble());
        items.setValue(QStringLiteral("Price"), Money::fromVariant(r[3]).toDouble());
        items.setValue(QStringLiteral("Agio"), r[4].toDouble());
        items.setValue(QStringLiteral("OrderBillNo"), text(r[5]));
        // Each row goes out of the batch that expires first, as a typed row would.
        if (const auto b = firstExpiring(store, pdtNo)) {
            items.setValue(kBatchNo, b->batchNo);
            items.setValue(QStringLiteral("ManuDate"), b->manuDate);
            items.setValue(QStringLiteral("AbateDate"), b->abateDate);
        }
        items.post();
    }
    return true;
}

std::optional<SearchCatalogue> TdmSale::usePickCatalogue(BillSession& s)
{
    if (!takesRows(s))
        return std::nullopt;
    const QString client = text(s.head().value(kClientNo));
    if (client.trimmed().isEmpty()) {
        ShowMsg(kMsgNoClient, kCaptionNotice);
        return std::nullopt;
    }
    return SelectSalePick(client);
}

bool TdmSale::usePick(BillSession& s, const QString& pickBillNo)
{
    if (!takesRows(s))
        return false;
    const QString client = text(s.head().value(kClientNo));
    if (client.trimmed().isEmpty()) {
        ShowMsg(kMsgNoClient, kCaptionNotice);
        return false;
    }
    if (!sql::hasRows(m_db, QStringLiteral("SELECT ID FROM T_Sale_Pick WHERE BillNo=? AND IsAudit<>0 AND ClientNo=?"),
                      {pickBillNo, client}))
        return false;
    const QString store = text(s.head().value(QStringLiteral("StoreNo")));
    // The batch dates come along: approving the return writes them onto the batch's stock row,
    // which must not lose its dates because the copy had none. The return store's own row wins.
    QSqlQuery q = sql::exec(m_db,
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
    const bool needsStore = s.def().headerTable == QLatin1String("T_Sale_Back");
    return billfamily::priceHistory(s, kSalePriceRight, kClientNo, needsStore);
}

// ---------------------------------------------------------------- exchange

bool TdmSale::canExport(BillSession& s)
{
    RowSet& h = s.head();
    if (!h.isActive() || h.isEmpty())
        return false;
    if (s.ds().hasPendingChanges() || h.rowStatus(h.current()) == RowSet::RowStatus::Inserted) {
        ShowMsg(kMsgSaveBeforeExport, kCaptionReminder);
        return false;
    }
    return true;
}

bool TdmSale::exportBill(BillSession& s, const QString& path)
{
    if (!canExport(s))
        return false;
    RowSet& h = s.head();
    if (path.trimmed().isEmpty()) {
        ShowMsg(kMsgExportFailed, kCaptionNotice);
        return false;
    }
    // The databases this program works on, and the template, are never an export's target,
    // whatever the answer to the overwrite question.
    QStringList guarded;
    if (!m_templatePath.isEmpty())
        guarded << absolute(m_templatePath);
    if (m_db.driverName() == QLatin1String("QSQLITE"))
        guarded << absolute(m_db.databaseName());
    if (dmSys)
        for (const char* f : {"dat.db", "inf.db", "tmp.db"})
            guarded << absolute(QDir(dmSys->dataDir()).filePath(QString::fromLatin1(f)));
    if (guarded.contains(absolute(path))) {
        ShowMsg(kMsgExportFailed, kCaptionNotice);
        return false;
    }
    if (QFileInfo::exists(path) && !AskYesNo(kMsgOverwrite, kCaptionReminder, true)) {
        ShowMsg(kMsgExportFailed, kCaptionNotice);
        return false;
    }
    try {
        exchange::writeBill(m_db, QStringLiteral("T_Sale_Pick"), QStringLiteral("T_Sale_PickItem"), text(h.value(kBillNo)),
                            m_templatePath, path);
    } catch (const DbError& e) {
        qWarning("export: %s %s", qPrintable(e.message()), qPrintable(e.detail()));
        ShowMsg(kMsgExportFailed, kCaptionNotice);
        return false;
    }
    ShowMsg(QStringLiteral("数据已成功导出到文件") + path + QStringLiteral("中!"), kCaptionNotice);
    return true;
}
