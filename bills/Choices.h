#pragma once
// The fixed choice lists of a bill's header columns: the value stored, the text shown (the
// windows' boxes, the command line's check of its input, the prints).

#include "bills/Catalogue.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace billfamily {

struct Choice {
    QString text;
    int value = 0;
};
using Choices = QList<Choice>;
// Orders: "正常" 0, "中止" 1.
const Choices& stopChoices();
// Purchase returns: "冲应付" 0, "转预付" 1, "退现款" 2.
const Choices& buyRefundChoices();
// Sales returns: "冲应收" 0, "转预收" 1, "退现款" 2.
const Choices& saleRefundChoices();
// The text of a stored value; empty when the value is none of the list's.
QString choiceText(const Choices& list, const QVariant& value);
bool isChoice(const Choices& list, const QVariant& value);
// A return's refund modes on its side of the trade.
const Choices& refundChoices(bills::Side side);

} // namespace billfamily
