#pragma once
// Storage temperature and humidity (温湿度记录): the storage areas of each store with the ranges
// they must keep (TF_StorageArea), and the readings taken in them (T_GSP_TempReading).
//
// - A store starts with the three areas of schema::defaultStorageAreas(); a new store gets them
//   in the transaction that saves it (masterdata's store rules). An area's ranges are edited per store;
//   an area that has readings keeps its name (renaming or removing it would cut them off).
// - A reading names an existing area of its store, carries a temperature and a humidity (0-100%)
//   and a time; one reading per area and minute. A reading outside the area's range needs the
//   measures taken ("采取措施"). The recorder defaults to the operator.
// - Two readings a day per area, one in the morning (before 12:00) and one in the afternoon; the
//   list "温湿度异常" (reports/GspReports) shows a day's missing ones and the readings out of range.
// - A logger's CSV is imported as one transaction: any bad line leaves the database as it was,
//   every bad line is reported by its number.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace gsp::temp {

inline const QString kCaption = QStringLiteral("提示");

struct Area {
    QString storeNo;
    QString name;
    double tempMin = 0, tempMax = 0, humMin = 35, humMax = 75;
};

// The areas of a store (every store's when storeNo is empty), by store, then in the order added.
QList<Area> areas(const QSqlDatabase& db, const QString& storeNo = QString());
std::optional<Area> area(const QSqlDatabase& db, const QString& storeNo, const QString& name);
// "10-30℃, 35-75%"
QString rangeText(const Area& a);

// The problems of a store's new list of areas, each a message (empty: none): names filled, not
// repeated, not longer than the column; each range's lower bound not above its upper bound,
// humidity within 0-100; an area with readings kept under its name.
QStringList areaProblems(const QSqlDatabase& db, const QString& storeNo, const QList<Area>& list);
// Replaces the store's areas with the list in one transaction (change log "保存"); throws
// BusinessError with the problems.
void saveAreas(const QSqlDatabase& db, const QString& storeNo, const QList<Area>& list);

struct Reading {
    qint64 id = 0;
    QString storeNo;
    QString area;
    QDateTime time;   // to the minute
    std::optional<double> temperature;
    std::optional<double> humidity;
    QString measures;
    QString recorder;
};

// Whether a reading lies outside its area's range (temperature or humidity).
bool tempOut(const Area& a, double temperature);
bool humOut(const Area& a, double humidity);

// The problems of a reading, each a message (empty: none), in the order the register window's
// fields stand: store, area, time, temperature, humidity, texts; then the measures an
// out-of-range reading needs, and another reading of the area in the same minute.
QStringList readingProblems(const QSqlDatabase& db, const Reading& r);
// Adds a reading (the recorder filled with the operator when empty) in one transaction with its
// change-log row; throws BusinessError with the problems joined by line breaks. Returns its ID.
qint64 addReading(const QSqlDatabase& db, Reading r);
// Removes a reading (one transaction, change log "删除"); false when there was none.
bool deleteReading(const QSqlDatabase& db, qint64 id);

// The readings of a store (every store's when empty) in [from, to] (whole days), by time, area.
QList<Reading> readings(const QSqlDatabase& db, const QString& storeNo, const QDate& from, const QDate& to);

// A number as typed or written by a logger: "23.5", "23,5" (decimal comma), "23.5℃", "60%".
std::optional<double> parseNumber(QString text);

// Parses a reading time as typed or written by a logger: yyyy-MM-dd HH:mm[:ss], yyyy/M/d H:mm[:ss],
// yyyy-MM-ddTHH:mm[:ss]; seconds are dropped. Invalid when none matches.
QDateTime parseTime(const QString& text);

// ---- the logger's file ----
// Columns by name or label: StoreNo/仓库编号, AreaName/库区, ReadTime/记录时间 (or ReadDate/日期 with
// ReadTime/时间 apart), Temperature/温度, Humidity/湿度, Measures/采取措施, Recorder/记录人. A file
// without the store or area column takes the given defaults.
struct ImportResult {
    bool ok = false;
    int inserted = 0;
    QStringList errors;   // "第3行: 温度不能为空!"
};
ImportResult importCsv(const QSqlDatabase& db, const QByteArray& content, const QString& defaultStore = QString(),
                       const QString& defaultArea = QString());

// ---- the monthly sheet ----
// One area's month: per day the first morning and the first afternoon reading (none: nullopt).
struct DaySlots {
    QDate day;
    std::optional<Reading> morning, afternoon;
};
QList<DaySlots> month(const QSqlDatabase& db, const Area& a, int year, int monthNo);

} // namespace gsp::temp
