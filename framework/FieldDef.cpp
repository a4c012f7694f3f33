/*
 * Turns a stored column value into the text a grid shows, using the field's number format.
 */
#include "framework/FieldDef.h"

#include "core/Money.h"
#include "core/NumberFormat.h"
#include "core/uPublic_Var.h"

#include <QDateTime>

QString FieldDef::display(const QVariant& v) const
{
    // Null or invalid values show as empty text.
    if (v.isNull() || !v.isValid())
        return {};
    const int t = v.typeId();
    const bool number = t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Float;
    // Only numeric variants go through the format. A number held as text is shown as it is.
    if (number) {
        switch (format) {
        case FieldFormat::Quantity: return formatNumber(v.toDouble(), QtyFormat);
        case FieldFormat::Amount: return formatNumber(v.toDouble(), AmtFormat);
        case FieldFormat::Mask: return formatNumber(v.toDouble(), mask);
        case FieldFormat::Plain:
            // Plain doubles go through formatNumber with an empty mask, while integers keep their
            // plain text.
            if (t == QMetaType::Double)
                return formatNumber(v.toDouble(), QString());
            return v.toString();
        }
    }
    if (t == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // A midnight time counts as a bare day and shows as the date only.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (t == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

