#include "core/Money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The decimal a double stands for, as significant digits and the power of ten of the last one:
// value = digits x 10^exp. A double read from typed text ("500000", "2.675", "999999999.99")
// gives back exactly that text (its shortest representation), so rounding that decimal never
// shifts a value that was typed exactly. A result of arithmetic has the noise of its last binary
// place in its shortest form (0.1 + 0.2 = 0.30000000000000004, 2.675 x 3 = 8.024999999999999):
// where that form needs more than fifteen digits and the value lies within two units of the last
// binary place of a fifteen-digit decimal, it is taken as that decimal. Only where the place
// rounded to is among those fifteen digits, though: further down the double's own digits are all
// there is (an amount of 999999999999.9999 is kept as typed).
struct Decimal {
    char digits[24] = {};
    int count = 0;   // significant digits
    int exp = 0;     // power of ten of the last digit
};

Decimal parse(const char* first, const char* last)
{
    // Scientific form: d[.ddd]e[+-]xx
    Decimal d;
    const char* e = std::find(first, last, 'e');
    int pointExp = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), last, pointExp);
    for (const char* p = first; p < e; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits[d.count++] = *p;
    d.exp = pointExp - (d.count - 1);
    return d;
}

// decimals: the place the caller rounds to.
Decimal decimalOf(double a, int decimals)   // a finite and above 0
{
    char buf[64];
    const auto shortest = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    Decimal d = parse(buf, shortest.ptr);
    const int placesKept = d.count + d.exp + decimals;   // significant digits down to the rounded place
    if (d.count <= 15 || placesKept > 15)
        return d;
    char buf15[64];
    const auto r15 = std::to_chars(buf15, buf15 + sizeof buf15, a, std::chars_format::scientific, 14);
    double near = 0;
    std::from_chars(buf15, r15.ptr, near);
    const double ulp = std::nextafter(a, std::numeric_limits<double>::infinity()) - a;
    if (std::fabs(near - a) <= 2 * ulp)
        return parse(buf15, r15.ptr);
    return d;
}

// |v| rounded half away from zero to the given decimals, in units of 10^-decimals; false when
// that count is beyond what an int64 holds.
bool scaledHalfAway(double v, int decimals, std::int64_t* out)
{
    const double a = std::fabs(v);
    if (a == 0.0) {
        *out = 0;
        return true;
    }
    const Decimal d = decimalOf(a, decimals);
    // The digits kept: those whose power of ten is at least -decimals.
    const int keep = d.count + d.exp + decimals;
    if (keep > 18)
        return false;
    std::int64_t n = 0;
    for (int i = 0; i < keep && i < d.count; ++i)
        n = n * 10 + (d.digits[i] - '0');
    for (int i = d.count; i < keep; ++i)
        n *= 10;
    // Half away from zero: the first digit dropped decides (the digits are the exact decimal).
    if (keep >= 0 && keep < d.count && d.digits[keep] >= '5')
        ++n;
    *out = n;
    return true;
}

double pow10(int decimals)
{
    double f = 1;
    for (int i = 0; i < decimals; ++i)
        f *= 10;
    return f;
}

} // namespace

double roundHalfAway(double v, int decimals)
{
    if (!std::isfinite(v))
        return v;
    if (decimals < 0)
        decimals = 0;
    std::int64_t n = 0;
    // So large that a double holds no digit at that place: nothing to round.
    if (decimals > 18 || !scaledHalfAway(v, decimals, &n) || n > (std::int64_t(1) << 53))
        return v;
    // n and the power of ten are exact doubles: the quotient is the double nearest the decimal.
    const double r = double(n) / pow10(decimals);
    return r == 0.0 ? 0.0 : std::copysign(r, v);
}

Money Money::fromDouble(double v)
{
    if (!std::isfinite(v))
        return Money();
    // Beyond the int64 range the conversion would be undefined: saturate instead.
    constexpr std::int64_t kLimit = 9'200'000'000'000'000'000;
    std::int64_t n = 0;
    if (!scaledHalfAway(v, 4, &n) || n >= kLimit)
        n = kLimit;
    return fromRaw(v < 0 ? -n : n);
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

Money lineAmount(double quantity, const QVariant& price, double agio)
{
    return Money::fromVariant(price).timesQuantityRate(quantity, agio);
}
