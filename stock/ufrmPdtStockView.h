#pragma once
// "库存查看": one drug's master data and its stock as batches against stores, with a total
// column and a total line. Opened modally by every "库存状况" command for the current row's drug.

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>

class QLineEdit;
class QTableWidget;

class TfrmPdtStockView : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPdtStockView(const QSqlDatabase& db, QWidget* parent = nullptr);

    // Fills the head and the grid for the drug. With no store at all it says so and stays empty;
    // with more than ten stores it first asks which to show.
    void LoadPdtStock(const QString& pdtNo);

    // The shown stores' numbers and names, in column order.
    QStringList storeNos() const { return m_storeNos; }
    QStringList storeNames() const { return m_storeNames; }

private:
    QLineEdit* field(const char* objectName);

    QSqlDatabase m_db;
    QLineEdit* m_pdtNo;
    QLineEdit* m_pdtName;
    QLineEdit* m_unitName;
    QLineEdit* m_pdtSpec;
    QLineEdit* m_pdtClsName;
    QLineEdit* m_manufacturer;
    QTableWidget* m_grid;
    QStringList m_storeNos;
    QStringList m_storeNames;
};
