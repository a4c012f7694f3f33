/*
 * Keeps the rows of one schema table in memory and writes changes back to it. Each row carries its
 * current values, the values last read or written (original), and a status of Clean, Modified or
 * Inserted; stored rows the user deletes wait in m_deleted. Immediate mode writes the current row
 * at once through writeCurrent or deleteCurrentIn, while Batch mode caches every change until
 * applyUpdates or cancelUpdates. An item set linked to a master reloads the master's item rows
 * whenever the master's current row changes. beginBulk and endBulk fold many changes into one
 * reset signal, and snapshot and restore give back a complete earlier state.
 */
#include "framework/RowSet.h"

#include "core/BatchDate.h"
#include "core/ChangeLog.h"
#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/FieldRules.h"
#include "core/Money.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/YqString.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QJsonArray>
#include <cmath>
#include <limits>

namespace {

// The Auto (ID) type also counts as integral, so it is read, compared and bound as a whole number.
bool isIntegral(schema::ColType t)
{
    return t == schema::ColType::Long || t == schema::ColType::Short || t == schema::ColType::Byte
        || t == schema::ColType::Auto;
}

bool isNumeric(schema::ColType t)
{
    return isIntegral(t) || t == schema::ColType::Double || t == schema::ColType::Money;
}

// A column's default for a new row: the schema's numeric default, '' for required texts.
QVariant newRowValue(const schema::Column& c)
{
    using schema::ColType;
    // A Long column with default "5" starts at 5, and an empty default gives 0. A nullable text
    // column starts as null, which the insert leaves out, so the database default applies.
    switch (c.type) {
    case ColType::Auto: return {};
    case ColType::Long:
    case ColType::Short:
    case ColType::Byte: return c.defaultValue.isEmpty() ? 0 : c.defaultValue.toInt();
    case ColType::Double:
    case ColType::Money: return c.defaultValue.isEmpty() ? 0.0 : c.defaultValue.toDouble();
    case ColType::Text: return c.notNull ? QVariant(QString()) : QVariant();
    default: return {};
    }
}

} // namespace

// Throws for a table the schema does not know. Text columns take their length limit from the
// schema, or 20 when the size is not positive. The Auto column becomes the ID column. m_stored
// counts the schema columns, so a calculated field added later sits at an index at or beyond it.
// Rows are ordered by ID until setOrder is called.
RowSet::RowSet(const QString& table, Mode mode, QObject* parent) : QObject(parent), m_mode(mode)
{
    m_table = schema::findTable(table);
    if (!m_table)
        throw std::invalid_argument("unknown table: " + table.toStdString());
    for (const schema::Column& c : m_table->columns) {
        FieldDef f;
        f.name = c.name;
        f.label = c.name;
        if (c.type == schema::ColType::Text)
            f.maxLength = c.size > 0 ? c.size : 20;
        if (c.type == schema::ColType::Auto)
            m_idCol = int(m_fields.size());
        m_fields.push_back(f);
        m_types.push_back(c.type);
        m_batchDate.push_back(c.type == schema::ColType::Text && batchdate::isBatchDateColumn(c.name));
    }
    m_stored = int(m_fields.size());
    m_order = {QStringLiteral("ID")};
}

RowSet::~RowSet() = default;

int RowSet::indexOf(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef& RowSet::field(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw std::invalid_argument("unknown column: " + name.toStdString());
    return m_fields[i];
}

FieldDef& RowSet::fieldRef(const QString& name)
{
    const int i = indexOf(name);
    if (i < 0)
        throw std::invalid_argument("unknown column: " + name.toStdString());
    return m_fields[i];
}

// Calculated fields are always read-only and typed as Memo; value computes them through calc, and
// they are never read, written or logged.
int RowSet::addCalculated(const FieldDef& def)
{
    if (indexOf(def.name) >= 0)
        throw std::invalid_argument("column exists: " + def.name.toStdString());
    FieldDef f = def;
    f.readOnly = true;
    m_fields.push_back(f);
    m_types.push_back(schema::ColType::Memo);
    return int(m_fields.size()) - 1;
}

// Each name is replaced by the schema's spelling, so the ORDER BY text only holds known column
// names; an unknown name throws, and an empty list falls back to ID.
void RowSet::setOrder(const QStringList& columns)
{
    QStringList out;
    for (const QString& c : columns) {
        const QString canon = schema::canonicalColumn(m_table->name, c.trimmed());
        if (canon.isEmpty())
            throw std::invalid_argument("unknown column: " + c.toStdString());
        out << canon;
    }
    m_order = out.isEmpty() ? QStringList{QStringLiteral("ID")} : out;
}

// The link is dropped from any previous master first, so each item set follows only one master.
// Both columns must be stored columns, or the call throws after the pointers are already set.
void RowSet::setMasterLink(RowSet* master, const QString& masterColumn, const QString& itemColumn)
{
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterCol = master ? master->indexOf(masterColumn) : -1;
    m_linkCol = master ? indexOf(itemColumn) : -1;
    if (master && (m_masterCol < 0 || m_linkCol < 0 || !master->isStored(m_masterCol) || !isStored(m_linkCol)))
        throw std::invalid_argument("bad master link");
    if (master)
        connect(master, &RowSet::currentChanged, this, [this] { linkCurrentChanged(); });
}

// An item set that was never opened stays closed when the master moves.
void RowSet::linkCurrentChanged()
{
    if (m_active)
        reopen();
}

QString RowSet::columnList() const
{
    QStringList cols;
    for (int i = 0; i < m_stored; ++i)
        cols << m_fields[i].name;
    return cols.join(QLatin1Char(','));
}

QVariant RowSet::keyOfMaster() const
{
    if (!m_master || m_master->isEmpty())
        return {};
    return m_master->value(m_masterCol);
}

// All rows, the deleted list and the edit state are cleared before loading. If load throws, the
// set becomes inactive and empty, views are reset, and the error is rethrown. On success the first
// row becomes current, or -1 when there are no rows.
void RowSet::open(const QSqlDatabase& db)
{
    m_db = db;
    if (m_bulk == 0)
        emit aboutToReset();
    m_rows.clear();
    m_deleted.clear();
    m_cur = -1;
    m_beforeInsert = -1;
    m_state = State::Browse;
    m_modified = false;
    m_active = true;
    try {
        load();
    } catch (...) {
        m_rows.clear();
        m_active = false;
        m_state = State::Inactive;
        emitReset();
        throw;
    }
    m_cur = m_rows.isEmpty() ? -1 : 0;
    emitReset();
    emit stateChanged();
    emit currentChanged(m_cur);
    emit changed();
}

// An item set reads only the rows whose link column equals the master's key, in ID order. A master
// reads with its fixed and selection conditions combined, sorted by m_order.
void RowSet::load()
{
    const QString cols = columnList();
    if (m_master) {
        // A new master row has no rows in the database yet.
        if (m_master->isEmpty() || m_master->rowStatus(m_master->current()) == RowStatus::Inserted)
            return;
        const QVariant key = keyOfMaster();
        loadRows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY ID").arg(cols, m_table->name, m_fields[m_linkCol].name),
                 {bindValue(m_linkCol, key)});
        return;
    }
    QString text = QStringLiteral("SELECT %1 FROM %2").arg(cols, m_table->name);
    const SqlCondition where = SqlCondition::both(m_fixed, m_selection);
    if (!where.isEmpty())
        text += QStringLiteral(" WHERE ") + where.text;
    text += QStringLiteral(" ORDER BY ") + m_order.join(QLatin1Char(','));
    loadRows(text, where.binds);
}

// original receives a copy of the values read, which later saves compare against to find changed
// columns.
void RowSet::loadRows(const QString& text, const QVariantList& binds)
{
    sql::Statement q(m_db, text, binds);
    while (q.next()) {
        Row r;
        r.values.reserve(m_stored);
        for (int i = 0; i < m_stored; ++i)
            r.values << readValue(i, q.value(i));
        r.original = r.values;
        m_rows.push_back(std::move(r));
    }
}

void RowSet::close()
{
    if (!m_active)
        return;
    if (m_bulk == 0)
        emit aboutToReset();
    m_rows.clear();
    m_deleted.clear();
    m_cur = -1;
    m_active = false;
    m_state = State::Inactive;
    m_modified = false;
    emitReset();
    emit stateChanged();
    emit currentChanged(-1);
    emit changed();
}

// Does nothing until open has supplied a valid connection.
void RowSet::reopen()
{
    if (!m_db.isValid())
        return;
    open(m_db);
}

// Reloads one column of an item set in place, so the current row and the view stay put. Rows are
// matched by ID. The method falls back to a full reopen when the set is not a linked item set, is
// editing, holds cached changes, or when the rows and the result differ. Example: the rows hold
// IDs 7, 8 and 9; a result of 7, 8, 9 updates the column, while 7, 8 (two of three) or an unknown
// 10 triggers a reopen. Both values and original are set, so the new values count as unchanged.
void RowSet::rereadColumn(const QString& column)
{
    const int col = indexOf(column);
    if (!m_active || !m_master || m_linkCol < 0 || m_idCol < 0 || col < 0 || col >= m_stored || isEditing() || hasCachedUpdates()
        || m_master->isEmpty() || m_master->rowStatus(m_master->current()) == RowStatus::Inserted) {
        reopen();
        return;
    }
    QHash<qlonglong, int> rowOfId;
    for (int i = 0; i < count(); ++i)
        rowOfId.insert(m_rows[i].values[m_idCol].toLongLong(), i);
    QList<QPair<int, QVariant>> read;
    bool same = rowOfId.size() == count();   // IDs the rows hold, each once
    {
        sql::Statement q(m_db,
                         QStringLiteral("SELECT ID, %1 FROM %2 WHERE %3 = ?").arg(m_fields[col].name, m_table->name, m_fields[m_linkCol].name),
                         {bindValue(m_linkCol, keyOfMaster())});
        while (same && q.next()) {
            const auto it = rowOfId.constFind(q.value(0).toLongLong());
            same = it != rowOfId.cend();
            if (same)
                read.append({it.value(), readValue(col, q.value(1))});
        }
    }
    if (!same || read.size() != count()) {
        reopen();
        return;
    }
    beginBulk();
    for (const auto& [row, value] : read) {
        m_rows[row].values[col] = value;
        m_rows[row].original[col] = value;
    }
    endBulk();
}

// Inside a bulk, the reset is only recorded; endBulk emits a single resetDone for the whole bulk.
void RowSet::emitReset()
{
    if (m_bulk > 0) {
        m_bulkDirty = true;
        return;
    }
    emit resetDone();
}

// Bulks nest: only the outermost begin emits aboutToReset, and only the matching outermost end
// emits resetDone and changed. In between, the per-row signals are held back.
void RowSet::beginBulk()
{
    if (m_bulk++ == 0) {
        emit aboutToReset();
        m_bulkDirty = false;
    }
}

void RowSet::endBulk()
{
    if (m_bulk == 0)
        return;
    if (--m_bulk == 0) {
        emit resetDone();
        emit changed();
    }
}

// In Immediate mode an open edit blocks the move, because the row must be written or cancelled
// first. In Batch mode an untouched new row is dropped and anything else is posted to the cache.
// Dropping a row shifts the rows after it down by one: with the new row at index 2, a target of 3
// becomes 2.
bool RowSet::moveTo(int row)
{
    if (!m_active || row < 0 || row >= count())
        return false;
    if (row == m_cur)
        return true;
    if (isEditing()) {
        if (m_mode == Mode::Immediate)
            return false;
        // Leaving a row: a new row the user never touched goes away; anything else is kept.
        if (m_state == State::Insert && !m_modified) {
            const int removed = m_cur;
            cancel();
            if (row >= removed)
                row = removed - 1;
            if (row < 0 || row >= count())
                return false;
        } else {
            post();
        }
    }
    m_cur = row;
    emit currentChanged(m_cur);
    emit changed();
    return true;
}

// Text columns compare trimmed and ignoring case. Numeric columns use sameValue's tolerance, so
// 1.00001 finds a Money value of 1. Returns the first match, or -1.
int RowSet::find(const QString& column, const QVariant& value) const
{
    const int col = indexOf(column);
    if (col < 0)
        return -1;
    const bool text = !isNumeric(m_types[col]);
    const QString want = value.toString().trimmed();
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVariant v = this->value(r, col);
        if (text) {
            if (v.toString().trimmed().compare(want, Qt::CaseInsensitive) == 0)
                return r;
        } else if (sameValue(col, v, value)) {
            return r;
        }
    }
    return -1;
}

bool RowSet::locate(const QString& column, const QVariant& value)
{
    const int r = find(column, value);
    return r >= 0 && moveTo(r);
}

bool RowSet::hasCachedUpdates() const
{
    if (!m_deleted.isEmpty())
        return true;
    for (const Row& r : m_rows)
        if (r.status != RowStatus::Clean)
            return true;
    return false;
}

// An inactive or empty set has pending changes only when Batch mode has deletions queued. In
// Immediate mode any open edit counts, even one with no typed change. In Batch mode any row that
// is not Clean counts.
bool RowSet::hasPendingChanges() const
{
    if (!m_active || m_rows.isEmpty())
        return m_mode == Mode::Batch && !m_deleted.isEmpty();
    if (m_mode == Mode::Immediate)
        return m_modified || isEditing();
    return hasCachedUpdates() || (isEditing() && m_modified);
}

// Same as hasPendingChanges, except that the current new row still holding only its defaults is
// not counted.
bool RowSet::hasUserChanges() const
{
    if (!m_active || m_rows.isEmpty())
        return m_mode == Mode::Batch && !m_deleted.isEmpty();
    const bool untouchedNew = m_state == State::Insert && !m_modified;
    if (m_mode == Mode::Immediate)
        return !untouchedNew && (m_modified || isEditing());
    if (!m_deleted.isEmpty())
        return true;
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].status != RowStatus::Clean && !(r == m_cur && untouchedNew))
            return true;
    return isEditing() && m_modified;
}

void RowSet::setReadOnly(bool ro)
{
    if (m_readOnly == ro)
        return;
    m_readOnly = ro;
    emit stateChanged();
    emit changed();
}

// Item rows follow the lock of their master. A row that is still being inserted is never locked;
// otherwise the lock function decides.
bool RowSet::isRecordLocked() const
{
    if (m_master)
        return m_master->isRecordLocked();
    if (!m_lockFn || m_rows.isEmpty() || m_cur < 0)
        return false;
    if (m_rows[m_cur].status == RowStatus::Inserted)
        return false;
    return m_lockFn(*this);
}

// An item set cannot be edited while its master is empty or read-only.
bool RowSet::canEdit() const
{
    if (!m_active || m_readOnly || isRecordLocked())
        return false;
    if (m_master && (m_master->isEmpty() || m_master->isReadOnly()))
        return false;
    return true;
}

QVariant RowSet::value(const QString& column) const { return value(m_cur, indexOf(column)); }

// Out-of-range positions give an invalid value. Calculated columns are computed for the requested
// row.
QVariant RowSet::value(int row, int col) const
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_fields.size())
        return {};
    if (col >= m_stored)
        return m_fields[col].calc ? m_fields[col].calc(*this, row) : QVariant();
    return m_rows[row].values[col];
}

QVariant RowSet::originalValue(int row, int col) const
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_stored)
        return {};
    return m_rows[row].original[col];
}

// Returns false to refuse the input; out is set only on acceptance. A null or blank input becomes
// 0 for numbers and null for dates. Integer examples: "12" gives 12, 3.0 gives 3, 3.5 is refused,
// and "5000000000" is kept as a 64-bit value because it exceeds the int range. The ID column never
// accepts input.
bool RowSet::convertInput(int col, const QVariant& in, QVariant* out) const
{
    using schema::ColType;
    const ColType t = m_types[col];
    const bool isText = in.typeId() == QMetaType::QString;
    switch (t) {
    case ColType::Auto:
        return false;
    case ColType::Long:
    case ColType::Short:
    case ColType::Byte: {
        if (in.isNull() || (isText && in.toString().trimmed().isEmpty())) {
            *out = 0;
            return true;
        }
        if (in.typeId() == QMetaType::Bool) {
            *out = in.toBool() ? 1 : 0;
            return true;
        }
        if (isText && !TYqString::IsInteger(in.toString()))
            return false;
        if (!isText && (in.typeId() == QMetaType::Double || in.typeId() == QMetaType::Float)) {
            // A number that is no whole number, or beyond any column, is no value of the column;
            // a whole one outside the column's range is kept as it is, for the range rule to name.
            const double d = in.toDouble();
            if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9e15)
                return false;
            *out = qlonglong(d);
            return true;
        }
        bool ok = false;
        const qlonglong v = (isText ? QVariant(in.toString().trimmed()) : in).toLongLong(&ok);
        if (!ok)
            return false;
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            *out = int(v);
        else
            *out = v;
        return true;
    }
    case ColType::Double:
    case ColType::Money: {
        if (in.isNull() || (isText && in.toString().trimmed().isEmpty())) {
            *out = 0.0;
            return true;
        }
        if (isText && !TYqString::IsFloat(in.toString()))
            return false;
        if (in.typeId() == QMetaType::Bool)
            return false;   // true/false is no quantity, price or rate
        bool ok = false;
        double v = isText ? in.toString().trimmed().toDouble(&ok) : in.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return false;
        // Money takes four decimals; a magnitude beyond what it can hold is kept as typed, so that
        // the column's range rule refuses it by name instead of storing a clamped or zero value.
        if (t == ColType::Money && std::fabs(v) <= fieldrules::kMaxAmount) {
            bool exact = false;
            const Money m = isText ? Money::fromString(in.toString().trimmed(), &exact) : Money::fromDouble(v);
            v = (isText && !exact ? Money::fromDouble(v) : m).toDouble();
        }
        *out = v;
        return true;
    }
    case ColType::DateTime: {
        if (in.isNull() || (isText && in.toString().trimmed().isEmpty())) {
            *out = QVariant();
            return true;
        }
        const QDateTime dt = Dialect::readDate(in);
        if (!dt.isValid())
            return false;
        *out = dt;
        return true;
    }
    case ColType::Binary:
        *out = in.toByteArray();
        return true;
    default:
        if (in.isNull()) {
            *out = QVariant();
            return true;
        }
        // A control character (NUL above all) is never part of a text; line breaks and tabs are.
        if (fieldrules::hasControlCharacters(in.toString(), true))
            return false;
        if (m_batchDate.value(col)) {
            // One stored form whatever was typed; what is not a date is refused.
            const std::optional<QString> d = batchdate::normalize(in.toString());
            if (!d)
                return false;
            *out = *d;
            return true;
        }
        *out = QVariant(in.toString());
        return true;
    }
}

bool RowSet::sameValue(int col, const QVariant& a, const QVariant& b) const
{
    using schema::ColType;
    const ColType t = col < m_types.size() ? m_types[col] : ColType::Memo;
    if (isNumeric(t)) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return std::fabs(x - y) < (t == ColType::Money ? 5e-5 : 1e-9);
    }
    if (t == ColType::DateTime) {
        const QDateTime x = Dialect::readDate(a);
        const QDateTime y = Dialect::readDate(b);
        if (!x.isValid() || !y.isValid())
            return x.isValid() == y.isValid();
        return x == y;
    }
    if (t == ColType::Binary)
        return a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

// Turns a database value into the in-memory form: a null number reads as 0, while a null ID, date,
// binary or text stays null.
QVariant RowSet::readValue(int col, const QVariant& v) const
{
    using schema::ColType;
    switch (m_types[col]) {
    case ColType::Auto: return v.isNull() ? QVariant() : QVariant(v.toLongLong());
    case ColType::Long:
    case ColType::Short:
    case ColType::Byte: return v.isNull() ? 0 : v.toInt();
    case ColType::Double: return v.isNull() ? 0.0 : v.toDouble();
    case ColType::Money: return v.isNull() ? 0.0 : Money::fromVariant(v).toDouble();
    case ColType::DateTime: {
        const QDateTime dt = Dialect::readDate(v);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case ColType::Binary: return v.isNull() ? QVariant() : QVariant(v.toByteArray());
    default: return v.isNull() ? QVariant() : QVariant(v.toString());
    }
}

// Turns an in-memory value into what the statement binds, by the schema column's type. Doubles are
// rounded through qty::round6 and money goes through Money. A null text binds as '' for a NOT NULL
// column and as a typed null otherwise.
QVariant RowSet::bindValue(int col, const QVariant& v) const
{
    using schema::ColType;
    const schema::Column& c = m_table->columns[col];
    switch (c.type) {
    case ColType::Auto:
    case ColType::Long:
    case ColType::Short:
    case ColType::Byte: return v.isNull() ? 0 : v.toLongLong();
    case ColType::Double: return qty::round6(v.toDouble());
    case ColType::Money: return Money::fromDouble(v.toDouble()).toVariant();
    case ColType::DateTime: return Dialect::of(m_db).dateValue(Dialect::readDate(v));
    case ColType::Binary: return v.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(v.toByteArray());
    default: {
        const QString s = v.isNull() ? QString() : v.toString();
        if (s.isNull())
            return c.notNull ? QVariant(QStringLiteral("")) : QVariant(QMetaType(QMetaType::QString));
        return s;
    }
    }
}

// A change in an item row puts a browsing master into Edit, so the whole record counts as changed.
// This is skipped while rows are being filled by the program.
void RowSet::touchMaster()
{
    if (!m_master || m_filling || m_master->isEmpty())
        return;
    if (m_master->state() == State::Browse)
        m_master->edit();
}

// m_editStart keeps a copy of the whole row, including its status and original values, for cancel
// to restore.
bool RowSet::edit()
{
    if (m_rows.isEmpty() || m_cur < 0 || !canEdit())
        return false;
    if (isEditing())
        return true;
    m_state = State::Edit;
    m_modified = false;
    m_editStart = m_rows[m_cur];
    emit stateChanged();
    emit changed();
    return true;
}

bool RowSet::setValue(const QString& column, const QVariant& v) { return setValue(indexOf(column), v); }

// The value is converted before editing begins, so a refused value leaves the row's state alone.
// An equal value still counts as a change when null-ness differs, for example 0 against null.
// onFieldChange does not fire during a fill or inside onNewRecord.
bool RowSet::setValue(int col, const QVariant& v)
{
    if (col < 0 || col >= m_stored || col == m_idCol || m_cur < 0)
        return false;
    QVariant conv;
    if (!convertInput(col, v, &conv))
        return false;
    if (!isEditing() && !edit())
        return false;
    if (sameValue(col, m_rows[m_cur].values[col], conv) && m_rows[m_cur].values[col].isNull() == conv.isNull())
        return true;
    writeValue(m_cur, col, conv);
    touchMaster();
    if (onFieldChange && !m_filling && !m_inNewRecord) {
        const int row = m_cur;
        onFieldChange(*this, row, m_fields[col].name);
    }
    return true;
}

bool RowSet::setValueAt(int row, int col, const QVariant& v)
{
    if (row != m_cur && !moveTo(row))
        return false;
    return setValue(col, v);
}

// An Inserted row stays Inserted; only a Clean row becomes Modified.
void RowSet::writeValue(int row, int col, const QVariant& v)
{
    Row& r = m_rows[row];
    r.values[col] = v;
    if (r.status == RowStatus::Clean)
        r.status = RowStatus::Modified;
    if (row == m_cur)
        m_modified = true;
    if (m_bulk == 0)
        emit valueChanged(row, col);
    emit changed();
}

// Writes to any row without entering the edit state or firing onFieldChange. A value that cannot
// be converted is stored as given rather than dropped.
void RowSet::assign(int row, int col, const QVariant& v)
{
    if (row < 0 || row >= count() || col < 0 || col >= m_stored || col == m_idCol)
        return;
    QVariant conv;
    if (!convertInput(col, v, &conv))
        conv = v;
    if (sameValue(col, m_rows[row].values[col], conv) && m_rows[row].values[col].isNull() == conv.isNull())
        return;
    writeValue(row, col, conv);
}

// Sets both the value and original, so the row's status is unchanged and the value is neither
// saved nor logged as a change.
void RowSet::setStoredValue(int row, const QString& column, const QVariant& v)
{
    const int col = indexOf(column);
    if (row < 0 || row >= count() || col < 0 || col >= m_stored)
        return;
    QVariant conv;
    if (!convertInput(col, v, &conv))
        conv = v;
    m_rows[row].values[col] = conv;
    m_rows[row].original[col] = conv;
    if (m_bulk == 0)
        emit valueChanged(row, col);
    emit stateChanged();
    emit changed();
}

// Money columns are added up as Money values, so cents are not lost to floating-point drift; every
// other column, calculated ones included, is added as a double.
double RowSet::sum(int col) const
{
    double s = 0;
    if (col < 0 || col >= m_fields.size())
        return 0;
    if (col < m_stored && m_types[col] == schema::ColType::Money) {
        Money m;
        for (int r = 0; r < m_rows.size(); ++r)
            m += Money::fromDouble(value(r, col).toDouble());
        return m.toDouble();
    }
    for (int r = 0; r < m_rows.size(); ++r)
        s += value(r, col).toDouble();
    return s;
}

// Immediate mode refuses a new row while a row is being edited. Batch mode needs edit rights, and
// either drops an untouched new row or posts the current one. The new row goes at the end with
// status Inserted and takes the master's key. m_beforeInsert records where cancel returns to.
// onNewRecord runs with m_inNewRecord set; if it throws, the flag is cleared and the error
// propagates with the row left in place.
bool RowSet::append()
{
    if (!m_active || m_readOnly || (m_programRowsOnly && !m_filling))
        return false;
    if (m_mode == Mode::Immediate) {
        if (isEditing())
            return false;
    } else {
        if (!canEdit())
            return false;
        if (isEditing()) {
            if (m_state == State::Insert && !m_modified)
                cancel();
            else
                post();
        }
    }
    Row r;
    for (int i = 0; i < m_stored; ++i)
        r.values << newRowValue(m_table->columns[i]);
    r.original = r.values;
    r.status = RowStatus::Inserted;
    const int at = count();
    if (m_bulk == 0)
        emit aboutToInsertRow(at);
    m_rows.push_back(r);
    if (m_bulk == 0)
        emit rowInserted(at);
    m_beforeInsert = m_cur;
    m_cur = at;
    m_state = State::Insert;
    if (m_master && !m_filling && m_linkCol >= 0)
        m_rows[at].values[m_linkCol] = keyOfMaster();
    if (onNewRecord) {
        m_inNewRecord = true;
        try {
            onNewRecord(*this);
        } catch (...) {
            m_inNewRecord = false;
            throw;
        }
        m_inNewRecord = false;
    }
    // A row holding only its defaults counts as untouched (see moveTo).
    m_modified = false;
    m_editStart = m_rows[at];
    touchMaster();
    emit stateChanged();
    emit currentChanged(m_cur);
    emit changed();
    return true;
}

// Only Batch mode posts; the row keeps its status in the cache until applyUpdates writes it.
void RowSet::post()
{
    if (m_mode == Mode::Immediate || !isEditing())
        return;
    m_state = State::Browse;
    m_modified = false;
    emit stateChanged();
    emit changed();
}

void RowSet::removeRow(int row)
{
    if (m_bulk == 0)
        emit aboutToRemoveRow(row);
    m_rows.removeAt(row);
    if (m_bulk == 0)
        emit rowRemoved(row);
}

// Cancelling an insert removes the new row and returns to the row current before it, kept within
// range: if that was -1 and rows remain, row 0 becomes current. Cancelling an edit puts back the
// saved copy of the row.
void RowSet::cancel()
{
    if (!isEditing())
        return;
    if (m_state == State::Insert) {
        removeRow(m_cur);
        int back = m_beforeInsert;
        if (back >= count())
            back = count() - 1;
        if (back < 0 && !m_rows.isEmpty())
            back = 0;
        m_cur = back;
        m_state = State::Browse;
        m_modified = false;
        emit stateChanged();
        emit currentChanged(m_cur);
        emit changed();
        return;
    }
    m_rows[m_cur] = m_editStart;
    m_state = State::Browse;
    m_modified = false;
    if (m_bulk == 0)
        for (int c = 0; c < m_stored; ++c)
            emit valueChanged(m_cur, c);
    emit stateChanged();
    emit changed();
}

// In Immediate mode this only discards an unsaved new row; stored rows are deleted through
// deleteCurrentIn. In Batch mode a stored row moves to m_deleted for applyUpdates, a new row
// simply disappears, and the next row (or the last one) becomes current.
bool RowSet::deleteCurrent()
{
    if (m_rows.isEmpty() || m_cur < 0)
        return false;
    if (m_mode == Mode::Immediate) {
        if (m_rows[m_cur].status != RowStatus::Inserted)
            return false;
        cancel();
        return true;
    }
    if (!canEdit())
        return false;
    if (m_state == State::Insert) {
        cancel();
        touchMaster();
        return true;
    }
    if (m_state == State::Edit) {
        m_state = State::Browse;
        m_modified = false;
    }
    Row r = m_rows[m_cur];
    if (r.status != RowStatus::Inserted)
        m_deleted.push_back(r);
    removeRow(m_cur);
    if (m_cur >= count())
        m_cur = count() - 1;
    touchMaster();
    emit stateChanged();
    emit currentChanged(m_cur);
    emit changed();
    return true;
}

QString RowSet::labelOf(int col) const
{
    // The window's caption without its colon ("付款期限：" names the field 付款期限), else the
    // system's caption of the column.
    const FieldDef& f = m_fields[col];
    QString label = f.label.trimmed();
    while (label.endsWith(QChar(0xFF1A)) || label.endsWith(QLatin1Char(':')))
        label.chop(1);
    if (label.isEmpty() || label.compare(f.name, Qt::CaseInsensitive) == 0)
        return fieldrules::caption(f.name);
    return label;
}

QString RowSet::refusal(const QString& column, const QVariant& v) const
{
    const int col = indexOf(column);
    if (col < 0 || col >= m_stored || col == m_idCol)
        return QStringLiteral("未知的字段: ") + column;
    return refusal(col, v);
}

// Returns an empty string when the value is acceptable. Checks run in this order: the batch-date
// format, then the column rule applied to the converted value (or the raw value if conversion
// fails), then a generic message that names the field.
QString RowSet::refusal(int col, const QVariant& v) const
{
    if (col < 0 || col >= m_stored || col == m_idCol)
        return QStringLiteral("未知的字段: ") + (col >= 0 && col < m_fields.size() ? m_fields[col].name : QString());
    // A batch date that is not a date says what dates look like.
    if (m_batchDate.value(col) && !v.isNull() && !batchdate::normalize(v.toString()))
        return batchdate::message(m_fields[col].name);
    const QString label = labelOf(col);
    QVariant conv;
    const bool converted = convertInput(col, v, &conv);
    if (const auto msg = fieldrules::checkColumn(m_table->columns[col], converted ? conv : v, label))
        return *msg;
    return converted ? QString() : label + QStringLiteral("不正确!");
}

// A new row has every column checked; a stored row has only its changed columns checked. Each
// message is kept once, even when several rows break the same rule.
void RowSet::checkRow(const Row& r, QStringList* messages) const
{
    const bool inserted = r.status == RowStatus::Inserted;
    for (int i = 0; i < m_stored; ++i) {
        if (i == m_idCol || (!inserted && sameValue(i, r.values[i], r.original[i])))
            continue;
        if (const auto msg = fieldrules::checkColumn(m_table->columns[i], r.values[i], labelOf(i)))
            if (!messages->contains(*msg))
                messages->append(*msg);
    }
}

// Throws with every message, one per line, before any statement runs, so a refused row writes
// nothing.
void RowSet::checkBeforeWrite(const QVector<Row>& rows) const
{
    QStringList messages;
    for (const Row& r : rows)
        if (r.status != RowStatus::Clean)
            checkRow(r, &messages);
    if (!messages.isEmpty())
        throw BusinessError(messages.join(QLatin1Char('\n')), QStringLiteral("Error"));
}

// Immediate mode only. An insert leaves out null values so the database defaults apply, falls back
// to DEFAULT VALUES when no column has a value, and stores the new ID. An update sets only the
// changed columns, and with a guard also requires the guard column to be 0 and exactly one row
// affected. Example: an approved bill (guard 1) matches no row and raises ConflictError. original
// and the status are reset only after the writes and the log succeed.
void RowSet::writeCurrent(const QSqlDatabase& db, const QString& guardColumn)
{
    if (m_mode != Mode::Immediate || m_cur < 0 || m_cur >= count())
        return;
    // Every value is checked against its column's rule before anything is written.
    checkBeforeWrite({m_rows[m_cur]});
    QString guard;
    if (!guardColumn.isEmpty()) {
        guard = schema::canonicalColumn(m_table->name, guardColumn);
        if (guard.isEmpty())
            throw std::invalid_argument("unknown guard column");
    }
    Row& r = m_rows[m_cur];
    // The log is taken while original still differs from values, because both are made equal at
    // the end.
    const QJsonObject changes = logged() ? logChanges(r, false) : QJsonObject();
    if (r.status == RowStatus::Inserted) {
        QStringList cols;
        QVariantList binds;
        for (int i = 0; i < m_stored; ++i) {
            if (i == m_idCol || r.values[i].isNull())
                continue;
            cols << m_fields[i].name;
            binds << bindValue(i, r.values[i]);
        }
        const QString text = cols.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING ID").arg(m_table->name)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ID")
                  .arg(m_table->name, cols.join(QLatin1Char(',')), sql::placeholders(int(cols.size())));
        const qint64 id = sql::insertReturningId(db, text, binds);
        if (m_idCol >= 0)
            r.values[m_idCol] = id;
    } else {
        QStringList sets;
        QVariantList binds;
        for (int i = 0; i < m_stored; ++i) {
            if (i == m_idCol || sameValue(i, r.values[i], r.original[i]))
                continue;
            sets << m_fields[i].name + QStringLiteral("=?");
            binds << bindValue(i, r.values[i]);
        }
        if (sets.isEmpty() && guard.isEmpty()) {
            // Nothing changed and nothing to check.
        } else {
            // With a guard but no changed column, a do-nothing assignment still runs the guarded
            // UPDATE, so a locked row is reported.
            if (sets.isEmpty())
                sets << guard + QLatin1Char('=') + guard;
            QString text = QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(m_table->name, sets.join(QLatin1Char(',')));
            binds << r.values[m_idCol];
            if (!guard.isEmpty())
                text += QStringLiteral(" AND ") + guard + QStringLiteral("=0");
            if (sql::execAffected(db, text, binds) != 1)
                throw ConflictError(QStringLiteral("row changed meanwhile: ") + m_table->name);
        }
    }
    if (!changes.isEmpty())
        changelog::append(db, {changelog::kSave, m_table->name, logKey(r), changes});
    r.original = r.values;
    r.status = RowStatus::Clean;
    m_state = State::Browse;
    m_modified = false;
    if (m_bulk == 0 && m_idCol >= 0)
        emit valueChanged(m_cur, m_idCol);
    emit stateChanged();
    emit changed();
}

// An unsaved new row is only dropped: its state is set to Insert so that cancel removes it. A
// stored row is deleted by its original ID, subject to the same guard and single-row rule as
// writeCurrent. It is logged, then removed from memory only after both steps succeed.
void RowSet::deleteCurrentIn(const QSqlDatabase& db, const QString& guardColumn)
{
    if (m_mode != Mode::Immediate || m_cur < 0 || m_cur >= count())
        return;
    if (m_rows[m_cur].status == RowStatus::Inserted) {
        m_state = State::Insert;
        cancel();
        return;
    }
    QString text = QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(m_table->name);
    if (!guardColumn.isEmpty()) {
        const QString guard = schema::canonicalColumn(m_table->name, guardColumn);
        if (guard.isEmpty())
            throw std::invalid_argument("unknown guard column");
        text += QStringLiteral(" AND ") + guard + QStringLiteral("=0");
    }
    if (sql::execAffected(db, text, {m_rows[m_cur].original[m_idCol]}) != 1)
        throw ConflictError(QStringLiteral("row changed meanwhile: ") + m_table->name);
    if (logged())
        changelog::append(db, {changelog::kDelete, m_table->name, logKey(m_rows[m_cur]), logChanges(m_rows[m_cur], true)});
    removeRow(m_cur);
    if (m_cur >= count())
        m_cur = count() - 1;
    m_state = State::Browse;
    m_modified = false;
    emit stateChanged();
    emit currentChanged(m_cur);
    emit changed();
}

// Batch mode only. An open edit is closed first, then every changed row is checked. Statements run
// in a fixed order: deletes, then updates of Modified rows, then inserts. Each delete or update
// must touch exactly one row, or ConflictError is raised. A Modified row whose values match
// original within tolerance sends nothing. Statuses and the deleted list are reset only once every
// statement and the log have gone through.
void RowSet::applyUpdates(const QSqlDatabase& db)
{
    if (m_mode != Mode::Batch || !m_active)
        return;
    if (isEditing()) {
        if (m_state == State::Insert && !m_modified)
            cancel();
        else
            post();
    }
    checkBeforeWrite(m_rows);
    // One log row for the whole cache: the rows deleted, changed and added, each with its fields.
    QJsonArray logDeleted, logUpdated, logInserted;
    QString key;
    if (logged()) {
        for (const Row& d : m_deleted) {
            logDeleted.append(logChanges(d, true));
            // The log key comes from the last row that was logged.
            key = logKey(d);
        }
        for (const Row& r : m_rows) {
            if (r.status == RowStatus::Clean)
                continue;
            QJsonObject c = logChanges(r, false);
            if (c.isEmpty())
                continue;
            if (r.status == RowStatus::Modified) {
                c.insert(QStringLiteral("ID"), changelog::jsonValue(r.values[m_idCol]));
                logUpdated.append(c);
            } else {
                logInserted.append(c);
            }
            key = logKey(r);
        }
    }
    for (const Row& d : m_deleted) {
        if (sql::execAffected(db, QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(m_table->name), {d.original[m_idCol]}) != 1)
            throw ConflictError(QStringLiteral("row gone meanwhile: ") + m_table->name);
    }
    for (Row& r : m_rows) {
        if (r.status != RowStatus::Modified)
            continue;
        QStringList sets;
        QVariantList binds;
        for (int i = 0; i < m_stored; ++i) {
            if (i == m_idCol || sameValue(i, r.values[i], r.original[i]))
                continue;
            sets << m_fields[i].name + QStringLiteral("=?");
            binds << bindValue(i, r.values[i]);
        }
        if (sets.isEmpty())
            continue;
        binds << r.values[m_idCol];
        if (sql::execAffected(db, QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(m_table->name, sets.join(QLatin1Char(','))), binds)
            != 1)
            throw ConflictError(QStringLiteral("row gone meanwhile: ") + m_table->name);
    }
    for (Row& r : m_rows) {
        if (r.status != RowStatus::Inserted)
            continue;
        QStringList cols;
        QVariantList binds;
        for (int i = 0; i < m_stored; ++i) {
            if (i == m_idCol || r.values[i].isNull())
                continue;
            cols << m_fields[i].name;
            binds << bindValue(i, r.values[i]);
        }
        const QString text = cols.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING ID").arg(m_table->name)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ID")
                  .arg(m_table->name, cols.join(QLatin1Char(',')), sql::placeholders(int(cols.size())));
        r.values[m_idCol] = sql::insertReturningId(db, text, binds);
    }
    if (!logDeleted.isEmpty() || !logUpdated.isEmpty() || !logInserted.isEmpty()) {
        QJsonObject changes;
        if (!logDeleted.isEmpty())
            changes.insert(QStringLiteral("deleted"), logDeleted);
        if (!logUpdated.isEmpty())
            changes.insert(QStringLiteral("changed"), logUpdated);
        if (!logInserted.isEmpty())
            changes.insert(QStringLiteral("added"), logInserted);
        // A cache holding only deletions is logged as a delete; anything else is logged as a save.
        const bool onlyDeletes = logUpdated.isEmpty() && logInserted.isEmpty();
        changelog::append(db, {onlyDeletes ? changelog::kDelete : changelog::kSave, m_table->name, key, changes});
    }
    for (Row& r : m_rows) {
        r.original = r.values;
        r.status = RowStatus::Clean;
    }
    m_deleted.clear();
    emit stateChanged();
    emit changed();
}

// Only tables in the Dat store are logged, and never the change log table itself, so writing the
// log does not log itself.
bool RowSet::logged() const
{
    return m_table->store == schema::Store::Dat && m_table->name != QLatin1String("TS_ChangeLog");
}

// An index whose first entry is "UPPER(Code)" uses Code. The current value is used unless it is
// null, in which case the original is used.
QString RowSet::logKey(const Row& r) const
{
    // A bill's rows by their bill number; a master record by the first column of its first
    // unique index (its code); anything else by its ID.
    static const QRegularExpression upperOf(QStringLiteral("^UPPER\\((\\w+)\\)$"), QRegularExpression::CaseInsensitiveOption);
    QString column = schema::canonicalColumn(m_table->name, QStringLiteral("BillNo"));
    if (column.isEmpty())
        for (const schema::Index& ix : m_table->indexes)
            if (ix.unique) {
                QString first = ix.columns.section(QLatin1Char(','), 0, 0).trimmed();
                const QRegularExpressionMatch m = upperOf.match(first);
                column = m.hasMatch() ? m.captured(1) : first;
                break;
            }
    int col = column.isEmpty() ? -1 : indexOf(column);
    if (col < 0 || col >= m_stored)
        col = m_idCol;
    if (col < 0)
        return QString();
    const QVariant& v = r.values[col].isNull() ? r.original[col] : r.values[col];
    return v.toString().trimmed();
}

// Builds one entry per column in the form old → new, using bound forms: a deletion lists every
// non-null old value against null, an insert lists every non-null new value against null, and a
// change lists only the differing columns.
QJsonObject RowSet::logChanges(const Row& r, bool deleted) const
{
    QJsonObject out;
    const bool inserted = r.status == RowStatus::Inserted;
    for (int i = 0; i < m_stored; ++i) {
        if (i == m_idCol)
            continue;
        const QString& name = m_fields[i].name;
        if (deleted) {
            if (!r.original[i].isNull())
                changelog::addChange(out, name, bindValue(i, r.original[i]), QVariant());
        } else if (inserted) {
            if (!r.values[i].isNull())
                changelog::addChange(out, name, QVariant(), bindValue(i, r.values[i]));
        } else if (!sameValue(i, r.values[i], r.original[i])) {
            changelog::addChange(out, name, bindValue(i, r.original[i]), bindValue(i, r.values[i]));
        }
    }
    return out;
}

// New rows are dropped, changed rows get their original values back, and the deleted list is
// emptied; current is kept within the remaining rows.
void RowSet::cancelUpdates()
{
    if (m_mode != Mode::Batch || !m_active)
        return;
    if (m_bulk == 0)
        emit aboutToReset();
    m_state = State::Browse;
    m_modified = false;
    QVector<Row> kept;
    for (Row r : m_rows) {
        if (r.status == RowStatus::Inserted)
            continue;
        r.values = r.original;
        r.status = RowStatus::Clean;
        kept.push_back(r);
    }
    m_rows = kept;
    m_deleted.clear();
    if (m_cur >= count())
        m_cur = count() - 1;
    emitReset();
    emit stateChanged();
    emit changed();
}

// Captures the rows, the deleted list, the position and the edit state, everything restore needs
// to put the set back exactly as it was; the connection, mode and links are not part of it.
RowSet::Snapshot RowSet::snapshot() const
{
    Snapshot s;
    s.rows = m_rows;
    s.deleted = m_deleted;
    s.cur = m_cur;
    s.beforeInsert = m_beforeInsert;
    s.state = m_state;
    s.modified = m_modified;
    s.active = m_active;
    s.editStart = m_editStart;
    return s;
}

// Replaces everything at once under a single reset, so views redraw from the restored rows.
void RowSet::restore(const Snapshot& s)
{
    if (m_bulk == 0)
        emit aboutToReset();
    m_rows = s.rows;
    m_deleted = s.deleted;
    m_cur = s.cur;
    m_beforeInsert = s.beforeInsert;
    m_state = s.state;
    m_modified = s.modified;
    m_active = s.active;
    m_editStart = s.editStart;
    emitReset();
    emit stateChanged();
    emit changed();
}

