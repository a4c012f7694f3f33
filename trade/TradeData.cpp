/*
 * Shared trade helpers used by the buying and selling bill modules, all driven by a trade::Side
 * that names the side's tables, party column and words. They supply default prices and the
 * drug/unit edit reaction, the partner price list rewritten when a receipt or delivery is
 * approved, copying from orders and receipts for the header's party, common header field lists and
 * BillDef setup, and export of a saved bill to an exchange file. Copy helpers start from
 * partyForCopy, which refuses when the bill takes no rows or has no party. Lambdas here capture
 * the Side by reference, so it must outlive the definitions and steps built from it.
 */
#include "trade/TradeData.h"

#include "core/CodeLookup.h"
#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/Transaction.h"
#include "core/udmSys.h"
#include "schema/SchemaDef.h"
#include "stock/SaleRule.h"
#include "trade/BillExchange.h"
#include "bills/BillFamily.h"
#include "bills/Postings.h"
#include "trade/TradeSearch.h"

#include <QDir>
#include <QFileInfo>

namespace trade {

using billfamily::text;

// An empty drug code gives a zero price without any query.
Money defaultPrice(const QSqlDatabase& db, const Side& side, const QString& pdtNo, const QString& unitName,
                   const QString& party)
{
    if (pdtNo.isEmpty())
        return {};
    // Sides with a partner price list try the party's price for this drug and unit first; a
    // missing or zero price falls through to the unit price.
    if (!side.priceListTable.isEmpty()) {
        const QVariant last = sql::scalar(db,
                                          QStringLiteral("SELECT Price FROM %1 WHERE PdtNo=? AND UnitName=? AND %2=? ORDER BY ID")
                                              .arg(side.priceListTable, side.partyColumn),
                                          {pdtNo, unitName, party});
        const Money p = Money::fromVariant(last);
        if (last.isValid() && !p.isZero())
            return p;
    }
    // The side's price of that unit: the drug's own for the drug's unit, the unit's otherwise.
    const auto u = lookup::drugUnit(db, pdtNo, unitName);
    return u ? u->price(side.unitPriceColumn) : Money();
}

void drugAndUnit(RowSet& s, int row, const QString& column, bills::PdtCache& pdts, const Side& side)
{
    const QString kPdtNo = QStringLiteral("PdtNo");
    const QString kUnitName = QStringLiteral("UnitName");
    // The header row set, when there is one, supplies the party for the price list lookup.
    const RowSet* h = s.master();
    auto applyPrice = [&] {
        // With no header or no party column, an empty party is used, which matches no price list
        // row of a real party.
        const QString party = h && !side.partyColumn.isEmpty() ? text(h->value(side.partyColumn)) : QString();
        const Money p = defaultPrice(pdts.database(), side, text(s.value(row, kPdtNo)), text(s.value(row, kUnitName)), party);
        s.setValue(QStringLiteral("Price"), p.toDouble());
    };
    if (column == kPdtNo) {
        const QString typed = text(s.value(row, kPdtNo));
        const bills::Pdt p = pdts.find(typed);
        // When the cache finds the drug under a different code than typed, the canonical code is
        // written back into the row.
        if (p.found && p.pdtNo != typed)
            s.assign(row, s.indexOf(kPdtNo), p.pdtNo);
        // A drug not found leaves an empty unit.
        const QString unit = p.found ? p.unitName : QString();
        // Unchanged unit: setting it again would not change anything, so the price is applied
        // directly; otherwise only the new unit is set here.
        if (text(s.value(row, kUnitName)) == unit)
            applyPrice();   // another drug in the same unit still needs its own price
        else
            s.setValue(kUnitName, unit);
    } else if (column == kUnitName) {
        // A unit change alone reprices the row for the current drug.
        applyPrice();
    }
}

void refreshPriceList(const AuditContext& c, const Side& side)
{
    // The outcome is the party's old rows of the bill's drugs and units replaced by one row per
    // bill row, in the bill's order. Most bills repeat a drug and unit the party has one price
    // for: that row is repriced where it stands (an unchanged price is not written at all), so
    // the list's indexes are not touched. Any other drug and unit (the party has none or
    // several, or the bill carries it more than once) is deleted and written anew.
    try {
        // The bill's few rows drive each statement: joined, the engine may start from every past
        // row of the party's drugs. The party is the bill's, read by each statement.
        const QString party = QStringLiteral("(SELECT %1 FROM %2 WHERE BillNo=?)").arg(side.partyColumn, side.pickHeader);
        // Each ? in these subqueries binds the bill number, so every statement lists c.billNo once
        // per placeholder.
        const QString billKeys = QStringLiteral("(SELECT PdtNo, UnitName FROM %1 WHERE BillNo=?)").arg(side.pickItems);
        // Deletes the party's rows for the bill's drug and unit pairs when the bill carries the
        // pair more than once or the party has several rows of it; binds are party, billKeys and
        // the COUNT subquery.
        sql::run(c.db,
                 QStringLiteral("DELETE FROM %1 AS L WHERE %2=%3 AND (PdtNo, UnitName) IN %4"
                                " AND ((SELECT COUNT(*) FROM %5 A WHERE A.BillNo=? AND A.PdtNo=L.PdtNo AND A.UnitName=L.UnitName) > 1"
                                " OR EXISTS (SELECT 1 FROM %1 O WHERE O.%2=L.%2 AND O.PdtNo=L.PdtNo AND O.UnitName=L.UnitName"
                                " AND O.ID<>L.ID))")
                     .arg(side.priceListTable, side.partyColumn, party, billKeys, side.pickItems),
                 {c.billNo, c.billNo, c.billNo});
        // What is left of the bill's drugs and units is one row each, carried once by the bill.
        const QString price = QStringLiteral("(SELECT A.Price FROM %1 A WHERE A.BillNo=? AND A.PdtNo=L.PdtNo AND A.UnitName=L.UnitName"
                                             " ORDER BY A.ID LIMIT 1)")
                                  .arg(side.pickItems);
        // The new price is the bill's first row of that pair by ID; the last condition skips rows
        // whose price is unchanged. Four binds: SET, party, billKeys and the comparison.
        sql::run(c.db,
                 QStringLiteral("UPDATE %1 AS L SET Price=%2 WHERE %3=%4 AND (PdtNo, UnitName) IN %5 AND Price<>%2")
                     .arg(side.priceListTable, price, side.partyColumn, party, billKeys),
                 {c.billNo, c.billNo, c.billNo, c.billNo});
        // Inserts only pairs the party has no row for, now including every pair deleted above, in
        // the bill's row order.
        sql::run(c.db,
                 QStringLiteral("INSERT INTO %1 (PdtNo, UnitName, Price, %2) "
                                "SELECT A.PdtNo, A.UnitName, A.Price, H.%2 FROM %3 A INNER JOIN %4 H ON H.BillNo=A.BillNo"
                                " WHERE A.BillNo=? AND NOT EXISTS (SELECT 1 FROM %1 L WHERE L.%2=H.%2 AND L.PdtNo=A.PdtNo"
                                " AND L.UnitName=A.UnitName) ORDER BY A.ID")
                     .arg(side.priceListTable, side.partyColumn, side.pickItems, side.pickHeader),
                 {c.billNo});
    } catch (const DbError& e) {
        // Logs the database detail, then turns it into a business error with the side's own
        // message, which aborts the approval.
        qWarning("partner price list: %s %s", qPrintable(e.message()), qPrintable(e.detail()));
        throw BusinessError(side.priceListFailed, QStringLiteral("错误"));
    }
}

bills::Steps priceList(const Side& side)
{
    bills::Steps s;
    // Runs as a side posting step; side is captured by reference.
    s.sidePosting << [&side](const AuditContext& c) { refreshPriceList(c, side); };
    return s;
}

std::optional<QString> partyForCopy(BillSession& s, const Side& side)
{
    if (!billfamily::takesRows(s))
        return std::nullopt;
    // The party is returned untrimmed; only the emptiness test trims it.
    const QString party = text(s.head().value(side.partyColumn));
    if (party.trimmed().isEmpty()) {
        ShowMsg(side.noPartyMessage, kCaptionNotice);
        return std::nullopt;
    }
    return party;
}

BillDef billDef(const QString& kind, const QString& headerTable, const QString& itemTable, int classNo,
                const QString& defaultLayout)
{
    BillDef d;
    d.billKind = kind;
    // The window title is the bill kind's name.
    d.title = kind;
    d.headerTable = headerTable;
    d.itemTable = itemTable;
    d.classNo = classNo;
    d.duplicateMessage = kMsgBillNoDuplicate;
    d.noItemsMessage = kMsgNoItems;
    d.defaultLayout = defaultLayout;
    // d passes through bills::add with bills::controlled() before the copy is returned; callers
    // then adjust that copy.
    bills::add(d, bills::controlled());
    return d;
}

std::optional<SearchCatalogue> orderCatalogue(BillSession& s, const Side& side)
{
    const auto party = partyForCopy(s, side);
    if (!party)
        return std::nullopt;
    return buycat::selectOrder(side, *party);
}

std::optional<QList<QVariantList>> orderRows(BillSession& s, const Side& side, const QString& orderBillNo)
{
    const auto party = partyForCopy(s, side);
    if (!party)
        return std::nullopt;
    const QSqlDatabase db = s.db();
    // Only an approved, not stopped order of this bill's party may be copied; anything else gives
    // nullopt.
    if (!sql::hasRows(db,
                      QStringLiteral("SELECT ID FROM %1 WHERE BillNo=? AND IsAudit<>0 AND IsStop=0 AND %2=?")
                          .arg(side.orderHeader, side.partyColumn),
                      {orderBillNo, *party}))
        return std::nullopt;
    // Column order is what appendOrderRow reads: drug, unit, quantity, price, discount, then the
    // order number as OrderBillNo.
    sql::Statement q(db,
                     QStringLiteral("SELECT A.PdtNo, A.UnitName, A.Quantity, A.Price, A.Agio, A.BillNo AS OrderBillNo "
                                    "FROM %1 A WHERE A.BillNo=? ORDER BY A.ID")
                         .arg(side.orderItems),
                     {orderBillNo});
    return billfamily::readAll(q);
}

bool appendOrderRow(RowSet& items, const QVariantList& r)
{
    // Returns false when the item set refuses a new row; the appended row is not posted here.
    if (!items.append())
        return false;
    items.setValue(QStringLiteral("PdtNo"), text(r[0]));
    items.setValue(QStringLiteral("UnitName"), text(r[1]));
    items.setValue(QStringLiteral("Quantity"), r[2].toDouble());
    items.setValue(QStringLiteral("Price"), Money::fromVariant(r[3]).toDouble());
    items.setValue(QStringLiteral("Agio"), r[4].toDouble());
    items.setValue(QStringLiteral("OrderBillNo"), text(r[5]));
    return true;
}

std::optional<SearchCatalogue> pickCatalogue(BillSession& s, const Side& side)
{
    const auto party = partyForCopy(s, side);
    if (!party)
        return std::nullopt;
    return buycat::selectPick(side, *party);
}

bool pickOffered(BillSession& s, const Side& side, const QString& pickBillNo)
{
    const auto party = partyForCopy(s, side);
    // Offers a receipt only when the bill has a party and the receipt is approved and belongs to
    // that party.
    return party && sql::hasRows(s.db(),
                                 QStringLiteral("SELECT ID FROM %1 WHERE BillNo=? AND IsAudit<>0 AND %2=?")
                                     .arg(side.pickHeader, side.partyColumn),
                                 {pickBillNo, *party});
}

HeaderField partyField(const Side& side)
{
    // A buying side looks the party up among providers, a selling side among clients.
    return {side.partyColumn, side.partyLabel, HeaderField::Editor::Lookup, side.buying ? MasterKind::Provider : MasterKind::Client};
}

QList<HeaderField> orderHeaderFields(const Side& side)
{
    using E = HeaderField::Editor;
    return {{QStringLiteral("BillDate"), side.orderDateLabel, E::Date},
            partyField(side),
            {QStringLiteral("EmpNo"), QStringLiteral("业 务 员："), E::Lookup, MasterKind::Emp},
            {QStringLiteral("PayModeNo"), QStringLiteral("结算方式："), E::Lookup, MasterKind::PayMode},
            {QStringLiteral("GatheringTerm"), side.termLabel, E::Number},
            {QStringLiteral("DeliveryDate"), QStringLiteral("交货日期："), E::Date},
            {QStringLiteral("DeliveryAddr"), QStringLiteral("交货地点："), E::Text},
            {QStringLiteral("OperAcc"), QStringLiteral("操作员："), E::Text, MasterKind::Store, true}};
}

QList<HeaderField> returnHeaderFields(const Side& side)
{
    using E = HeaderField::Editor;
    return {{QStringLiteral("BillDate"), QStringLiteral("退货日期："), E::Date},
            partyField(side),
            {QStringLiteral("EmpNo"), QStringLiteral("业 务 员："), E::Lookup, MasterKind::Emp},
            {QStringLiteral("StoreNo"), QStringLiteral("退货仓库："), E::Lookup, MasterKind::Store},
            {QStringLiteral("OperAcc"), QStringLiteral("操作员："), E::Text, MasterKind::Store, true}};
}

QList<HeaderField> pickHeaderFields(const Side& side, const PickHeaderWords& words)
{
    using E = HeaderField::Editor;
    QList<HeaderField> f{{QStringLiteral("BillDate"), words.dateLabel, E::Date},
                         partyField(side),
                         {QStringLiteral("EmpNo"), QStringLiteral("业 务 员："), E::Lookup, MasterKind::Emp},
                         {QStringLiteral("PayModeNo"), QStringLiteral("结算方式："), E::Lookup, MasterKind::PayMode},
                         {QStringLiteral("GatheringTerm"), side.termLabel, E::Number},
                         {QStringLiteral("StoreNo"), words.storeLabel, E::Lookup, MasterKind::Store}};
    // Only sides with a checker get the EmpNo_Check field, placed before the cash check box.
    if (words.checker)
        f << HeaderField{QStringLiteral("EmpNo_Check"), QStringLiteral("验 收 人："), E::Lookup, MasterKind::Emp};
    f << HeaderField{QStringLiteral("IsPaid"), words.cashLabel, E::Check}
      << HeaderField{QStringLiteral("OperAcc"), QStringLiteral("操作员："), E::Text, MasterKind::Store, true};
    return f;
}

// The exchange template file is imexp.db inside the given data directory.
QString templatePath(const QString& dataDir) { return QDir(dataDir).filePath(QStringLiteral("imexp.db")); }

bool canExport(BillSession& s)
{
    RowSet& h = s.head();
    if (!h.isActive() || h.isEmpty())
        return false;
    // Export reads the stored bill, so unsaved edits or a header row not yet saved make it refuse
    // with a reminder.
    if (s.ds().hasPendingChanges() || h.rowStatus(h.current()) == RowSet::RowStatus::Inserted) {
        ShowMsg(kMsgSaveBeforeExport, kCaptionReminder);
        return false;
    }
    return true;
}

namespace {
QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }
} // namespace

bool exportBill(BillSession& s, const QString& templatePath, const QString& path)
{
    if (!canExport(s))
        return false;
    // A blank target path fails with the same message as any other failure.
    if (path.trimmed().isEmpty()) {
        ShowMsg(kMsgExportFailed, kCaptionNotice);
        return false;
    }
    const QSqlDatabase db = s.db();
    // The databases this program works on, and the template, are never an export's target,
    // whatever the answer to the overwrite question.
    QStringList guarded;
    // Paths are compared absolute, so a relative path naming a guarded file is still caught.
    if (!templatePath.isEmpty())
        guarded << absolute(templatePath);
    // Only a SQLite connection has a file of its own to guard.
    if (db.driverName() == QLatin1String("QSQLITE"))
        guarded << absolute(db.databaseName());
    // With dmSys present, its data directory's three database files are guarded too.
    if (dmSys)
        for (const char* f : {"dat.db", "inf.db", "tmp.db"})
            guarded << absolute(QDir(dmSys->dataDir()).filePath(QString::fromLatin1(f)));
    if (guarded.contains(absolute(path))) {
        ShowMsg(kMsgExportFailed, kCaptionNotice);
        return false;
    }
    // An existing file is replaced only after a yes answer; writeBill then replaces it.
    if (QFileInfo::exists(path) && !AskYesNo(kMsgOverwrite, kCaptionReminder, true)) {
        ShowMsg(kMsgExportFailed, kCaptionNotice);
        return false;
    }
    try {
        // Exports by bill number from the definition's header and item tables.
        exchange::writeBill(db, s.def().headerTable, s.def().itemTable, text(s.head().value(QStringLiteral("BillNo"))),
                            templatePath, path);
    } catch (const DbError& e) {
        // A failed write is logged with its detail, and the user sees only the export-failed
        // message.
        qWarning("export: %s %s", qPrintable(e.message()), qPrintable(e.detail()));
        ShowMsg(kMsgExportFailed, kCaptionNotice);
        return false;
    }
    ShowMsg(QStringLiteral("数据已成功导出到文件") + path + QStringLiteral("中!"), kCaptionNotice);
    return true;
}

} // namespace trade
