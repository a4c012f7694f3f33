/*
 * Turns a JSON sale into a SettleInput, refusing unknown keys and wrong value types before any
 * database work. Each line is completed as the counter screen would complete it, and the sale is
 * settled through SettlePos. The answer is the settled bill read back by BillJson. Every refusal
 * is a BusinessError thrown before SettlePos writes. BillJson rebuilds each item's amount from its
 * stored quantity, price and rate, and sums them into the bill's amount.
 */
#include "pos/PosJson.h"

#include "core/Dialect.h"
#include "core/FieldRules.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/Text.h"
#include "pos/uPublic_Pos.h"

#include <QJsonArray>
#include <cmath>

namespace pos {

namespace {

// A key that is missing gives an empty string. A number becomes its text through QVariant.
QString str(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toVariant().toString(); }

// A number given as a number or as text; def when missing; false when present but not a number
// (true/false, an array or an object are none).
bool number(const QJsonObject& o, const char* key, double def, double* out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        *out = def;
        return true;
    }
    // A JSON number is taken only when finite.
    if (v.isDouble()) {
        *out = v.toDouble();
        return std::isfinite(*out);
    }
    if (!v.isString())
        return false;
    // Text is read as parseQuantity reads it: "2.5" gives 2.5, and "abc" gives false.
    return parseQuantity(v.toString(), out);
}

const QString kUnknownFieldMsg = QStringLiteral("未知的字段: ");
const QString kBadValueMsg = QStringLiteral("字段值无效: ");

// The keys a part of the sale may carry; anything else is refused by name, so that a misspelt
// key ("Quantiy") never sells at a default. Values must be texts or numbers; a line's
// "TraceCodes" is a list of texts, read by the line.
void checkKeys(const QJsonObject& o, std::initializer_list<const char*> allowed)
{
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        bool known = false;
        for (const char* a : allowed)
            known = known || it.key() == QLatin1String(a);
        if (!known)
            throw BusinessError(kUnknownFieldMsg + it.key(), QStringLiteral("提醒"));
        const QJsonValue v = it.value();
        // Null values pass here, and number() then treats them as missing. TraceCodes is the only
        // key that may hold an array, and its items are checked where the line reads it.
        if (v.isBool() || (v.isArray() && it.key() != QLatin1String("TraceCodes")) || v.isObject())
            throw BusinessError(kBadValueMsg + it.key(), QStringLiteral("提醒"));
    }
}

} // namespace

QJsonObject SettleJson(const QSqlDatabase& db, const QJsonObject& sale, const QString& operAcc, const QString& defaultStore)
{
    // Top-level keys other than header and lines are refused by name, the same way as keys inside
    // them.
    for (auto it = sale.constBegin(); it != sale.constEnd(); ++it)
        if (it.key() != QLatin1String("header") && it.key() != QLatin1String("lines"))
            throw BusinessError(kUnknownFieldMsg + it.key(), QStringLiteral("提醒"));
    if (sale.contains(QLatin1String("header")) && !sale.value(QLatin1String("header")).isObject())
        throw BusinessError(kBadValueMsg + QStringLiteral("header"), QStringLiteral("提醒"));
    if (sale.contains(QLatin1String("lines")) && !sale.value(QLatin1String("lines")).isArray())
        throw BusinessError(kBadValueMsg + QStringLiteral("lines"), QStringLiteral("提醒"));
    // A missing header becomes an empty object, so every header field takes its default.
    const QJsonObject h = sale.value(QLatin1String("header")).toObject();
    checkKeys(h, {"StoreNo", "ClientNo", "EmpNo", "IllName", "Sex", "Old", "Phone", "ChckDate", "History", "Doctor", "Content", "BuyerName",
                   "BuyerIdNo"});
    SettleInput in;
    in.operAcc = operAcc;
    in.storeNo = str(h, "StoreNo").trimmed();
    // A blank or missing StoreNo falls back to the caller's default store. SettlePos still refuses
    // it if neither names a store.
    if (in.storeNo.isEmpty())
        in.storeNo = defaultStore;
    in.header.clientNo = str(h, "ClientNo").trimmed();
    in.header.empNo = str(h, "EmpNo").trimmed();
    in.header.illName = str(h, "IllName");
    in.header.sex = str(h, "Sex");
    {
        double old = 0;
        // Old must be a whole number from 0 to kMaxAge: 30 passes, 30.5 and -1 fail, and a missing
        // age gives 0.
        if (!number(h, "Old", 0, &old) || old != std::floor(old) || old < 0 || old > fieldrules::kMaxAge)
            throw BusinessError(QStringLiteral("年龄不正确!"), QStringLiteral("提醒"));
        in.header.old = int(old);
    }
    in.header.phone = str(h, "Phone");
    const QString chck = str(h, "ChckDate").trimmed();
    if (!chck.isEmpty()) {
        // ChckDate is optional. When it is given, it must read as a date.
        in.header.chckDate = Dialect::readDate(chck);
        if (!in.header.chckDate.isValid())
            throw BusinessError(QStringLiteral("处方日期格式错误: ") + chck, QStringLiteral("提醒"));
    }
    in.header.history = str(h, "History");
    in.header.doctor = str(h, "Doctor");
    in.header.content = str(h, "Content");
    in.header.buyerName = str(h, "BuyerName");
    in.header.buyerIdNo = str(h, "BuyerIdNo");

    // A missing lines array iterates nothing, and SettlePos then refuses the empty sale.
    for (const QJsonValue& v : sale.value(QLatin1String("lines")).toArray()) {
        if (!v.isObject())
            throw BusinessError(kBadValueMsg + QStringLiteral("lines"), QStringLiteral("提醒"));
        const QJsonObject o = v.toObject();
        checkKeys(o, {"PdtNo", "Code", "BatchNo", "UnitName", "Quantity", "Agio", "Price", "TraceCodes"});
        PosLine l;
        l.pdtNo = str(o, "PdtNo").trimmed();
        l.batchNo = str(o, "BatchNo").trimmed();
        // PdtNo wins when given. Code is resolved only when PdtNo is blank, and a BatchNo given
        // with the line is kept either way.
        if (l.pdtNo.isEmpty()) {
            const QString code = str(o, "Code");
            const Resolved r = resolveCode(db, code);
            if (r.pdtNo.isEmpty())
                throw BusinessError(kUnknownDrugMsg + code.trimmed(), QStringLiteral("提醒"));
            l.pdtNo = r.pdtNo;
        }
        l.unitName = str(o, "UnitName").trimmed();
        // Quantity defaults to 1 and must be above zero and within the column's limit.
        if (!number(o, "Quantity", 1, &l.quantity) || !validQuantity(l.quantity))
            throw BusinessError(kBadQtyMsg, kBadQtyCaption);
        // A missing rate is 100. A rate that is given must be a number and then pass the range
        // rule.
        if (!number(o, "Agio", 100, &l.agio))
            throw BusinessError(kAgioNotNumberMsg, QStringLiteral("提醒"));
        if (!fieldrules::agioInRange(l.agio))
            throw BusinessError(kAgioRangeMsg, QStringLiteral("提醒"));
        // A null Price counts as not given, so completeLine prices the line from its unit.
        const bool priceGiven = o.contains(QLatin1String("Price")) && !o.value(QLatin1String("Price")).isNull();
        if (priceGiven) {
            double p = 0;
            if (!number(o, "Price", 0, &p))
                throw BusinessError(QStringLiteral("单价不正确!"), QStringLiteral("提醒"));
            // The column rule is applied to the double before it becomes Money.
            fieldrules::requireColumn(QStringLiteral("T_Sale_PosItem"), QStringLiteral("Price"), p);
            l.price = Money::fromDouble(p);
        }
        if (o.contains(QLatin1String("TraceCodes"))) {
            const QJsonValue codes = o.value(QLatin1String("TraceCodes"));
            if (!codes.isArray())
                throw BusinessError(kBadValueMsg + QStringLiteral("TraceCodes"), QStringLiteral("提醒"));
            for (const QJsonValue& c : codes.toArray()) {
                if (!c.isString())
                    throw BusinessError(kBadValueMsg + QStringLiteral("TraceCodes"), QStringLiteral("提醒"));
                // Codes are trimmed here. Their count against the quantity is checked in
                // SettlePos.
                l.traceCodes << c.toString().trimmed();
            }
        }
        // Fills the name, spec, base unit and, when no price was given, the price, then computes
        // the amount. An unknown PdtNo is refused there.
        completeLine(db, l, priceGiven);
        in.lines << l;
    }
    const SettleResult r = SettlePos(db, in);
    // Batches near expiry the sale took are said as the counter says them.
    if (!r.warnings.isEmpty())
        ShowMsg(r.warnings.join(QStringLiteral("\r\n")), salerule::kCounterCaption, MsgIcon::Warning);
    return BillJson(db, r.billNo);
}

QJsonObject BillJson(const QSqlDatabase& db, const QString& billNo)
{
    QJsonObject o;
    QSqlQuery h = sql::exec(db,
                            QStringLiteral("SELECT BillNo, BillDate, StoreNo, ClientNo, EmpNo, OperAcc, IsAudit, IllName, Sex, Old,"
                                           " Phone, ChckDate, History, Doctor, Content, BuyerName, BuyerIdNo FROM T_Sale_Pos WHERE BillNo = ?"),
                            {billNo});
    // An unknown bill number gives an empty object.
    if (!h.next())
        return o;
    o.insert(QStringLiteral("BillNo"), text(h, 0));
    // Only the date part of BillDate is returned, as yyyy-MM-dd.
    o.insert(QStringLiteral("BillDate"), Dialect::readDate(h.value(1)).date().toString(Qt::ISODate));
    o.insert(QStringLiteral("StoreNo"), text(h, 2));
    o.insert(QStringLiteral("ClientNo"), text(h, 3));
    o.insert(QStringLiteral("EmpNo"), text(h, 4));
    o.insert(QStringLiteral("OperAcc"), text(h, 5));
    o.insert(QStringLiteral("IsAudit"), h.value(6).toInt());
    o.insert(QStringLiteral("IllName"), text(h, 7));
    o.insert(QStringLiteral("Sex"), text(h, 8));
    o.insert(QStringLiteral("Old"), h.value(9).toInt());
    o.insert(QStringLiteral("Phone"), text(h, 10));
    const QDateTime chck = Dialect::readDate(h.value(11));
    // A bill without a valid prescription date gives an empty string rather than a date.
    o.insert(QStringLiteral("ChckDate"), chck.isValid() ? chck.date().toString(Qt::ISODate) : QString());
    o.insert(QStringLiteral("History"), text(h, 12));
    o.insert(QStringLiteral("Doctor"), text(h, 13));
    o.insert(QStringLiteral("Content"), text(h, 14));
    o.insert(QStringLiteral("BuyerName"), text(h, 15));
    o.insert(QStringLiteral("BuyerIdNo"), text(h, 16));
    // Releases the header query before the item query runs on the same connection.
    h.finish();

    QJsonArray items;
    Money total;
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT PdtNo, UnitName, BatchNo, Quantity, Price, Agio, Cost FROM T_Sale_PosItem"
                                           " WHERE BillNo = ? ORDER BY ID"),
                            {billNo});
    while (q.next()) {
        const double qty = q.value(3).toDouble();
        const Money price = Money::fromVariant(q.value(4));
        const double agio = q.value(5).toDouble();
        // Each item's amount is recomputed from quantity, price and rate with lineAmount, the same
        // way the sale computed it, and the bill's Amount is their sum.
        const Money amount = lineAmount(qty, price, agio);
        total += amount;
        items.append(QJsonObject{{QStringLiteral("PdtNo"), text(q, 0)},
                                 {QStringLiteral("UnitName"), text(q, 1)},
                                 {QStringLiteral("BatchNo"), text(q, 2)},
                                 {QStringLiteral("Quantity"), qty},
                                 {QStringLiteral("Price"), price.toDouble()},
                                 {QStringLiteral("Agio"), agio},
                                 {QStringLiteral("Amount"), amount.toDouble()},
                                 {QStringLiteral("Cost"), Money::fromVariant(q.value(6)).toDouble()}});
    }
    o.insert(QStringLiteral("Amount"), total.toDouble());
    o.insert(QStringLiteral("items"), items);
    QJsonArray codes;
    // The bill's trace codes, in the order they were written.
    QSqlQuery t = sql::exec(db, QStringLiteral("SELECT TraceCode FROM TF_TraceFlow WHERE BillNo = ? ORDER BY ID"), {billNo});
    while (t.next())
        codes.append(text(t, 0));
    o.insert(QStringLiteral("TraceCodes"), codes);
    return o;
}

} // namespace pos
