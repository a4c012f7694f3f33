/*
 * Turns the conditions a user builds into SQL text with bound values, and into readable lines.
 * ConditionList::add copies a catalogue entry into a Condition and normalises its operator and
 * value. result joins each Condition::fragment in list order, and each fragment carries its own
 * connector and bracket counts. Because the brackets are emitted exactly as counted, callers check
 * balanced() before calling result.
 */
#include "framework/Conditions.h"

#include "core/Dialect.h"
#include "core/YqString.h"

namespace {
const QString kOpen = QStringLiteral("“");
const QString kClose = QStringLiteral("”");

// Any word not listed, including "等于", gives "=". For kind C the caller handles "包含" before this
// function is ever reached.
QString sqlOperator(const QString& word)
{
    if (word == QStringLiteral("大于"))
        return QStringLiteral(">");
    if (word == QStringLiteral("大于等于"))
        return QStringLiteral(">=");
    if (word == QStringLiteral("小于"))
        return QStringLiteral("<");
    if (word == QStringLiteral("小于等于"))
        return QStringLiteral("<=");
    return QStringLiteral("=");
}

// A QDate passes through as it is; any other value goes through Dialect::readDate, and only its
// date part is kept.
QDate asDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return Dialect::readDate(v).date();
}
} // namespace

CondKind parseCondKind(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("N"))
        return CondKind::N;
    if (t == QLatin1String("D"))
        return CondKind::D;
    if (t == QLatin1String("LS"))
        return CondKind::LS;
    if (t == QLatin1String("LSN"))
        return CondKind::LSN;
    if (t == QLatin1String("LSC"))
        return CondKind::LSC;
    if (t == QLatin1String("LKC"))
        return CondKind::LKC;
    if (t == QLatin1String("LKN"))
        return CondKind::LKN;
    if (t == QLatin1String("B"))
        return CondKind::B;
    return CondKind::C;
}

QList<CondChoice> CatalogueEntry::choices() const
{
    QList<CondChoice> out;
    // Only the list kinds have choices; every other kind gets an empty list.
    if (kind != CondKind::LS && kind != CondKind::LSN && kind != CondKind::LSC)
        return out;
    // Empty parts, as between ";;", are dropped. Each part is split at its first "|", so "A|1|x"
    // gives text "A" and value "1|x", and "B" gives text "B" with an empty value.
    for (const QString& part : lookUp.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int bar = part.indexOf(QLatin1Char('|'));
        if (bar < 0)
            out << CondChoice{part, QString()};
        else
            out << CondChoice{part.left(bar), part.mid(bar + 1)};
    }
    return out;
}

QStringList operatorsFor(CondKind kind)
{
    switch (kind) {
    case CondKind::C: return {QStringLiteral("等于"), QStringLiteral("包含")};
    case CondKind::N:
    case CondKind::D:
        return {QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("大于等于"), QStringLiteral("小于"),
                QStringLiteral("小于等于")};
    case CondKind::B: return {QStringLiteral("属于")};
    // LS, LSN, LSC, LKC and LKN offer only equality.
    default: return {QStringLiteral("等于")};
    }
}

QString Condition::readable() const
{
    QString line;
    // The first condition has no connector, so its line starts directly with its brackets.
    if (connector == Connector::And)
        line = QStringLiteral("并且，");
    else if (connector == Connector::Or)
        line = QStringLiteral("或者，");
    // One full-width bracket per counted opening, so open = 2 gives "（（".
    line += QString(open, QChar(0xFF08));   // （
    // The shown text wins. Without it, a date value is formatted as yyyy-MM-dd and any other value
    // uses its plain text.
    const QString text = shown.isEmpty() ? (kind == CondKind::D ? asDate(value).toString(QStringLiteral("yyyy-MM-dd"))
                                                                : value.toString())
                                         : shown;
    switch (kind) {
    case CondKind::C:
    case CondKind::B: line += kOpen + caption + kClose + op + kOpen + text + kClose; break;
    case CondKind::N: line += kOpen + caption + kOpen + op + QStringLiteral("  ") + text + QStringLiteral("  "); break;
    default: line += kOpen + caption + kOpen + op + kOpen + text + kOpen; break;
    }
    line += QString(close, QChar(0xFF09));   // ）
    return line;
}

// Each kind builds its SQL text with "?" placeholders and appends binds in that same order. The
// expression is inserted as text, while the user's value is always bound.
SqlCondition Condition::fragment(const Dialect& d) const
{
    SqlCondition f;
    const QString c = expression;
    switch (kind) {
    case CondKind::C:
        if (op == QStringLiteral("包含")) {
            f.text = d.like(c);
            // "包含" goes through the dialect's LIKE form, with the trimmed value made into a
            // contains-pattern.
            f.binds << Dialect::likeContains(value.toString().trimmed());
        } else if (code) {
            f.text = d.codeEquals(c);
            f.binds << value.toString().trimmed();
        } else {
            // Text compares as users expect: surrounding blanks and letter case do not count.
            f.text = d.textEquals(c);
            f.binds << value.toString().trimmed();
        }
        break;
    case CondKind::N:
        f.text = c + QLatin1Char(' ') + sqlOperator(op) + QStringLiteral(" ?");
        // Text that is no number binds as 0. add already refuses such values for kind N, and
        // stores the accepted ones trimmed.
        f.binds << TYqString::FloatOrZero(value.toString());
        break;
    case CondKind::D: {
        // A date-time column against a day: the whole day counts as that day.
        const QDate day = asDate(value);
        const QVariant start = d.dateValue(day);
        const QVariant next = d.dateValue(day.addDays(1));
        const QString o = sqlOperator(op);
        if (o == QLatin1String("=")) {
            f.text = QStringLiteral("%1 >= ? AND %1 < ?").arg(c);
            f.binds << start << next;
        } else if (o == QLatin1String(">")) {
            f.text = c + QStringLiteral(" >= ?");
            f.binds << next;
        } else if (o == QLatin1String(">=")) {
            f.text = c + QStringLiteral(" >= ?");
            f.binds << start;
        } else if (o == QLatin1String("<")) {
            f.text = c + QStringLiteral(" < ?");
            f.binds << start;
        } else {
            f.text = c + QStringLiteral(" < ?");
            f.binds << next;
        }
        break;
    }
    case CondKind::LS:
    case CondKind::LSC:
    case CondKind::LKC:
        // Lookup keys compare exactly. LS, LSC and LKC bind text, LSN binds a float and LKN binds
        // an integer, each 0 when the text is no number.
        f.text = c + QStringLiteral(" = ?");
        f.binds << value.toString();
        break;
    case CondKind::LSN:
        f.text = c + QStringLiteral(" = ?");
        f.binds << TYqString::FloatOrZero(value.toString());
        break;
    case CondKind::LKN:
        f.text = c + QStringLiteral(" = ?");
        f.binds << TYqString::IntegerOrZero(value.toString());
        break;
    case CondKind::B:
        f.text = d.like(c);
        // The key is matched with its angle brackets, so value 7 binds a pattern containing "<7>",
        // which a stored "<17>" does not contain. Text that is no number gives "<0>".
        f.binds << Dialect::likeContains(QLatin1Char('<') + QString::number(TYqString::IntegerOrZero(value.toString()))
                                         + QLatin1Char('>'));
        break;
    }
    QString text;
    if (connector == Connector::And)
        text = QStringLiteral(" AND ");
    else if (connector == Connector::Or)
        text = QStringLiteral(" OR ");
    // The result is the connector, then `open` copies of "(", the fragment in its own parentheses,
    // then `close` copies of ")". For example, And with open 1 gives " AND ((x = ?)".
    text += QString(open, QLatin1Char('(')) + QStringLiteral("(") + f.text + QStringLiteral(")") + QString(close, QLatin1Char(')'));
    f.text = text;
    return f;
}

std::optional<QString> ConditionList::add(const CatalogueEntry& entry, const QString& op, const QVariant& value,
                                          const QString& shown, bool orConnector)
{
    // Only kind N is checked. On refusal the list is left unchanged.
    if (entry.kind == CondKind::N && !TYqString::IsFloat(value.toString()))
        return kNumberFormatMsg;
    Condition c;
    // The first condition never gets a connector, so orConnector has no effect on it.
    c.connector = m_items.isEmpty() ? Condition::Connector::None
                                    : (orConnector ? Condition::Connector::Or : Condition::Connector::And);
    c.caption = entry.caption;
    c.expression = entry.expression;
    c.kind = entry.kind;
    c.code = entry.code;
    // An operator the kind does not offer is replaced by the kind's first one; for example, "包含"
    // on kind N becomes "等于".
    c.op = operatorsFor(entry.kind).contains(op) ? op : operatorsFor(entry.kind).value(0);
    // Kind N values are stored as trimmed text. Other kinds keep the value as given, such as a
    // QDate or a lookup key.
    c.value = entry.kind == CondKind::N ? QVariant(value.toString().trimmed()) : value;
    c.shown = shown;
    m_items << c;
    return std::nullopt;
}

void ConditionList::remove(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    // If the first condition was removed, the new first must not start the SQL with AND or OR. The
    // removed condition's bracket counts go with it, so balanced() may change.
    if (!m_items.isEmpty())
        m_items[0].connector = Condition::Connector::None;
}

void ConditionList::openBracket(int index)
{
    // Indexes out of range are ignored. Counts only grow; nothing here removes a bracket.
    if (index >= 0 && index < m_items.size())
        ++m_items[index].open;
}

void ConditionList::closeBracket(int index)
{
    if (index >= 0 && index < m_items.size())
        ++m_items[index].close;
}

QStringList ConditionList::readableLines() const
{
    QStringList out;
    for (const Condition& c : m_items)
        out << c.readable();
    return out;
}

bool ConditionList::balanced() const
{
    int depth = 0;
    // Uses a running depth. A close before its matching open makes the depth negative, so close on
    // the first condition and open on the second is refused even though the totals match.
    for (const Condition& c : m_items) {
        depth += c.open;
        depth -= c.close;
        if (depth < 0)
            return false;
    }
    return depth == 0;
}

SqlCondition ConditionList::result(const Dialect& d) const
{
    SqlCondition r;
    // Fragments are joined with no separator, because each one brings its own " AND " or " OR ".
    // An empty list gives empty text and no binds.
    for (const Condition& c : m_items) {
        const SqlCondition f = c.fragment(d);
        r.text += f.text;
        r.binds += f.binds;
    }
    return r;
}

SqlCondition joinFilter(const SqlCondition& own, const SqlCondition& filterResult)
{
    if (filterResult.isEmpty())
        return own;
    SqlCondition wrapped{QStringLiteral("(") + filterResult.text + QStringLiteral(")"), filterResult.binds};
    if (own.isEmpty())
        return wrapped;
    // The own binds come first, matching the order of the placeholders. For example, own "A.x = ?"
    // and filter "a OR b" give "(A.x = ?) AND (a OR b)".
    return {QStringLiteral("(") + own.text + QStringLiteral(") AND ") + wrapped.text, own.binds + filterResult.binds};
}
