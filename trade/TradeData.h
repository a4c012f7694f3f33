#pragma once
// The data pieces every trade bill reads the same way on either side: the default price of a row,
// the partner's price list refreshed after an approval, the party a copy command needs, and the
// export of a saved bill to an exchange file. What any bill of drugs reads is bills/BillData.

#include "core/Money.h"
#include "framework/BillDef.h"
#include "bills/BillData.h"
#include "bills/Postings.h"
#include "stock/uPublic_Stock.h"
#include "trade/TradeSide.h"

#include <QHash>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace trade {

// The partner's last list price of the drug in the unit, else the side's price of that unit
// (purchase price, wholesale price), else 0.
Money defaultPrice(const QSqlDatabase& db, const Side& side, const QString& pdtNo, const QString& unitName,
                   const QString& party);

// The follow-up of a row's drug and unit, the same in every trade bill: a drug typed in any
// letter case is kept as the catalogue spells it (the postings join by the exact number), the row
// takes the drug's unit, and the price follows drug and unit (defaultPrice for the bill's party).
// Other columns are left alone.
void drugAndUnit(RowSet& items, int row, const QString& column, bills::PdtCache& pdts, const Side& side);
// After the approval of a receipt or delivery: the partner's list prices of the bill's drugs and
// units become the bill's prices. A side step of the approval (BillAudit::sideSteps): it runs in
// the approval's transaction under a savepoint, so a failure here cannot lose the partner's last
// prices and cannot undo the approval; it is reported with the side's message (BusinessError).
void refreshPriceList(const AuditContext& c, const Side& side);
// The approval step list of it: the side step (bills/Postings) a receipt or delivery adds.
bills::Steps priceList(const Side& side);

// The party of a bill that is to take copied rows; nullopt when the bill cannot take rows now,
// or (with the side's message) when no party is chosen.
std::optional<QString> partyForCopy(BillSession& s, const Side& side);

// A trade bill's declaration as every one starts: its kind (the bill numbers' and the caption's
// name), tables, window class and default grid layout; the duplicate-number message, and the
// refusal of a bill without rows.
BillDef billDef(const QString& kind, const QString& headerTable, const QString& itemTable, int classNo,
                const QString& defaultLayout);

// "引用订购单" / "引用订销单": the party's approved orders that are not stopped; nullopt when the
// bill cannot take rows or (with the message) has no party.
std::optional<SearchCatalogue> orderCatalogue(BillSession& s, const Side& side);
// The rows of an order the bill may copy (drug, unit, quantity, price, discount, the order's
// number): only an order the selection offers; nullopt otherwise.
std::optional<QList<QVariantList>> orderRows(BillSession& s, const Side& side, const QString& orderBillNo);
// Appends one of those rows as ordered (the follow-up rules do not run over copied values when the
// caller copies inside billfamily::CopyingRows); false when the set takes no row. The caller posts.
bool appendOrderRow(RowSet& items, const QVariantList& row);

// "引用进货单" / "引用销售单" of a return: the party's approved receipts (deliveries); nullopt as
// orderCatalogue.
std::optional<SearchCatalogue> pickCatalogue(BillSession& s, const Side& side);
// Whether the return may copy that receipt (delivery): an approved one of the bill's party.
bool pickOffered(BillSession& s, const Side& side, const QString& pickBillNo);

// The party's header field: its column, the side's caption, looked up among suppliers or clients.
HeaderField partyField(const Side& side);

// The order's header as both sides declare it, with the side's captions and party; the stop flag
// is chosen from its two-entry list, which the window adds.
QList<HeaderField> orderHeaderFields(const Side& side);

// The return's header as both sides declare it: date, the side's party, clerk, store, operator;
// the refund mode is chosen from its list, which the window adds.
QList<HeaderField> returnHeaderFields(const Side& side);

// The receipt's and the delivery's header as both sides declare it: date, the side's party,
// clerk, pay mode, payment term, store, the receipt's checker, paid in cash, operator; in the
// bill's own words.
struct PickHeaderWords {
    QString dateLabel;      // "进货日期：" / "销售日期："
    QString storeLabel;     // "进货仓库：" / "销售仓库："
    QString cashLabel;      // "现款进货" / "现款销售"
    bool checker = false;   // "验 收 人：" (EmpNo_Check), the receipt's
};
QList<HeaderField> pickHeaderFields(const Side& side, const PickHeaderWords& words);

// The exchange template beside the data.
QString templatePath(const QString& dataDir);

// The bill shown may be exported: it is saved (otherwise the user is told).
bool canExport(BillSession& s);
// Writes the shown, saved bill to an exchange file. An empty path is a cancelled dialog. Never
// writes over the databases or the template; asks before overwriting a file; shows the outcome.
bool exportBill(BillSession& s, const QString& templatePath, const QString& path);

} // namespace trade
