#pragma once
// The counter's line grid as a table model over TdmPos: the stored columns of the slot's lines
// and the calculated ones (class, maker, margin). Edits go through TdmPos, which keeps the line
// arithmetic and refuses what it must; a refused edit shows the stored value again.

#include <QAbstractTableModel>

class TdmPos;

class PosItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        PdtNo,
        PdtName,
        PdtSpec,
        UnitName,
        BatchNo,
        Quantity,
        Price,
        Agio,
        Amt,
        PdtClsName,
        Manufacturer,
        SaleRate,
        TraceCodes,
        ColumnCount
    };

    explicit PosItemModel(TdmPos* dm, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The field name of a column, as grid layouts store it ("PdtNo").
    static QString fieldName(int column);
    static bool isEditable(int column);
    // Columns with a pick button: unit and batch.
    static bool hasPicker(int column) { return column == UnitName || column == BatchNo; }

private:
    TdmPos* m_dm;
    int m_rows = 0;
    bool m_removing = false;   // between beginRemoveRows and the linesChanged that ends it
};
