/*
 * Builds WHERE fragments from typed text and date filters and runs a catalogue's base query
 * through them for the search windows. Each free function returns an SqlCondition whose binds line
 * up with its "?" marks, and withCondition joins one to the base query. SearchSession keeps the
 * mode, its own copy of the catalogue, the trimmed text and the loaded rows. Find and Select send
 * only the dates to SQL and narrow the rows by text locally. Advanced clears the rows on every
 * change and queries only when search or searchConditions is called.
 */
#include "framework/SearchCatalogue.h"

#include "core/Dialect.h"
#include "core/YqString.h"

SqlCondition textCondition(const QStringList& fields, const QString& text, const Dialect& d)
{
    SqlCondition c;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return c;
    // Each field adds one OR term and one bind, in the same order. With fields {"A.PdtNo", "Name"}
    // and text "ab" the text becomes "(like A.PdtNo) OR (like Name)" and the binds are two copies
    // of the escaped pattern.
    for (const QString& f : fields) {
        if (!c.text.isEmpty())
            c.text += QStringLiteral(" OR ");
        c.text += QStringLiteral("(") + d.like(f) + QStringLiteral(")");
        c.binds << Dialect::likeContains(t);
    }
    return c;
}

SqlCondition dateCondition(const DateFilter& d1, const DateFilter& d2, const Dialect& d)
{
    SqlCondition c;
    for (const DateFilter* f : {&d1, &d2}) {
        if (!f->isSet())
            continue;
        if (!c.text.isEmpty())
            c.text += QStringLiteral(" AND ");
        if (f->keepEmpty)
            c.text += QStringLiteral("(%1 IS NULL OR (%1 >= ? AND %1 < ?))").arg(f->column.trimmed());
        else
            c.text += QStringLiteral("(%1 >= ?) AND (%1 < ?)").arg(f->column.trimmed());
        // The upper bound is the day after `to`, compared with a strict less-than, so a time
        // anywhere on the last day still passes: 1 Mar to 3 Mar binds 1 Mar and 4 Mar. The
        // keepEmpty form repeats the column three times but still has two marks, because %1 is
        // filled with the column expression, not with a placeholder.
        c.binds << d.dateValue(f->from) << d.dateValue(f->to.addDays(1));
    }
    return c;
}

QString plainColumn(const QString& expression)
{
    const QString e = expression.trimmed();
    const int dot = e.lastIndexOf(QLatin1Char('.'));
    // Only the part after the last dot is kept; an expression without a dot comes back trimmed but
    // otherwise as given.
    return dot < 0 ? e : e.mid(dot + 1);
}

QStringList plainColumns(const QStringList& expressions)
{
    QStringList out;
    for (const QString& e : expressions)
        out << plainColumn(e);
    return out;
}

SqlCondition withCondition(const QString& baseQuery, const QVariantList& baseBinds, const SqlCondition& condition)
{
    // With no condition the base query and its binds come back unchanged.
    if (condition.isEmpty())
        return {baseQuery, baseBinds};
    return {TYqString::AddWhere(baseQuery, condition.text), baseBinds + condition.binds};
}

SearchSession::SearchSession(Mode mode, SearchCatalogue catalogue, QSqlDatabase db)
    : m_mode(mode), m_cat(std::move(catalogue)), m_db(db)
{
    // The rows get their tick and amount columns once, here, before any load.
    m_rows.setTickColumn(m_cat.tickColumn);
    m_rows.setAmountColumns(m_cat.amountColumns);
}

void SearchSession::query(const SqlCondition& condition)
{
    const SqlCondition q = withCondition(m_cat.baseQuery, m_cat.baseBinds, condition);
    m_rows.load(m_db, q.text, q.binds);
}

void SearchSession::applyLocalFilter()
{
    m_rows.setLocalFilter(plainColumns(m_cat.fields), m_text);
}

void SearchSession::open(const QString& initialText)
{
    m_text = initialText.trimmed();
    if (m_mode == Mode::Advanced) {
        // Nothing is listed until the user asks.
        m_rows.clear();
        return;
    }
    // In Find and Select the dates go to SQL and the text filter is applied after the load, so it
    // also covers the newly loaded rows.
    query(dateCondition(m_cat.date1, m_cat.date2, Dialect::of(m_db)));
    applyLocalFilter();
}

void SearchSession::setText(const QString& text)
{
    m_text = text.trimmed();
    if (m_mode == Mode::Advanced) {
        m_rows.clear();
        return;
    }
    // In Find and Select a text change does not query again; only the local filter changes.
    applyLocalFilter();
}

void SearchSession::setDates(const DateFilter& d1, const DateFilter& d2)
{
    m_cat.date1 = d1;
    m_cat.date2 = d2;
    if (m_mode == Mode::Advanced) {
        m_rows.clear();
        return;
    }
    query(dateCondition(m_cat.date1, m_cat.date2, Dialect::of(m_db)));
    applyLocalFilter();
}

bool SearchSession::search()
{
    const Dialect d = Dialect::of(m_db);
    const SqlCondition t = textCondition(m_cat.fields, m_text, d);
    const SqlCondition dt = dateCondition(m_cat.date1, m_cat.date2, d);
    const SqlCondition both = SqlCondition::both(t, dt);
    // With neither text nor dates nothing is queried, and the answer reflects the rows already
    // held, which are empty after a clear.
    if (both.isEmpty())
        return canConfirm();
    query(both);
    // The text has already gone into the SQL, so the local filter is cleared rather than applied a
    // second time.
    m_rows.setLocalFilter({}, QString());
    return canConfirm();
}

bool SearchSession::searchConditions(const ConditionList& conditions)
{
    // The list is kept so that conditions() hands the same list back the next time.
    m_conditions = conditions;
    query(conditions.result(Dialect::of(m_db)));
    m_rows.setLocalFilter({}, QString());
    return canConfirm();
}

QString SearchSession::keyOf(int row) const { return m_rows.value(row, m_cat.keyColumn).toString(); }

// Keys are read from the catalogue's key column, so a row without that column gives an empty key.
QStringList SearchSession::tickedKeys() const { return m_rows.tickedValues(m_cat.keyColumn); }
