/*
 * Checks values before they are stored, using rules keyed by column name and schema type. kindOf
 * sorts a numeric column into a kind by its name first and its type second. checkNumber parses the
 * value and applies that kind's range, checkText counts code points and looks for control
 * characters, and checkColumn picks between them by the column's type. requireColumn finds the
 * column in the schema and turns a refusal into a BusinessError. Messages name the column by the
 * caller's label, or else by its caption from the table.
 */
#include "core/FieldRules.h"

#include "core/DbError.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace fieldrules {

namespace {

// Case-insensitive, so column names match however the schema or the caller cases them.
bool is(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool isIntegral(schema::ColType t)
{
    return t == schema::ColType::Long || t == schema::ColType::Short || t == schema::ColType::Byte;
}

bool isNumeric(schema::ColType t)
{
    return isIntegral(t) || t == schema::ColType::Double || t == schema::ColType::Money;
}

QString num(double v)
{
    // Whole values below 1e15 print without decimals, so 1e9 prints as 1000000000. Other values
    // print with six decimals and the trailing zeros cut, so 1e-6 prints as 0.000001 and 0.01 as
    // 0.01.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(v, 'f', 0);
    return QString::number(v, 'f', 6).remove(QRegularExpression(QStringLiteral("0+$")));
}

const QHash<QString, QString>& captions()
{
    // Built once on first use; keys are upper-cased so that caption() can look them up whatever
    // the letter case.
    static const QHash<QString, QString> c = [] {
        QHash<QString, QString> h;
        const char* pairs[][2] = {
            {"Quantity", "数量"},        {"StockQty", "库存数量"},     {"UpperLimit", "库存上限"},
            {"LowerLimit", "库存下限"},  {"Price", "单价"},           {"BuyPrice", "进价"},
            {"SalePrice1", "零售价"},    {"SalePrice2", "批发价"},     {"SalePrice3", "会员价"},
            {"SalePrice4", "最低售价"},  {"GSP_JobPrice", "批准价格"}, {"Cost", "成本价"},
            {"Amount", "金额"},          {"Amt", "金额"},             {"PaySum", "本次付款"},
            {"BillAmt", "单据金额"},     {"BackAmt", "退货金额"},      {"CopeAmt", "应付金额"},
            {"PaidAmt", "已付金额"},     {"PaidBackAmt", "已退金额"},  {"Rate", "换算比例"},
            {"Agio", "折扣"},            {"GatheringTerm", "收款期限"}, {"CYC", "养护周期"},
            {"GSP_Validity", "有效期(月)"}, {"IsPaid", "是否已付款"},   {"IsStop", "中止"},
            {"IsAudit", "审核"},         {"IsDoctor", "处方药"},       {"Old", "年龄"},
            {"Memo", "备注"},            {"BillNo", "单号"},           {"PdtNo", "药品编号"},
            {"PdtName", "药品名称"},     {"PdtSpec", "规格"},          {"UnitName", "单位"},
            {"BatchNo", "批号"},         {"ManuDate", "生产日期"},     {"AbateDate", "有效期"},
            {"StoreNo", "仓库"},         {"EmpNo", "业务员"},          {"ClientNo", "客户编号"},
            {"ProviderNo", "供应商编号"}, {"OperAcc", "操作员"},       {"IllName", "病人姓名"},
            {"Sex", "性别"},             {"Phone", "电话"},            {"History", "病史"},
            {"Doctor", "医生姓名"},      {"Content", "处方内容"},      {"Barcode", "条形码"},
            {"HelpCode", "拼音码"},      {"ShortName", "简称"},        {"FullName", "全称"},
            {"Address", "地址"},         {"Tel", "电话"},              {"Fax", "传真"},
            {"Linkman", "联系人"},       {"EmpName", "姓名"},          {"StoreName", "仓库名称"},
            {"Factory", "生产厂家"},     {"PdtAddr", "产地"},          {"OrderBillNo", "订单号"},
            {"PickBillNo", "销售单号"},  {"PdtClass", "药品类别"},     {"Approval", "批准文号"},
        };
        for (const auto& p : pairs)
            h.insert(QString::fromLatin1(p[0]).toUpper(), QString::fromUtf8(p[1]));
        return h;
    }();
    return c;
}

} // namespace

NumberKind kindOf(const QString& c, schema::ColType type)
{
    // Name rules come before type rules, so a Money column named Price is a Price rather than an
    // Amount. Among unnamed columns, Double is treated as a quantity, Byte as a flag, and Long or
    // Short as Integer.
    if (!isNumeric(type))
        return NumberKind::None;
    if (is(c, "Quantity") || is(c, "StockQty") || is(c, "UpperLimit") || is(c, "LowerLimit"))
        return NumberKind::Quantity;
    if (is(c, "Price") || is(c, "BuyPrice") || is(c, "SalePrice1") || is(c, "SalePrice2") || is(c, "SalePrice3")
        || is(c, "SalePrice4") || is(c, "GSP_JobPrice"))
        return NumberKind::Price;
    if (is(c, "Cost"))
        return NumberKind::Cost;
    if (is(c, "Rate"))
        return NumberKind::Rate;
    if (is(c, "Agio"))
        return NumberKind::Agio;
    if (is(c, "GatheringTerm") || is(c, "CYC") || is(c, "GSP_Validity"))
        return NumberKind::Term;
    if (is(c, "Old"))
        return NumberKind::Age;
    if (type == schema::ColType::Byte)
        return NumberKind::Flag;
    if (type == schema::ColType::Money)
        return NumberKind::Amount;
    if (type == schema::ColType::Double)
        return NumberKind::Quantity;
    return NumberKind::Integer;
}

QString caption(const QString& column)
{
    return captions().value(column.toUpper(), column);
}

std::optional<QString> checkNumber(const QString& column, schema::ColType type, const QVariant& value, const QString& label)
{
    const NumberKind kind = kindOf(column, type);
    if (kind == NumberKind::None)
        return std::nullopt;
    const QString cap = label.isEmpty() ? caption(column) : label;
    // A label, where given, replaces the caption. Only the Quantity column itself gets the fixed
    // quantity message; other quantity columns use their caption.
    const QString bad = kind == NumberKind::Quantity && is(column, "Quantity") ? QStringLiteral("数量不正确！")
                                                                              : cap + QStringLiteral("不正确!");
    if (value.isNull() || !value.isValid())
        return std::nullopt;   // stored as the column's default (0)
    // A bool is refused except for flags, since it would convert to 0 or 1 and pass as a number.
    if (value.typeId() == QMetaType::Bool && kind != NumberKind::Flag)
        return bad;
    bool ok = false;
    // Text is trimmed and parsed, so " 12.5 " gives 12.5, while "abc" or an empty text fails. The
    // isfinite test then refuses infinities and NaN.
    const double v = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return bad;
    const bool whole = v == std::floor(v);
    auto above = [&](double max) { return cap + QStringLiteral("不能大于") + num(max) + QLatin1Char('!'); };
    auto below = [&](double min) { return cap + QStringLiteral("不能小于") + num(min) + QLatin1Char('!'); };
    switch (kind) {
    case NumberKind::Quantity:
        // 2e9 reports the above message with 1000000000, and -2e9 the below message with
        // -1000000000.
        if (std::fabs(v) > kMaxQuantity)
            return v > 0 ? above(kMaxQuantity) : below(-kMaxQuantity);
        return std::nullopt;
    case NumberKind::Price:
        if (v < 0)
            return cap + QStringLiteral("必须大于或等于零!");
        if (v > kMaxPrice)
            return above(kMaxPrice);
        return std::nullopt;
    case NumberKind::Cost:
        if (std::fabs(v) > kMaxPrice)
            return v > 0 ? above(kMaxPrice) : below(-kMaxPrice);
        return std::nullopt;
    case NumberKind::Amount:
        if (std::fabs(v) > kMaxAmount)
            return v > 0 ? above(kMaxAmount) : below(-kMaxAmount);
        return std::nullopt;
    case NumberKind::Rate:
        // Zero and negatives get the must-be-above-zero message; 0.0000005 passes that test and
        // then gets the below message printed with 0.000001.
        if (!(v > 0))
            return cap + QStringLiteral("必须大于零!");
        if (v < kMinRate)
            return below(kMinRate);
        if (v > kMaxRate)
            return above(kMaxRate);
        return std::nullopt;
    case NumberKind::Agio:
        if (!agioInRange(v))
            return QStringLiteral("折扣必须大于0并且少于或等于100!");
        return std::nullopt;
    case NumberKind::Term:
        // A fractional term such as 30.5 gets the plain bad-value message before the range checks
        // run.
        if (!whole)
            return bad;
        if (v < 0)
            return cap + QStringLiteral("必须大于或等于零!");
        if (v > kMaxTerm)
            return above(kMaxTerm);
        return std::nullopt;
    case NumberKind::Flag:
        if (v != 0 && v != 1)
            return cap + QStringLiteral("只能是0或1!");
        return std::nullopt;
    case NumberKind::Age:
        if (!whole || v < 0 || v > kMaxAge)
            return bad;
        return std::nullopt;
    case NumberKind::Integer: {
        // Only Long and Short columns reach this case. Long keeps the qint32 range, and Short
        // narrows it to -32768..32767.
        double lo = std::numeric_limits<qint32>::min(), hi = std::numeric_limits<qint32>::max();
        if (type == schema::ColType::Short) {
            lo = -32768;
            hi = 32767;
        }
        if (!whole || v < lo || v > hi)
            return bad;
        return std::nullopt;
    }
    case NumberKind::None: break;
    }
    return std::nullopt;
}

bool agioInRange(double agio)
{
    return std::isfinite(agio) && agio >= kMinAgio && agio <= kMaxAgio;
}

// Refuses C0 controls, DEL and the C1 range 0x80..0x9f; with multiLine, newline, carriage return
// and tab are let through.
bool hasControlCharacters(const QString& text, bool multiLine)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (multiLine && (u == '\n' || u == '\r' || u == '\t'))
            continue;
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u <= 0x9f))
            return true;
    }
    return false;
}

std::optional<QString> checkText(const QString& column, const QString& value, int width, bool multiLine, const QString& label)
{
    const QString cap = label.isEmpty() ? caption(column) : label;
    if (hasControlCharacters(value, multiLine))
        return cap + QStringLiteral("不能含有控制字符!");
    if (width > 0) {
        // Counts code points: a high surrogate followed by a low one counts as one character, so a
        // character outside the Basic Multilingual Plane adds 1 toward width, not 2.
        qsizetype n = 0;
        for (qsizetype i = 0; i < value.size(); ++i, ++n)
            if (value.at(i).isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate())
                ++i;
        if (n > width)
            return cap + QStringLiteral("不能超过") + QString::number(width) + QStringLiteral("个字符!");
    }
    return std::nullopt;
}

std::optional<QString> checkColumn(const schema::Column& column, const QVariant& value, const QString& label)
{
    using schema::ColType;
    switch (column.type) {
    // A null text is not checked, and a Text column with no size in the schema is held to 20
    // characters.
    case ColType::Text:
        // Line breaks and tabs are part of texts (a name over two lines comes and goes through
        // CSV as it is); every other control character is refused.
        return value.isNull() ? std::nullopt
                              : checkText(column.name, value.toString(), column.size > 0 ? column.size : 20, true, label);
    // Memo texts have no width limit, only the control-character check.
    case ColType::Memo:
        return value.isNull() ? std::nullopt : checkText(column.name, value.toString(), 0, true, label);
    // Every other type, dates included, goes to checkNumber, which accepts anything that kindOf
    // calls None.
    default: return checkNumber(column.name, column.type, value, label);
    }
}

void requireColumn(const QString& table, const QString& column, const QVariant& value, const QString& label)
{
    // An unknown table or column is let through without a check. The column name is matched
    // ignoring case, and a refusal is thrown with the caption 提醒.
    const schema::Table* t = schema::findTable(table);
    if (!t)
        return;
    for (const schema::Column& c : t->columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
            if (const auto msg = checkColumn(c, value, label))
                throw BusinessError(*msg, QStringLiteral("提醒"));
            return;
        }
}

} // namespace fieldrules
