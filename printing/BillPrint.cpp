/*
 * Turns a stored bill into a Document of drawn pages in one of several fixed layouts. layouts()
 * holds a static table keyed by bill kind. formatsOf, layoutName and billDocument pick a kind's
 * layouts by position, and billDocument dispatches on the layout's style to billForm,
 * prepaymentForm, letterhead or stockForm. These draw through a PagePen in millimetres, building
 * each row's cells with cell() from a Record and the kind's PrintAmount rule. Data comes from
 * loadBill or fromRows; loadBill's resolveNames adds underscore-prefixed head columns (party
 * details, employee, store, pay-mode and refund names) and fills in missing drug columns, which
 * the layouts then print.
 */
#include "printing/BillPrint.h"

#include "bills/BillReader.h"
#include "bills/Catalogue.h"
#include "bills/Choices.h"
#include "core/CodeLookup.h"
#include "core/Dialect.h"
#include "core/NumberFormat.h"
#include "core/Sql.h"
#include "core/YqMath.h"
#include "core/uPublic_Var.h"

#include <QDateTime>
#include <QSet>

namespace printing {

// Date and date-time values print as yyyy-MM-dd, with any time of day dropped. Everything else is
// trimmed, so space-padded fixed-width values print without the padding.
QString Record::text(const QString& column) const
{
    const QVariant v = value(column);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString().trimmed();
}

namespace {

// ------------------------------------------------------------------ the kinds and their data

using bills::BillKind;
using bills::PrintAmount;

// The kinds with fixed layouts: the catalogue's rows that name a print amount, in its order.
QList<const BillKind*> kinds()
{
    QList<const BillKind*> out;
    for (const BillKind& k : bills::catalogue())
        if (k.print != PrintAmount::None)
            out << &k;
    return out;
}

// A kind the catalogue knows but marks PrintAmount::None gives null here. billDocument and
// loadBill then refuse it.
const BillKind* kindDef(const QString& kind)
{
    const BillKind* k = bills::byName(kind);
    return k && k->print != PrintAmount::None ? k : nullptr;
}

// A row's amount by the kind's rule, in money.
Money rowAmount(PrintAmount a, const Record& r)
{
    // Goods applies the row's Agio as a percentage, and Plain passes 100 for the full price. Check
    // prices the difference between counted and book quantity: Quantity 8 and StockQty 10 pass -2.
    // Pay takes the stored PaySum as it is.
    switch (a) {
    case PrintAmount::None: return {};
    case PrintAmount::Goods: return lineAmount(r.number(QStringLiteral("Quantity")), r.value(QStringLiteral("Price")), r.number(QStringLiteral("Agio")));
    case PrintAmount::Plain: return lineAmount(r.number(QStringLiteral("Quantity")), r.value(QStringLiteral("Price")), 100);
    case PrintAmount::Check:
        return lineAmount(r.number(QStringLiteral("Quantity")) - r.number(QStringLiteral("StockQty")), r.value(QStringLiteral("Price")), 100);
    case PrintAmount::Pay: return Money::fromVariant(r.value(QStringLiteral("PaySum")));
    }
    return {};
}

// Starts from a default Money and adds each row's amount by the kind's rule.
Money billTotal(PrintAmount a, const QList<Record>& rows)
{
    Money t;
    for (const Record& r : rows)
        t += rowAmount(a, r);
    return t;
}

// Adds a stored money column over all rows. The settlement header uses it for the BillAmt and
// CopeAmt totals.
Money sumOf(const QList<Record>& rows, const QString& column)
{
    Money s;
    for (const Record& r : rows)
        s += Money::fromVariant(r.value(column));
    return s;
}

// ------------------------------------------------------------------ layout declarations

enum class Val {
    Text,       // the field as text
    Qty,        // quantity format of the settings
    Money2,     // "#,##0.00"
    Amt,        // the row amount, "#,##0.00"
    NetPrice,   // Price x Agio / 100, "###0.00"
    Agio,       // "95%", nothing for 100
    SpecMaker,  // strength "/" maker
    CheckQty,   // counted minus book quantity
    Empty       // a column left for handwriting
};

// w is a relative share, not millimetres. edges divides the band by the sum of the shares. For
// example, the style A goods columns without discount or batch sum to 46 + 24 + 10 + 16 + 18 + 22
// = 136, so the name column gets 46/136 of the band.
struct Col {
    QString title;
    QString field;
    Val val = Val::Text;
    double w = 20;   // share of the row width
};

struct Caption {
    QString caption;
    // A leading underscore marks a column that resolveNames adds to the head. Any other name is
    // read from the stored head.
    QString field;   // a head column or a resolved name ("_StoreName")
};

// One entry per kind and format. A kind's entries in table order are formats 0, 1 and 2, and style
// picks the drawing routine. cols of a settlement layout is filled only after the table is built.
struct Layout {
    QString kind{};
    QString className{};
    Style style = Style::BillForm;
    QString title{};                // style B: the word after the company's name
    QList<Caption> headFields{};    // besides number and date
    QString ownWord{}, otherWord{};   // the two-character words over "单位"
    // Settlements and prepayments: the bills paid ("进货" / "销售") and the payment ("付" / "收").
    QString pickWord{}, payWord{};
    QList<Col> cols{};
    bool negative = false;        // "-" before quantity and amount (returns)
    // Style B.
    QString subtitle{};             // {Name} {Addr} {Phone} {Fax} replaced by the company's
    QString partyCaption{};
    Caption date{};                 // "日期：" BillDate / "交货日期：" DeliveryDate / "制单日期："
    bool receiptLine = false;     // the receipt's party line: payment mode instead of number and total
    QString remark{};
    QStringList signatures{};
};


// order adds the discount column before the amount, and withBatch appends batch number and expiry.
// For example, (false, true) gives seven columns and (true, false) gives eight.
QList<Col> styleAGoods(bool withBatch, bool order)
{
    QList<Col> c{{QStringLiteral("药  品  名  称"), QStringLiteral("PdtName"), Val::Text, 46},
                 {QStringLiteral("规  格"), QStringLiteral("PdtSpec"), Val::Text, 24},
                 {QStringLiteral("单位"), QStringLiteral("UnitName"), Val::Text, 10},
                 {QStringLiteral("数  量"), QStringLiteral("Quantity"), Val::Qty, 16},
                 {QStringLiteral("单  价"), QStringLiteral("Price"), Val::Money2, 18}};
    if (order)
        c << Col{QStringLiteral("折扣"), QStringLiteral("Agio"), Val::Agio, 10};
    c << Col{QStringLiteral("金  额"), QStringLiteral("Amt"), Val::Amt, 22};
    if (withBatch)
        c << Col{QStringLiteral("批号"), QStringLiteral("BatchNo"), Val::Text, 18}
          << Col{QStringLiteral("有效期"), QStringLiteral("AbateDate"), Val::Text, 16};
    return c;
}

// The price column is NetPrice, so it shows the price after the discount. specMaker merges spec
// and maker into one column instead of two.
QList<Col> styleBGoods(bool withBatch, bool specMaker = false)
{
    QList<Col> c{{QStringLiteral("药品代码"), QStringLiteral("PdtNo"), Val::Text, 18},
                 {QStringLiteral("药 品 名 称"), QStringLiteral("PdtName"), Val::Text, 36}};
    if (specMaker)
        c << Col{QStringLiteral("规格 / 产地"), QStringLiteral("PdtSpec"), Val::SpecMaker, 40};
    else
        c << Col{QStringLiteral("规  格"), QStringLiteral("PdtSpec"), Val::Text, 20}
          << Col{QStringLiteral("生产厂家"), QStringLiteral("Manufacturer"), Val::Text, 28};
    c << Col{QStringLiteral("单位"), QStringLiteral("UnitName"), Val::Text, 8}
      << Col{QStringLiteral("数 量"), QStringLiteral("Quantity"), Val::Qty, 12}
      << Col{QStringLiteral("单 价"), QStringLiteral("Price"), Val::NetPrice, 13}
      << Col{QStringLiteral("金  额"), QStringLiteral("Amt"), Val::Amt, 16};
    if (withBatch)
        c << Col{QStringLiteral("批 号"), QStringLiteral("BatchNo"), Val::Text, 16}
          << Col{QStringLiteral("有效期"), QStringLiteral("AbateDate"), Val::Text, 14};
    return c;
}

QList<Col> stockCols()
{
    return {{QStringLiteral("药  品  名  称"), QStringLiteral("PdtName"), Val::Text, 50},
            {QStringLiteral("规  格"), QStringLiteral("PdtSpec"), Val::Text, 28},
            {QStringLiteral("单位"), QStringLiteral("UnitName"), Val::Text, 12},
            {QStringLiteral("数    量"), QStringLiteral("Quantity"), Val::Qty, 18},
            {QStringLiteral("单价"), QStringLiteral("Price"), Val::Money2, 18},
            {QStringLiteral("金    额"), QStringLiteral("Amt"), Val::Amt, 22}};
}

// The settlement's rows, in the layout's words for the bills it pays and its payment.
QList<Col> payCols(const QString& pick, const QString& pay)
{
    // Titles are built from the layout's words. With pick 进货 and pay 付, the titles include 进货单编号
    // and 已付金额.
    return {{pick + QStringLiteral("单编号"), QStringLiteral("PickBillNo"), Val::Text, 30},
            {pick + QStringLiteral("金额"), QStringLiteral("BillAmt"), Val::Money2, 20},
            {QStringLiteral("已") + pay + QStringLiteral("金额"), QStringLiteral("PaidAmt"), Val::Money2, 20},
            {QStringLiteral("退货金额"), QStringLiteral("BackAmt"), Val::Money2, 20},
            {QStringLiteral("退款金额"), QStringLiteral("PaidBackAmt"), Val::Money2, 20},
            {QStringLiteral("应") + pay + QStringLiteral("金额"), QStringLiteral("CopeAmt"), Val::Money2, 20},
            {QStringLiteral("本次") + pay + QStringLiteral("款"), QStringLiteral("PaySum"), Val::Money2, 20}};
}

const QString kRemarkErr = QStringLiteral("货物如有差错，请3天内与我公司联系，多谢合作！");
const QString kRemarkCopies = QStringLiteral("单据说明：(白色联：存根   红色联：结算   黄色联：仓库)");
const QString kFullAddr = QStringLiteral("地址：{Addr}  电话：{Phone}  传真：{Fax}");

// The Caption and signature values are rebuilt on each call but used only by the static
// initialiser. It captures them by reference and runs once, on the first call. A new layout for a
// kind must go after that kind's existing entries, or the other formats' indices shift.
const QList<Layout>& layouts()
{
    const Caption payMode{QStringLiteral("结算方式："), QStringLiteral("_PayModeName")};
    const Caption billDate{QStringLiteral("日期："), QStringLiteral("BillDate")};
    const Caption delivery{QStringLiteral("交货日期："), QStringLiteral("DeliveryDate")};
    const Caption refund{QStringLiteral("退货方式："), QStringLiteral("_RefundText")};
    const auto store = [](const char* c) { return Caption{QString::fromUtf8(c), QStringLiteral("_StoreName")}; };
    const QStringList sigOrder{QStringLiteral("经手人："), QStringLiteral("出库复核："), QStringLiteral("会计："), QStringLiteral("财务：")};
    const QStringList sigCheck{QStringLiteral("验货员："), QStringLiteral("部门主管："), QStringLiteral("会计："), QStringLiteral("财务：")};
    static const QList<Layout> l = [&] {
        QList<Layout> all{
        // ---- buying
        {.kind = QStringLiteral("订购单"), .className = QStringLiteral("TrptBuyOrder"), .style = Style::BillForm,
         .title = QStringLiteral("订  购  单"), .headFields = {payMode}, .ownWord = QStringLiteral("订货"),
         .otherWord = QStringLiteral("销货"), .cols = styleAGoods(false, true)},
        {.kind = QStringLiteral("订购单"), .className = QStringLiteral("TrptBuyOrder2"), .style = Style::Letterhead,
         .title = QStringLiteral("药品订购单"), .cols = styleBGoods(false), .subtitle = QStringLiteral("订货单位：{Name}"),
         .partyCaption = QStringLiteral("销货单位："), .date = delivery, .remark = kRemarkErr, .signatures = sigOrder},
        {.kind = QStringLiteral("进货单"), .className = QStringLiteral("TrptBuyPick"), .style = Style::BillForm,
         .title = QStringLiteral("进  货  单"), .headFields = {store("进货仓库："), payMode}, .ownWord = QStringLiteral("购货"),
         .otherWord = QStringLiteral("销货"), .cols = styleAGoods(true, false)},
        {.kind = QStringLiteral("进货单"), .className = QStringLiteral("TrptBuyPick2"), .style = Style::Letterhead,
         .title = QStringLiteral("进货(结算)单"), .cols = styleBGoods(true, true),
         .subtitle = QStringLiteral("{Addr}  电话：{Phone}  传真：{Fax}"), .partyCaption = QStringLiteral("供货单位："),
         .date = {QStringLiteral("制单日期："), QStringLiteral("BillDate")}, .receiptLine = true, .remark = kRemarkCopies,
         .signatures = {QStringLiteral("经手人："), QStringLiteral("部门经理："), QStringLiteral("会计："), QStringLiteral("财务：")}},
        {.kind = QStringLiteral("进货退货单"), .className = QStringLiteral("TrptBuyBack"), .style = Style::BillForm,
         .title = QStringLiteral("退  货  单"), .headFields = {store("退货仓库："), refund}, .ownWord = QStringLiteral("退货"),
         .otherWord = QStringLiteral("销货"), .cols = styleAGoods(true, false), .negative = true},
        {.kind = QStringLiteral("进货退货单"), .className = QStringLiteral("TrptBuyBack2"), .style = Style::Letterhead,
         .title = QStringLiteral("药品退货单"), .cols = styleBGoods(true), .negative = true,
         .subtitle = QStringLiteral("退货单位：{Name}"), .partyCaption = QStringLiteral("销货单位："), .date = billDate,
         .remark = kRemarkErr, .signatures = sigOrder},
        {.kind = QStringLiteral("进货结算单"), .className = QStringLiteral("TrptBuyPay"), .style = Style::SettlementForm,
         .title = QStringLiteral("结  算  单"), .ownWord = QStringLiteral("付款"), .otherWord = QStringLiteral("收款"),
         .pickWord = QStringLiteral("进货"), .payWord = QStringLiteral("付")},
        {.kind = QStringLiteral("进货预付款"), .className = QStringLiteral("TrptBuyPayPre"), .style = Style::PrepaymentForm,
         .title = QStringLiteral("预 付 款 证 明 单"), .ownWord = QStringLiteral("付款"), .otherWord = QStringLiteral("收款"),
         .payWord = QStringLiteral("付")},
        // ---- selling
        {.kind = QStringLiteral("订销单"), .className = QStringLiteral("TrptSaleOrder"), .style = Style::BillForm,
         .title = QStringLiteral("订  销  单"), .headFields = {payMode}, .ownWord = QStringLiteral("销货"),
         .otherWord = QStringLiteral("订货"), .cols = styleAGoods(false, true)},
        {.kind = QStringLiteral("订销单"), .className = QStringLiteral("TrptSaleOrder2"), .style = Style::Letterhead,
         .title = QStringLiteral("药品订购单"), .cols = styleBGoods(false), .subtitle = kFullAddr,
         .partyCaption = QStringLiteral("订货单位："), .date = delivery, .remark = kRemarkCopies, .signatures = sigCheck},
        {.kind = QStringLiteral("销售单"), .className = QStringLiteral("TrptSalePick"), .style = Style::BillForm,
         .title = QStringLiteral("销  售  单"), .headFields = {store("销售仓库："), payMode}, .ownWord = QStringLiteral("销货"),
         .otherWord = QStringLiteral("购货"), .cols = styleAGoods(true, false)},
        {.kind = QStringLiteral("销售单"), .className = QStringLiteral("TrptSalePick2"), .style = Style::Letterhead,
         .title = QStringLiteral("销售单"), .cols = styleBGoods(true), .subtitle = QStringLiteral("地址：{Addr}"),
         .partyCaption = QStringLiteral("顾客："), .date = billDate,
         .remark = QStringLiteral("说明：货物如有差错，请3天内与我公司联系，非质量问题退货不得超过10天,多谢合作！"),
         .signatures = {QStringLiteral("经手人："), QStringLiteral("出库复核："), QStringLiteral("送货人："), QStringLiteral("会计："),
                        QStringLiteral("财务：")}},
        {.kind = QStringLiteral("销售单"), .className = QStringLiteral("TrptSalePick3"), .style = Style::Letterhead,
         .title = QStringLiteral("销售单"),
         .cols = {{QStringLiteral("药品代码"), QStringLiteral("PdtNo"), Val::Text, 16},
                  {QStringLiteral("药 品 名 称"), QStringLiteral("PdtName"), Val::Text, 30},
                  {QStringLiteral("规  格"), QStringLiteral("PdtSpec"), Val::Text, 18},
                  {QStringLiteral("剂型"), QStringLiteral("PdtClsName"), Val::Text, 10},
                  {QStringLiteral("生产厂家"), QStringLiteral("Manufacturer"), Val::Text, 24},
                  {QStringLiteral("单位"), QStringLiteral("UnitName"), Val::Text, 7},
                  {QStringLiteral("数 量"), QStringLiteral("Quantity"), Val::Qty, 10},
                  {QStringLiteral("单 价"), QStringLiteral("Price"), Val::NetPrice, 11},
                  {QStringLiteral("金  额"), QStringLiteral("Amt"), Val::Amt, 14},
                  {QStringLiteral("批 号"), QStringLiteral("BatchNo"), Val::Text, 14},
                  {QStringLiteral("有效期"), QStringLiteral("AbateDate"), Val::Text, 12},
                  {QStringLiteral("验收"), QString(), Val::Empty, 8},
                  {QStringLiteral("零售价"), QString(), Val::Empty, 10}},
         .subtitle = QStringLiteral("{Addr}  电话：{Phone}  传真：{Fax}"), .partyCaption = QStringLiteral("顾客："), .date = billDate,
         .remark = kRemarkErr,
         .signatures = {QStringLiteral("配货人："), QStringLiteral("出库复核："), QStringLiteral("送货员："), QStringLiteral("门店验收员："),
                        QStringLiteral("质量状况：正常")}},
        {.kind = QStringLiteral("销售退货单"), .className = QStringLiteral("TrptSaleBack"), .style = Style::BillForm,
         .title = QStringLiteral("退  货  单"), .headFields = {store("退入仓库："), refund}, .ownWord = QStringLiteral("销货"),
         .otherWord = QStringLiteral("退货"), .cols = styleAGoods(true, false), .negative = true},
        {.kind = QStringLiteral("销售退货单"), .className = QStringLiteral("TrptSaleBack2"), .style = Style::Letterhead,
         .title = QStringLiteral("药品退货单"), .cols = styleBGoods(true), .negative = true, .subtitle = kFullAddr,
         .partyCaption = QStringLiteral("退货单位："), .date = billDate, .remark = kRemarkCopies, .signatures = sigCheck},
        {.kind = QStringLiteral("销售结算单"), .className = QStringLiteral("TrptSalePay"), .style = Style::SettlementForm,
         .title = QStringLiteral("结  算  单"), .ownWord = QStringLiteral("收款"), .otherWord = QStringLiteral("付款"),
         .pickWord = QStringLiteral("销售"), .payWord = QStringLiteral("收")},
        {.kind = QStringLiteral("销售预收款"), .className = QStringLiteral("TrptSalePayPre"), .style = Style::PrepaymentForm,
         .title = QStringLiteral("预 收 款 证 明 单"), .ownWord = QStringLiteral("收款"), .otherWord = QStringLiteral("付款"),
         .payWord = QStringLiteral("收")},
        // ---- stock
        {.kind = QStringLiteral("入库单"), .className = QStringLiteral("TrptStoreIn"), .style = Style::StockForm,
         .title = QStringLiteral("入  库  单"), .headFields = {store("仓库：")}, .cols = stockCols()},
        {.kind = QStringLiteral("出库单"), .className = QStringLiteral("TrptStoreOut"), .style = Style::StockForm,
         .title = QStringLiteral("出  库  单"), .headFields = {store("仓库：")}, .cols = stockCols()},
        {.kind = QStringLiteral("盘点单"), .className = QStringLiteral("TrptStoreCheck"), .style = Style::StockForm,
         .title = QStringLiteral("盘 点 单"), .headFields = {store("仓库：")},
         .cols = {{QStringLiteral("药 品 名 称"), QStringLiteral("PdtName"), Val::Text, 46},
                  {QStringLiteral("规格"), QStringLiteral("PdtSpec"), Val::Text, 26},
                  {QStringLiteral("单位"), QStringLiteral("UnitName"), Val::Text, 12},
                  {QStringLiteral("实际库存"), QStringLiteral("Quantity"), Val::Qty, 18},
                  {QStringLiteral("盈亏"), QStringLiteral("CheckQty"), Val::CheckQty, 16},
                  {QStringLiteral("加权价"), QStringLiteral("Price"), Val::Money2, 18},
                  {QStringLiteral("盈亏金额"), QStringLiteral("Amt"), Val::Amt, 22}}},
        // The transfer's own form, over its own tables, with both stores.
        {.kind = QStringLiteral("调拨单"), .className = QStringLiteral("TrptStoreShift"), .style = Style::StockForm,
         .title = QStringLiteral("调  拨  单"),
         .headFields = {{QStringLiteral("调出仓："), QStringLiteral("_StoreOutName")}, {QStringLiteral("调入仓："), QStringLiteral("_StoreInName")}},
         .cols = stockCols()},
        };
        // Settlement columns depend on pickWord and payWord, which a designated initialiser cannot
        // read from the same object, so they are set here.
        for (Layout& x : all)
            if (x.style == Style::SettlementForm)
                x.cols = payCols(x.pickWord, x.payWord);
        return all;
    }();
    return l;
}

// Pointers into the static table, which lives until the program ends. They come in table order,
// which is the format order.
QList<const Layout*> layoutsOf(const QString& kind)
{
    QList<const Layout*> out;
    for (const Layout& l : layouts())
        if (l.kind == kind)
            out << &l;
    return out;
}

// ------------------------------------------------------------------ values

QString money2(Money m) { return formatNumber(m.toDouble(), QStringLiteral("#,##0.00")); }
// Uses the settings' quantity format, so quantities print the same as elsewhere in the program.
QString qty(double v) { return formatNumber(v, QtyFormat); }

// negative adds "-" only in the Qty and Amt branches, and cells passes it only for those two
// columns. NetPrice is Price × Agio / 100, so price 10 with Agio 95 prints 9.50. Agio prints "95%"
// for 95 and nothing for 100. CheckQty is Quantity − StockQty, so 8 and 10 give the quantity
// format of -2.
QString cell(const Col& c, const Record& r, PrintAmount amount, bool negative)
{
    const QString minus = negative ? QStringLiteral("-") : QString();
    switch (c.val) {
    case Val::Text: return r.text(c.field);
    case Val::Qty: return minus + qty(r.number(c.field));
    case Val::Money2: return money2(Money::fromVariant(r.value(c.field)));
    case Val::Amt: return minus + money2(rowAmount(amount, r));
    case Val::NetPrice:
        return formatNumber(Money::fromVariant(r.value(QStringLiteral("Price"))).toDouble() * r.number(QStringLiteral("Agio")) / 100.0,
                            QStringLiteral("###0.00"));
    case Val::Agio: {
        const double a = r.number(QStringLiteral("Agio"));
        return qAbs(a - 100.0) < 1e-9 ? QString() : formatNumber(a, QString()) + QLatin1Char('%');
    }
    case Val::SpecMaker: return r.text(QStringLiteral("PdtSpec")) + QLatin1Char('/') + r.text(QStringLiteral("Manufacturer"));
    case Val::CheckQty: return qty(r.number(QStringLiteral("Quantity")) - r.number(QStringLiteral("StockQty")));
    case Val::Empty: return {};
    }
    return {};
}

// These columns are right-aligned in rows. Text, Agio, SpecMaker and Empty are left-aligned.
bool isNumberCol(Val v) { return v == Val::Qty || v == Val::Money2 || v == Val::Amt || v == Val::NetPrice || v == Val::CheckQty; }

// Tries the value as a QDate first, then the first 19 characters as an ISO date-time, then the
// first 10 as yyyy-MM-dd. When none gives a valid date, the trimmed text prints as it is.
QString dateText(const Record& r, const QString& column, const QString& pattern = QStringLiteral("yyyy-MM-dd"))
{
    const QVariant v = r.value(column);
    QDate d = v.toDate();
    if (!d.isValid())
        d = QDateTime::fromString(v.toString().left(19), Qt::ISODate).date();
    if (!d.isValid())
        d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(pattern) : r.text(column);
}

// Head fields whose names end in "Date", such as DeliveryDate, go through dateText. All others
// print as text.
QString fieldText(const Record& head, const QString& field)
{
    if (field.endsWith(QLatin1String("Date")))
        return dateText(head, field);
    return head.text(field);
}

// Each placeholder is replaced by the matching global company setting. Any other text in braces is
// left as it is.
QString company(const QString& tmpl)
{
    QString s = tmpl;
    s.replace(QLatin1String("{Name}"), CompanyName);
    s.replace(QLatin1String("{Addr}"), CompanyAddr);
    s.replace(QLatin1String("{Phone}"), CompanyPhone);
    s.replace(QLatin1String("{Fax}"), CompanyFax);
    return s;
}

// ------------------------------------------------------------------ drawing pieces

constexpr double kPaperW = 210.08;
constexpr double kLeft = 10, kTop = 6, kBand = 190.08;
constexpr int kCenter = Qt::AlignCenter;
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter;

const Font kSong{Face::Song, 15, false};
const Font kSongSmall{Face::Song, 13, false};

// Column edges across the band by the columns' shares.
QList<double> edges(const QList<Col>& cols, double width)
{
    double total = 0;
    for (const Col& c : cols)
        total += c.w;
    QList<double> e{0};
    double x = 0;
    for (const Col& c : cols) {
        x += c.w / total * width;
        e << x;
    }
    return e;
}

// A framed row with rules between the columns; texts when given.
void row(PagePen& pen, double y, double h, const QList<Col>& cols, const QStringList& texts, bool heading, Font font = kSong,
         double width = kBand)
{
    // Draws the frame and the rules between columns. Each text is inset 0.8 mm on both sides.
    // Headings are centred, number columns are right-aligned, and others are left-aligned. Columns
    // past the end of texts stay empty, so an empty list draws a ruled blank row.
    const QList<double> e = edges(cols, width);
    pen.box(0, y, width, h);
    for (int i = 1; i < cols.size(); ++i)
        pen.line(e[i], y, e[i], y + h);
    for (int i = 0; i < cols.size() && i < texts.size(); ++i) {
        const int align = heading ? kCenter : isNumberCol(cols[i].val) ? kRight : int(Qt::AlignLeft | Qt::AlignVCenter);
        pen.text(e[i] + 0.8, y, e[i + 1] - e[i] - 1.6, h, texts[i], font, align);
    }
}

QStringList titles(const QList<Col>& cols)
{
    QStringList t;
    for (const Col& c : cols)
        t << c.title;
    return t;
}

QStringList cells(const QList<Col>& cols, const Record& r, PrintAmount amount, bool negative)
{
    QStringList t;
    // The minus sign reaches only quantity and amount cells, never prices or text.
    for (const Col& c : cols)
        t << cell(c, r, amount, negative && (c.val == Val::Qty || c.val == Val::Amt));
    return t;
}

struct Party {
    QString name, addr, phone, tax, bank, acc;
};

Party ownParty()
{
    // The company's own details come from the global settings. otherParty reads the underscore
    // columns that resolveNames sets.
    return {CompanyName, CompanyAddr, CompanyPhone, CompanyTaxPayNo, CompanyBank, CompanyAcc};
}

Party otherParty(const Record& h)
{
    return {h.text(QStringLiteral("_FullName")), h.text(QStringLiteral("_Addr")), h.text(QStringLiteral("_Phone")),
            h.text(QStringLiteral("_TaxPayNo")), h.text(QStringLiteral("_Bank")), h.text(QStringLiteral("_Acc"))};
}

// The ruled box of a party, headed by its word over "单位"; 17.4 mm high.
void partyBox(PagePen& pen, double y, const QString& word, const Party& p)
{
    // The left 12 mm hold the layout's word above "单位". The rest is split into a top and a bottom
    // half, with 26 mm label columns at x 12 and 95. The lower values take half-height quarters:
    // address over phone, and bank over account.
    const double h = 17.4, half = h / 2, cap = 12, mid = 95, label = 26;
    pen.box(0, y, kBand, h);
    pen.line(cap, y, cap, y + h);
    pen.line(cap, y + half, kBand, y + half);
    pen.line(mid, y, mid, y + h);
    pen.line(cap + label, y, cap + label, y + h);
    pen.line(mid + label, y, mid + label, y + h);
    pen.text(0, y, cap, half, word, kSong, kCenter);
    pen.text(0, y + half, cap, half, QStringLiteral("单位"), kSong, kCenter);
    pen.text(cap, y, label, half, QStringLiteral("名      称"), kSongSmall, kCenter);
    pen.text(cap + label + 1, y, mid - cap - label - 2, half, p.name, kSongSmall);
    pen.text(cap, y + half, label, half, QStringLiteral("地址、电话"), kSongSmall, kCenter);
    pen.text(cap + label + 1, y + half, mid - cap - label - 2, half / 2, p.addr, kSongSmall);
    pen.text(cap + label + 1, y + half * 1.5, mid - cap - label - 2, half / 2, p.phone, kSongSmall);
    pen.text(mid, y, label, half, QStringLiteral("税 务 登 记 号"), kSongSmall, kCenter);
    pen.text(mid + label + 1, y, kBand - mid - label - 2, half, p.tax, kSongSmall);
    pen.text(mid, y + half, label, half, QStringLiteral("开户银行及帐号"), kSongSmall, kCenter);
    pen.text(mid + label + 1, y + half, kBand - mid - label - 2, half / 2, p.bank, kSongSmall);
    pen.text(mid + label + 1, y + half * 1.5, kBand - mid - label - 2, half / 2, p.acc, kSongSmall);
}

// "合      计" (or "金  额") with the total in words and figures, one framed line.
void totalLine(PagePen& pen, double y, double h, const QString& caption, Money total)
{
    // The total is printed twice: in Chinese words through MoneyToChinese, and in figures with ￥
    // and two decimals.
    pen.box(0, y, kBand, h);
    pen.line(26, y, 26, y + h);
    pen.text(0, y, 26, h, caption, kSong, kCenter);
    pen.text(28, y, 110, h, QStringLiteral("〈大写:〉") + TYqMath::MoneyToChinese(total));
    pen.text(140, y, 50, h, QStringLiteral("〈小写:〉￥") + money2(total));
}

void memoLine(PagePen& pen, double y, double h, const QString& caption, const QString& memo)
{
    pen.box(0, y, kBand, h);
    pen.line(26, y, 26, y + h);
    pen.text(0, y, 26, h, caption, kSong, kCenter);
    pen.text(28, y, kBand - 30, h, memo);
}

void signatures(PagePen& pen, double y, const QStringList& texts)
{
    // Gives every signature an equal share of the band. qMax keeps an empty list from dividing by
    // zero, and the loop then draws nothing.
    const double w = kBand / qMax(1, int(texts.size()));
    for (int i = 0; i < texts.size(); ++i)
        pen.text(i * w, y, w, 5, texts[i]);
}

// Pages of rows: each page holds perPage rows, item rows first, then the blank rows.
struct Slot {
    int item;   // index into the items, -1 for a blank row
};
// Item slots come first, then blanks (-1), cut into pages of perPage. For example, 7 items, 5
// blanks and 6 per page give [0–5] and [6, -1, -1, -1, -1, -1]. With no slots at all, one empty
// page is still returned, so the drawing loop runs at least once.
QList<QList<Slot>> pageSlots(int items, int blanks, int perPage)
{
    QList<QList<Slot>> pages;
    const int total = items + blanks;
    for (int i = 0; i < total; ++i) {
        if (i % perPage == 0)
            pages.append(QList<Slot>());
        pages.last().append(Slot{i < items ? i : -1});
    }
    if (pages.isEmpty())
        pages.append(QList<Slot>());
    return pages;
}

// Records on the page how many item and blank rows it carries.
void countRows(Page& page, const QList<Slot>& plan)
{
    for (const Slot& s : plan)
        (s.item >= 0 ? page.itemRows : page.blankRows)++;
}

// ------------------------------------------------------------------ style A: the bill form, the settlement form

Document billForm(const Layout& l, const BillKind& k, const BillData& b)
{
    // Settlement pages have a taller header and five rows; bill forms have six. Each page redraws
    // the whole header and footer. The number gets the page number as a suffix ("-1", "-2", …),
    // and the footer shows the grand total of all rows on every page.
    const bool settlement = l.style == Style::SettlementForm;
    const double headerH = settlement ? 47.4 : 40.7, rowH = 6.35;
    const int perPage = settlement ? 5 : 6;
    Document doc{k.name, QSizeF(kPaperW, 135), {}};
    const Record& h = b.head;
    const Money total = billTotal(k.print, b.items);
    // blankRows for these styles is never zero. For example, 4 items get 2 blanks and fill one
    // page of 6.
    const auto plan = pageSlots(int(b.items.size()), blankRows(l.style, int(b.items.size())), perPage);
    for (int p = 0; p < plan.size(); ++p) {
        Page page;
        PagePen pen(page);
        pen.setOrigin(kLeft, kTop);
        pen.text(0, 0, kBand, 11, l.title, {Face::Kai, 32, true}, kCenter);
        pen.text(130, 5.5, kBand - 130, 5, QStringLiteral("NO：") + h.text(QStringLiteral("BillNo")) + QLatin1Char('-') + QString::number(p + 1),
                 kSong, kRight);
        // The settlement prints two lines of sums at 11 and 16.5, then its party box at 22. The
        // bill form prints its head fields at 11 and its box at 17.
        double y = settlement ? 11 : 17;   // below the header lines: the company's box
        if (settlement) {
            const Money billAmt = sumOf(b.items, QStringLiteral("BillAmt")), cope = sumOf(b.items, QStringLiteral("CopeAmt"));
            const QString& w = l.payWord;
            pen.text(0, y, 63, 5, l.pickWord + QStringLiteral("金额：￥") + money2(billAmt));
            pen.text(63, y, 63, 5, QStringLiteral("应") + w + QStringLiteral("金额：￥") + money2(cope));
            pen.text(126, y, 64, 5, w + QStringLiteral("款日期：") + dateText(h, QStringLiteral("BillDate")));
            y += 5.5;
            pen.text(0, y, 63, 5, QStringLiteral("本次") + w + QStringLiteral("款：￥") + money2(total));
            // The unsettled amount is the summed CopeAmt minus this payment's total.
            pen.text(63, y, 63, 5, QStringLiteral("未结算金额：￥") + money2(cope - total));
            pen.text(126, y, 64, 5, QStringLiteral("支票号：") + h.text(QStringLiteral("PayBillNo")));
            y += 5.5;
        } else {
            double x = 0;
            // Head fields sit 60 mm apart from the left, and the issue date follows the last of
            // them. With two fields, the date lands at x 120.
            for (const Caption& c : l.headFields) {
                pen.text(x, 11, 60, 5, c.caption + fieldText(h, c.field));
                x += 60;
            }
            pen.text(x, 11, 60, 5, QStringLiteral("开单日期：") + dateText(h, QStringLiteral("BillDate")));
        }
        partyBox(pen, y, l.ownWord, ownParty());
        y += 17.4;
        // The heading row fills the gap down to headerH. For a bill form that is 40.7 − 34.4 = 6.3
        // mm; for a settlement it is 47.4 − 39.4 = 8 mm.
        row(pen, y, headerH - y, l.cols, titles(l.cols), true);
        y = headerH;
        for (const Slot& s : plan[p]) {
            row(pen, y, rowH, l.cols, s.item >= 0 ? cells(l.cols, b.items[s.item], k.print, l.negative) : QStringList(), false);
            y += rowH;
        }
        countRows(page, plan[p]);
        // The page footer: at its place whatever the rows.
        y = headerH + perPage * rowH;
        totalLine(pen, y, rowH, QStringLiteral("合      计"), total);
        memoLine(pen, y + rowH, rowH, QStringLiteral("备      注"), h.text(QStringLiteral("Memo")));
        partyBox(pen, y + 2 * rowH, l.otherWord, otherParty(h));
        // 19 mm is the 17.4 mm party box plus a gap.
        signatures(pen, y + 2 * rowH + 19,
                   {settlement ? QStringLiteral("收款单位（章）：") : QStringLiteral("销货单位（章）："), QStringLiteral("收款人："),
                    QStringLiteral("业务员：") + h.text(QStringLiteral("_EmpName")), QStringLiteral("开单人：") + h.text(QStringLiteral("OperAcc"))});
        doc.pages << page;
    }
    return doc;
}

Document prepaymentForm(const Layout& l, const BillKind& k, const BillData& b)
{
    // Always a single 98 mm page with no item rows. The amount is the head's PaySum, not a row
    // total.
    Document doc{k.name, QSizeF(kPaperW, 98), {}};
    const Record& h = b.head;
    const Money sum = Money::fromVariant(h.value(QStringLiteral("PaySum")));
    Page page;
    PagePen pen(page);
    pen.setOrigin(kLeft, kTop);
    pen.text(0, 0, kBand, 11, l.title, {Face::Kai, 32, true}, kCenter);
    pen.text(0, 12, 95, 5, QStringLiteral("支票号：") + h.text(QStringLiteral("PayBillNo")));
    pen.text(95, 12, 95, 5, QStringLiteral("NO：") + h.text(QStringLiteral("BillNo")), kSong, kRight);
    pen.text(0, 18, 95, 5, l.payWord + QStringLiteral("款金额：") + money2(sum));
    pen.text(95, 18, 95, 5, l.payWord + QStringLiteral("款日期：") + dateText(h, QStringLiteral("BillDate")), kSong, kRight);
    // The blocks stack under y: the party box for 17.4 mm, the amount line to 24.2, the memo to
    // 31, and the second party box ending at 48.4.
    double y = 23.8;
    partyBox(pen, y, l.ownWord, ownParty());
    totalLine(pen, y + 17.4, 6.8, QStringLiteral("金  额"), sum);
    memoLine(pen, y + 24.2, 6.8, QStringLiteral("备  注"), h.text(QStringLiteral("Memo")));
    partyBox(pen, y + 31, l.otherWord, otherParty(h));
    signatures(pen, y + 48.4 + 1.5,
               {QStringLiteral("收款单位（章）："), QStringLiteral("收款人："), QStringLiteral("业务员：") + h.text(QStringLiteral("_EmpName")),
                QStringLiteral("开单人：") + h.text(QStringLiteral("OperAcc"))});
    doc.pages << page;
    return doc;
}

// ------------------------------------------------------------------ style B: the letterhead list

Document letterhead(const Layout& l, const BillKind& k, const BillData& b)
{
    // Ten rows per page. Page subtotals are computed before drawing, so the loop only looks them
    // up by page index.
    constexpr double headerH = 27.8, rowH = 5.82;
    constexpr int perPage = 10;
    Document doc{k.name, QSizeF(kPaperW, 135), {}};
    const Record& h = b.head;
    // Page subtotals in pages of ten, and the grand total.
    Money total, pageAmt;
    double pageQty = 0;
    QStringList amounts, quantities;
    for (int i = 0; i < b.items.size(); ++i) {
        const Money a = rowAmount(k.print, b.items[i]);
        total += a;
        pageAmt += a;
        pageQty += b.items[i].number(QStringLiteral("Quantity"));
        // A subtotal closes after every tenth item and after the last one. For example, 23 items
        // give subtotals for 10, 10 and 3.
        if ((i + 1) % perPage == 0 || i + 1 == b.items.size()) {
            amounts << money2(pageAmt);
            // The page quantity is rounded to four decimals, halves away from zero, and printed
            // with the default pattern.
            quantities << formatNumber(roundHalfAway(pageQty, 4), QString());
            pageAmt = {};
            pageQty = 0;
        }
    }
    const QList<double> e = edges(l.cols, kBand);
    // The last column of each kind wins, and -1 means the layout has none.
    int qtyCol = -1, amtCol = -1;
    for (int i = 0; i < l.cols.size(); ++i) {
        if (l.cols[i].val == Val::Qty)
            qtyCol = i;
        if (l.cols[i].val == Val::Amt)
            amtCol = i;
    }
    // Blanks top the last page up to ten, and a multiple of ten adds none.
    const auto plan = pageSlots(int(b.items.size()), blankRows(Style::Letterhead, int(b.items.size())), perPage);
    for (int p = 0; p < plan.size(); ++p) {
        Page page;
        PagePen pen(page);
        pen.setOrigin(kLeft, kTop);
        pen.text(0, 0, 80, 4.5, QStringLiteral("NO：") + h.text(QStringLiteral("BillNo")));
        pen.text(0, 4, kBand, 7, CompanyName + l.title, {Face::Song, 24, true}, kCenter);
        pen.text(0, 11, kBand, 4.5, company(l.subtitle), kSong, kCenter);
        const QString party = l.partyCaption + h.text(QStringLiteral("_FullName"));
        const QString date = l.date.caption + dateText(h, l.date.field, QStringLiteral("yyyy.MM.dd"));
        // The receipt line shows the pay mode and a right-aligned date in place of the number and
        // the total.
        if (l.receiptLine) {
            pen.text(0, 16, 90, 5, party);
            pen.text(90, 16, 50, 5, QStringLiteral("结算方式：") + h.text(QStringLiteral("_PayModeName")));
            pen.text(140, 16, 50, 5, date, kSong, kRight);
        } else {
            pen.text(0, 16, 70, 5, party);
            pen.text(70, 16, 40, 5, date);
            pen.text(110, 16, 45, 5, QStringLiteral("No：") + h.text(QStringLiteral("BillNo")));
            pen.text(155, 16, 35, 5, QStringLiteral("总金额：") + money2(total), kSong, kRight);
        }
        // The heading row spans from 22 mm down to headerH, which is 5.8 mm.
        row(pen, 22, headerH - 22, l.cols, titles(l.cols), true, kSongSmall);
        double y = headerH;
        for (const Slot& s : plan[p]) {
            row(pen, y, rowH, l.cols, s.item >= 0 ? cells(l.cols, b.items[s.item], k.print, l.negative) : QStringList(), false, kSongSmall);
            y += rowH;
        }
        countRows(page, plan[p]);
        y = headerH + perPage * rowH;
        // Page footer.
        pen.box(0, y, kBand, rowH);
        // The subtotal caption spans from the left edge to the start of the quantity column. qMax
        // uses the first column's edge when there is no quantity column or when it is first.
        pen.text(0, y, e[qMax(1, qtyCol)], rowH, QStringLiteral("小             计"), kSong, kCenter);
        if (qtyCol >= 0)
            pen.text(e[qtyCol], y, e[qtyCol + 1] - e[qtyCol] - 0.8, rowH, p < quantities.size() ? quantities[p] : QString(), kSongSmall, kRight);
        if (amtCol >= 0)
            pen.text(e[amtCol], y, e[amtCol + 1] - e[amtCol] - 0.8, rowH, p < amounts.size() ? amounts[p] : QString(), kSongSmall, kRight);
        y += rowH + 1;
        pen.text(0, y, 140, 5, QStringLiteral("金额总计(大写)：") + TYqMath::MoneyToChinese(total));
        if (l.receiptLine)
            pen.text(140, y, 50, 5, QStringLiteral("总金额：") + money2(total), kSong, kRight);
        y += 5.5;
        pen.text(0, y, 150, 5, l.remark, kSongSmall);
        // The page count is the number of subtotals, one per ten items or part of ten.
        pen.text(152, y, 19, 5, QStringLiteral("共%1页").arg(amounts.size()), kSong, kRight);
        pen.text(172, y, 18, 5, QStringLiteral("第%1页").arg(p + 1), kSong, kRight);
        y += 6;
        // The preparer always comes first, followed by the layout's own signatures.
        QStringList sig{QStringLiteral("制单人：") + h.text(QStringLiteral("OperAcc"))};
        sig << l.signatures;
        signatures(pen, y, sig);
        doc.pages << page;
    }
    return doc;
}

// ------------------------------------------------------------------ the stock forms

Document stockForm(const Layout& l, const BillKind& k, const BillData& b)
{
    // A4 portrait pages filled row by row instead of a fixed row count. A new page starts when the
    // next block would pass bottom = 297 − 2 × 10 = 277 mm.
    constexpr double paperH = 297, margin = 10, headerH = 25.1, headingH = 6.6, rowH = 6.9, summaryH = 22;
    constexpr double band = 190;
    Document doc{k.name, QSizeF(210, 297), {}};
    const Record& h = b.head;
    const bool count = k.print == PrintAmount::Check;
    const Money total = billTotal(k.print, b.items);
    const int n = int(b.items.size());
    const int rows = n + blankRows(Style::StockForm, n);
    Page* page = nullptr;
    // Both are rebuilt by newPage. page is re-taken from doc.pages.last() after each append, since
    // appending can move the list's elements.
    std::unique_ptr<PagePen> pen;
    double y = 0;
    const auto newPage = [&] {
        doc.pages.append(Page());
        page = &doc.pages.last();
        pen = std::make_unique<PagePen>(*page);
        pen->setOrigin(margin, margin);
        pen->text(0, 0, band, 6, CompanyName, kSong, kCenter);
        pen->text(0, 6, band, 9, l.title, {Face::Kai, 29, true}, kCenter);
        // Page numbers count the pages appended so far, starting at 1.
        const int no = int(doc.pages.size());
        pen->text(0, 16, 80, 5, QStringLiteral("单号：") + h.text(QStringLiteral("BillNo")) + QLatin1Char('-') + QString::number(no));
        pen->text(80, 16, 50, 5, (count ? QStringLiteral("盘点日期：") : QStringLiteral("日期：")) + dateText(h, QStringLiteral("BillDate")));
        double x = 130;
        // Head fields share the 60 mm from x 130. Each stock layout in the table has one or two,
        // so two get 30 mm each.
        const double w = 60.0 / l.headFields.size();
        for (const Caption& c : l.headFields) {
            pen->text(x, 16, w, 5, c.caption + h.text(c.field));
            x += w;
        }
        y = headerH;
    };
    const double bottom = paperH - 2 * margin;
    newPage();
    // The column headings once, before the first row.
    const auto drawRow = [&](double at, const QStringList& texts, bool heading, double height) {
        row(*pen, at, height, l.cols, texts, heading, kSong, band);
    };
    drawRow(y, titles(l.cols), true, headingH);
    y += headingH;
    for (int i = 0; i < rows; ++i) {
        // The first page's rows start at 25.1 + 6.6 = 31.7 mm and hold 35 rows before 277 is
        // passed. Later pages start at 25.1, with no heading row, and hold 36.
        if (y + rowH > bottom)
            newPage();
        // Stock forms pass false, so no cell is ever signed here.
        drawRow(y, i < n ? cells(l.cols, b.items[i], k.print, false) : QStringList(), false, rowH);
        (i < n ? page->itemRows : page->blankRows)++;
        y += rowH;
    }
    // The 22 mm summary block is kept whole. If it does not fit, it goes alone at the top of a new
    // page.
    if (y + summaryH > bottom)
        newPage();
    // A stock count's total can be negative, so its words go through signedChinese, which can
    // prefix 负.
    const QString words = count ? signedChinese(total) : TYqMath::MoneyToChinese(total);
    pen->box(0, y, band, 7);
    pen->line(30, y, 30, y + 7);
    pen->text(0, y, 30, 7, count ? QStringLiteral("盈亏金额合计") : QStringLiteral("合         计"), kSong, kCenter);
    pen->text(32, y, 100, 7, QStringLiteral("〈大写:〉") + words);
    pen->text(135, y, 55, 7, QStringLiteral("〈小写:〉￥") + money2(total));
    memoLine(*pen, y + 7, 7, QStringLiteral("备         注"), h.text(QStringLiteral("Memo")));
    signatures(*pen, y + 15.5,
               {QStringLiteral("经办人：") + h.text(QStringLiteral("_EmpName")), QStringLiteral("仓管："),
                QStringLiteral("开单人：") + h.text(QStringLiteral("OperAcc"))});
    return doc;
}

} // namespace

// ------------------------------------------------------------------ public

int blankRows(Style style, int n)
{
    switch (style) {
    // The bill form gets 1 to 6 blanks (6 items give 6), and the settlement gets 1 to 5. The
    // letterhead is topped up to a multiple of ten. The stock form reaches at least 8 rows. The
    // prepayment form has no rows.
    case Style::BillForm: return 6 - n % 6;
    case Style::SettlementForm: return 5 - n % 5;
    case Style::Letterhead: return n % 10 > 0 ? 10 - n % 10 : 0;
    case Style::StockForm: return n < 8 ? 8 - n : 0;
    case Style::PrepaymentForm: return 0;
    }
    return 0;
}

QString signedChinese(Money amount)
{
    // Zero prints as "零". Otherwise a negative amount gets "负" before MoneyToChinese's words.
    if (amount == Money())
        return QStringLiteral("零");
    return (amount < Money() ? QStringLiteral("负") : QString()) + TYqMath::MoneyToChinese(amount);
}

QStringList printableKinds()
{
    QStringList out;
    for (const BillKind* k : kinds())
        out << k->name;
    return out;
}

QStringList formatsOf(const QString& billKind)
{
    // As many names as the kind has layouts, at most three. For example, 销售单 with three layouts
    // gets all three names.
    static const QStringList names{QStringLiteral("格式一"), QStringLiteral("格式二"), QStringLiteral("格式三")};
    return names.mid(0, layoutsOf(billKind).size());
}

QString layoutName(const QString& billKind, int format)
{
    const auto l = layoutsOf(billKind);
    // The layout's class name for that format, or empty for an index out of range.
    return format >= 0 && format < l.size() ? l[format]->className : QString();
}

Document billDocument(const QString& billKind, int format, const BillData& bill)
{
    // Returns an empty Document for an unknown or non-printable kind, or for a format index
    // outside the kind's layouts.
    const auto ls = layoutsOf(billKind);
    const BillKind* k = kindDef(billKind);
    if (!k || format < 0 || format >= ls.size())
        return {};
    const Layout& l = *ls[format];
    switch (l.style) {
    case Style::BillForm:
    case Style::SettlementForm: return billForm(l, *k, bill);
    case Style::PrepaymentForm: return prepaymentForm(l, *k, bill);
    case Style::Letterhead: return letterhead(l, *k, bill);
    case Style::StockForm: return stockForm(l, *k, bill);
    }
    return {};
}

// A negative headRow leaves the head empty. Every item row is copied under the column names the
// Rows reports.
BillData fromRows(const Rows& head, int headRow, const Rows& items)
{
    BillData b;
    if (headRow >= 0)
        for (int c = 0; c < head.columnCount(); ++c)
            b.head.set(head.columnName(c), head.value(headRow, c));
    for (int r = 0; r < items.rowCount(); ++r) {
        Record rec;
        for (int c = 0; c < items.columnCount(); ++c)
            rec.set(items.columnName(c), items.value(r, c));
        b.items << rec;
    }
    return b;
}

namespace {

Record record(const QVariantMap& row)
{
    Record r;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        r.set(it.key(), it.value());
    return r;
}

} // namespace

// Fills the head with display names keyed by an underscore prefix and fills missing drug columns
// on the rows. Only the first party column the head has is used, ProviderNo before ClientNo, and
// the loop stops there. Each party field is stored trimmed under "_" plus its source column name.
void resolveNames(const QSqlDatabase& db, const QString& billKind, BillData& b)
{
    Record& h = b.head;
    // The party: supplier or customer, by the code the bill names (compared trimmed, any case).
    static const QList<std::pair<QString, lookup::Coded>> parties{{QStringLiteral("ProviderNo"), lookup::Coded::Provider},
                                                                  {QStringLiteral("ClientNo"), lookup::Coded::Client}};
    for (const auto& [column, coded] : parties) {
        if (!h.has(column))
            continue;
        const QVariantMap p = lookup::rowOf(db, coded, h.text(column));
        for (const char* c : {"FullName", "Addr", "Phone", "TaxPayNo", "Bank", "ACC"})
            h.set(QLatin1Char('_') + QString::fromLatin1(c), sql::value(p, QString::fromLatin1(c)).toString().trimmed());
        break;
    }
    // These names are set on every call, whatever code columns the head has.
    h.set(QStringLiteral("_EmpName"), lookup::nameOf(db, lookup::Coded::Emp, h.text(QStringLiteral("EmpNo"))));
    h.set(QStringLiteral("_StoreName"), lookup::nameOf(db, lookup::Coded::Store, h.text(QStringLiteral("StoreNo"))));
    h.set(QStringLiteral("_StoreOutName"), lookup::nameOf(db, lookup::Coded::Store, h.text(QStringLiteral("StoreNo_Out"))));
    h.set(QStringLiteral("_StoreInName"), lookup::nameOf(db, lookup::Coded::Store, h.text(QStringLiteral("StoreNo_In"))));
    h.set(QStringLiteral("_PayModeName"), lookup::nameOf(db, lookup::Coded::PayMode, h.text(QStringLiteral("PayModeNo"))));
    const bills::BillKind* kind = bills::byName(billKind);
    // The refund text is set only when RefundMode is present and not null. It takes the text of
    // the matching choice for the kind's side, or stays empty when none matches.
    if (kind && h.has(QStringLiteral("RefundMode")) && !h.value(QStringLiteral("RefundMode")).isNull()) {
        // The refund modes of the return's side of the trade.
        const int m = h.value(QStringLiteral("RefundMode")).toInt();
        QString text;
        for (const billfamily::Choice& c : billfamily::refundChoices(kind->side))
            if (c.value == m)
                text = c.text;
        h.set(QStringLiteral("_RefundText"), text);
    }
    // The drugs of the rows: one read for all of them.
    QSet<QString> codes;
    // Codes are upper-cased into a set, so duplicates and case variants become one bind.
    for (const Record& r : b.items)
        if (r.has(QStringLiteral("PdtNo")) && !r.text(QStringLiteral("PdtNo")).isEmpty())
            codes.insert(r.text(QStringLiteral("PdtNo")).toUpper());
    if (codes.isEmpty())
        return;
    // One bind and one codeEquals predicate per code, joined with OR, so every drug comes back in
    // a single query.
    const QVariantList binds(codes.begin(), codes.end());
    // Each code through the drugs' code index.
    QStringList match;
    for (qsizetype i = 0; i < binds.size(); ++i)
        match << Dialect::of(db).codeEquals(QStringLiteral("P.PdtNo"));
    const QList<QVariantMap> pdts = sql::rows(
        db,
        QStringLiteral("SELECT P.PdtNo, P.PdtName, P.PdtSpec, P.Manufacturer, C.PdtClsName FROM TF_Pdt P "
                       "LEFT JOIN TDT_PdtCls C ON C.PdtClsNo=P.PdtClsNo WHERE %1")
            .arg(match.join(QStringLiteral(" OR "))),
        binds);
    QHash<QString, QVariantMap> byCode;
    for (const QVariantMap& p : pdts)
        byCode.insert(sql::value(p, QStringLiteral("PdtNo")).toString().trimmed().toUpper(), p);
    for (Record& r : b.items) {
        const QVariantMap p = byCode.value(r.text(QStringLiteral("PdtNo")).toUpper());
        // Only columns that are missing or null on the row are filled; values the row already has
        // stay. A code with no match gets its values from an empty map.
        for (const char* c : {"PdtName", "PdtSpec", "Manufacturer", "PdtClsName"}) {
            const QString col = QString::fromLatin1(c);
            if (!r.has(col) || r.value(col).isNull())
                r.set(col, sql::value(p, col).toString());
        }
    }
}

std::optional<BillData> loadBill(const QSqlDatabase& db, const bills::BillKind& kind, const QString& billNo)
{
    // nullopt when readBill finds no bill. Names are resolved only after head and items are
    // converted to Records.
    const auto stored = bills::readBill(db, kind, billNo);
    if (!stored)
        return std::nullopt;
    BillData b;
    b.head = record(stored->head);
    for (const QVariantMap& row : stored->items)
        b.items << record(row);
    resolveNames(db, kind.name, b);
    return b;
}

std::optional<BillData> loadBill(const QSqlDatabase& db, const QString& billKind, const QString& billNo)
{
    // Kinds without a print rule give nullopt before any read.
    const BillKind* k = kindDef(billKind);
    return k ? loadBill(db, *k, billNo) : std::nullopt;
}

} // namespace printing
