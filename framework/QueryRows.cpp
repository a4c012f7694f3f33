/*
 * Holds a SELECT's result in memory and serves it as a flat table model for search and pick
 * windows. load copies every row into m_rows and resets the tick marks. refilter rebuilds
 * m_visible, the list of source rows that pass the local filter, and every view-facing call maps
 * its row number through that list. Tick marks are stored per source row, in m_ticks beside
 * m_rows, and are never written to the database. Display formatting is applied in data, while
 * value returns the stored value or the tick mark.
 */
#include "framework/QueryRows.h"

#include "core/Dialect.h"
#include "core/Money.h"
#include "core/NumberFormat.h"
#include "core/Sql.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlRecord>

namespace {
// True when the code point falls in one of three fixed ranges; isDisplayColumn applies it to the
// first character of a column name.
bool isChinese(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0xF900 && u <= 0xFAFF);
}

// Builds the text a cell is shown and filtered by: null becomes an empty string, and a date-time
// at midnight loses its time. Doubles use the shortest exact form, so 2.50 shows as "2.5".
QString shown(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    // A day stored as text (SQLite) reads like a day read as a date (PostgreSQL): no midnight.
    static const QRegularExpression midnight(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[ T]00:00:00(\\.0+)?$"));
    const QString text = v.toString();
    if (const QRegularExpressionMatch m = midnight.match(text); m.hasMatch())
        return m.captured(1);
    return text;
}

// Used only to right-align plain numeric cells that are not declared as amount columns.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}
} // namespace

QueryRows::QueryRows(QObject* parent) : QAbstractTableModel(parent) {}

// The SELECT runs before beginResetModel, so a query that throws leaves the previous rows, ticks
// and filter untouched. After loading, every row starts unticked. The tick column is looked up
// again because the new result may have different columns, and the stored filter is reapplied so
// the narrowing persists across reloads.
void QueryRows::load(const QSqlDatabase& db, const QString& select, const QVariantList& binds)
{
    QSqlQuery q = sql::exec(db, select, binds);
    beginResetModel();
    ++m_loads;
    m_rows.clear();
    m_ticks.clear();
    m_columns.clear();
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        m_columns << rec.fieldName(i);
    while (q.next()) {
        QVariantList r;
        r.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            r << q.value(i);
        m_rows << r;
    }
    m_ticks.fill(false, m_rows.size());
    m_open = true;
    m_tickCol = m_tickName.isEmpty() ? -1 : columnIndex(m_tickName);
    refilter();
    endResetModel();
}

// The column names and the load counter are kept; only the rows, ticks and visible list are
// dropped.
void QueryRows::clear()
{
    beginResetModel();
    m_rows.clear();
    m_ticks.clear();
    m_visible.clear();
    m_open = false;
    endResetModel();
}

int QueryRows::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool QueryRows::isDisplayColumn(int col) const
{
    const QString n = m_columns.value(col);
    return !n.isEmpty() && isChinese(n.at(0));
}

void QueryRows::setLocalFilter(const QStringList& columns, const QString& text)
{
    beginResetModel();
    m_filterText = text.trimmed();
    m_filterNames = columns;
    refilter();
    endResetModel();
}

// Filter column names are resolved against the current columns on each call, and names that are
// absent are skipped. A row is kept when the text is empty or when any filter column's shown text
// contains it, ignoring case: text "ab" matches a cell "XAbY". A non-empty text with no resolvable
// column keeps no rows.
void QueryRows::refilter()
{
    m_filterCols.clear();
    for (const QString& c : m_filterNames) {
        const int i = columnIndex(c);
        if (i >= 0)
            m_filterCols << i;
    }
    m_visible.clear();
    for (int r = 0; r < m_rows.size(); ++r) {
        bool keep = m_filterText.isEmpty();
        for (int c : m_filterCols) {
            if (keep)
                break;
            keep = shown(m_rows[r][c]).contains(m_filterText, Qt::CaseInsensitive);
        }
        if (keep)
            m_visible << r;
    }
}

// row is a position among the visible rows, not a source row. The tick column answers with the
// mark rather than the stored value.
QVariant QueryRows::value(int row, int col) const
{
    if (row < 0 || row >= m_visible.size() || col < 0 || col >= m_columns.size())
        return {};
    const int src = m_visible[row];
    if (col == m_tickCol)
        return m_ticks[src] ? kTicked : kUnticked;
    return m_rows[src][col];
}

void QueryRows::setTickColumn(const QString& name)
{
    m_tickName = name;
    m_tickCol = name.isEmpty() ? -1 : columnIndex(name);
}

// The flag belongs to the source row, so a tick survives later filter changes. A repaint is
// requested only when a tick column exists.
void QueryRows::toggleTick(int row)
{
    if (row < 0 || row >= m_visible.size())
        return;
    bool& t = m_ticks[m_visible[row]];
    t = !t;
    if (m_tickCol >= 0)
        emit dataChanged(index(row, m_tickCol), index(row, m_tickCol));
}

bool QueryRows::isTicked(int row) const
{
    return row >= 0 && row < m_visible.size() && m_ticks[m_visible[row]];
}

// Ticked rows that the filter currently hides are left out.
QStringList QueryRows::tickedValues(const QString& column) const
{
    QStringList out;
    const int col = columnIndex(column);
    if (col < 0)
        return out;
    for (int r = 0; r < m_visible.size(); ++r)
        if (m_ticks[m_visible[r]])
            out << m_rows[m_visible[r]][col].toString();
    return out;
}

int QueryRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_visible.size()); }

int QueryRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

// Amount columns are shown with two decimals and grouping, e.g. 1234.5 as "1,234.50"; other cells
// go through shown. The edit role returns the raw value.
QVariant QueryRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole) {
        const QVariant v = value(index.row(), index.column());
        if (isAmountColumn(index.column()) && !v.isNull() && v.isValid())
            return formatNumber(Money::fromVariant(v).toDouble(), QStringLiteral("#,##0.00"));
        return shown(v);
    }
    if (role == Qt::EditRole)
        return value(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == m_tickCol)
            return QVariant::fromValue(Qt::AlignCenter);
        if (isAmountColumn(index.column()) || isNumber(value(index.row(), index.column())))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

// Repaints the whole grid, since every existing cell may change its formatting.
void QueryRows::setAmountColumns(const QStringList& names)
{
    m_amountNames = names;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool QueryRows::isAmountColumn(int col) const
{
    return col >= 0 && col < m_columns.size() && m_amountNames.contains(m_columns[col], Qt::CaseInsensitive);
}

// Column names serve both as the header text and, under UserRole, as the key a caller can look up.
QVariant QueryRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::UserRole))
        return m_columns.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
