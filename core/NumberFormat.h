#pragma once
// Display formats of quantities, prices and amounts.
//
// A pattern is "#,##0" followed, when decimals are wanted, by "." and one "0" per fixed decimal
// (and optionally "#" per further decimal shown only when not zero). The empty pattern means the
// default: the shortest text that reads back as the same number. Numbers are always written with
// "." and ",": these texts go to screens and prints that are compared across workstations.

#include <QString>

// "#,##0.00" for 2, "#,##0" for 0, "" (default formatting) for a negative count.
QString formatPattern(int points);

// Applies a pattern made by formatPattern (or of the same kind). Rounds half away from zero on
// the decimal value the double stands for, so 1.005 at two decimals gives "1.01".
QString formatNumber(double value, const QString& pattern);

// value rounded half away from zero to a fixed number of decimals (0..15), plain digits with "."
// and a leading "-" for negatives (never "-0.00"). Non-finite values give "0".
QString formatFixed(double value, int decimals);
