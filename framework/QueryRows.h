#pragma once
// The rows of a SELECT, held for a search or pick window: a table model with a local text
// filter (typing narrows the rows without asking the database again) and, for selections, a
// tick mark per row kept only in memory.

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class QueryRows : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryRows(QObject* parent = nullptr);

    // Runs the SELECT (throws DbError) and shows all its rows.
    void load(const QSqlDatabase& db, const QString& select, const QVariantList& binds = {});
    void clear();
    bool isOpen() const { return m_open; }
    int loads() const { return m_loads; }   // how many times the database was asked

    int columnIndex(const QString& name) const;   // letter case ignored; -1 when absent
    QString columnName(int col) const { return m_columns.value(col); }
    // Display columns are those whose name begins with a Chinese character; the plain columns
    // after them are for searching and for the result.
    bool isDisplayColumn(int col) const;

    // Keeps the rows where any of the columns contains the text (letter case ignored);
    // an empty text keeps all rows.
    void setLocalFilter(const QStringList& columns, const QString& text);
    int totalRows() const { return int(m_rows.size()); }

    QVariant value(int row, int col) const;
    QVariant value(int row, const QString& column) const { return value(row, columnIndex(column)); }

    // Columns of money: shown with cents and thousands grouped. Numbers are right-aligned.
    void setAmountColumns(const QStringList& names);
    bool isAmountColumn(int col) const;

    // Tick marks of a selection: "√" or "□" in the tick column.
    void setTickColumn(const QString& name);
    void toggleTick(int row);
    bool isTicked(int row) const;
    // The column's values of the ticked rows that pass the filter, in list order.
    QStringList tickedValues(const QString& column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    QStringList m_columns;
    QVector<QVariantList> m_rows;
    QVector<bool> m_ticks;
    QVector<int> m_visible;   // source rows passing the filter
    QStringList m_filterNames;
    QList<int> m_filterCols;
    QString m_filterText;
    int m_tickCol = -1;
    QString m_tickName;
    QStringList m_amountNames;
    bool m_open = false;
    int m_loads = 0;
};

inline const QString kTicked = QStringLiteral("√");
inline const QString kUnticked = QStringLiteral("□");
