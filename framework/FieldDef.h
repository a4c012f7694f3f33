#pragma once
// What a window needs to know to show and edit one column of a row set: its title, width,
// whether it may be typed into, how numbers are shown, and for calculated columns how the
// value is made.

#include "core/Money.h"

#include <QString>
#include <QVariant>
#include <functional>

class RowSet;

enum class FieldFormat {
    Plain,      // as stored
    Quantity,   // the quantity format of the settings (QtyFormat)
    Amount,     // the money format of the settings (AmtFormat)
    Mask        // FieldDef::mask, e.g. "#0.00"
};

struct FieldDef {
    QString name;             // column name (canonical spelling) or the calculated field's name
    QString label;            // column title / field label
    int width = 80;           // pixels in a grid
    bool readOnly = false;    // never typed into (bill number, calculated fields, operator)
    bool visible = true;      // shown in a grid without a stored layout
    FieldFormat format = FieldFormat::Plain;
    QString mask;             // for FieldFormat::Mask
    int maxLength = 0;        // text width from the schema; 0 = no limit
    // Calculated fields: the value for a row (row index into the set). Empty for stored columns.
    std::function<QVariant(const RowSet&, int row)> calc;

    bool isCalculated() const { return bool(calc); }
    // The value as shown: numbers through their format, dates as yyyy-MM-dd, texts as they are.
    QString display(const QVariant& v) const;
};

