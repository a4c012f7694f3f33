#pragma once
// The drug picker's list: every drug with its class, read once and filtered in memory as the
// cashier types, so that typing never waits for the database.

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVector>

class PdtFinderModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The shown columns, in order; their captions are also their names in a stored grid layout.
    enum Column { PdtNo, Quantity, PdtName, PdtSpec, UnitName, PdtNm2, PdtClsNo, Manufacturer, PdtClsName, ColumnCount };

    explicit PdtFinderModel(QObject* parent = nullptr);

    // Reads every drug of TF_Pdt with its class name, by drug code.
    void load(const QSqlDatabase& db);
    // Reads the stock column again (one query over the drugs' quantities), keeping the list and
    // its filter: stock moves with every sale, the catalogue seldom.
    void loadQuantities(const QSqlDatabase& db);
    // Keeps the drugs of which any of code, name, specification, unit, class code, maker, class
    // name, barcode, help code or common name contains the trimmed text (letter case ignored);
    // an empty text keeps all.
    void setFilterText(const QString& text);
    QString filterText() const { return m_filter; }

    QString pdtNoAt(int row) const;
    int rowOf(const QString& pdtNo) const;   // -1 when not listed
    int totalCount() const { return int(m_all.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString caption(int column);

private:
    struct Row {
        QString f[ColumnCount];
        double quantity = 0;
        QString barcode;
        QString helpCode;
        QString haystack;   // the searched fields, upper-cased, separated
    };
    QVector<Row> m_all;
    QHash<QString, int> m_byPdt;   // drug code -> index into m_all
    QVector<int> m_shown;
    QString m_filter;
};
