/*
 * Builds the search catalogues of the buying and selling bills. For each bill category, tablesOf
 * picks the side's tables, entriesOf lists the filter conditions, baseOf writes the SELECT with
 * its joins, and make combines these with free-text columns and date windows around today. The
 * aliases are fixed across these helpers (A header, B items, C store, D clerk, E party, F pay
 * mode, H drug), and every entry expression must use a joined alias. The select functions narrow a
 * catalogue to one party's approved bills through a bound parameter. selectCope writes its own
 * query over the side's payable view, and the functions at the end bind each side.
 */
#include "trade/TradeSearch.h"

#include "core/Dialect.h"
#include "core/Sql.h"
#include "bills/Catalogue.h"

namespace buycat {

namespace {

// A fixed choice list as the search conditions take it: "text|value;...".
QString choiceList(const billfamily::Choices& list)
{
    // Choices with texts "X" and "Y" and values 1 and 2 give "X|1;Y|2".
    QStringList out;
    for (const billfamily::Choice& c : list)
        out << QStringLiteral("%1|%2").arg(c.text).arg(c.value);
    return out.join(QLatin1Char(';'));
}

// The lookup yields KeyField/ListField pairs for the LKC pay-mode condition; the two fixed lists
// serve the LSN audit and stop conditions.
const char* const kPayModeLookup = "SELECT PayModeNo AS KeyField,PayModeName AS ListField FROM TD_PayMode";
const char* const kAuditChoices = "未审核|0;已审核|1";
const char* const kStopChoices = "正常|0;中止|1";

// Kind defaults to a free-text C entry, and an empty lookUp means no list.
CatalogueEntry entry(const QString& caption, const QString& expr, CondKind kind = CondKind::C, const QString& lookUp = QString())
{
    CatalogueEntry e;
    e.caption = caption;
    e.expression = expr;
    e.kind = kind;
    e.lookUp = lookUp;
    return e;
}

// Captions and lookups are decoded as UTF-8 and expressions as Latin-1, so expressions must be
// plain ASCII SQL; a null lookUp becomes an empty string.
CatalogueEntry entry(const char* caption, const char* expr, CondKind kind = CondKind::C, const char* lookUp = nullptr)
{
    return entry(QString::fromUtf8(caption), QString::fromLatin1(expr), kind, lookUp ? QString::fromUtf8(lookUp) : QString());
}

struct Tables {
    QString header, item, party, partyTable;
};

Tables tablesOf(const trade::Side& side, BillCat cat)
{
    switch (cat) {
    case BillCat::Order: return {side.orderHeader, side.orderItems, side.partyColumn, side.partyTable};
    case BillCat::Pick: return {side.pickHeader, side.pickItems, side.partyColumn, side.partyTable};
    case BillCat::Back: return {side.backHeader, side.backItems, side.partyColumn, side.partyTable};
    // Pay and PayPre fall out of the switch to the settlement kind of the side's catalogue.
    case BillCat::Pay:
    case BillCat::PayPre: break;
    }
    // The settlements and the prepayments share one table; the finders tell them apart by PayType.
    const bills::BillKind* pay = bills::of(side.catalogue, bills::Role::Settlement);
    return {pay->header, pay->items, side.partyColumn, side.partyTable};
}

// The entries of a catalogue in their order; the free-text columns are its "C" entries.
QList<CatalogueEntry> entriesOf(const trade::Side& side, BillCat cat)
{
    const Tables t = tablesOf(side, cat);
    // Each expression names its column through an alias that baseOf joins for the categories using
    // it. For example, Pay has no C or H join and takes no store or drug entry. selectOrder and
    // selectPick drop entries by the captions "审核" and "中止", so these captions must stay
    // unchanged.
    const CatalogueEntry billNo = entry("单号", "A.BillNo");
    const CatalogueEntry empNo = entry("业务员编号", "A.EmpNo");
    const CatalogueEntry empName = entry("业务员姓名", "D.EmpName");
    const CatalogueEntry partyNo = entry(side.partyNoCaption, QStringLiteral("A.") + t.party);
    const CatalogueEntry partyName = entry(side.partyShortCaption, QStringLiteral("E.ShortName"));
    const CatalogueEntry payMode = entry("结算方式", "A.PayModeNo", CondKind::LKC, kPayModeLookup);
    const CatalogueEntry term = entry(side.termCaption, QStringLiteral("A.GatheringTerm"), CondKind::N);
    const CatalogueEntry oper = entry("操作员", "A.OperAcc");
    const CatalogueEntry memo = entry("备注", "A.Memo");
    const CatalogueEntry audit = entry("审核", "A.IsAudit", CondKind::LSN, kAuditChoices);
    const QList<CatalogueEntry> drug = {entry("药品编号", "B.PdtNo"), entry("药品名称", "H.PdtName"), entry("规格", "H.PdtSpec"),
                                        entry("生产厂家", "H.Manufacturer")};
    const CatalogueEntry batch = entry("批号", "B.BatchNo");
    const QList<CatalogueEntry> line = {entry("数量", "B.Quantity", CondKind::N), entry("单价", "B.Price", CondKind::N),
                                        entry("折扣", "B.Agio", CondKind::N)};
    const CatalogueEntry pickBillNo = entry(side.pickNoLabel, QStringLiteral("B.PickBillNo"));
    const CatalogueEntry payBillNo = entry("支票号", "A.PayBillNo");

    QList<CatalogueEntry> out;
    // Entries appear in the order listed, and make turns the first D entry into date1; for Order
    // that is the bill date, with the delivery date as date2.
    switch (cat) {
    case BillCat::Order:
        out << billNo << empNo << empName << entry(side.orderDateCaption, QStringLiteral("A.BillDate"), CondKind::D)
            << partyNo << partyName << entry("交货日期", "A.DeliveryDate", CondKind::D) << entry("交货地点", "A.DeliveryAddr")
            << payMode << term << oper << memo << audit << entry("中止", "A.IsStop", CondKind::LSN, kStopChoices) << drug
            << line;
        break;
    case BillCat::Pick:
        out << billNo << entry(side.pickStoreNoCaption, QStringLiteral("A.StoreNo"))
            << entry(side.pickStoreNameCaption, QStringLiteral("C.StoreName")) << empNo << empName
            << entry(side.pickDateCaption, QStringLiteral("A.BillDate"), CondKind::D) << partyNo << partyName << payMode
            << term << oper << memo << audit << drug << batch << line
            << entry(side.orderNoLabel, QStringLiteral("B.OrderBillNo"));
        break;
    case BillCat::Back:
        out << billNo << entry("退货仓库编号", "A.StoreNo") << entry("退货仓库名称", "C.StoreName") << empNo << empName
            << entry("退货日期", "A.BillDate", CondKind::D) << partyNo << partyName
            << entry(QStringLiteral("退货方式"), QStringLiteral("A.RefundMode"), CondKind::LSN,
                     choiceList(billfamily::refundChoices(side.catalogue)))
            << oper << memo << audit << drug << batch << line << pickBillNo;
        break;
    case BillCat::Pay:
        out << billNo << empNo << empName << entry("结算日期", "A.BillDate", CondKind::D) << partyNo << partyName
            << entry(side.payTypeCaption, QStringLiteral("A.PayType"), CondKind::LSN,
                     choiceList(side.payTypes))
            << payBillNo << oper << memo << audit << pickBillNo
            << entry(side.payNowCaption, QStringLiteral("B.PaySum"), CondKind::N);
        break;
    case BillCat::PayPre:
        out << billNo << empNo << empName << entry(side.preDateCaption, QStringLiteral("A.BillDate"), CondKind::D)
            << partyNo << partyName << entry(side.paySumCaption, QStringLiteral("A.PaySum"), CondKind::N) << payBillNo
            << oper << memo << audit;
        break;
    }
    return out;
}

// Every C entry is searched as free text; when an entry filters A.PayModeNo, the pay mode's name
// F.PayModeName is added too. Only the Order and Pick entries have that entry, and only their base
// queries join F.
QStringList freeTextOf(const QList<CatalogueEntry>& entries)
{
    QStringList out;
    bool payMode = false;
    for (const CatalogueEntry& e : entries) {
        if (e.kind == CondKind::C)
            out << e.expression;
        if (e.expression == QLatin1String("A.PayModeNo"))
            payMode = true;
    }
    if (payMode)
        out << QStringLiteral("F.PayModeName");
    return out;
}

// The base query without its order, and the order.
struct Base {
    // Ends after the joins, without WHERE or ORDER BY, so callers can append their own conditions.
    QString body;
    QString where;   // fixed condition of the finder itself (settlements), without WHERE
};

// DISTINCT is needed because the item join repeats a header once per row. The trailing plain
// A.BillNo supplies the key column "BillNo" next to the captioned 单号, and the AS captions are the
// side's, matching the entry captions.
Base baseOf(const trade::Side& side, BillCat cat)
{
    const Tables t = tablesOf(side, cat);
    const QString partyJoin = QStringLiteral(" LEFT JOIN %1 E ON A.%2=E.%2").arg(t.partyTable, t.party);
    const QString partyCols = QStringLiteral("A.%1 AS %2, E.ShortName AS %3").arg(t.party, side.partyNoCaption, side.partyShortCaption);
    const QString items = QStringLiteral(" FROM %1 A LEFT JOIN %2 B ON A.BillNo=B.BillNo").arg(t.header, t.item);
    const QString store = QStringLiteral(" LEFT JOIN TF_Store C ON A.StoreNo=C.StoreNo");
    const QString emp = QStringLiteral(" LEFT JOIN TF_Emp D ON A.EmpNo=D.EmpNo");
    const QString payMode = QStringLiteral(" LEFT JOIN TD_PayMode F ON A.PayModeNo=F.PayModeNo");
    const QString pdt = QStringLiteral(" LEFT JOIN TF_Pdt H ON B.PdtNo=H.PdtNo");
    switch (cat) {
    case BillCat::Order:
        return {QStringLiteral("SELECT DISTINCT A.BillNo AS 单号, A.EmpNo AS 业务员编号, D.EmpName AS 业务员姓名, "
                               "A.BillDate AS %1, %2, A.DeliveryDate AS 交货日期, A.DeliveryAddr AS 交货地点, "
                               "F.PayModeName AS 结算方式, A.GatheringTerm AS %3, A.Memo AS 备注, A.BillNo")
                        .arg(side.orderDateCaption, partyCols, side.termCaption)
                    + items + emp + partyJoin + payMode + pdt,
                {}};
    case BillCat::Pick:
        return {QStringLiteral("SELECT DISTINCT A.BillNo AS 单号, A.StoreNo AS %1, C.StoreName AS %2, A.EmpNo AS 业务员编号, "
                               "D.EmpName AS 业务员姓名, A.BillDate AS %3, %4, F.PayModeName AS 结算方式, "
                               "A.GatheringTerm AS %5, A.Memo AS 备注, A.BillNo")
                        .arg(side.pickStoreNoCaption, side.pickStoreNameCaption, side.pickDateCaption,
                             partyCols, side.termCaption)
                    + items + store + emp + partyJoin + payMode + pdt,
                {}};
    case BillCat::Back:
        return {QStringLiteral("SELECT DISTINCT A.BillNo AS 单号, A.StoreNo AS 退货仓库编号, C.StoreName AS 退货仓库名称, "
                               "A.EmpNo AS 业务员编号, D.EmpName AS 业务员姓名, A.BillDate AS 退货日期, %1, A.Memo AS 备注, A.BillNo")
                        .arg(partyCols)
                    + items + store + emp + partyJoin + pdt,
                {}};
    // Settlements and prepayments read one table: settlements are PayType 1 or 2, prepayments
    // PayType 0.
    case BillCat::Pay:
        return {QStringLiteral("SELECT DISTINCT A.BillNo AS 单号, A.EmpNo AS 业务员编号, D.EmpName AS 业务员姓名, "
                               "A.BillDate AS 结算日期, %1, A.PayBillNo AS 支票号, A.Memo AS 备注, A.BillNo")
                        .arg(partyCols)
                    + items + emp + partyJoin,
                QStringLiteral("(A.PayType=1) OR (A.PayType=2)")};
    case BillCat::PayPre:
        return {QStringLiteral("SELECT DISTINCT A.BillNo AS 单号, A.EmpNo AS 业务员编号, D.EmpName AS 业务员姓名, "
                               "A.BillDate AS %1, %2, A.PaySum AS %3, A.PayBillNo AS 支票号, A.Memo AS 备注, A.BillNo")
                        .arg(side.preDateCaption, partyCols, side.paySumCaption)
                    + items + emp + partyJoin,
                QStringLiteral("A.PayType=0")};
    }
    // Reached only for a value outside the listed categories, giving an empty body and no
    // condition.
    return {};
}

const QString kOrderBy = QStringLiteral(" ORDER BY A.BillNo");

// The window runs from back days before today to ahead days after it; with 45 and 45 it spans 90
// days around today.
DateFilter dates(const QString& column, const QString& caption, const QDate& today, int back, int ahead)
{
    return {column, caption, today.addDays(-back), today.addDays(ahead)};
}

SearchCatalogue make(const trade::Side& side, BillCat cat, const QDate& today)
{
    SearchCatalogue c;
    const Base b = baseOf(side, cat);
    // The finder's own condition comes before ORDER BY; without one the query has no WHERE, and
    // the user's conditions are left to the catalogue's consumer.
    c.baseQuery = b.body + (b.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + b.where) + kOrderBy;
    c.label = kBillSearchLabel;
    c.keyColumn = QStringLiteral("BillNo");
    c.conditions = entriesOf(side, cat);
    c.fields = freeTextOf(c.conditions);
    // The first date entry is the bill's own date; the order also filters its delivery date.
    for (const CatalogueEntry& e : std::as_const(c.conditions)) {
        if (e.kind != CondKind::D)
            continue;
        DateFilter f = dates(e.expression, e.caption, today, 45, 45);
        if (!c.date1.isSet())
            c.date1 = f;
        else
            c.date2 = f;
    }
    return c;
}

void dropEntries(SearchCatalogue& c, const QStringList& captions)
{
    // Matches on the caption text, so a caption that differs from entriesOf's silently leaves its
    // entry in place.
    QList<CatalogueEntry> kept;
    for (const CatalogueEntry& e : std::as_const(c.conditions))
        if (!captions.contains(e.caption))
            kept << e;
    c.conditions = kept;
}

} // namespace

QString dueDateExpr(const Dialect& dialect, const QString& alias)
{
    // The dialect writes the database's expression for the bill date plus GatheringTerm days, so
    // the due date differs in SQL per database.
    return dialect.addDays(alias + QStringLiteral(".BillDate"), alias + QStringLiteral(".GatheringTerm"));
}

SearchCatalogue findCatalogue(const trade::Side& side, BillCat cat, const QDate& today) { return make(side, cat, today); }

SearchCatalogue selectOrder(const trade::Side& side, const QString& party, const QDate& today)
{
    // make supplies the entries and date windows, and the query is then rewritten: approved, not
    // stopped, and the party bound as the only parameter. The audit and stop conditions are
    // dropped because the WHERE already fixes them.
    SearchCatalogue c = make(side, BillCat::Order, today);
    const Tables t = tablesOf(side, BillCat::Order);
    c.baseQuery = baseOf(side, BillCat::Order).body
        + QStringLiteral(" WHERE (A.IsAudit<>0) AND (A.IsStop=0) AND A.%1=?").arg(t.party) + kOrderBy;
    c.baseBinds = {party};
    dropEntries(c, {QStringLiteral("审核"), QStringLiteral("中止")});
    return c;
}

SearchCatalogue selectPick(const trade::Side& side, const QString& party, const QDate& today)
{
    // Same narrowing as selectOrder without the stop flag, since receipts and deliveries have
    // none.
    SearchCatalogue c = make(side, BillCat::Pick, today);
    const Tables t = tablesOf(side, BillCat::Pick);
    c.baseQuery = baseOf(side, BillCat::Pick).body + QStringLiteral(" WHERE (A.IsAudit<>0) AND A.%1=?").arg(t.party) + kOrderBy;
    c.baseBinds = {party};
    dropEntries(c, {QStringLiteral("审核")});
    return c;
}

SearchCatalogue selectCope(const trade::Side& side, const QString& party, const QStringList& excluded, const Dialect& dialect,
                           const QDate& today)
{
    // Unlike the other catalogues, this one has no condition entries, and its aliases differ: C is
    // TF_Emp and D is TD_PayMode, which is why the fields name C.EmpName and D.PayModeName. Rows
    // come from the payable view joined by PickBillNo, and only those with an outstanding CopeAmt
    // above zero are kept.
    const Tables t = tablesOf(side, BillCat::Pick);
    SearchCatalogue c;
    c.label = kBillSearchLabel;
    c.keyColumn = QStringLiteral("BillNo");
    c.tickColumn = kTickColumn;
    c.fields = {QStringLiteral("A.BillNo"), QStringLiteral("A.EmpNo"), QStringLiteral("C.EmpName"), QStringLiteral("D.PayModeName"),
                QStringLiteral("A.Memo")};
    // Looks back 60 days and ahead 30, unlike the 45-day windows of the finders.
    c.date1 = dates(QStringLiteral("A.BillDate"), side.pickDateCaption, today, 60, 30);
    QString text = QStringLiteral("SELECT DISTINCT A.Sel AS 选, A.BillNo AS 单号, A.BillDate AS %1, D.PayModeName AS 结算方式, "
                                  "%2 AS %3, B.CopeAmt AS 欠款金额, B.BillAmt AS %4, B.PaidAmt AS %5, B.BackAmt AS 退货金额, "
                                  "B.PaidBackAmt AS 退款金额, C.EmpName AS %6, A.Memo AS 备注, A.BillNo "
                                  "FROM %7 A INNER JOIN %8 B ON A.BillNo=B.PickBillNo "
                                  "LEFT JOIN TF_Emp C ON A.EmpNo=C.EmpNo LEFT JOIN TD_PayMode D ON A.PayModeNo=D.PayModeNo "
                                  "WHERE (A.IsAudit<>0) AND A.%9=? AND B.CopeAmt>0")
                       .arg(side.pickDateCaption, dueDateExpr(dialect), side.termCaption, side.pickAmountTitle,
                            side.paidTitle, side.clerkCaption, t.header,
                            bills::tablesOf(side.catalogue).copeView, t.party);
    c.baseBinds = {party};
    // These captioned columns are listed as amounts; two of their titles come from the side.
    c.amountColumns = {QStringLiteral("欠款金额"), side.pickAmountTitle, side.paidTitle, QStringLiteral("退货金额"),
                       QStringLiteral("退款金额")};
    // Empty bill numbers are skipped. For example, excluded {"X1", "", "X2"} gives one placeholder
    // per kept number, bound after the party, whose ? comes first in the text; with no kept
    // numbers, no NOT IN is added.
    QStringList out;
    for (const QString& b : excluded)
        if (!b.isEmpty())
            out << b;
    if (!out.isEmpty()) {
        text += QStringLiteral(" AND A.BillNo NOT IN (%1)").arg(sql::placeholders(int(out.size())));
        for (const QString& b : std::as_const(out))
            c.baseBinds << b;
    }
    c.baseQuery = text + kOrderBy;
    return c;
}

SearchCatalogue findSaleHis(const QDate& today)
{
    // Has fixed tables and no side, and uses the same aliases as the finders (C store, H drug)
    // with the sale date window of 45 days each way.
    SearchCatalogue c;
    c.label = kBillSearchLabel;
    c.keyColumn = QStringLiteral("BillNo");
    c.conditions = {entry("单号", "A.BillNo"),
                    entry("销售仓库编号", "A.StoreNo"),
                    entry("销售仓库名称", "C.StoreName"),
                    entry("病人姓名", "A.IllName"),
                    entry("医生姓名", "A.Doctor"),
                    entry("销售日期", "A.BillDate", CondKind::D),
                    entry("操作员", "A.OperAcc"),
                    entry("备注", "A.Memo"),
                    entry("审核", "A.IsAudit", CondKind::LSN, kAuditChoices),
                    entry("药品编号", "B.PdtNo"),
                    entry("药品名称", "H.PdtName"),
                    entry("规格", "H.PdtSpec"),
                    entry("生产厂家", "H.Manufacturer"),
                    entry("批号", "B.BatchNo"),
                    entry("数量", "B.Quantity", CondKind::N),
                    entry("单价", "B.Price", CondKind::N),
                    entry("折扣", "B.Agio", CondKind::N)};
    c.fields = freeTextOf(c.conditions);
    c.date1 = dates(QStringLiteral("A.BillDate"), QStringLiteral("销售日期"), today, 45, 45);
    c.baseQuery = QStringLiteral("SELECT DISTINCT A.BillNo AS 单号, A.StoreNo AS 销售仓库编号, C.StoreName AS 销售仓库名称, "
                                 "A.IllName AS 病人姓名, A.Doctor AS 医生姓名, A.BillDate AS 销售日期, A.Memo AS 备注, A.BillNo "
                                 "FROM T_Sale_His A LEFT JOIN T_Sale_HisItem B ON A.BillNo=B.BillNo "
                                 "LEFT JOIN TF_Store C ON A.StoreNo=C.StoreNo LEFT JOIN TF_Pdt H ON B.PdtNo=H.PdtNo")
        + kOrderBy;
    return c;
}

} // namespace buycat

using buycat::BillCat;
using trade::buySide;
using trade::saleSide;

// Each wrapper fixes the side; the Select wrappers pass the provider or client number as the bound
// party value.
SearchCatalogue FindBuyOrder() { return buycat::findCatalogue(buySide(), BillCat::Order); }
SearchCatalogue FindBuyPick() { return buycat::findCatalogue(buySide(), BillCat::Pick); }
SearchCatalogue FindBuyBack() { return buycat::findCatalogue(buySide(), BillCat::Back); }
SearchCatalogue FindBuyPay() { return buycat::findCatalogue(buySide(), BillCat::Pay); }
SearchCatalogue FindBuyPayPre() { return buycat::findCatalogue(buySide(), BillCat::PayPre); }
SearchCatalogue SelectBuyOrder(const QString& providerNo) { return buycat::selectOrder(buySide(), providerNo); }
SearchCatalogue SelectBuyPick(const QString& providerNo) { return buycat::selectPick(buySide(), providerNo); }
SearchCatalogue SelectBuyCope(const QString& providerNo, const QStringList& excluded, const Dialect& dialect)
{
    return buycat::selectCope(buySide(), providerNo, excluded, dialect);
}
SearchCatalogue FindSaleOrder() { return buycat::findCatalogue(saleSide(), BillCat::Order); }
SearchCatalogue FindSalePick() { return buycat::findCatalogue(saleSide(), BillCat::Pick); }
SearchCatalogue FindSaleBack() { return buycat::findCatalogue(saleSide(), BillCat::Back); }
SearchCatalogue FindSalePay() { return buycat::findCatalogue(saleSide(), BillCat::Pay); }
SearchCatalogue FindSalePayPre() { return buycat::findCatalogue(saleSide(), BillCat::PayPre); }
SearchCatalogue FindSaleHis() { return buycat::findSaleHis(); }
SearchCatalogue SelectSaleOrder(const QString& clientNo) { return buycat::selectOrder(saleSide(), clientNo); }
SearchCatalogue SelectSalePick(const QString& clientNo) { return buycat::selectPick(saleSide(), clientNo); }
SearchCatalogue SelectSaleCope(const QString& clientNo, const QStringList& excluded, const Dialect& dialect)
{
    return buycat::selectCope(saleSide(), clientNo, excluded, dialect);
}
