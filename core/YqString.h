#pragma once
// TYqString: text tests and SQL text surgery shared by every window.

#include <QString>

class TYqString {
public:
    TYqString() = delete;

    // Plain, locale-independent conversions, so that a value typed or stored on one workstation
    // reads the same on every other: optional sign, digits, "." as decimal point, optional
    // exponent; no group separators. Surrounding blanks are ignored.
    static bool IsFloat(const QString& text);
    static bool IsInteger(const QString& text);          // fits a 32-bit int
    static double FloatOrZero(const QString& text);
    static int IntegerOrZero(const QString& text);
    // "yyyy-MM-dd" or "yyyy/M/d" (one or two digits for month and day, one separator kind),
    // and a date that exists.
    static bool IsDate(const QString& text);

    // Rights string: position p (1-based) is granted when its character is "1"; a position
    // outside the string is not granted.
    static bool HasRight(const QString& rights, int position);

    // Every occurrence of before, left to right, without rescanning replaced text; an empty
    // before changes nothing.
    static QString ReplaceAll(const QString& text, const QString& before, const QString& after);
    // Non-overlapping occurrences; 0 for an empty part.
    static int CountOf(const QString& text, const QString& part);

    // Adds a condition to a SELECT: the clauses SELECT, FROM, WHERE, GROUP BY, HAVING, ORDER BY
    // are found at the top level of the statement (not inside string literals, quoted names or
    // parentheses, and only as whole words); an existing WHERE condition is parenthesised and
    // ANDed with the new one, otherwise a WHERE clause is put after FROM. The clauses are
    // rejoined with single blanks, so an empty condition returns the statement tidied but
    // unchanged in meaning. A compound SELECT (UNION ...) is not split: the condition would land
    // in the first part's clauses, so such statements must not be passed here.
    static QString AddWhere(const QString& sql, const QString& condition);
};
