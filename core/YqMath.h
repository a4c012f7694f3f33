#pragma once
// TYqMath: amounts written out in Chinese capital figures, as on invoices and receipts.

#include "core/Money.h"

#include <QString>

class TYqMath {
public:
    TYqMath() = delete;

    // The amount's sign is ignored; it is rounded to cents half away from zero (0.005 gives
    // 零角壹分). Only the last twelve digits of the whole part take part, so amounts of 10^12 or
    // more lose their leading digits. Examples: 12345.67 壹万贰仟叁佰肆拾伍元陆角柒分,
    // 1005 壹仟零伍元整, 100000 拾万元整, 0.05 零角伍分, 0 整.
    static QString MoneyToChinese(double amount);
    static QString MoneyToChinese(Money amount);
    // The same for an amount already in whole cents (sign ignored).
    static QString CentsToChinese(qint64 cents);
};
