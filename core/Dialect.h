#pragma once
// The pieces of SQL that differ between SQLite and PostgreSQL. Every statement is one text
// for both engines; where they differ, the text asks the dialect for the piece.

#include "schema/SchemaDef.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class Dialect {
public:
    explicit Dialect(schema::Engine engine = schema::Engine::SQLite) : m_engine(engine) {}
    static Dialect of(const QSqlDatabase& db);

    schema::Engine engine() const { return m_engine; }
    bool isPg() const { return m_engine == schema::Engine::PostgreSQL; }

    // ROUND(expr, n) on a money or quantity expression.
    QString round(const QString& expr, int decimals) const;
    // expr LIKE ? with the pattern bound; case-insensitive on both engines (ASCII for SQLite).
    // Bind the value made by likeContains/likePrefix.
    QString like(const QString& expr) const;
    static QString likeContains(const QString& text);   // %text% with % _ \ escaped
    static QString likePrefix(const QString& text);     // text%
    // column = ? ignoring letter case the way the unique code indexes do (ASCII on SQLite), so
    // that index serves the lookup. Bind the code itself.
    QString codeEquals(const QString& column) const;
    // column IN (?, …) the same way, for `count` codes at once (count >= 1); bind the codes.
    QString codeIn(const QString& column, int count) const;
    // Text column = ? as users compare text: letter case (ASCII on SQLite) and blanks around the
    // stored value do not count. No index serves it; for codes with a case-blind index use
    // codeEquals. Bind the text trimmed.
    QString textEquals(const QString& column) const;
    // Date plus a number of days (expression or bound value).
    QString addDays(const QString& dateExpr, const QString& daysExpr) const;
    // A date column formatted as yyyymmdd text, to compare with expiry dates.
    QString yyyymmdd(const QString& dateExpr) const;
    // The month (1 to 12) of a date-time column, as an integer.
    QString monthOf(const QString& dateExpr) const;
    // Whole days from a to b (b - a).
    QString daysBetween(const QString& fromExpr, const QString& toExpr) const;
    // True when the text expression is exactly six decimal digits.
    QString isSixDigits(const QString& expr) const;
    // True when the text expression is exactly `count` decimal digits (count 1..20).
    QString isDigits(const QString& expr, int count) const;
    // CAST to text / to floating point.
    QString castText(const QString& expr) const;
    QString castReal(const QString& expr) const;
    // Appended to a derived table's SELECT so the planner reads it as a table of its own instead
    // of copying its expressions into the query around it (where a grouped query would evaluate
    // an expression, such as a correlated subquery, once for every place that names it). Limits
    // nothing: LIMIT -1 OFFSET 0 on SQLite, OFFSET 0 on PostgreSQL.
    QString keepApart() const;

    // The value to bind for a date-time column, and back: the calendar value as the workstation
    // reads it, as "yyyy-MM-dd HH:mm:ss" text on both engines (no zone is applied anywhere, so a
    // server or session in another zone stores and returns the same day and hour). Reading gives
    // a local QDateTime of the same calendar value (PostgreSQL's driver already does so).
    QVariant dateValue(const QDateTime& dt) const;
    QVariant dateValue(const QDate& d) const { return dateValue(d.startOfDay()); }
    static QDateTime readDate(const QVariant& v);

private:
    schema::Engine m_engine;
};

// The one format in which date-times are bound on both engines and SQLite keeps them.
inline constexpr const char* kSqliteDateFormat = "yyyy-MM-dd HH:mm:ss";
