#pragma once
// Money: fixed point with four decimals, held as int64 ten-thousandths.
// One rounding rule everywhere: half away from zero.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <compare>

class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromRaw(std::int64_t tenThousandths) { Money m; m.m_raw = tenThousandths; return m; }
    static Money fromDouble(double v);
    // Exact for decimal text ("12.3456", "-0.1"); extra digits are rounded half away from zero.
    static Money fromString(const QString& text, bool* ok = nullptr);
    // A database value: NUMERIC arrives as text from PostgreSQL, REAL as double from SQLite.
    static Money fromVariant(const QVariant& v);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / 10000.0; }
    // The value to bind on writes: rounded to four decimals.
    QVariant toVariant() const { return toDouble(); }
    QString toString(int decimals = 4) const;   // plain "1234.5000", rounded to decimals
    bool isZero() const { return m_raw == 0; }

    Money roundedTo(int decimals) const;        // 0..4
    Money operator-() const { return fromRaw(-m_raw); }
    Money& operator+=(Money o) { m_raw += o.m_raw; return *this; }
    Money& operator-=(Money o) { m_raw -= o.m_raw; return *this; }
    friend Money operator+(Money a, Money b) { return fromRaw(a.m_raw + b.m_raw); }
    friend Money operator-(Money a, Money b) { return fromRaw(a.m_raw - b.m_raw); }
    // price x quantity x rate / 100 as one exact decimal product (the quantity taken at six
    // decimals, the rate at four), rounded once half away from zero: a bill line's amount. Values
    // beyond any real line fall back to the double product, saturated.
    Money timesQuantityRate(double quantity, double ratePercent) const;
    friend auto operator<=>(Money a, Money b) = default;

private:
    std::int64_t m_raw = 0;
};

// Quantity x Price x Agio / 100 as money: the amount of a bill line (agio 100 where the line has
// no discount), rounded once. The SQL twin the views and postings use is schema/LineAmount.h.
Money lineAmount(double quantity, const QVariant& price, double agio);

namespace qty {
// Quantities are doubles rounded to six decimals when posted; |q| < 1e-9 is zero.
double round6(double q);
bool isZero(double q);
}

// Rounding helper for doubles: half away from zero at the given number of decimals.
double roundHalfAway(double v, int decimals);
