/*
 * Keeps the fixed choice lists as function-local statics returned by reference, and checks or
 * names a stored value against one. isChoice decides membership, and choiceText relies on that
 * check before it cuts the value to int.
 */
#include "bills/Choices.h"

namespace billfamily {

const Choices& stopChoices()
{
    static const Choices c{{QStringLiteral("正常"), 0}, {QStringLiteral("中止"), 1}};
    return c;
}

const Choices& buyRefundChoices()
{
    static const Choices c{{QStringLiteral("冲应付"), 0}, {QStringLiteral("转预付"), 1}, {QStringLiteral("退现款"), 2}};
    return c;
}

const Choices& saleRefundChoices()
{
    static const Choices c{{QStringLiteral("冲应收"), 0}, {QStringLiteral("转预收"), 1}, {QStringLiteral("退现款"), 2}};
    return c;
}

bool isChoice(const Choices& list, const QVariant& value)
{
    if (value.isNull())
        return false;
    bool ok = false;
    // The value is read as a double, so 1, 1.0 and "1" all match the choice 1. A value like 1.5
    // equals no integer choice and is refused here, before choiceText's int() would turn it into
    // 1.
    const double d = value.toDouble(&ok);
    if (!ok)
        return false;
    for (const Choice& c : list)
        if (d == c.value)
            return true;
    return false;
}

QString choiceText(const Choices& list, const QVariant& value)
{
    if (!isChoice(list, value))
        return {};
    const int v = int(value.toDouble());
    for (const Choice& c : list)
        if (c.value == v)
            return c.text;
    return {};
}

const Choices& refundChoices(bills::Side side)
{
    // Any side other than Buy, including None, gets the sales list.
    return side == bills::Side::Buy ? buyRefundChoices() : saleRefundChoices();
}

} // namespace billfamily
