#pragma once
// A table model over a row set, for grids: one model column per field of the set (stored and
// calculated), in the set's order; the grid's layout decides which are shown and where.
// Display values go through the field's format; edits go through RowSet::setValueAt, so the
// set's read-only and record-lock rules hold for a grid exactly as for any other caller.

#include "framework/RowSet.h"

#include <QAbstractTableModel>

class RowSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowSetModel(RowSet* set, QObject* parent = nullptr);

    RowSet* rowSet() const { return m_set; }
    int columnOf(const QString& field) const { return m_set->indexOf(field); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The field name of a model column (Qt::UserRole on the horizontal header gives it too).
    QString fieldName(int column) const { return m_set->columnName(column); }

private:
    RowSet* m_set;
};
