/*
 * Defines the stock-in, stock-out, count and transfer bills for the shared bill framework.
 * TdmStore::def turns a kind's tables, fields, edit rules, checks and postings into a BillDef, and
 * session builds one BillSession per kind the first time it is asked for. Row edits run through
 * itemChanged, which goes from the drug to its unit, to the price and, on a count, to the book
 * quantity. On approval, stock-in and stock-out use shared posting steps, while the count and the
 * transfer post here through stock::UpdateStock, with a sign taken from approving or withdrawing.
 * autoCount refills a stored, unapproved count from the store's current stock in one write
 * transaction.
 */
#include "stock/bills/udmStore.h"

#include "core/ChangeLog.h"
#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/Transaction.h"
#include "core/uPublic_Var.h"
#include "stock/bills/uPublic_FuncStore.h"
#include "stock/uPublic_Stock.h"
#include "bills/Approval.h"
#include "bills/BillFamily.h"
#include "bills/Postings.h"
#include "bills/BillTexts.h"

using billfamily::text;

namespace {

const QString kPdtNo = QStringLiteral("PdtNo");
const QString kUnitName = QStringLiteral("UnitName");
const QString kBatchNo = QStringLiteral("BatchNo");
const QString kQuantity = QStringLiteral("Quantity");
const QString kPrice = QStringLiteral("Price");
const QString kStockQty = QStringLiteral("StockQty");

// Per-kind constants: the kind name, header and item tables, class number, date label with its
// empty-date message, and the default column layout as names with widths in brackets.
struct KindInfo {
    QString kind;
    QString header, items;
    int classNo;
    QString dateLabel, dateMessage;
    QString layout;
};

KindInfo infoOf(StoreBill k)
{
    switch (k) {
    case StoreBill::In:
        return {kStoreInKind, kStoreInBill.header, kStoreInBill.items, kStoreInClass,
                QStringLiteral("入库日期："), QStringLiteral("入库日期不能为空!"),
                QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[120]UnitName[50]BatchNo[90]ManuDate[80]"
                               "AbateDate[80]Barcode[110]Eligibility[60]Quantity[70]Price[80]Amt[90]")};
    case StoreBill::Out:
        return {kStoreOutKind, kStoreOutBill.header, kStoreOutBill.items, kStoreOutClass,
                QStringLiteral("出库日期："), QStringLiteral("出库日期不能为空!"),
                QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[120]UnitName[50]BatchNo[90]ManuDate[80]"
                               "AbateDate[80]Eligibility[60]Quantity[70]Price[80]Amt[90]")};
    case StoreBill::Check:
        return {kStoreCheckKind, kStoreCheckBill.header, kStoreCheckBill.items, kStoreCheckClass,
                QStringLiteral("盘点日期："), QStringLiteral("盘点日期不能为空!"),
                QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[120]UnitName[50]BatchNo[90]ManuDate[80]"
                               "AbateDate[80]StockQty[70]Quantity[70]CheckQty[70]Price[80]Amt[90]QStatus[100]DealResult[100]")};
    case StoreBill::Shift:
        // The transfer's date message is the stock-in's, as its users know it.
        return {kStoreShiftKind, kStoreShiftBill.header, kStoreShiftBill.items, kStoreShiftClass,
                QStringLiteral("日期："), QStringLiteral("入库日期不能为空!"),
                QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[120]UnitName[50]BatchNo[90]ManuDate[80]"
                               "AbateDate[80]Quantity[70]Price[80]Amt[90]")};
    }
    return {};
}

stock::RowSource rowsOf(StoreBill k, const QString& billNo, const QString& storeColumn = QStringLiteral("StoreNo"))
{
    const KindInfo i = infoOf(k);
    // Rows are read from the item table joined to the header by bill number, priced by Price. A
    // count's quantity is read as QtyKind::CountDifference instead of the plain quantity.
    stock::RowSource r = stock::RowSource::bill(i.items, i.header, billNo, stock::AmountKind::Price, storeColumn);
    if (k == StoreBill::Check)
        r.qty = stock::QtyKind::CountDifference;
    return r;
}

stock::Sign signOf(const AuditContext& c, bool issuing)
{
    // Approving a receiving side gives Plus and approving an issuing side gives Minus; withdrawing
    // reverses both. For example, an approved transfer adds to StoreNo_In and takes from
    // StoreNo_Out.
    return (c.approving != issuing) ? stock::Sign::Plus : stock::Sign::Minus;
}

// The drug and batch of a row as the stock rows key them.
QString batchKey(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Drug P01 with batch B1 is named "P01批号B1" in the message; without a batch it is named "P01"
// alone.
QString twiceMessage(const QString& pdtNo, const QString& batchNo)
{
    return kMsgCheckRowTwiceFmt.arg(batchNo.isEmpty() ? pdtNo : pdtNo + QStringLiteral("批号") + batchNo);
}

void checkHeader(ValidationMessages& m, const RowSet& h, const QSqlDatabase& db, StoreBill k)
{
    const KindInfo i = infoOf(k);
    m.check(text(h.value(QStringLiteral("BillNo"))).trimmed().isEmpty(), kMsgBillNoEmpty);
    m.check(!Dialect::readDate(h.value(QStringLiteral("BillDate"))).isValid(), i.dateMessage);
    m.check(text(h.value(QStringLiteral("EmpNo"))).trimmed().isEmpty(), kMsgStoreEmpEmpty);
    QList<QPair<QString, QString>> stores;
    if (k == StoreBill::Shift)
        stores = {{QStringLiteral("StoreNo_Out"), kMsgShiftOutEmpty}, {QStringLiteral("StoreNo_In"), kMsgShiftInEmpty}};
    else
        stores = {{QStringLiteral("StoreNo"), kMsgStoreEmpty}};
    for (const auto& [column, message] : std::as_const(stores))
        m.check(text(h.value(column)).trimmed().isEmpty(), message);
    // An empty store is also a store that does not exist: both messages, as the users know them.
    for (const auto& s : std::as_const(stores))
        m.check(!sql::hasRows(db, QStringLiteral("SELECT ID FROM TF_Store WHERE StoreNo=?"), {text(h.value(s.first)).trimmed()}),
                kMsgStoreMissing);
    // The duplicate-number query runs only when every earlier check passed. A new bill has a null
    // ID and binds 0, so any stored bill with the same number counts as a duplicate.
    if (m.isEmpty()) {
        const QVariant id = h.value(QStringLiteral("ID"));
        m.check(sql::hasRows(db, QStringLiteral("SELECT ID FROM %1 WHERE ID<>? AND BillNo=?").arg(i.header),
                             {id.isNull() ? 0 : id.toLongLong(), text(h.value(QStringLiteral("BillNo")))}),
                kMsgBillNoDuplicate);
    }
}

void checkItem(ValidationMessages& m, const RowSet& s, StoreBill k)
{
    // A count row needs only a drug and a counted quantity that is not negative; a count of 0 is
    // accepted.
    if (k == StoreBill::Check) {
        m.check(text(s.value(kPdtNo)).trimmed().isEmpty(), kMsgCheckPdtEmpty);
        m.check(s.value(kQuantity).toDouble() < 0, kMsgCheckQtyNegative);
        // A second row of the same drug and batch would post its difference again.
        const int cur = s.current();
        const QString pdt = text(s.value(kPdtNo));
        const QString batch = batchKey(s.value(kBatchNo));
        // Each row is compared only with earlier rows, so the first of a pair passes and each
        // later copy reports once, because of the break. Rows with an empty drug never match.
        for (int r = 0; r < cur; ++r) {
            if (text(s.value(r, kPdtNo)) == pdt && batchKey(s.value(r, kBatchNo)) == batch && !pdt.trimmed().isEmpty()) {
                m.add(twiceMessage(pdt, batch));
                break;
            }
        }
        return;
    }
    m.check(text(s.value(kPdtNo)).trimmed().isEmpty(), kMsgPdtNoEmpty);
    m.check(text(s.value(QStringLiteral("PdtName"))).trimmed().isEmpty(), kMsgPdtNameEmpty);
    // As stored: a quantity that rounds to nothing is no quantity.
    m.check(!(qty::round6(s.value(kQuantity).toDouble()) > 0), kMsgQtyNotPositive);
    // A negative price is refused; a price of zero is accepted.
    m.check(Money::fromVariant(s.value(kPrice)) < Money(), kMsgStorePriceNegative);
}

// The count's rows are keyed by drug and batch; checked again inside the approval, whatever wrote
// the rows.
void refuseRowsCountedTwice(const QSqlDatabase& db, const QString& billNo)
{
    // COALESCE makes a NULL batch and '' the same key, just as batchKey does. Each pair is listed
    // once, ordered by drug, and the throw stops the approval before anything posts.
    sql::Statement q(db,
                            QStringLiteral("SELECT PdtNo, COALESCE(BatchNo, '') FROM T_Store_CheckItem WHERE BillNo=?"
                                           " GROUP BY PdtNo, COALESCE(BatchNo, '') HAVING COUNT(*) > 1 ORDER BY PdtNo"),
                            {billNo});
    QStringList lines;
    while (q.next())
        lines << twiceMessage(text(q.value(0)), text(q.value(1)));
    if (!lines.isEmpty())
        throw BusinessError(lines.join(QLatin1Char('\n')), QStringLiteral("错误"));
}

// The count: rows counted twice refused, then the difference of counted and book quantity.
bills::Steps counted()
{
    bills::Steps s;
    // The duplicate refusal runs only on approval; withdrawing reverses the posting without it.
    s.posting << [](const AuditContext& c) {
        if (c.approving)
            refuseRowsCountedTwice(c.db, c.billNo);
        stock::UpdateStock(c.db, rowsOf(StoreBill::Check, c.billNo), signOf(c, false));
    };
    return s;
}

// The transfer: stock "+" into StoreNo_In, "-" out of StoreNo_Out at the same value; the
// receiving batch rows take the issuing rows' dates when they have none.
bills::Steps shifted()
{
    bills::Steps s;
    s.posting << [](const AuditContext& c) {
        const stock::RowSource in = rowsOf(StoreBill::Shift, c.billNo, QStringLiteral("StoreNo_In"));
        stock::UpdateStock(c.db, in, signOf(c, false));
        stock::UpdateStock(c.db, rowsOf(StoreBill::Shift, c.billNo, QStringLiteral("StoreNo_Out")), signOf(c, true));
        // Batch dates are carried only on approval; withdrawing leaves the receiving rows' dates
        // as they are.
        if (c.approving)
            stock::CarryBatchDates(c.db, in, QStringLiteral("StoreNo_Out"));
    };
    return s;
}

// Shows the bill as stored now; a session opened on new bills only reads it by its number.
void reload(BillSession& s, const QString& billNo)
{
    // Refresh rereads the data; if the bill is not among the loaded rows, it is opened by its
    // number.
    s.ds().Refresh();
    if (!s.head().locate(QStringLiteral("BillNo"), billNo))
        billfamily::openBill(s, billNo);
}


} // namespace

QString storeColumnOf(StoreBill kind)
{
    // On a transfer, batch dates and other store lookups on a row use the issuing store.
    return kind == StoreBill::Shift ? QStringLiteral("StoreNo_Out") : QStringLiteral("StoreNo");
}

TdmStore::TdmStore(const QSqlDatabase& db, QObject* parent) : QObject(parent), m_db(db), m_pdts(db) {}

TdmStore::~TdmStore() = default;

BillDef TdmStore::def(StoreBill k)
{
    using namespace billfamily;
    const KindInfo i = infoOf(k);
    BillDef d;
    d.billKind = i.kind;
    d.title = i.kind;
    d.headerTable = i.header;
    d.itemTable = i.items;
    d.classNo = i.classNo;
    d.defaultLayout = i.layout;
    d.duplicateMessage = kMsgBillNoDuplicate;
    // A bill without rows saves (the count is saved empty before it is filled automatically).

    using E = HeaderField::Editor;
    d.headerFields << HeaderField{QStringLiteral("BillDate"), i.dateLabel, E::Date};
    if (k == StoreBill::Shift)
        d.headerFields << HeaderField{QStringLiteral("StoreNo_Out"), QStringLiteral("调出仓："), E::Lookup, MasterKind::Store}
                       << HeaderField{QStringLiteral("StoreNo_In"), QStringLiteral("调入仓："), E::Lookup, MasterKind::Store};
    else
        d.headerFields << HeaderField{QStringLiteral("StoreNo"), QStringLiteral("仓库："), E::Lookup, MasterKind::Store};
    d.headerFields << HeaderField{QStringLiteral("EmpNo"), QStringLiteral("经办人："), E::Lookup, MasterKind::Emp}
                   << HeaderField{QStringLiteral("OperAcc"), QStringLiteral("操作员："), E::Text, MasterKind::Store, true};

    // Only stock-in lets the dates be typed. On the other kinds the two date columns are read-only
    // and are filled from stock when the batch changes.
    const bool datesTyped = k == StoreBill::In;
    d.itemFields = {itemField("PdtNo", "药品编号", 90), itemField("UnitName", "单位", 50, FieldFormat::Plain, true),
                    itemField("BatchNo", "批号", 90), itemField("ManuDate", "生产日期", 80, FieldFormat::Plain, !datesTyped),
                    itemField("AbateDate", "有效期", 80, FieldFormat::Plain, !datesTyped)};
    // Name, spec and manufacturer are computed from m_pdts by the row's drug number through a
    // pointer to member; they are not stored in the row.
    auto pdtField = [this](const char* name, const char* label, int width, QString bills::Pdt::*member) {
        return calcField(name, label, width,
                         [this, member](const RowSet& s, int row) -> QVariant { return m_pdts.pdt(text(s.value(row, kPdtNo))).*member; });
    };
    d.calculatedFields = {pdtField("PdtName", "药品名称", 140, &bills::Pdt::pdtName), pdtField("PdtSpec", "规格", 80, &bills::Pdt::pdtSpec),
                          pdtField("Manufacturer", "生产厂家", 120, &bills::Pdt::manufacturer)};
    if (k == StoreBill::Check) {
        d.itemFields << itemField("StockQty", "帐面库存", 70, FieldFormat::Quantity, true)
                     << itemField("Quantity", "实际库存", 70, FieldFormat::Quantity)
                     << itemField("Price", "加权价", 80, FieldFormat::Amount, true) << itemField("QStatus", "质量状况", 100)
                     << itemField("DealResult", "处理结果", 100);
        // Counted minus book quantity. With book 10 and counted 8, CheckQty is -2 and Amt is
        // lineAmount(-2, price, 100).
        auto diff = [](const RowSet& s, int row) { return s.value(row, kQuantity).toDouble() - s.value(row, kStockQty).toDouble(); };
        d.calculatedFields << calcField("CheckQty", "盈亏数量", 70, [diff](const RowSet& s, int row) -> QVariant { return qty::round6(diff(s, row)); },
                                        FieldFormat::Quantity)
                           << calcField("Amt", "盈亏金额", 90,
                                        [diff](const RowSet& s, int row) -> QVariant {
                                            return ::lineAmount(diff(s, row), s.value(row, kPrice), 100).toDouble();
                                        },
                                        FieldFormat::Amount);
    } else {
        if (k == StoreBill::In)
            d.itemFields << itemField("Barcode", "条码", 110);
        if (k != StoreBill::Shift)
            d.itemFields << itemField("Eligibility", "合格证", 60);
        d.itemFields << itemField("Quantity", "数量", 70, FieldFormat::Quantity)
                     << itemField("Price", "单价", 80, FieldFormat::Amount, k == StoreBill::Shift);
        d.calculatedFields << calcField("Amt", "金额", 90, [](const RowSet& s, int row) -> QVariant {
            return ::lineAmount(s.value(row, kQuantity).toDouble(), s.value(row, kPrice), 100).toDouble();
        }, FieldFormat::Amount);
    }
    if (k != StoreBill::Check && k != StoreBill::Shift) {
        // The discount column of the shared item shape means nothing on a stock bill.
        FieldDef agio = itemField("Agio", "折扣", 50);
        agio.visible = false;
        d.itemFields << agio;
    }

    // A new transfer issues from this workstation's store (CurrentStoreNo) by default.
    if (k == StoreBill::Shift)
        d.newHeader = [](RowSet& h) { h.setValue(QStringLiteral("StoreNo_Out"), CurrentStoreNo); };
    d.newItem = [k](RowSet& s) {
        s.setValue(kPrice, 0);
        if (k == StoreBill::Check)
            s.setValue(kStockQty, 0);
    };
    d.itemChanged = [this, k](RowSet& s, int row, const QString& column) { itemChanged(k, s, row, column); };
    d.validateHeader = [k](ValidationMessages& m, const RowSet& h, const QSqlDatabase& db) { checkHeader(m, h, db, k); };
    d.validateItem = [k](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) { checkItem(m, s, k); };

    // In: goods come in (upper-limit warning only); out: goods leave; the count and the transfer
    // move stock by their own rules.
    const auto rows = [k](const QString& billNo) { return rowsOf(k, billNo); };
    switch (k) {
    case StoreBill::In:
        bills::add(d, bills::storeIn(rows));
        d.findCatalogue = [] { return FindStoreIn(); };
        break;
    case StoreBill::Out:
        bills::add(d, bills::goodsOut(rows));
        d.findCatalogue = [] { return FindStoreOut(); };
        break;
    case StoreBill::Check:
        bills::add(d, counted());
        d.findCatalogue = [] { return FindStoreCheck(); };
        break;
    case StoreBill::Shift:
        bills::add(d, shifted());
        d.findCatalogue = [] { return FindStoreShift(); };
        break;
    }
    return d;
}

BillSession& TdmStore::session(StoreBill kind)
{
    // Created on first request and then cached in m_sessions by the kind's enum value, so later
    // calls return the same session.
    auto& s = m_sessions[size_t(kind)];
    if (!s)
        s = std::make_unique<BillSession>(def(kind), m_db);
    return *s;
}

Money TdmStore::costPrice(const QString& pdtNo, const QString& unitName)
{
    // With no drug, or no rate for the unit, the price is zero Money. Otherwise it is TF_Pdt.Cost
    // divided by the rate: a Cost of 12.00 with a rate of 0.5 gives 24.00.
    if (pdtNo.isEmpty())
        return {};
    const auto rate = billfamily::unitRate(m_db, pdtNo, unitName);
    if (!rate)
        return {};
    const Money cost = Money::fromVariant(sql::scalar(m_db, QStringLiteral("SELECT Cost FROM TF_Pdt WHERE PdtNo=?"), {pdtNo}));
    return Money::fromDouble(cost.toDouble() / *rate);
}

double TdmStore::bookQuantity(const QString& storeNo, const QString& pdtNo, const QString& batchNo)
{
    // Stock rows hold '' for no batch.
    const QString batch = batchNo.trimmed().isEmpty() ? QStringLiteral("") : batchNo;
    return sql::scalar(m_db, QStringLiteral("SELECT Quantity FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo=? AND BatchNo=?"),
                       {storeNo, pdtNo, batch})
        .toDouble();
}

void TdmStore::itemChanged(StoreBill k, RowSet& s, int row, const QString& column)
{
    const RowSet* h = s.master();
    const QString store = h ? text(h->value(storeColumnOf(k))) : QString();
    if (column == kPdtNo) {
        const QString typed = text(s.value(row, kPdtNo));
        const bills::Pdt p = m_pdts.find(typed);
        // A drug typed in any letter case becomes the catalogue's spelling: the postings join by it.
        if (p.found && p.pdtNo != typed)
            s.assign(row, s.indexOf(kPdtNo), p.pdtNo);
        const QString unit = p.found ? p.unitName : QString();
        if (text(s.value(row, kUnitName)) == unit)
            itemChanged(k, s, row, kUnitName);   // another drug in the same unit still needs its price
        else
            s.setValue(kUnitName, unit);
    } else if (column == kUnitName) {
        // Returns at once: a change of unit resets the price but leaves a count's book quantity
        // alone.
        s.setValue(kPrice, costPrice(text(s.value(row, kPdtNo)), text(s.value(row, kUnitName))).toDouble());
        return;
    } else if (column == kBatchNo) {
        // The dates are looked up for this drug and batch in the bill's store, or the issuing
        // store on a transfer.
        const auto dates = bills::batchDates(m_db, store, text(s.value(row, kPdtNo)), text(s.value(row, kBatchNo)));
        s.setValue(QStringLiteral("ManuDate"), dates.first);
        s.setValue(QStringLiteral("AbateDate"), dates.second);
    } else {
        return;
    }
    // Reached only after a change of drug or batch.
    if (k == StoreBill::Check) {
        // The book quantity is taken now and stays on the row: later movements are not this
        // bill's; the counted quantity starts from it.
        const double book = bookQuantity(store, text(s.value(row, kPdtNo)), text(s.value(row, kBatchNo)));
        s.setValue(kStockQty, book);
        // Counted starts equal to book, so the row's difference starts at 0 until the user edits
        // it.
        s.setValue(kQuantity, book);
    }
}

BillAudit::Result TdmStore::audit(BillSession& s, std::optional<bool> wanted)
{
    return bills::approve(s, wanted, bills::UnitCheck::First);
}

bool TdmStore::canAutoCount(const BillSession& s)
{
    return s.def().headerTable == kStoreCheckBill.header && billfamily::editable(s);
}

bool TdmStore::countStoreChosen(BillSession& s)
{
    if (!text(s.head().value(QStringLiteral("StoreNo"))).trimmed().isEmpty())
        return true;
    ShowMsg(kMsgCountNoStore, kCaptionNotice);
    return false;
}

TdmStore::AutoCount TdmStore::autoCount(BillSession& s, const QString& pdtNo)
{
    if (!canAutoCount(s))
        return AutoCount::NotEditable;
    if (!countStoreChosen(s))
        return AutoCount::NoStore;
    RowSet& h = s.head();
    // Pending edits are saved first, so the transaction reads the bill as stored. If the save
    // fails, nothing is replaced.
    if (s.ds().hasPendingChanges() && !s.ds().Save(m_db))
        return AutoCount::SaveFailed;
    const QString billNo = text(h.value(QStringLiteral("BillNo")));
    try {
        WriteTransaction tx(m_db);
        // Only a stored bill that is not approved has its rows replaced; the store is the stored
        // one. Under the writer lock, so no approval can come between this and the commit.
        const QVariant store = sql::scalar(m_db, QStringLiteral("SELECT StoreNo FROM T_Store_Check WHERE BillNo=? AND IsAudit=0"),
                                           {billNo});
        // No row (invalid scalar) means the bill was approved or deleted after it was loaded.
        if (!store.isValid())
            throw ConflictError("count approved or deleted meanwhile");
        // Every row of the bill is deleted, even when pdtNo is given, so a count filled for one
        // drug ends up holding only that drug's rows.
        sql::run(m_db, QStringLiteral("DELETE FROM T_Store_CheckItem WHERE BillNo=?"), {billNo});
        // The bound bill number is cast so it has a type in the select list. Price is the drug's
        // Cost, and StockQty and Quantity are both the current stock, so each difference starts at
        // 0. Rows with zero quantity are left out, and the inner join drops stock of drugs missing
        // from TF_Pdt.
        QString insert = QStringLiteral(
            "INSERT INTO T_Store_CheckItem (BillNo, PdtNo, UnitName, Quantity, Price, StockQty, BatchNo, ManuDate, AbateDate)"
            " SELECT CAST(? AS VARCHAR(20)), A.PdtNo, COALESCE(B.UnitName, ''), A.Quantity, B.Cost, A.Quantity, A.BatchNo,"
            " A.ManuDate, A.AbateDate FROM TF_PdtStockItem A INNER JOIN TF_Pdt B ON A.PdtNo=B.PdtNo"
            " WHERE A.StoreNo=? AND A.Quantity<>0");
        QVariantList binds{billNo, store};
        if (!pdtNo.isEmpty()) {
            insert += QStringLiteral(" AND A.PdtNo=?");
            binds << pdtNo;
        }
        insert += QStringLiteral(" ORDER BY A.PdtNo, A.BatchNo");
        // The number of inserted rows is written to the change log.
        const int rows = sql::execAffected(m_db, insert, binds);
        // The rows come from the stock as it stands; the log names the fill, not each row.
        QJsonObject what{{QStringLiteral("AutoCount"), rows}};
        if (!pdtNo.isEmpty())
            what.insert(QStringLiteral("PdtNo"), pdtNo);
        changelog::append(m_db, {changelog::kSave, kStoreCheckBill.items, billNo, what});
        tx.commit();
    } catch (const std::exception& e) {
        // An empty cause or the busy cause is shown as kMsgCountBusy.
        QString message = failure::knownCause(e, QStringLiteral("automatic count"));
        if (message.isEmpty() || message == failure::kBusyMsg)
            message = kMsgCountBusy;
        ShowMsg(message, QStringLiteral("错误"), MsgIcon::Error);
        // After a failure the bill is reloaded, so the window shows the rows as they are stored.
        reload(s, billNo);
        return AutoCount::Failed;
    }
    reload(s, billNo);
    return AutoCount::Done;
}
