/*
 * Turns typed dates into eight-digit yyyymmdd text. normalize() is the one parser: isStoredForm,
 * parseDate and convertStoredRows all build on it, so a form it accepts is accepted on every path.
 * message() and fieldMessage() build the refusal text, from a column name or from a field's
 * caption. convertStoredRows walks the schema's Dat tables and rewrites their batch-date text
 * columns in place.
 */
#include "core/BatchDate.h"

#include "core/Sql.h"
#include "schema/SchemaDef.h"

#include <QDate>
#include <QSqlQuery>
#include <QRegularExpression>

namespace batchdate {

std::optional<QString> normalize(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return QString();
    // Exactly eight digits, nothing else; "202810310" matches neither pattern and is refused.
    static const QRegularExpression compact(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
    // The backreference \2 makes both separators the same: "2028-10-31" matches, "2028-10/31" does
    // not.
    static const QRegularExpression separated(QStringLiteral("^([0-9]{4})([-./])([0-9]{1,2})\\2([0-9]{1,2})$"));
    int y = 0, m = 0, d = 0;
    if (const auto c = compact.match(t); c.hasMatch()) {
        y = c.captured(1).toInt();
        m = c.captured(2).toInt();
        d = c.captured(3).toInt();
    } else if (const auto s = separated.match(t); s.hasMatch()) {
        y = s.captured(1).toInt();
        m = s.captured(3).toInt();
        d = s.captured(4).toInt();
    } else {
        return std::nullopt;
    }
    // QDate checks the calendar: "20280230" gives an invalid date and nullopt. A year below 1900
    // is refused even when the date is valid.
    const QDate date(y, m, d);
    if (y < 1900 || !date.isValid())
        return std::nullopt;
    // Pads month and day: "2028-1-5" gives y 2028, m 1, d 5, then "20280105".
    return date.toString(QStringLiteral("yyyyMMdd"));
}

bool isStoredForm(const QString& text)
{
    if (text.isEmpty())
        return true;
    const auto n = normalize(text);
    // Text with blanks around it or separators normalizes to something else, so it is not the
    // stored form: "2028-10-31" gives "20281031" and false.
    return n && *n == text;
}

bool isBatchDateColumn(const QString& column)
{
    return column.compare(QLatin1String("ManuDate"), Qt::CaseInsensitive) == 0
        || column.compare(QLatin1String("AbateDate"), Qt::CaseInsensitive) == 0;
}

QString message(const QString& column)
{
    const QString l = column.compare(QLatin1String("AbateDate"), Qt::CaseInsensitive) == 0 ? QStringLiteral("有效期")
        : column.compare(QLatin1String("ManuDate"), Qt::CaseInsensitive) == 0              ? QStringLiteral("生产日期")
                                                                                            : QStringLiteral("日期");
    return l + QStringLiteral("输入错误,请输入日期,如20281031或2028-10-31!");
}

std::optional<QDate> parseDate(const QString& typed)
{
    const std::optional<QString> n = normalize(typed);
    if (!n)
        return std::nullopt;
    // An empty text is a null QDate, not a refusal.
    if (n->isEmpty())
        return QDate();
    return QDate::fromString(*n, QStringLiteral("yyyyMMdd"));
}

QString fieldMessage(const QString& caption)
{
    // The label as shown, less its colon and the blanks that line labels up ("业 务 员：").
    QString name = caption;
    name.remove(QLatin1Char(' ')).remove(QChar(0x3000));
    // Chops every trailing colon, full-width or ASCII, so "日期::" ends as "日期".
    while (name.endsWith(QChar(0xFF1A)) || name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return (name.isEmpty() ? QStringLiteral("日期") : name) + QStringLiteral("输入错误,请输入日期,如20281031或2028-10-31!");
}

} // namespace batchdate

namespace batchdate {

int convertStoredRows(const QSqlDatabase& db)
{
    int changed = 0;
    for (const schema::Table& t : schema::tables()) {
        if (t.store != schema::Store::Dat)
            continue;
        for (const schema::Column& c : t.columns) {
            if (c.type != schema::ColType::Text || !isBatchDateColumn(c.name))
                continue;
            // Distinct values only: a handful of dates however many rows carry them.
            QSqlQuery q = sql::exec(db, QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL AND %1 <> ''")
                                            .arg(c.name, t.name));
            QStringList values;
            while (q.next())
                values << q.value(0).toString();
            for (const QString& v : std::as_const(values)) {
                const std::optional<QString> n = normalize(v);
                // Values that are no date, and values already stored as yyyymmdd, are left alone.
                if (!n || *n == v)
                    continue;
                // One UPDATE per distinct old text changes every row carrying it. "2028-10-31" and
                // "2028.10.31" each become "20281031", and both updates count their rows.
                QSqlQuery u = sql::exec(db, QStringLiteral("UPDATE %2 SET %1=? WHERE %1=?").arg(c.name, t.name), {*n, v});
                changed += u.numRowsAffected();
            }
        }
    }
    return changed;
}

} // namespace batchdate
