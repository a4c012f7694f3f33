#pragma once
// Conditions a user builds in the filter window: each one a structure (catalogue entry,
// operator, value, connector, grouping brackets) rendered to SQL with its value bound, and to
// the readable line the window lists.
//
// Column expressions come only from the condition catalogues in code. Brackets are counts held
// per condition, never characters inside SQL text, so a value with full-width brackets (common
// in drug names) or a quote is just a value.

#include "framework/SqlCondition.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Dialect;

enum class CondKind { C, N, D, LS, LSN, LSC, LKC, LKN, B };

// "C", "n ", "lkc" ...: trimmed, letter case ignored; C for anything unknown.
CondKind parseCondKind(const QString& text);

struct CondChoice {
    QString text;
    QString value;
};

struct CatalogueEntry {
    QString caption;      // shown to the user
    QString expression;   // SQL expression of the column, from code (e.g. "A.BillNo")
    CondKind kind = CondKind::C;
    // LS, LSN, LSC: "text|value;text|value" (a choice without "|" has an empty value).
    // LKC, LKN, B: a SELECT (from code) giving KeyField and ListField.
    QString lookUp;
    // A code column with a case-blind index (the drug code of bill and stock rows): "等于"
    // compares through Dialect::codeEquals, which that index serves; letter case still does not
    // count, and the stored code is taken as written (the programs store codes trimmed).
    bool code = false;

    QList<CondChoice> choices() const;
};

// The operator words offered for a kind; the first is preselected.
QStringList operatorsFor(CondKind kind);

struct Condition {
    enum class Connector { None, And, Or };
    Connector connector = Connector::None;
    int open = 0;    // grouping brackets before the condition
    int close = 0;   // and after it
    QString caption;
    QString expression;
    CondKind kind = CondKind::C;
    QString op;      // the operator word: "等于", "包含", "大于" ...
    QVariant value;  // text, number or QDate as entered (the key for lookups)
    QString shown;   // the value as the user saw it (the list text, the lookup's name)
    bool code = false;   // see CatalogueEntry::code

    QString readable() const;
    SqlCondition fragment(const Dialect& d) const;
};

class ConditionList {
public:
    // Adds a condition built from an entry, an operator and a value. The connector applies when
    // conditions exist already. Returns the refusal message (a kind N value that is no number).
    std::optional<QString> add(const CatalogueEntry& entry, const QString& op, const QVariant& value,
                               const QString& shown = QString(), bool orConnector = false);
    // Removes a condition; a new first one loses its connector.
    void remove(int index);
    void openBracket(int index);
    void closeBracket(int index);
    void clear() { m_items.clear(); }

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const Condition& at(int i) const { return m_items.at(i); }
    QStringList readableLines() const;

    // Brackets close only what is open and all are closed.
    bool balanced() const;
    // Every fragment in order; empty for no conditions. Check balanced() first.
    SqlCondition result(const Dialect& d) const;

private:
    QList<Condition> m_items;
};

// The filter a list or report window keeps: the result of the filter window, joined to the
// window's own condition as "AND (result)", so an "或者" never escapes the period, the
// approval test or a selection's fixed conditions.
SqlCondition joinFilter(const SqlCondition& own, const SqlCondition& filterResult);

inline const QString kNumberFormatMsg = QStringLiteral("查找内容格式错误，请输入数值！");
inline const QString kNumberFormatCaption = QStringLiteral("输入错误");
inline const QString kBracketsMsg = QStringLiteral("括号不对称，条件表达式出错！");
inline const QString kBracketsCaption = QStringLiteral("错误");
