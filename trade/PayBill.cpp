/*
 * Builds the two money bills of one trade side, the settlement (PayType 1 or 2, one row per paid
 * receipt or delivery) and the header-only prepayment (PayType 0), and exposes them to the window
 * and the command line. Both definitions share the settlement's header and item tables and are
 * told apart only by headerCondition on PayType. Settlement rows are filled by addOpenBills from
 * the side's cope view, and the approval posting step re-checks that view and the prepaid balance
 * inside the approving transaction. kindOf wraps each definition for the command line, building a
 * fresh BillDef and BillSession per call.
 */
#include "trade/PayBill.h"

#include "bills/Approval.h"
#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "trade/TradeData.h"
#include "trade/TradeKinds.h"
#include "trade/TradeSearch.h"

using billfamily::text;

namespace paybill {

namespace {
// Shared column names: PayType tells the two bills apart in their common header table, PaySum is
// the typed amount, and PickBillNo links a settlement row to the receipt or delivery it pays.
const QString kPayType = QStringLiteral("PayType");
const QString kPaySum = QStringLiteral("PaySum");
const QString kPickBillNo = QStringLiteral("PickBillNo");
// The amounts a settlement row copies from the view, in the view's order.
const QStringList kViewAmounts = {QStringLiteral("BillAmt"), QStringLiteral("PaidAmt"), QStringLiteral("BackAmt"),
                                  QStringLiteral("PaidBackAmt"), QStringLiteral("CopeAmt")};
const QString kSettleDateEmpty = QStringLiteral("结算日期不能为空!");

// The party lookup followed by the clerk lookup; both bills put these right after their date
// field.
QList<HeaderField> partyAndClerk(const trade::Side& p)
{
    using E = HeaderField::Editor;
    return {trade::partyField(p), {QStringLiteral("EmpNo"), QStringLiteral("业 务 员："), E::Lookup, MasterKind::Emp}};
}

billfamily::HeaderRules headerRules(const trade::Side& p, const QString& dateMessage)
{
    // Header checks always run against the settlement's header table, which the prepayment also
    // uses; the last member is left empty here.
    return {settlement(p).header, dateMessage, p.partyColumn, p.partyEmpty, QString()};
}

// Inside the approval's transaction, after IsAudit was set: the bill's own rows already count in
// the view, so a bill left below 0 was paid more than was open before this approval.
void refuseOverpayment(const AuditContext& c, const trade::Side& p)
{
    // Withdrawing an approval only removes money from the views, so only approving needs the
    // check.
    if (!c.approving)
        return;
    sql::Statement h(c.db, QStringLiteral("SELECT %1, PayType FROM %2 WHERE BillNo=?").arg(p.partyColumn, settlement(p).header),
                            {c.billNo});
    // No header row for the bill number means there is nothing to check.
    if (!h.next())
        return;
    const QString party = text(h.value(0));
    const int payType = h.value(1).toInt();
    // Sums PaySum per PickBillNo first, so two rows paying one receipt are checked as one amount,
    // and joins the view for the same bill and party; a receipt with no view row for this party
    // gives NULL.
    sql::Statement q(c.db,
                     QStringLiteral("SELECT T.PickBillNo, T.Amt, V.CopeAmt FROM (SELECT PickBillNo, SUM(PaySum) AS Amt"
                                    " FROM %1 WHERE BillNo=? GROUP BY PickBillNo) T"
                                    " LEFT JOIN %2 V ON V.PickBillNo=T.PickBillNo AND V.%3=? ORDER BY T.PickBillNo")
                         .arg(settlement(p).items, bills::tablesOf(p.catalogue).copeView, p.partyColumn),
                     {c.billNo, party});
    // Total paid on this bill across all its rows; used below for the PayType 2 message.
    Money applied;
    for (const QVariantList& r : billfamily::readAll(q)) {
        const QString pick = text(r[0]);
        const Money paid = Money::fromVariant(r[1]);
        applied += paid;
        if (r[2].isNull())
            throw BusinessError(p.notOpen + pick, kAuditConflictCaption);
        const Money left = Money::fromVariant(r[2]);
        // Because this bill's rows already count, CopeAmt is what stays open after it. Example:
        // 300 paid against a view showing -50 means only 250 was open, so the message reports -50
        // + 300 = 250.
        if (left < Money())
            throw BusinessError(p.overpaid.arg(pick, (left + paid).toString(2)), kAuditConflictCaption);
    }
    // PayType 2 pays from prepaid money, so the party's balance after this bill must not be
    // negative; balance + applied is what was available before it.
    if (payType == 2) {
        const Money balance = prepaidBalance(c.db, p, party);
        if (balance < Money())
            throw BusinessError(p.prepaidShort.arg((balance + applied).toString(2)), kAuditConflictCaption);
    }
}

} // namespace

// Dereferences the catalogue entry without a check, so the side's catalogue must carry a
// Settlement role.
const bills::BillKind& settlement(const trade::Side& side) { return *bills::of(side.catalogue, bills::Role::Settlement); }

const bills::BillKind& prepayment(const trade::Side& side) { return *bills::of(side.catalogue, bills::Role::Prepayment); }

QList<BillReference> pickReferences(const trade::Side& side)
{
    // A prepayment shares the settlement's header table but has no rows, so it never names one.
    const bills::BillKind& pay = settlement(side);
    // Both references link through PickBillNo in their item tables.
    return {{pay.name, pay.header, pay.items, kPickBillNo}, {side.backKind, side.backHeader, side.backItems, kPickBillNo}};
}

BillDef settleDef(const trade::Side& p)
{
    using namespace billfamily;
    // The layout string lists item columns with their widths in brackets, in the order the grid
    // shows them.
    BillDef d = trade::billDef(settlement(p).name, settlement(p).header, settlement(p).items, settlement(p).classNo,
                               QStringLiteral("PickBillNo[120]BillAmt[90]PaidAmt[90]CopeAmt[90]PaySum[90]BackAmt[90]PaidBackAmt[90]"));
    d.noItemsMessage.clear();   // a settlement without rows may be saved
    // Restricts this definition to PayType 1 and 2 header rows; PayType 0 rows of the same table
    // belong to preDef.
    d.headerCondition = {QStringLiteral("(PayType=1) OR (PayType=2)"), {}};
    // Rows come only through addOpenBills (the window's copy or the JSON appendRow), not by
    // typing.
    d.programRowsOnly = true;
    // The header PaySum is summed from the rows' PaySum.
    d.sumColumn = kPaySum;

    using E = HeaderField::Editor;
    // The payment type is chosen from its list; the window adds that box.
    d.headerFields = {{QStringLiteral("BillDate"), QStringLiteral("结算日期："), E::Date}};
    d.headerFields << partyAndClerk(p);
    d.headerFields << HeaderField{QStringLiteral("PayBillNo"), QStringLiteral("支 票 号："), E::Text}
                   << HeaderField{QStringLiteral("OperAcc"), QStringLiteral("操作员："), E::Text, MasterKind::Store, true};

    // Only the payment is typed; the rest is the view's snapshot taken when the row was added.
    const auto field = [](const QString& name, const QString& label, int width, FieldFormat format, bool readOnly) {
        // Adapts QString names and labels to the char-pointer arguments itemField takes; the byte
        // arrays live only until that call returns.
        return itemField(name.toLatin1().constData(), label.toUtf8().constData(), width, format, readOnly);
    };
    // Only PaySum has readOnly false; every other column is a copy of the view's amounts.
    d.itemFields = {field(kPickBillNo, p.pickNoLabel, 120, FieldFormat::Plain, true),
                    field(QStringLiteral("BillAmt"), p.pickAmountTitle, 90, FieldFormat::Amount, true),
                    field(QStringLiteral("PaidAmt"), p.paidTitle, 90, FieldFormat::Amount, true),
                    field(QStringLiteral("CopeAmt"), p.copeTitle, 90, FieldFormat::Amount, true),
                    field(kPaySum, p.payTitle, 90, FieldFormat::Amount, false),
                    field(QStringLiteral("BackAmt"), QStringLiteral("退货金额"), 90, FieldFormat::Amount, true),
                    field(QStringLiteral("PaidBackAmt"), QStringLiteral("退款金额"), 90, FieldFormat::Amount, true)};

    // A new settlement starts as an ordinary payment (PayType 1) with a zero total.
    d.newHeader = [](RowSet& h) {
        h.setValue(kPayType, 1);
        h.setValue(kPaySum, 0);
    };
    // Zeros every copied view amount and PaySum so no row starts with a null amount.
    d.newItem = [](RowSet& s) {
        for (const QString& c : kViewAmounts)
            s.setValue(c, 0);
        s.setValue(kPaySum, 0);
    };
    d.validateHeader = [&p](ValidationMessages& m, const RowSet& h, const QSqlDatabase& db) {
        checkHeader(m, h, db, headerRules(p, kSettleDateEmpty));
    };
    d.validateItem = [&p](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) {
        // Refuses a row whose PaySum is zero or negative.
        m.check(!(Money::fromVariant(s.value(kPaySum)) > Money()), p.payNotPositive);
    };
    // The posting step captures p by reference, so the Side must outlive the returned definition.
    d.posting << [&p](const AuditContext& c) { refuseOverpayment(c, p); };
    d.findCatalogue = [&p] { return buycat::findCatalogue(p, buycat::BillCat::Pay); };
    return d;
}

BillDef preDef(const trade::Side& p)
{
    using namespace billfamily;
    // Header only: the item set stays empty (no row can be added).
    BillDef d = trade::billDef(prepayment(p).name, settlement(p).header, settlement(p).items, prepayment(p).classNo, QString());
    d.noItemsMessage.clear();
    // Only PayType 0 rows are prepayments.
    d.headerCondition = {QStringLiteral("PayType=0"), {}};
    d.programRowsOnly = true;
    // With no sum column the header PaySum is typed directly in the amount field below.
    d.sumColumn.clear();

    using E = HeaderField::Editor;
    d.headerFields = {{QStringLiteral("BillDate"), p.preDateLabel, E::Date}};
    d.headerFields << partyAndClerk(p);
    d.headerFields << HeaderField{kPaySum, p.preSumLabel, E::Number} << HeaderField{QStringLiteral("PayBillNo"), QStringLiteral("支 票 号："), E::Text}
                   << HeaderField{QStringLiteral("Memo"), QStringLiteral("备    注："), E::Text}
                   << HeaderField{QStringLiteral("OperAcc"), QStringLiteral("操 作 员："), E::Text, MasterKind::Store, true};
    // PayType 0 marks the row as a prepayment from the start.
    d.newHeader = [](RowSet& h) {
        h.setValue(kPayType, 0);
        h.setValue(kPaySum, 0);
    };
    d.validateHeader = [&p](ValidationMessages& m, const RowSet& h, const QSqlDatabase& db) {
        billfamily::HeaderRules r = headerRules(p, p.preDateEmpty);
        // Adds one check to the shared header rules: the prepaid amount must be above zero.
        r.more = [&p](ValidationMessages& mm, const RowSet& hh) {
            mm.check(!(Money::fromVariant(hh.value(kPaySum)) > Money()), p.preSumNotPositive);
        };
        checkHeader(m, h, db, r);
    };
    d.findCatalogue = [&p] { return buycat::findCatalogue(p, buycat::BillCat::PayPre); };
    return d;
}

// Collects distinct, trimmed, non-empty PickBillNo values in row order; an inactive item set gives
// an empty list.
QStringList pickedBills(BillSession& s)
{
    QStringList out;
    RowSet& items = s.items();
    if (!items.isActive())
        return out;
    for (int r = 0; r < items.count(); ++r) {
        const QString no = text(items.value(r, items.indexOf(kPickBillNo))).trimmed();
        if (!no.isEmpty() && !out.contains(no))
            out << no;
    }
    return out;
}

std::optional<SearchCatalogue> copeCatalogue(BillSession& s, const trade::Side& p)
{
    // partyForCopy shows the message itself when the party is blank.
    const auto party = trade::partyForCopy(s, p);
    if (!party)
        return std::nullopt;
    // Passes the bills already on the settlement together with the party.
    return buycat::selectCope(p, *party, pickedBills(s), Dialect::of(s.db()));
}

int addOpenBills(BillSession& s, const trade::Side& p, const QStringList& billNos)
{
    // Returns 0 when the bill cannot take rows now.
    if (!billfamily::takesRows(s))
        return 0;
    const QString party = text(s.head().value(p.partyColumn)).trimmed();
    const QStringList onBill = pickedBills(s);
    // The first bind is the party; each bill number after it is trimmed, skipped when blank,
    // repeated or already on the bill.
    QVariantList binds{party};
    for (const QString& b : billNos) {
        const QString no = b.trimmed();
        if (!no.isEmpty() && !binds.contains(no) && !onBill.contains(no))
            binds << no;
    }
    // Fewer than two binds means no bill number survived. Example: billNos {" P1", "P1", ""} with
    // P1 already on the bill leaves binds {party}, so nothing is queried and 0 is returned.
    if (party.isEmpty() || binds.size() < 2)
        return 0;
    // Only bills of this party with a positive open amount are returned, so a named bill that is
    // not open simply gives no row.
    sql::Statement q(s.db(),
                     QStringLiteral("SELECT PickBillNo, BillAmt, PaidAmt, BackAmt, PaidBackAmt, CopeAmt FROM %1"
                                    " WHERE %2=? AND CopeAmt>0 AND PickBillNo IN (%3) ORDER BY PickBillNo")
                         .arg(bills::tablesOf(p.catalogue).copeView, p.partyColumn, sql::placeholders(int(binds.size()) - 1)),
                     binds);
    const QList<QVariantList> rows = billfamily::readAll(q);
    if (rows.isEmpty())
        return 0;
    RowSet& items = s.items();
    int added = 0;
    // copying stays alive over the whole loop, spanning every append and post.
    billfamily::CopyingRows copying(s);
    for (const QVariantList& r : rows) {
        // Stops at the first refused append; the rows already posted are counted.
        if (!items.append())
            break;
        items.setValue(kPickBillNo, text(r[0]));
        // The SELECT lists the amounts in kViewAmounts order after PickBillNo, so amount i is
        // column i + 1; column 5 is CopeAmt.
        for (int i = 0; i < kViewAmounts.size(); ++i)
            items.setValue(kViewAmounts[i], Money::fromVariant(r[i + 1]).toDouble());
        // The proposed payment is the whole open amount, CopeAmt again.
        items.setValue(kPaySum, Money::fromVariant(r[5]).toDouble());
        items.post();
        ++added;
    }
    return added;
}

Money prepaidBalance(const QSqlDatabase& db, const trade::Side& p, const QString& party)
{
    const QString back = p.backHeader, backItems = p.backItems, col = p.partyColumn;
    // Approved prepayments of the party with a positive amount.
    const Money prepaid = Money::fromVariant(sql::scalar(
        db, QStringLiteral("SELECT SUM(PaySum) FROM %1 WHERE %2=? AND IsAudit<>0 AND PayType=0 AND PaySum>0").arg(settlement(p).header, col),
        {party}));
    // Approved returns of the party refunded as prepaid money (RefundMode 1), valued per row as
    // Quantity*Price*Agio/100 rounded to 4 places by the database's dialect.
    const Money returned = Money::fromVariant(sql::scalar(
        db,
        QStringLiteral("SELECT SUM(%1) FROM %2 B JOIN %3 A ON A.BillNo=B.BillNo WHERE A.%4=? AND A.IsAudit<>0 AND A.RefundMode=1")
            .arg(Dialect::of(db).round(QStringLiteral("B.Quantity*B.Price*B.Agio/100"), 4), backItems, back, col),
        {party}));
    // Item totals of approved PayType 2 settlements, the prepaid money already spent.
    const Money applied = Money::fromVariant(sql::scalar(
        db,
        QStringLiteral("SELECT SUM(B.PaySum) FROM %1 B JOIN %2 A ON A.BillNo=B.BillNo WHERE A.%3=? AND A.IsAudit<>0 AND A.PayType=2")
            .arg(settlement(p).items, settlement(p).header, col),
        {party}));
    // Example: prepaid 1000, returned 200, applied 700 gives 500 still available.
    return prepaid + returned - applied;
}

BillAudit::Result audit(BillSession& s, std::optional<bool> wanted) { return bills::approve(s, wanted); }

namespace {
billjson::Options settleOptions(const trade::Side& p)
{
    billjson::Options o = trade::jsonOptions(p);
    // JSON values for PickBillNo and the view amounts are ignored; rows come from appendRow so
    // those amounts are always the view's.
    o.ignoredItem << kPickBillNo << kViewAmounts;
    o.appendRow = [&p](BillSession& s, const QJsonObject& row, QString* refusal) {
        QString no;
        // Matches the key case-insensitively; when several keys match, the last one wins.
        for (auto it = row.constBegin(); it != row.constEnd(); ++it)
            if (it.key().compare(kPickBillNo, Qt::CaseInsensitive) == 0)
                no = it.value().toVariant().toString().trimmed();
        if (no.isEmpty()) {
            *refusal = billjson::kBadValue + kPickBillNo;
            return false;
        }
        // Exactly one row must be added; a bill not open for this party, or already on the bill,
        // is refused with the not-open message.
        if (addOpenBills(s, p, {no}) != 1) {
            *refusal = p.notOpen + no;
            return false;
        }
        return true;
    };
    return o;
}

billjson::Options preOptions(const trade::Side& p)
{
    billjson::Options o = trade::jsonOptions(p);
    // PayType is ignored in a prepayment's JSON header.
    o.ignoredHeader << kPayType;
    return o;
}

billkinds::Kind kindOf(const trade::Side& p, bool pre)
{
    billkinds::Kind k;
    k.name = pre ? prepayment(p).name : settlement(p).name;
    // Both kinds use the settlement's right.
    k.right = settlement(p).right;
    // Builds a new definition for every session.
    auto def = [&p, pre] { return pre ? preDef(p) : settleDef(p); };
    k.save = [&p, pre, def](const QSqlDatabase& db, const QJsonObject& bill) -> std::optional<QString> {
        // Only a settlement's PayType is checked against the side's allowed choices; a refused
        // choice saves nothing.
        if (!pre && !bills::choiceOk(bill, kPayType, &p.payTypes))
            return std::nullopt;
        BillSession s(def(), db);
        return billjson::save(s, bill, pre ? preOptions(p) : settleOptions(p));
    };
    k.audit = [def](const QSqlDatabase& db, const QString& billNo, bool approve) {
        BillSession s(def(), db);
        if (!billfamily::openBill(s, billNo)) {
            ShowMsg(billkinds::kNoSuchBill + billNo, bills::kKindErrorCaption, MsgIcon::Error);
            return false;
        }
        // True only when the approval or withdrawal finished as Done.
        return audit(s, approve) == BillAudit::Result::Done;
    };
    k.show = [def](const QSqlDatabase& db, const QString& billNo) -> std::optional<QJsonObject> {
        BillSession s(def(), db);
        if (!billfamily::openBill(s, billNo))
            return std::nullopt;
        return billjson::show(s);
    };
    return k;
}
} // namespace

billkinds::Kind settleKind(const trade::Side& p) { return kindOf(p, false); }
billkinds::Kind preKind(const trade::Side& p) { return kindOf(p, true); }

void registerKinds(const trade::Side& p)
{
    // Registers the settlement kind before the prepayment kind.
    billkinds::add(settleKind(p));
    billkinds::add(preKind(p));
}

} // namespace paybill
