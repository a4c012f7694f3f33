/*
 * Adapts a RowSet to Qt's table model interface without holding rows of its own: every count and
 * value is read from the set when asked. The constructor relays the set's reset, insert and remove
 * notifications into the matching begin/end calls of the model, and turns a changed value into a
 * dataChanged for the whole row. data formats values through the column's field definition.
 * setData hands edits to the set and shows the set's refusal text when it rejects one. flags makes
 * a cell editable only when the field, the column and the set all allow it.
 */
#include "framework/RowSetModel.h"

#include "core/BatchDate.h"
#include "core/MessageSink.h"

RowSetModel::RowSetModel(RowSet* set, QObject* parent) : QAbstractTableModel(parent), m_set(set)
{
    connect(set, &RowSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(set, &RowSet::resetDone, this, [this] { endResetModel(); });
    // Each about-to signal opens a model change that its done signal closes, so the set has to
    // send them in pairs; r is passed as both first and last row, so an insert or a removal covers
    // exactly one row.
    connect(set, &RowSet::aboutToInsertRow, this, [this](int r) { beginInsertRows({}, r, r); });
    connect(set, &RowSet::rowInserted, this, [this](int) { endInsertRows(); });
    connect(set, &RowSet::aboutToRemoveRow, this, [this](int r) { beginRemoveRows({}, r, r); });
    connect(set, &RowSet::rowRemoved, this, [this](int) { endRemoveRows(); });
    connect(set, &RowSet::valueChanged, this, [this](int r, int) {
        // Calculated fields of the row may follow any stored value.
        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    });
}

// A valid parent gets zero rows, which keeps the model flat for views that probe for children;
// columnCount does the same.
int RowSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_set->count(); }

int RowSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_set->columnCount(); }

QVariant RowSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // One read of the stored value serves every role below.
    const QVariant v = m_set->value(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole: return m_set->field(index.column()).display(v);
    case Qt::EditRole: {
        // Date-times reach an editor as their formatted text, so the user edits what the grid
        // shows; every other type goes to the editor as stored.
        if (v.typeId() == QMetaType::QDateTime)
            return m_set->field(index.column()).display(v);
        return v;
    }
    case Qt::TextAlignmentRole: {
        const int t = v.typeId();
        // Alignment follows the type of the stored value: numbers align right, and any other type
        // keeps the view's default.
        if (t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default: return {};
    }
}

bool RowSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the edit role writes; any other role is refused without touching the set.
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    if (m_set->setValueAt(index.row(), index.column(), value))
        return true;
    // A refused value says why (a batch date that is not a date, a number out of its range).
    const QString why = m_set->refusal(index.column(), value);
    // An empty refusal text shows no message, but the edit is still refused.
    if (!why.isEmpty())
        ShowMsg(why, batchdate::kCaption, MsgIcon::Warning);
    return false;
}

Qt::ItemFlags RowSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const FieldDef& fd = m_set->field(index.column());
    // Four conditions must all hold; the ID test ignores case, so a field named "id" or "Id" is
    // never editable either.
    if (!fd.readOnly && m_set->isStored(index.column()) && m_set->canEdit() && fd.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant RowSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal sections inside the set's columns answer here: DisplayRole gives the label
    // and UserRole the field name. Vertical headers and out-of-range sections fall back to the
    // base class.
    if (orientation == Qt::Horizontal && section >= 0 && section < m_set->columnCount()) {
        if (role == Qt::DisplayRole)
            return m_set->field(section).label;
        if (role == Qt::UserRole)
            return m_set->field(section).name;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}
