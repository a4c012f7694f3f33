#include "core/Money.h"

#include <cmath>
#include <limits>

double roundHalfAway(double v, int decimals)
{
    const double f = std::pow(10.0, decimals);
    // The relative nudge absorbs binary representation error (2.675 is stored as 2.67499999...).
    const double scaled = std::fabs(v) * f * (1.0 + 1e-12);
    double r = std::floor(scaled + 0.5);
    r = std::copysign(r / f, v);
    return r == 0.0 ? 0.0 : r;
}

Money Money::fromDouble(double v)
{
    if (!std::isfinite(v))
        return Money();
    const double scaled = v * 10000.0;
    const double r = std::floor(std::fabs(scaled) * (1.0 + 1e-12) + 0.5);
    // Beyond the int64 range the conversion would be undefined: saturate instead.
    constexpr double kLimit = 9.2e18;
    if (r >= kLimit)
        return fromRaw(scaled < 0 ? -static_cast<std::int64_t>(kLimit) : static_cast<std::int64_t>(kLimit));
    return fromRaw(static_cast<std::int64_t>(std::copysign(r, scaled)));
}

Money Money::fromString(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    bool good = !t.isEmpty();
    int i = 0;
    bool neg = false;
    if (good && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) {
        neg = t[0] == QLatin1Char('-');
        ++i;
    }
    std::int64_t whole = 0;
    std::int64_t frac = 0;
    int fracDigits = 0;
    int roundDigit = -1;
    bool sawDigit = false, sawPoint = false;
    for (; good && i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.') && !sawPoint) {
            sawPoint = true;
        } else if (c.isDigit()) {
            sawDigit = true;
            const int d = c.digitValue();
            if (!sawPoint) {
                if (whole > (INT64_MAX / 10 - 10) / 10000) { good = false; break; }
                whole = whole * 10 + d;
            } else if (fracDigits < 4) {
                frac = frac * 10 + d;
                ++fracDigits;
            } else if (roundDigit < 0) {
                roundDigit = d;
            }
        } else {
            good = false;
        }
    }
    good = good && sawDigit;
    if (ok)
        *ok = good;
    if (!good)
        return Money();
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    std::int64_t raw = whole * 10000 + frac;
    if (roundDigit >= 5)
        ++raw;
    return fromRaw(neg ? -raw : raw);
}

Money Money::fromVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return Money();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromRaw(v.toLongLong() * 10000);
    default: {
        bool ok = false;
        Money m = fromString(v.toString(), &ok);
        return ok ? m : fromDouble(v.toDouble());
    }
    }
}

QString Money::toString(int decimals) const
{
    const Money r = roundedTo(decimals);
    const std::int64_t a = r.m_raw < 0 ? -r.m_raw : r.m_raw;
    QString s = QString::number(a / 10000);
    if (decimals > 0) {
        QString f = QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
        s += QLatin1Char('.') + f.left(decimals);
    }
    return r.m_raw < 0 ? QLatin1Char('-') + s : s;
}

Money Money::roundedTo(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    std::int64_t unit = 1;
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    const std::int64_t a = m_raw < 0 ? -m_raw : m_raw;
    const std::int64_t r = (a + unit / 2) / unit * unit;
    return fromRaw(m_raw < 0 ? -r : r);
}

namespace qty {
double round6(double q)
{
    const double r = roundHalfAway(q, 6);
    return isZero(r) ? 0.0 : r;
}
bool isZero(double q) { return std::fabs(q) < 1e-9; }
}

Money Money::timesQuantityRate(double quantity, double ratePercent) const
{
    if (!std::isfinite(quantity) || !std::isfinite(ratePercent))
        return Money();
    // Quantities and prices up to 1e9 and rates up to 1e6 % keep the product of the three
    // scaled integers far inside 128 bits.
    if (std::fabs(quantity) > 1e12 || std::fabs(ratePercent) > 1e8 || m_raw > 1e17 || m_raw < -1e17)
        return fromDouble(toDouble() * quantity * ratePercent / 100.0);
    using Wide = __int128;
    const Wide q = Wide(std::llround(quantity * 1e6));       // millionths
    const Wide r = Wide(std::llround(ratePercent * 1e4));    // ten-thousandths of a percent
    const Wide divisor = Wide(1000000) * Wide(10000) * Wide(100);
    const Wide product = Wide(m_raw) * q * r;
    Wide result = product / divisor;
    const Wide rest = product % divisor;
    // Half away from zero.
    if (rest * 2 >= divisor)
        ++result;
    else if (rest * 2 <= -divisor)
        --result;
    const Wide limit = Wide(std::numeric_limits<std::int64_t>::max());
    if (result > limit || result < -limit)
        return fromDouble(toDouble() * quantity * ratePercent / 100.0);   // saturates
    return fromRaw(std::int64_t(result));
}
