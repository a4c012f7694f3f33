/*
 * Validates number and date text with anchored regular expressions before converting it, and
 * rewrites SELECT statements by locating their clause keywords. Each IsX/XOrZero pair shares one
 * parse helper, which trims, checks the pattern, converts and range-checks, and writes the result
 * only on success. AddWhere relies on findClauses, which walks the statement once, stepping over
 * quoted text, comments and parenthesised parts, and records where each top-level clause keyword
 * first appears. AddWhere then cuts the statement at those positions, rewrites the WHERE clause
 * and joins the pieces in the fixed order SELECT, FROM, WHERE, GROUP BY, HAVING, ORDER BY.
 */
#include "core/YqString.h"

#include <QDate>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <limits>

namespace {

const QRegularExpression& floatPattern()
{
    // Built once on first call and reused. The pattern accepts digits with an optional fraction,
    // or a bare fraction, then an optional exponent, so "1.", "+.5" and "2e3" pass while "." and
    // "e3" fail.
    static const QRegularExpression re(
        QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)"));
    return re;
}

const QRegularExpression& integerPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?\d+$)"));
    return re;
}

const QRegularExpression& datePattern()
{
    // The backreference \2 makes the second separator repeat the first, so a mixed form such as
    // yyyy-M/d is refused. Whether the numbers make a real day is left to QDate.
    static const QRegularExpression re(QStringLiteral(R"(^(\d{4})([-/])(\d{1,2})\2(\d{1,2})$)"));
    return re;
}

bool parseFloat(const QString& text, double* value)
{
    const QString t = text.trimmed();
    if (!floatPattern().match(t).hasMatch())
        return false;
    bool ok = false;
    // QString::toDouble is locale-independent (C locale) and needs no group separators here.
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool parseInteger(const QString& text, int* value)
{
    const QString t = text.trimmed();
    if (!integerPattern().match(t).hasMatch())
        return false;
    bool ok = false;
    // Converting to 64 bits first lets the range test refuse a value just past int, such as
    // 2147483648. Digit strings too long even for 64 bits fail through ok.
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    *value = int(v);
    return true;
}

// --- AddWhere -------------------------------------------------------------------------------

enum Clause { Select, From, Where, GroupBy, Having, OrderBy, ClauseCount };

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Index just past the quoted part that starts at i with the opening character s[i].
// A doubled closing character inside stands for itself ('it''s', "a""b").
qsizetype skipQuoted(const QString& s, qsizetype i, QChar close, bool doubledEscape)
{
    const qsizetype n = s.size();
    ++i;
    while (i < n) {
        if (s[i] == close) {
            if (doubledEscape && i + 1 < n && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unclosed quote runs to the end of the text, so no keyword after it is found.
    return n;
}

qsizetype skipSpaces(const QString& s, qsizetype i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

qsizetype wordEnd(const QString& s, qsizetype i)
{
    while (i < s.size() && isWordChar(s[i]))
        ++i;
    return i;
}

// First top-level position of each clause keyword, -1 when absent.
std::array<qsizetype, ClauseCount> findClauses(const QString& s)
{
    std::array<qsizetype, ClauseCount> pos;
    // -1 marks a clause not seen. mark keeps only the first top-level occurrence, so a second
    // top-level WHERE stays inside the clause before it.
    pos.fill(-1);
    auto mark = [&pos](Clause c, qsizetype at) {
        if (pos[c] < 0)
            pos[c] = at;
    };

    const qsizetype n = s.size();
    int depth = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c == QLatin1Char('\'')) {
            i = skipQuoted(s, i, c, true);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            i = skipQuoted(s, i, c, true);
        } else if (c == QLatin1Char('[')) {
            i = skipQuoted(s, i, QLatin1Char(']'), false);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // A -- comment runs to the end of its line; without a newline it ends the scan.
            const qsizetype eol = s.indexOf(QLatin1Char('\n'), i);
            i = eol < 0 ? n : eol + 1;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            // A surplus ) cannot make depth negative, so keywords after it still count as top
            // level.
            if (depth > 0)
                --depth;
            ++i;
        } else if (isWordChar(c)) {
            // Whole words only: WHEREABOUTS or ORDERED_BY are read as one word and never match.
            const qsizetype end = wordEnd(s, i);
            if (depth == 0) {
                const QString word = s.mid(i, end - i).toUpper();
                if (word == QLatin1String("SELECT")) {
                    mark(Select, i);
                } else if (word == QLatin1String("FROM")) {
                    mark(From, i);
                } else if (word == QLatin1String("WHERE")) {
                    mark(Where, i);
                } else if (word == QLatin1String("HAVING")) {
                    mark(Having, i);
                } else if (word == QLatin1String("GROUP") || word == QLatin1String("ORDER")) {
                    const qsizetype byStart = skipSpaces(s, end);
                    const qsizetype byEnd = wordEnd(s, byStart);
                    // byStart > end requires at least one blank before BY, since letters run
                    // together would already have been read as one word. The recorded position is
                    // that of GROUP or ORDER, and the scan resumes after BY.
                    if (byStart > end && s.mid(byStart, byEnd - byStart).toUpper() == QLatin1String("BY")) {
                        mark(word == QLatin1String("GROUP") ? GroupBy : OrderBy, i);
                        i = byEnd;
                        continue;
                    }
                }
            }
            i = end;
        } else {
            ++i;
        }
    }
    return pos;
}

} // namespace

bool TYqString::IsFloat(const QString& text)
{
    double v;
    return parseFloat(text, &v);
}

bool TYqString::IsInteger(const QString& text)
{
    int v;
    return parseInteger(text, &v);
}

double TYqString::FloatOrZero(const QString& text)
{
    double v = 0.0;
    return parseFloat(text, &v) ? v : 0.0;
}

int TYqString::IntegerOrZero(const QString& text)
{
    int v = 0;
    return parseInteger(text, &v) ? v : 0;
}

bool TYqString::IsDate(const QString& text)
{
    const auto m = datePattern().match(text.trimmed());
    if (!m.hasMatch())
        return false;
    return QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt()).isValid();
}

bool TYqString::HasRight(const QString& rights, int position)
{
    // Position p is read at index p - 1. For example, rights "101" grants 1 and 3; 0, 2 and 4 are
    // refused.
    return position >= 1 && position <= rights.size() && rights[position - 1] == QLatin1Char('1');
}

QString TYqString::ReplaceAll(const QString& text, const QString& before, const QString& after)
{
    if (before.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(before, from);
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        out += after;
        // The search resumes after the match, so inserted text is never searched. For example,
        // "aaa" with before "aa" and after "b" gives "ba".
        from = at + before.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

int TYqString::CountOf(const QString& text, const QString& part)
{
    if (part.isEmpty())
        return 0;
    int count = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(part, from);
        if (at < 0)
            return count;
        ++count;
        // Stepping past the whole match counts "aa" in "aaaa" twice, not three times.
        from = at + part.size();
    }
}

QString TYqString::AddWhere(const QString& sql, const QString& condition)
{
    const QString s = sql.trimmed();
    const QString cond = condition.trimmed();
    const auto pos = findClauses(s);

    // first starts at the length, so with no keyword found the whole statement becomes the prefix.
    // A new condition is then appended as a plain WHERE clause.
    qsizetype first = s.size();
    for (const qsizetype p : pos) {
        if (p >= 0 && p < first)
            first = p;
    }

    // Each clause runs from its keyword to the next keyword found, or to the end.
    std::array<QString, ClauseCount> clause;
    for (int k = 0; k < ClauseCount; ++k) {
        if (pos[k] < 0)
            continue;
        qsizetype end = s.size();
        for (const qsizetype p : pos) {
            // The end is the nearest keyword after this one, whatever its clause, so slicing works
            // even when clauses are written out of the usual order.
            if (p > pos[k] && p < end)
                end = p;
        }
        clause[k] = s.mid(pos[k], end - pos[k]).trimmed();
    }

    if (!cond.isEmpty()) {
        // mid(5) drops the five letters of WHERE in any case. An absent clause gives empty text
        // and the plain form. Example: old "a=1 OR b=2" with cond "c=3" becomes WHERE (a=1 OR b=2)
        // AND (c=3).
        const QString old = clause[Where].mid(5).trimmed();   // past "WHERE"
        if (old.isEmpty())
            clause[Where] = QStringLiteral("WHERE ") + cond;
        else
            // The new condition is bracketed too, so that an OR in either cannot bind across.
            clause[Where] = QStringLiteral("WHERE (") + old + QStringLiteral(") AND (") + cond + QLatin1Char(')');
    }

    // Whatever precedes the first clause (a WITH list, say) stays in front.
    QStringList parts;
    const QString prefix = s.left(first).trimmed();
    if (!prefix.isEmpty())
        parts << prefix;
    // Iterating the array in enum order places a new WHERE between FROM and GROUP BY, and also
    // rearranges clauses that were written in another order.
    for (const QString& c : clause) {
        if (!c.isEmpty())
            parts << c;
    }
    return parts.join(QLatin1Char(' '));
}
