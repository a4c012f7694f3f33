#pragma once
// The temperature and humidity register ("温湿度记录"): the readings of a store in a period, a line
// to type the next reading (area, time, temperature, humidity, measures, recorder; Enter moves on,
// Enter on the last field saves and starts the next), delete, the storage areas' ranges
// ("存放区域") and the month's sheet (预览, 打印). The checks live in gsp::temp.

#include "gsp/TempReadings.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QTableWidget;

class TfrmTempReading : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTempReading(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    QComboBox* cboStore = nullptr;
    QDateEdit* dtpFrom = nullptr;
    QDateEdit* dtpTo = nullptr;
    QComboBox* cboArea = nullptr;
    QDateTimeEdit* dtpTime = nullptr;
    QLineEdit* edtTemp = nullptr;
    QLineEdit* edtHum = nullptr;
    QLineEdit* edtMeasures = nullptr;
    QLineEdit* edtRecorder = nullptr;
    QLabel* lblRange = nullptr;
    QTableWidget* grdReadings = nullptr;

    QString storeNo() const;
    // Saves the typed reading; on success the list is read again and the next reading starts
    // (temperature, humidity and measures cleared, the time now). The refusal is shown.
    bool saveReading();
    // Deletes the selected reading after asking.
    bool deleteSelected();
    // Opens the storage areas of the store.
    void editAreas();
    void reload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillAreas();
    void showRange();
    void printSheet(bool print);

    QSqlDatabase m_db;
    QList<gsp::temp::Area> m_areas;
    QList<gsp::temp::Reading> m_shown;
};

// The storage areas of one store and their ranges, edited in a grid; 保存 writes them all.
class TfrmStorageAreas : public QDialog {
    Q_OBJECT
public:
    TfrmStorageAreas(const QSqlDatabase& db, const QString& storeNo, QWidget* parent = nullptr);

    QTableWidget* grdAreas = nullptr;
    // Checks and writes the grid; the refusal is shown and false returned.
    bool save();

private:
    QSqlDatabase m_db;
    QString m_store;
};

void registerTempWindows();
