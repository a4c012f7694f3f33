/*
 * Finds rows in a .dbb file that break the column rules or the books' invariants, and turns them
 * into a refusal message. For each scope, columnFindings builds one SELECT whose WHERE is an OR of
 * per-column SQL conditions from suspectNumber and suspectText. It then judges the returned values
 * with fieldrules::checkColumn and names each bad row by its ID and its nameColumn.
 * invariantFindings wraps the datacheck problems in the same Finding shape, and refusal formats
 * the first few findings into one message.
 */
#include "maintenance/RestoreCheck.h"

#include "core/DataCheck.h"
#include "core/FieldRules.h"
#include "core/Sql.h"
#include "schema/SchemaDef.h"

#include <QSqlQuery>

namespace restorecheck {

namespace {

using fieldrules::NumberKind;
using schema::ColType;

bool isNumber(ColType t)
{
    return t == ColType::Long || t == ColType::Short || t == ColType::Byte || t == ColType::Double || t == ColType::Money;
}

// Seventeen significant digits print any double exactly, so bounds written into SQL and values
// shown to the user match what is stored.
QString num(double v) { return QString::number(v, 'g', 17); }

// The SQL condition that holds for every stored value the column rules refuse (and maybe a few
// more, which the rules then pass). c is "B.<column>".
QString suspectNumber(const schema::Column& col, const QString& c)
{
    // A text or blob stored in a numeric column is suspect whatever its value; NULL passes on to
    // the rules.
    const QString notNumber = QStringLiteral("typeof(%1) NOT IN ('integer','real','null')").arg(c);
    auto outside = [&](double lo, double hi) { return QStringLiteral("%1 < %2 OR %1 > %3").arg(c, num(lo), num(hi)); };
    const QString fraction = QStringLiteral("%1 <> ROUND(%1)").arg(c);
    QString range;
    // Each case adds the kind's range to the type check; for example, a Short Integer column gives
    // "B.X < -32768 OR B.X > 32767 OR B.X <> ROUND(B.X)".
    switch (fieldrules::kindOf(col.name, col.type)) {
    case NumberKind::Quantity: range = outside(-fieldrules::kMaxQuantity, fieldrules::kMaxQuantity); break;
    case NumberKind::Price: range = outside(0, fieldrules::kMaxPrice); break;
    case NumberKind::Cost: range = outside(-fieldrules::kMaxPrice, fieldrules::kMaxPrice); break;
    case NumberKind::Amount: range = outside(-fieldrules::kMaxAmount, fieldrules::kMaxAmount); break;
    case NumberKind::Rate: range = outside(fieldrules::kMinRate, fieldrules::kMaxRate); break;
    // The agio must lie in (0, 100]: 0 itself is suspect, while 100 is not.
    case NumberKind::Agio: range = QStringLiteral("%1 <= 0 OR %1 > 100").arg(c); break;
    case NumberKind::Term: range = outside(0, fieldrules::kMaxTerm) + QStringLiteral(" OR ") + fraction; break;
    case NumberKind::Flag: range = QStringLiteral("%1 NOT IN (0, 1)").arg(c); break;
    case NumberKind::Age: range = outside(0, fieldrules::kMaxAge) + QStringLiteral(" OR ") + fraction; break;
    case NumberKind::Integer:
        range = (col.type == ColType::Short ? outside(-32768, 32767) : outside(-2147483648.0, 2147483647.0))
            + QStringLiteral(" OR ") + fraction;
        break;
    // A number of no particular kind has only its storage type checked.
    case NumberKind::None: return notNumber;
    }
    return notNumber + QStringLiteral(" OR ") + range;
}

// Control characters but line breaks and tabs (the rule for stored texts), as a GLOB class;
// SQLite compares the class's ranges by code point.
const QString& controlPattern()
{
    // The pattern is built once and reused, because the same text is bound for every text column.
    static const QString p = [] {
        QString s = QStringLiteral("*[");
        auto range = [&s](char16_t a, char16_t b) { s += QChar(a) + QStringLiteral("-") + QChar(b); };
        range(0x01, 0x08);
        s += QChar(0x0b);
        s += QChar(0x0c);
        range(0x0e, 0x1f);
        range(0x7f, 0x9f);
        s += QStringLiteral("]*");
        return s;
    }();
    return p;
}

QString suspectText(const schema::Column& col, const QString& c)
{
    // The pattern is a bound parameter, so each text column adds exactly one bind, in column
    // order.
    QString s = QStringLiteral("typeof(%1) NOT IN ('text','null') OR %1 GLOB ? OR instr(%1, char(0)) > 0").arg(c);
    if (col.type == ColType::Text)
        s += QStringLiteral(" OR length(%1) > %2").arg(c).arg(col.size > 0 ? col.size : 20);
    return s;
}

QString shown(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::Double)
        return num(v.toDouble());
    QString out;
    const QString s = v.toString();
    for (const QChar ch : s.left(40)) {
        const ushort u = ch.unicode();
        // Control characters are escaped as \xNN; for example, a tab shows as \x09, so each
        // finding reads on one line.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    // Only the first 40 characters are kept, and a longer value ends with an ellipsis.
    return s.size() > 40 ? out + QStringLiteral("…") : out;
}

// The column that names a row to a person: the bill number, else the drug, else the table's
// first text column (its code).
QString nameColumn(const schema::Table& t)
{
    // The match ignores case, so a column spelled billno still takes precedence.
    for (const char* preferred : {"BillNo", "PdtNo"})
        for (const schema::Column& c : t.columns)
            if (c.name.compare(QLatin1String(preferred), Qt::CaseInsensitive) == 0)
                return c.name;
    for (const schema::Column& c : t.columns)
        if (c.type == ColType::Text)
            return c.name;
    return QString();
}

} // namespace

QString Finding::line() const
{
    // For example, "T_X ID=7 BillNo=JH0101 Price=-1: <why>"; an invariant finding has no column
    // and prints as "rule detail: why".
    QString s = table;
    if (!key.isEmpty())
        s += QLatin1Char(' ') + key;
    if (!column.isEmpty())
        s += QStringLiteral(" %1=%2").arg(column, value);
    return s + QStringLiteral(": ") + why;
}

QList<Finding> columnFindings(const QSqlDatabase& file, const QList<Scope>& scopes, int limit)
{
    QList<Finding> out;
    for (const Scope& scope : scopes) {
        const schema::Table* t = schema::findTable(scope.table);
        // A table unknown to the schema is skipped, not reported.
        if (!t)
            continue;
        QStringList conditions, selected;
        QVariantList binds;
        std::vector<const schema::Column*> checked;
        bool hasId = false;
        for (const schema::Column& c : t->columns) {
            const QString ref = QStringLiteral("B.") + c.name;
            // An Auto column marks the table as having B.ID, which is used as the key and for
            // ordering.
            if (c.type == ColType::Auto)
                hasId = true;
            if (isNumber(c.type))
                conditions << QLatin1Char('(') + suspectNumber(c, ref) + QLatin1Char(')');
            else if (c.type == ColType::Text || c.type == ColType::Memo) {
                conditions << QLatin1Char('(') + suspectText(c, ref) + QLatin1Char(')');
                binds << controlPattern();
            } else
                continue;
            // checked, selected and conditions stay parallel: the value of checked[i] is read from
            // result column i + 2, after the ID and name columns.
            checked.push_back(&c);
            selected << ref;
        }
        if (checked.empty())
            continue;
        const QString name = nameColumn(*t);
        const QString from = scope.fromWhere.isEmpty() ? t->name + QStringLiteral(" B") : scope.fromWhere;
        // The scope's own WHERE (if any) comes first: its binds come first too.
        const bool hasWhere = from.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive);
        const QString text = QStringLiteral("SELECT %1, %2, %3 FROM %4 %5 (%6) ORDER BY %7")
                                 .arg(hasId ? QStringLiteral("B.ID") : QStringLiteral("NULL"),
                                      name.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("B.") + name, selected.join(QLatin1Char(',')),
                                      from, hasWhere ? QStringLiteral("AND") : QStringLiteral("WHERE"),
                                      conditions.join(QStringLiteral(" OR ")), hasId ? QStringLiteral("B.ID") : QStringLiteral("1"));
        // The scope's binds precede the pattern binds because the scope's own WHERE precedes the
        // conditions in the statement text.
        QSqlQuery q = sql::exec(file, text, scope.binds + binds);
        while (q.next()) {
            for (size_t i = 0; i < checked.size(); ++i) {
                const QVariant v = q.value(int(i) + 2);
                // The SQL picked out a superset; only a rule's verdict makes a finding, and one
                // row may yield several findings.
                if (const auto why = fieldrules::checkColumn(*checked[i], v)) {
                    QString key;
                    if (hasId)
                        key = QStringLiteral("ID=") + q.value(0).toString();
                    if (!name.isEmpty())
                        key += (key.isEmpty() ? QString() : QStringLiteral(" ")) + name + QLatin1Char('=') + shown(q.value(1));
                    out << Finding{t->name, key, checked[i]->name, shown(v), *why};
                    // The function returns as soon as limit findings exist, so later scopes are
                    // not read at all.
                    if (out.size() >= limit)
                        return out;
                }
            }
        }
    }
    return out;
}

QList<Finding> invariantFindings(const QSqlDatabase& file, bool whole, int limit)
{
    // A whole file answers to every rule of the books' check; a part of one to what is still owed
    // on its bills, never below zero (more paid or returned than billed).
    const QList<datacheck::Problem> problems = whole ? datacheck::run(file) : datacheck::openAmounts(file);
    const QString why = whole ? QStringLiteral("账目不一致!") : QStringLiteral("未付金额不能小于零!");
    QList<Finding> out;
    for (const datacheck::Problem& p : problems) {
        // The limit is checked before each append, so at most limit findings come back, even when
        // datacheck reports more problems.
        if (out.size() >= limit)
            break;
        out << Finding{p.rule, p.detail, {}, {}, why};
    }
    return out;
}

QString refusal(const QList<Finding>& findings)
{
    QStringList lines{kFileRefused};
    // Shows at most kShown findings, plus one ellipsis line when more were found; for example, 7
    // findings give the heading, 5 lines and "……".
    for (qsizetype i = 0; i < findings.size() && i < kShown; ++i)
        lines << findings[i].line();
    if (findings.size() > kShown)
        lines << QStringLiteral("……");
    return lines.join(QLatin1Char('\n'));
}

} // namespace restorecheck
