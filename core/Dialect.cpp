/*
 * Builds the engine-specific SQL fragments and bind values that let one statement text run on both
 * SQLite and PostgreSQL. A Dialect holds only the engine, which of() picks from the connection's
 * driver name. Each method returns either a fragment with ? placeholders for the caller to bind,
 * or a value to bind. The pattern helpers likeContains and likePrefix escape text for the ESCAPE
 * '\\' clause that like() emits, so the two must be used together. Date-times go to and come from
 * both engines as yyyy-MM-dd HH:mm:ss text, through dateValue and readDate.
 */
#include "core/Dialect.h"

#include <QSqlDriver>
#include <QStringList>

Dialect Dialect::of(const QSqlDatabase& db)
{
    // Any driver other than QPSQL, including an unnamed one, is treated as SQLite.
    return Dialect(db.driverName() == QLatin1String("QPSQL") ? schema::Engine::PostgreSQL : schema::Engine::SQLite);
}

QString Dialect::round(const QString& expr, int decimals) const
{
    // PostgreSQL's two-argument ROUND accepts only NUMERIC, so the expression is cast first;
    // round("Price*Qty", 4) gives ROUND(CAST(Price*Qty AS NUMERIC), 4).
    if (isPg())
        return QStringLiteral("ROUND(CAST(%1 AS NUMERIC), %2)").arg(expr).arg(decimals);
    return QStringLiteral("ROUND(%1, %2)").arg(expr).arg(decimals);
}

QString Dialect::like(const QString& expr) const
{
    // ILIKE makes the match case-blind on PostgreSQL; SQLite's LIKE already ignores case for ASCII
    // letters. The backslash escape matches what escapeLike inserts.
    if (isPg())
        return QStringLiteral("%1 ILIKE ? ESCAPE '\\'").arg(expr);
    return QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(expr);
}

QString Dialect::codeEquals(const QString& column) const
{
    if (isPg())
        return QStringLiteral("UPPER(%1) = UPPER(?)").arg(column);
    return QStringLiteral("%1 = ? COLLATE NOCASE").arg(column);
}

QString Dialect::codeIn(const QString& column, int count) const
{
    QStringList marks;
    // Each placeholder is wrapped in UPPER on PostgreSQL; on SQLite, count 3 gives "col COLLATE
    // NOCASE IN (?,?,?)". The caller must pass at least one code.
    for (int i = 0; i < count; ++i)
        marks << (isPg() ? QStringLiteral("UPPER(?)") : QStringLiteral("?"));
    if (isPg())
        return QStringLiteral("UPPER(%1) IN (%2)").arg(column, marks.join(QLatin1Char(',')));
    return QStringLiteral("%1 COLLATE NOCASE IN (%2)").arg(column, marks.join(QLatin1Char(',')));
}

QString Dialect::textEquals(const QString& column) const
{
    // TRIM applies only to the stored column, so the bound value has to arrive already trimmed.
    if (isPg())
        return QStringLiteral("UPPER(TRIM(%1)) = UPPER(?)").arg(column);
    return QStringLiteral("TRIM(%1) = ? COLLATE NOCASE").arg(column);
}

// Puts a backslash before each %, _ and backslash so that they match literally under ESCAPE '\\';
// "10%_a" becomes "10\%\_a", and likeContains then wraps it as "%10\%\_a%".
static QString escapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString Dialect::likeContains(const QString& text) { return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%'); }
QString Dialect::likePrefix(const QString& text) { return escapeLike(text) + QLatin1Char('%'); }

QString Dialect::addDays(const QString& dateExpr, const QString& daysExpr) const
{
    // daysExpr is parenthesised so that an expression such as "n + 1" is multiplied as a whole. On
    // SQLite it is concatenated into a modifier text, so 30 becomes '30 days'.
    if (isPg())
        return QStringLiteral("(%1 + (%2) * INTERVAL '1 day')").arg(dateExpr, daysExpr);
    return QStringLiteral("datetime(%1, (%2) || ' days')").arg(dateExpr, daysExpr);
}

QString Dialect::yyyymmdd(const QString& dateExpr) const
{
    if (isPg())
        return QStringLiteral("to_char(%1, 'YYYYMMDD')").arg(dateExpr);
    // Only %1 is a QString::arg marker; %Y, %m and %d are left for strftime, since arg replaces
    // only percent signs followed by digits.
    return QStringLiteral("strftime('%Y%m%d', %1)").arg(dateExpr);
}

QString Dialect::monthOf(const QString& dateExpr) const
{
    if (isPg())
        return QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(dateExpr);
    // Stored as yyyy-MM-dd HH:mm:ss: the month is the text's sixth and seventh characters.
    return QStringLiteral("CAST(substr(%1, 6, 2) AS INTEGER)").arg(dateExpr);
}

QString Dialect::keepApart() const
{
    return isPg() ? QStringLiteral(" OFFSET 0") : QStringLiteral(" LIMIT -1 OFFSET 0");
}

QString Dialect::daysBetween(const QString& fromExpr, const QString& toExpr) const
{
    if (isPg())
        return QStringLiteral("(CAST(%2 AS DATE) - CAST(%1 AS DATE))").arg(fromExpr, toExpr);
    // date() drops the time of day before the julianday difference is taken, so 23:59 on one day
    // to 00:01 on the next counts as 1, as with the PostgreSQL cast to DATE.
    return QStringLiteral("CAST(julianday(date(%2)) - julianday(date(%1)) AS INTEGER)").arg(fromExpr, toExpr);
}

QString Dialect::castText(const QString& expr) const
{
    return isPg() ? QStringLiteral("CAST(%1 AS TEXT)").arg(expr) : QStringLiteral("CAST(%1 AS TEXT)").arg(expr);
}

QString Dialect::castReal(const QString& expr) const
{
    return isPg() ? QStringLiteral("CAST(%1 AS DOUBLE PRECISION)").arg(expr) : QStringLiteral("CAST(%1 AS REAL)").arg(expr);
}

QVariant Dialect::dateValue(const QDateTime& dt) const
{
    // The workstation's calendar value as text, on both engines. PostgreSQL takes the text as a
    // timestamp without a zone and keeps it as it is. A QDateTime would reach it through the
    // driver as a UTC instant, turned back into a calendar value in the session's zone: the
    // workstation's own only while the server (or PGTZ) happens to share its zone.
    if (!dt.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    return dt.toString(QLatin1String(kSqliteDateFormat));   // whole seconds, as both columns keep them
}

QDateTime Dialect::readDate(const QVariant& v)
{
    // Tries, in order, a native QDateTime (what the PostgreSQL driver returns), a QDate taken at
    // its start of day, then text in kSqliteDateFormat, ISO 8601, and a bare yyyy-MM-dd. Null or
    // unparsable input gives an invalid QDateTime.
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(s, QLatin1String(kSqliteDateFormat));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

QString Dialect::isDigits(const QString& expr, int count) const
{
    if (isPg())
        return QStringLiteral("(%1 ~ '^[0-9]{%2}$')").arg(expr).arg(count);
    // GLOB is matched against the whole text, so one [0-9] class per digit forces the exact
    // length; count 3 gives '[0-9][0-9][0-9]'.
    QString glob;
    for (int i = 0; i < count; ++i)
        glob += QStringLiteral("[0-9]");
    return QStringLiteral("(%1 GLOB '%2')").arg(expr, glob);
}

QString Dialect::isSixDigits(const QString& expr) const
{
    if (isPg())
        return QStringLiteral("(%1 ~ '^[0-9]{6}$')").arg(expr);
    return QStringLiteral("(%1 GLOB '[0-9][0-9][0-9][0-9][0-9][0-9]')").arg(expr);
}
