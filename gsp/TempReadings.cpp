/*
 * Stores and checks the storage areas of each store and their temperature and humidity readings,
 * and feeds the monthly record sheet. Areas are saved as a whole list per store by saveAreas,
 * after areaProblems finds nothing wrong. Readings go in one at a time through addReading or in
 * bulk through importCsv. Both go through insertReading, which trims the reading, cuts its time to
 * the minute and runs readingProblems. Each write runs in a WriteTransaction and appends a
 * change-log entry. month places a month's readings into per-day morning and afternoon slots.
 */
#include "gsp/TempReadings.h"

#include "core/ChangeLog.h"
#include "core/CodeLookup.h"
#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/FieldRules.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/SqlReader.h"
#include "core/Text.h"
#include "core/Transaction.h"
#include "core/uPublic_Var.h"
#include "masterdata/Import.h"
#include "schema/SchemaDef.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <cmath>

namespace gsp::temp {

namespace {

// These table names are used for the schema width checks and as the change-log table.
const QString kAreaTable = QStringLiteral("TF_StorageArea");
const QString kReadingTable = QStringLiteral("T_GSP_TempReading");

// A temperature a store's thermometer may show at all; beyond it the value is a typing error.
constexpr double kMinTemp = -50;
constexpr double kMaxTemp = 80;

// The six-digit 'g' format drops trailing zeros, so 2.0 prints "2" and 25.5 prints "25.5".
QString number(double v) { return QString::number(v, 'g', 6); }

// A text of the table's column checked for width and control characters; the message or nothing.
std::optional<QString> textProblem(const QString& table, const QString& column, const QString& value, const QString& label)
{
    // If the table or column is not in the schema, the function returns nullopt, so the text
    // passes unchecked.
    if (const schema::Table* t = schema::findTable(table))
        for (const schema::Column& c : t->columns)
            if (c.name == column)
                return fieldrules::checkColumn(c, value, label);
    return std::nullopt;
}

QDateTime timeOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // Text is cut to its first 19 characters before parsing, so anything after the seconds is
    // ignored. Text that does not parse gives an invalid QDateTime.
    return QDateTime::fromString(text(v).left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Area areaOf(const QVariantMap& m)
{
    Area a;
    a.storeNo = text(sql::value(m, QStringLiteral("StoreNo"))).trimmed();
    a.name = text(sql::value(m, QStringLiteral("AreaName")));
    a.tempMin = sql::value(m, QStringLiteral("TempMin")).toDouble();
    a.tempMax = sql::value(m, QStringLiteral("TempMax")).toDouble();
    a.humMin = sql::value(m, QStringLiteral("HumMin")).toDouble();
    a.humMax = sql::value(m, QStringLiteral("HumMax")).toDouble();
    return a;
}

Reading readingOf(const QVariantMap& m)
{
    Reading r;
    r.id = sql::value(m, QStringLiteral("ID")).toLongLong();
    r.storeNo = text(sql::value(m, QStringLiteral("StoreNo"))).trimmed();
    r.area = text(sql::value(m, QStringLiteral("AreaName")));
    r.time = timeOf(sql::value(m, QStringLiteral("ReadTime")));
    const QVariant t = sql::value(m, QStringLiteral("Temperature")), h = sql::value(m, QStringLiteral("Humidity"));
    // A null temperature or humidity leaves the optional empty, so a missing value stays distinct
    // from zero.
    if (!t.isNull())
        r.temperature = t.toDouble();
    if (!h.isNull())
        r.humidity = h.toDouble();
    r.measures = text(sql::value(m, QStringLiteral("Measures")));
    r.recorder = text(sql::value(m, QStringLiteral("Recorder")));
    return r;
}

// The select list shared by deleteReading, readings and month, so readingOf always finds every
// field.
const QString kReadingColumns = QStringLiteral("ID, StoreNo, AreaName, ReadTime, Temperature, Humidity, Measures, Recorder");

// Newlines are turned into spaces, so a message that joins several problems stays on its own
// numbered line.
QString lineMsg(int line, const QString& text) { return QStringLiteral("第%1行: ").arg(line) + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')); }

} // namespace

std::optional<double> parseNumber(QString s)
{
    // The value is trimmed, then each unit suffix is checked in turn. For example, "25,5℃" becomes
    // "25,5", has no dot so its comma becomes a dot, and parses as 25.5.
    s = s.trimmed();
    for (const char* unit : {"℃", "°C", "%", "％"})
        if (s.endsWith(S(unit)))
            s.chop(S(unit).size());
    s = s.trimmed();
    if (!s.contains(QLatin1Char('.')))
        s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    // Text that does not parse and the infinite or NaN results are refused alike.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QList<Area> areas(const QSqlDatabase& db, const QString& storeNo)
{
    QList<Area> out;
    // With an empty store code, every store's areas are returned ordered by store and ID.
    // Otherwise only that store's are returned, matched through the dialect's code comparison on
    // the trimmed code.
    const QList<QVariantMap> rows =
        storeNo.trimmed().isEmpty()
            ? sql::rows(db, QStringLiteral("SELECT StoreNo, AreaName, TempMin, TempMax, HumMin, HumMax FROM TF_StorageArea ORDER BY StoreNo, ID"))
            : sql::rows(db,
                        QStringLiteral("SELECT StoreNo, AreaName, TempMin, TempMax, HumMin, HumMax FROM TF_StorageArea WHERE %1 ORDER BY ID")
                            .arg(Dialect::of(db).codeEquals(QStringLiteral("StoreNo"))),
                        {storeNo.trimmed()});
    for (const QVariantMap& m : rows)
        out << areaOf(m);
    return out;
}

std::optional<Area> area(const QSqlDatabase& db, const QString& storeNo, const QString& name)
{
    for (const Area& a : areas(db, storeNo))
        if (a.name == name.trimmed())
            return a;
    return std::nullopt;
}

QString rangeText(const Area& a)
{
    // Area ranges 2 to 8 and 35 to 75 read "2-8℃, 35-75%".
    return QStringLiteral("%1-%2℃, %3-%4%").arg(number(a.tempMin), number(a.tempMax), number(a.humMin), number(a.humMax));
}

// The bounds are inclusive: a value exactly at the minimum or maximum counts as in range.
bool tempOut(const Area& a, double t) { return t < a.tempMin || t > a.tempMax; }
bool humOut(const Area& a, double h) { return h < a.humMin || h > a.humMax; }

// Collects every problem with the proposed full list of a store's areas instead of stopping at the
// first. An empty list is refused.
QStringList areaProblems(const QSqlDatabase& db, const QString& storeNo, const QList<Area>& list)
{
    QStringList out;
    QSet<QString> names;
    for (const Area& a : list) {
        const QString name = a.name.trimmed();
        // An empty name skips the remaining checks for that entry, since the messages below are
        // prefixed with the name.
        if (name.isEmpty()) {
            out << S("区域名称不能为空!");
            continue;
        }
        if (names.contains(name))
            out << S("区域名称不能重复: ") + name;
        names.insert(name);
        if (const auto m = textProblem(kAreaTable, QStringLiteral("AreaName"), name, S("区域名称")))
            out << *m;
        for (double v : {a.tempMin, a.tempMax, a.humMin, a.humMax})
            if (!std::isfinite(v)) {
                out << name + S("的温湿度范围不正确!");
                // One message covers any number of non-finite bounds.
                break;
            }
        if (a.tempMin > a.tempMax)
            out << name + S("的温度下限不能高于上限!");
        if (a.tempMin < kMinTemp || a.tempMax > kMaxTemp)
            out << name + S("的温度范围应在%1℃至%2℃之间!").arg(number(kMinTemp), number(kMaxTemp));
        if (a.humMin > a.humMax)
            out << name + S("的湿度下限不能高于上限!");
        if (a.humMin < 0 || a.humMax > 100)
            out << name + S("的湿度范围应在0%至100%之间!");
    }
    // An area with readings stays: its readings name it.
    const QList<QVariantMap> used =
        sql::rows(db, QStringLiteral("SELECT DISTINCT AreaName FROM T_GSP_TempReading WHERE %1 ORDER BY AreaName")
                          .arg(Dialect::of(db).codeEquals(QStringLiteral("StoreNo"))),
                  {storeNo.trimmed()});
    for (const QVariantMap& m : used) {
        const QString name = text(sql::value(m, QStringLiteral("AreaName")));
        if (!names.contains(name))
            out << name + S("已有温湿度记录，不能删除或改名!");
    }
    // The empty-list message appears only when nothing else was reported.
    if (list.isEmpty() && out.isEmpty())
        out << S("每个仓库至少要有一个存放区域!");
    return out;
}

void saveAreas(const QSqlDatabase& db, const QString& storeNoIn, const QList<Area>& list)
{
    // The entered code is turned into its stored form; an unknown store throws before any
    // transaction starts.
    const QString storeNo = lookup::storedCode(db, lookup::Coded::Store, storeNoIn.trimmed());
    if (storeNo.isEmpty())
        throw BusinessError(S("仓库不存在: ") + storeNoIn.trimmed());
    WriteTransaction tx(db);
    // The check runs inside the transaction, so the reading-usage query and the writes below see
    // the same data.
    const QStringList problems = areaProblems(db, storeNo, list);
    if (!problems.isEmpty())
        throw BusinessError(problems.join(QLatin1Char('\n')));
    const QList<Area> before = areas(db, storeNo);
    QHash<QString, Area> old;
    // Existing areas are keyed by their stored name, and the proposed names are trimmed, so
    // matching follows the trimmed form.
    for (const Area& a : before)
        old.insert(a.name, a);
    const Dialect d = Dialect::of(db);
    QSet<QString> kept;
    for (const Area& a : list) {
        const QString name = a.name.trimmed();
        kept.insert(name);
        const QVariantList values{a.tempMin, a.tempMax, a.humMin, a.humMax};
        QJsonObject changes;
        if (old.contains(name)) {
            const Area& o = old[name];
            // An area with unchanged ranges is skipped, with no update and no log entry.
            if (o.tempMin == a.tempMin && o.tempMax == a.tempMax && o.humMin == a.humMin && o.humMax == a.humMax)
                continue;
            sql::exec(db,
                      QStringLiteral("UPDATE TF_StorageArea SET TempMin=?, TempMax=?, HumMin=?, HumMax=? WHERE %1 AND AreaName=?")
                          .arg(d.codeEquals(QStringLiteral("StoreNo"))),
                      values + QVariantList{storeNo, name});
            changelog::addChange(changes, QStringLiteral("TempMin"), o.tempMin, a.tempMin);
            changelog::addChange(changes, QStringLiteral("TempMax"), o.tempMax, a.tempMax);
            changelog::addChange(changes, QStringLiteral("HumMin"), o.humMin, a.humMin);
            changelog::addChange(changes, QStringLiteral("HumMax"), o.humMax, a.humMax);
        } else {
            sql::exec(db,
                      QStringLiteral("INSERT INTO TF_StorageArea (StoreNo, AreaName, TempMin, TempMax, HumMin, HumMax) VALUES (?, ?, ?, ?, ?, ?)"),
                      QVariantList{storeNo, name} + values);
            // A new area is logged with empty old values for each bound.
            changelog::addChange(changes, QStringLiteral("TempMin"), QVariant(), a.tempMin);
            changelog::addChange(changes, QStringLiteral("TempMax"), QVariant(), a.tempMax);
            changelog::addChange(changes, QStringLiteral("HumMin"), QVariant(), a.humMin);
            changelog::addChange(changes, QStringLiteral("HumMax"), QVariant(), a.humMax);
        }
        changelog::append(db, {changelog::kSave, kAreaTable, storeNo + QLatin1Char('/') + name, changes});
    }
    // Areas missing from the list are deleted. areaProblems has already refused this for any area
    // with readings.
    for (const Area& o : before)
        if (!kept.contains(o.name)) {
            sql::exec(db, QStringLiteral("DELETE FROM TF_StorageArea WHERE %1 AND AreaName=?").arg(d.codeEquals(QStringLiteral("StoreNo"))),
                      {storeNo, o.name});
            changelog::append(db, {changelog::kDelete, kAreaTable, storeNo + QLatin1Char('/') + o.name, {}});
        }
    tx.commit();
}

QDateTime parseTime(const QString& textIn)
{
    QString t = textIn.trimmed();
    // 'T' and '/' are rewritten to a space and '-'. Single-digit months, days and hours are
    // accepted, with or without seconds.
    t.replace(QLatin1Char('T'), QLatin1Char(' '));
    t.replace(QLatin1Char('/'), QLatin1Char('-'));
    for (const char* f : {"yyyy-M-d H:mm:ss", "yyyy-M-d H:mm"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return QDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute()));
    }
    return {};
}

QStringList readingProblems(const QSqlDatabase& db, const Reading& r)
{
    QStringList out;
    const QString storeNo = r.storeNo.trimmed().isEmpty() ? QString() : lookup::storedCode(db, lookup::Coded::Store, r.storeNo.trimmed());
    // The area is looked up only after the store checks pass; the store and area checks stop at
    // the first failure.
    std::optional<Area> a;
    if (r.storeNo.trimmed().isEmpty())
        out << S("仓库不能为空!");
    else if (storeNo.isEmpty())
        out << S("仓库不存在: ") + r.storeNo.trimmed();
    else if (r.area.trimmed().isEmpty())
        out << S("库区不能为空!");
    else if (!(a = area(db, storeNo, r.area)))
        out << S("库区不存在: ") + r.area.trimmed();
    if (!r.time.isValid())
        out << S("记录时间不正确!");
    // Temperature and humidity are checked against the absolute bounds, not the area's suitable
    // ranges.
    if (!r.temperature)
        out << S("温度不能为空!");
    else if (!std::isfinite(*r.temperature) || *r.temperature < kMinTemp || *r.temperature > kMaxTemp)
        out << S("温度应在%1℃至%2℃之间!").arg(number(kMinTemp), number(kMaxTemp));
    if (!r.humidity)
        out << S("湿度不能为空!");
    else if (!std::isfinite(*r.humidity) || *r.humidity < 0 || *r.humidity > 100)
        out << S("湿度应在0%至100%之间!");
    if (const auto m = textProblem(kReadingTable, QStringLiteral("Measures"), r.measures, S("采取措施")))
        out << *m;
    if (const auto m = textProblem(kReadingTable, QStringLiteral("Recorder"), r.recorder, S("记录人")))
        out << *m;
    // The area-range check runs only when nothing else is wrong. A reading outside its area's
    // range must state the measures taken.
    if (a && r.temperature && r.humidity && out.isEmpty()) {
        const bool t = tempOut(*a, *r.temperature), h = humOut(*a, *r.humidity);
        if ((t || h) && r.measures.trimmed().isEmpty())
            out << S("%1超出%2的范围(%3)，请填写采取的措施!")
                       .arg(t && h ? S("温度和湿度") : t ? S("温度") : S("湿度"), a->name, rangeText(*a));
    }
    // The duplicate check compares the stored store code and the time cut to the minute. Inside
    // importCsv it also sees rows inserted earlier in the same transaction.
    if (a && r.time.isValid()
        && sql::hasRows(db,
                        QStringLiteral("SELECT ID FROM T_GSP_TempReading WHERE StoreNo=? AND AreaName=? AND ReadTime=?"),
                        {storeNo, a->name, Dialect::of(db).dateValue(QDateTime(r.time.date(), QTime(r.time.time().hour(), r.time.time().minute())))}))
        out << S("%1 %2已有记录!").arg(a->name, r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    return out;
}

namespace {

// Inside the caller's transaction: checks and writes one reading; throws with the problems.
qint64 insertReading(const QSqlDatabase& db, Reading r)
{
    // An empty recorder takes CurrentOperAcc.
    if (r.recorder.trimmed().isEmpty())
        r.recorder = CurrentOperAcc;
    r.recorder = r.recorder.trimmed();
    r.measures = r.measures.trimmed();
    // The time is cut to the minute before the checks, so the duplicate check and the insert use
    // the same value.
    if (r.time.isValid())
        r.time = QDateTime(r.time.date(), QTime(r.time.time().hour(), r.time.time().minute()));
    const QStringList problems = readingProblems(db, r);
    if (!problems.isEmpty())
        throw BusinessError(problems.join(QLatin1Char('\n')));
    // readingProblems has already confirmed this store code resolves.
    const QString storeNo = lookup::storedCode(db, lookup::Coded::Store, r.storeNo.trimmed());
    const QString areaName = r.area.trimmed();
    // The insert returns the new row's ID, which becomes the function's result.
    const qint64 id = sql::insertReturningId(
        db,
        QStringLiteral("INSERT INTO T_GSP_TempReading (StoreNo, AreaName, ReadTime, Temperature, Humidity, Measures, Recorder) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING ID"),
        {storeNo, areaName, Dialect::of(db).dateValue(r.time), *r.temperature, *r.humidity, r.measures, r.recorder});
    QJsonObject changes;
    changelog::addChange(changes, QStringLiteral("ReadTime"), QVariant(), r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    changelog::addChange(changes, QStringLiteral("Temperature"), QVariant(), *r.temperature);
    changelog::addChange(changes, QStringLiteral("Humidity"), QVariant(), *r.humidity);
    // Empty measures are left out of the log entry.
    if (!r.measures.isEmpty())
        changelog::addChange(changes, QStringLiteral("Measures"), QVariant(), r.measures);
    changelog::append(db, {changelog::kSave, kReadingTable, storeNo + QLatin1Char('/') + areaName, changes});
    return id;
}

} // namespace

qint64 addReading(const QSqlDatabase& db, Reading r)
{
    WriteTransaction tx(db);
    const qint64 id = insertReading(db, std::move(r));
    tx.commit();
    return id;
}

// Returns false, without writing anything, when no reading has the ID; otherwise it deletes the
// reading and logs its old time, temperature and humidity.
bool deleteReading(const QSqlDatabase& db, qint64 id)
{
    WriteTransaction tx(db);
    const QList<QVariantMap> rows = sql::rows(db, QStringLiteral("SELECT %1 FROM T_GSP_TempReading WHERE ID=?").arg(kReadingColumns), {id});
    if (rows.isEmpty())
        return false;
    const Reading r = readingOf(rows.first());
    sql::exec(db, QStringLiteral("DELETE FROM T_GSP_TempReading WHERE ID=?"), {id});
    QJsonObject changes;
    changelog::addChange(changes, QStringLiteral("ReadTime"), r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QVariant());
    changelog::addChange(changes, QStringLiteral("Temperature"), r.temperature ? QVariant(*r.temperature) : QVariant(), QVariant());
    changelog::addChange(changes, QStringLiteral("Humidity"), r.humidity ? QVariant(*r.humidity) : QVariant(), QVariant());
    // The log key uses the store and area as stored in the deleted row.
    changelog::append(db, {changelog::kDelete, kReadingTable, r.storeNo + QLatin1Char('/') + r.area, changes});
    tx.commit();
    return true;
}

QList<Reading> readings(const QSqlDatabase& db, const QString& storeNo, const QDate& from, const QDate& to)
{
    const Dialect d = Dialect::of(db);
    QString where = QStringLiteral("ReadTime >= ? AND ReadTime < ?");
    // Reversed dates are swapped. The end is exclusive at the next day, so from equal to to covers
    // that one whole day.
    QVariantList binds{d.dateValue(qMin(from, to)), d.dateValue(qMax(from, to).addDays(1))};
    if (!storeNo.trimmed().isEmpty()) {
        where += QStringLiteral(" AND ") + d.codeEquals(QStringLiteral("StoreNo"));
        binds << storeNo.trimmed();
    }
    QList<Reading> out;
    for (const QVariantMap& m :
         sql::rows(db, QStringLiteral("SELECT %1 FROM T_GSP_TempReading WHERE %2 ORDER BY ReadTime, StoreNo, AreaName").arg(kReadingColumns, where),
                   binds))
        out << readingOf(m);
    return out;
}

// Imports readings from CSV all or nothing. Any problem in the encoding, header or any line leaves
// inserted at 0 and commits nothing.
ImportResult importCsv(const QSqlDatabase& db, const QByteArray& content, const QString& defaultStore, const QString& defaultArea)
{
    ImportResult result;
    QList<int> lines;
    int badLine = 0;
    const QString text = mdimport::decode(content, &badLine);
    // A file that decodes as neither UTF-8 nor GB18030 is refused as a whole.
    if (badLine > 0) {
        result.errors << lineMsg(badLine, S("文件编码无法识别(不是UTF-8也不是GB18030),没有导入任何数据!"));
        return result;
    }
    // lines maps each parsed row to its source line; rows without an entry fall back to index + 1.
    const QList<QStringList> rows = mdimport::parseCsv(text, &lines);
    if (rows.isEmpty()) {
        result.errors << lineMsg(1, S("文件是空的!"));
        return result;
    }
    // The columns by name or label.
    struct Col {
        const char* name;
        QStringList labels;
        int at = -1;
    };
    // A header matches a column by its English name ignoring case, or by one of its labels
    // exactly.
    Col cols[] = {{"StoreNo", {S("仓库编号"), S("仓库")}},   {"AreaName", {S("库区"), S("区域"), S("存放区域")}},
                  {"ReadDate", {S("日期"), S("记录日期")}},  {"ReadTime", {S("记录时间"), S("时间")}},
                  {"Temperature", {S("温度")}},              {"Humidity", {S("湿度")}},
                  {"Measures", {S("采取措施"), S("措施")}},  {"Recorder", {S("记录人")}}};
    const QStringList header = rows.first();
    QStringList unknown;
    for (int i = 0; i < header.size(); ++i) {
        const QString h = header[i].trimmed();
        bool found = false;
        // There is no break, so when two header cells match the same column, the later one wins.
        for (Col& c : cols)
            if (h.compare(QString::fromLatin1(c.name), Qt::CaseInsensitive) == 0 || c.labels.contains(h)) {
                c.at = i;
                found = true;
            }
        if (!found && !h.isEmpty())
            unknown << h;
    }
    auto at = [&cols](const char* name) {
        for (const Col& c : cols)
            if (qstrcmp(c.name, name) == 0)
                return c.at;
        return -1;
    };
    const int cStore = at("StoreNo"), cArea = at("AreaName"), cDate = at("ReadDate"), cTime = at("ReadTime"),
              cTemp = at("Temperature"), cHum = at("Humidity"), cMeasures = at("Measures"), cRecorder = at("Recorder");
    // Any header cell that matches no column stops the import, just like a missing column.
    if (!unknown.isEmpty())
        result.errors << lineMsg(lines.value(0, 1), S("不能导入的列: ") + unknown.join(S("、")));
    QStringList missing;
    // Store and area may come from the defaults. Time, temperature and humidity must be columns.
    // The date column is optional and, when present, is joined in front of the time.
    if (cStore < 0 && defaultStore.trimmed().isEmpty())
        missing << S("仓库编号");
    if (cArea < 0 && defaultArea.trimmed().isEmpty())
        missing << S("库区");
    if (cTime < 0)
        missing << S("记录时间");
    if (cTemp < 0)
        missing << S("温度");
    if (cHum < 0)
        missing << S("湿度");
    if (!missing.isEmpty())
        result.errors << lineMsg(lines.value(0, 1), S("缺少列: ") + missing.join(S("、")));
    if (!result.errors.isEmpty())
        return result;

    try {
        WriteTransaction tx(db);
        // Data starts after the header row; rows that are entirely blank are skipped.
        for (int i = 1; i < rows.size(); ++i) {
            const QStringList& f = rows[i];
            const int line = lines.value(i, i + 1);
            bool blank = true;
            for (const QString& s : f)
                blank = blank && s.trimmed().isEmpty();
            if (blank)
                continue;
            // A row may have fewer fields than the header, whose missing cells read empty, but not
            // more.
            if (f.size() > header.size()) {
                result.errors << lineMsg(line, S("字段比标题多!"));
                continue;
            }
            auto cell = [&f](int c) { return c >= 0 ? f.value(c).trimmed() : QString(); };
            Reading r;
            r.storeNo = cStore >= 0 ? cell(cStore) : defaultStore.trimmed();
            r.area = cArea >= 0 ? cell(cArea) : defaultArea.trimmed();
            QStringList problems;
            const QString when = cDate >= 0 ? cell(cDate) + QLatin1Char(' ') + cell(cTime) : cell(cTime);
            r.time = parseTime(when);
            // An empty temperature or humidity stays unset, so readingProblems reports it as
            // missing rather than as not a number.
            if (!cell(cTemp).isEmpty()) {
                r.temperature = parseNumber(cell(cTemp));
                if (!r.temperature)
                    problems << S("温度不是数字: ") + cell(cTemp);
            }
            if (!cell(cHum).isEmpty()) {
                r.humidity = parseNumber(cell(cHum));
                if (!r.humidity)
                    problems << S("湿度不是数字: ") + cell(cHum);
            }
            r.measures = cell(cMeasures);
            r.recorder = cell(cRecorder);
            if (!problems.isEmpty()) {
                result.errors << lineMsg(line, problems.join(QLatin1Char(' ')));
                continue;
            }
            // A failing line is recorded and the loop continues, so one pass reports every bad
            // line.
            try {
                insertReading(db, r);
                ++result.inserted;
            } catch (const BusinessError& e) {
                result.errors << lineMsg(line, e.message());
            }
        }
        // Returning before commit discards all inserted rows, so inserted is reset to match.
        if (!result.errors.isEmpty()) {
            result.inserted = 0;
            return result;   // the transaction rolls back
        }
        // A successful import adds one summary log entry with the row count, in addition to each
        // reading's own entry.
        changelog::append(db, {changelog::kImport, kReadingTable, QString(), QJsonObject{{QStringLiteral("rows"), result.inserted}}});
        tx.commit();
        result.ok = true;
    } catch (const BusinessError& e) {
        result.errors << e.message();
        result.inserted = 0;
    }
    return result;
}

QList<DaySlots> month(const QSqlDatabase& db, const Area& a, int year, int monthNo)
{
    const QDate first(year, monthNo, 1);
    QList<DaySlots> out;
    // One slot per calendar day; an invalid year or month gives no days.
    for (QDate d = first; d.month() == monthNo && d.isValid(); d = d.addDays(1))
        out << DaySlots{d, std::nullopt, std::nullopt};
    const Dialect dl = Dialect::of(db);
    const QList<QVariantMap> rows = sql::rows(
        db,
        QStringLiteral("SELECT %1 FROM T_GSP_TempReading WHERE %2 AND AreaName=? AND ReadTime >= ? AND ReadTime < ? ORDER BY ReadTime")
            .arg(kReadingColumns, dl.codeEquals(QStringLiteral("StoreNo"))),
        {a.storeNo, a.name, dl.dateValue(first), dl.dateValue(first.addMonths(1))});
    // Rows come in time order, so each half day keeps its earliest reading and later ones are
    // ignored.
    for (const QVariantMap& m : rows) {
        const Reading r = readingOf(m);
        if (!r.time.isValid())
            continue;
        DaySlots& s = out[r.time.date().day() - 1];
        // Hours 0 to 11 fill the morning slot; hours 12 to 23 fill the afternoon slot.
        std::optional<Reading>& slot = r.time.time().hour() < 12 ? s.morning : s.afternoon;
        if (!slot)
            slot = r;
    }
    return out;
}

} // namespace gsp::temp
