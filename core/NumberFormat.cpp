/*
 * Formats doubles by working on their shortest decimal text, not on double arithmetic. formatFixed
 * rounds that text half away from zero by digit manipulation. formatNumber rounds through
 * formatFixed to the most decimals its pattern allows, then trims optional decimals and pads and
 * groups the integer part. formatPattern builds the patterns formatNumber reads.
 */
#include "core/NumberFormat.h"

#include <QLocale>

#include <cmath>

namespace {

// The shortest decimal text of |value| in plain notation: the decimal number the user meant,
// which is what rounding has to work on (2.675 is stored as 2.67499..., but means 2.675).
QString shortestPlain(double value)
{
    // The sign is dropped here and added back by the caller; the digits are the shortest that read
    // back as the same double.
    return QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
}

// Adds one to a string of decimal digits.
QString incremented(QString digits)
{
    // The carry runs from the right: "129" becomes "130"; "99" becomes "00" and then "100" at the
    // end.
    qsizetype i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
    }
    return QLatin1Char('1') + digits;
}

QString grouped(const QString& digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes before each digit whose remaining count is a multiple of three: "1234567"
        // gives "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

} // namespace

QString formatPattern(int points)
{
    if (points < 0)
        return QString();
    if (points == 0)
        return QStringLiteral("#,##0");
    return QStringLiteral("#,##0.") + QString(points, QLatin1Char('0'));
}

QString formatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0.0;
    decimals = qBound(0, decimals, 15);

    const QString plain = shortestPlain(value);
    const qsizetype dot = plain.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? plain : plain.left(dot);
    QString frac = dot < 0 ? QString() : plain.mid(dot + 1);

    QString digits;
    // Example: 2.675 at 2 decimals: frac "675", digits "267", the next digit is '5', so it becomes
    // "268" and then "2.68". At 3 decimals 1.5 pads to digits "1500".
    if (frac.size() <= decimals) {
        digits = intPart + frac + QString(decimals - frac.size(), QLatin1Char('0'));
    } else {
        digits = intPart + frac.left(decimals);
        if (frac[decimals] >= QLatin1Char('5'))
            digits = incremented(digits);
    }

    // The last decimals digits are the fraction and the rest is the whole part. For 0.004 at 2
    // decimals the digits are "000", giving whole "0" and fraction "00".
    QString whole = digits.left(digits.size() - decimals);
    while (whole.size() > 1 && whole[0] == QLatin1Char('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    const QString fraction = digits.right(decimals);

    // The sign is kept only when some digit is non-zero, so -0.004 at 2 decimals gives "0.00".
    bool zero = true;
    for (const QChar c : digits)
        zero = zero && c == QLatin1Char('0');
    QString out = (value < 0 && !zero) ? QStringLiteral("-") : QString();
    out += whole;
    if (decimals > 0)
        out += QLatin1Char('.') + fraction;
    return out;
}

QString formatNumber(double value, const QString& pattern)
{
    if (!std::isfinite(value))
        value = 0.0;
    if (pattern.isEmpty()) {
        if (value == 0.0)
            return QStringLiteral("0");
        const double a = std::fabs(value);
        // Plain notation where it stays readable; exponent notation for the extremes.
        if (a < 1e15 && a >= 1e-4)
            return QString::number(value, 'f', QLocale::FloatingPointShortest);
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    }

    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPattern = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPattern = dot < 0 ? QString() : pattern.mid(dot + 1);
    const bool grouping = intPattern.contains(QLatin1Char(','));
    const int minWhole = int(intPattern.count(QLatin1Char('0')));
    const int fixedDecimals = int(fracPattern.count(QLatin1Char('0')));
    const int optionalDecimals = int(fracPattern.count(QLatin1Char('#')));

    // Example: "#,##0.0#" rounds 1.5 to "1.50", then the trailing zero beyond the one fixed
    // decimal is trimmed, giving "1.5".
    QString text = formatFixed(value, fixedDecimals + optionalDecimals);
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);

    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1);
    while (fraction.size() > fixedDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);

    // Without a '0' before the point, a zero whole part is dropped: "#.##" gives ".5" for 0.5.
    if (whole == QLatin1String("0") && minWhole == 0 && !fraction.isEmpty())
        whole.clear();
    while (whole.size() < minWhole)
        whole.prepend(QLatin1Char('0'));
    if (grouping)
        whole = grouped(whole);

    QString out = negative ? QStringLiteral("-") : QString();
    out += whole;
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    return out;
}
