#pragma once
// A piece of WHERE clause and the values it binds, in the order of its "?" placeholders.
// Column expressions in the text come from code; everything typed by a user is in binds.

#include <QString>
#include <QVariantList>

struct SqlCondition {
    QString text;
    QVariantList binds;

    bool isEmpty() const { return text.trimmed().isEmpty(); }

    // "(a) AND (b)"; either side may be empty.
    static SqlCondition both(const SqlCondition& a, const SqlCondition& b, const QString& op = QStringLiteral("AND"))
    {
        if (a.isEmpty())
            return b;
        if (b.isEmpty())
            return a;
        return {QStringLiteral("(") + a.text + QStringLiteral(") ") + op + QStringLiteral(" (") + b.text + QStringLiteral(")"),
                a.binds + b.binds};
    }
};
