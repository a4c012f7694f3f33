#pragma once
// Search catalogues and what the search windows do with them, apart from the windows.
//
// A catalogue is data in code: a base SELECT whose display columns carry Chinese aliases and
// whose plain columns follow, the columns matched against typed text, the key column returned,
// up to two date filters and the condition catalogue offered by "高级". Typed text and dates
// are always bound; LIKE patterns are escaped.

#include "framework/Conditions.h"
#include "framework/QueryRows.h"
#include "framework/SqlCondition.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Dialect;

struct DateFilter {
    QString column;    // SQL expression; empty = no date filter (its row is hidden)
    QString caption;
    QDate from;
    QDate to;          // inclusive
    bool keepEmpty = false;   // rows without a date pass too (an employee whose birthday is unknown)
    bool isSet() const { return !column.trimmed().isEmpty(); }
};

struct SearchCatalogue {
    QString baseQuery;
    QVariantList baseBinds;   // values the base query binds (a store, a drug)
    QString label;            // "包含内容", "单据中含"
    QString keyColumn;        // returned as text
    QStringList fields;       // expressions matched against the typed text
    DateFilter date1, date2;
    QList<CatalogueEntry> conditions;   // offered by "高级"
    QString tickColumn;                 // selections: the column showing the tick marks
    QStringList amountColumns;          // display columns of money: cents, thousands grouped
};

// "(c1 LIKE ?) OR (c2 LIKE ?)..." with the text escaped and bound; empty for an empty text.
SqlCondition textCondition(const QStringList& fields, const QString& text, const Dialect& d);
// "(d >= from) AND (d < to + 1 day)" for each date filter that has a column.
SqlCondition dateCondition(const DateFilter& d1, const DateFilter& d2, const Dialect& d);
// "A.PdtNo" -> "PdtNo": the name under which a search column comes back in the rows.
QString plainColumn(const QString& expression);
QStringList plainColumns(const QStringList& expressions);
// The base query with a condition added (AddWhere), binds in order.
SqlCondition withCondition(const QString& baseQuery, const QVariantList& baseBinds, const SqlCondition& condition);

// What the three search windows do.
//   Find:     lists everything at once; typing narrows the rows locally; dates re-query.
//   Advanced: lists nothing until "查找" (text and dates in SQL) or "高级" (built conditions).
//   Select:   as Find, with tick marks; confirmation returns the ticked keys.
class SearchSession {
public:
    enum class Mode { Find, Advanced, Select };
    SearchSession(Mode mode, SearchCatalogue catalogue, QSqlDatabase db);

    QueryRows& rows() { return m_rows; }
    const QueryRows& rows() const { return m_rows; }
    const SearchCatalogue& catalogue() const { return m_cat; }
    Mode mode() const { return m_mode; }
    QString text() const { return m_text; }

    // Throws DbError when the database refuses a query.
    void open(const QString& initialText);
    void setText(const QString& text);
    void setDates(const DateFilter& d1, const DateFilter& d2);
    // "查找" of the advanced finder: true when rows were found.
    bool search();
    // "高级" with the conditions of the filter window (their result ignores text and dates).
    bool searchConditions(const ConditionList& conditions);
    ConditionList& conditions() { return m_conditions; }

    bool canConfirm() const { return m_rows.rowCount() > 0; }
    QString keyOf(int row) const;
    // Select: the ticked rows' keys that pass the text filter, in list order.
    QStringList tickedKeys() const;

private:
    void query(const SqlCondition& condition);
    void applyLocalFilter();

    Mode m_mode;
    SearchCatalogue m_cat;
    QSqlDatabase m_db;
    QueryRows m_rows;
    QString m_text;
    ConditionList m_conditions;
};
