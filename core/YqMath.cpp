#include "core/YqMath.h"

#include "core/NumberFormat.h"

#include <cmath>

namespace {

const QString kDigitNames = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

// Unit of the digit whose place (counted from the right, the ones being 1) is u.
QString unitOf(int u)
{
    switch (u) {
    case 2: case 6: case 10: return QStringLiteral("拾");
    case 3: case 7: case 11: return QStringLiteral("佰");
    case 4: case 8: case 12: return QStringLiteral("仟");
    case 5: return QStringLiteral("万");
    case 9: return QStringLiteral("亿");
    default: return QString();
    }
}

// whole: the decimal digits of the whole part (any length); jiao, fen: tenths and hundredths.
QString inWords(const QString& whole, int jiao, int fen)
{
    // The last twelve digits, left-padded with zeros; d[1] is the highest.
    const QString padded = QString(12, QLatin1Char('0')) + whole;
    int d[13] = {};
    for (int i = 1; i <= 12; ++i)
        d[i] = padded[padded.size() - 13 + i].digitValue();

    auto allZero = [&d](int from, int to) {
        for (int k = from; k <= to; ++k) {
            if (d[k] != 0)
                return false;
        }
        return true;
    };

    QString out;
    bool started = false;
    bool wholeIsZero = true;
    for (int i = 1; i <= 12; ++i) {
        const int u = 13 - i;
        if (d[i] != 0) {
            out += kDigitNames[d[i]] + unitOf(u);
            started = true;
            wholeIsZero = false;
            continue;
        }
        if (!started)
            continue;
        if (i == 4 || i == 8) {
            // A group of four that held anything still needs its 亿 or 万.
            if (!allZero(i - 3, i))
                out += unitOf(u);
        } else if (i != 12) {
            const int groupEnd = (i + 3) / 4 * 4;
            if (!allZero(i + 1, groupEnd) && !out.endsWith(kDigitNames[0]))
                out += kDigitNames[0];
        }
    }
    if (!wholeIsZero)
        out += QStringLiteral("元");

    if (jiao != 0 || fen != 0)
        out += kDigitNames[jiao] + QStringLiteral("角");
    if (fen != 0)
        out += kDigitNames[fen] + QStringLiteral("分");
    if (jiao == 0 && fen == 0)
        out += QStringLiteral("整");

    // 拾万 rather than 壹拾万, as it is said.
    if (out.startsWith(QStringLiteral("壹拾")))
        out.remove(0, 1);
    return out;
}

QString fromCents(quint64 cents)
{
    return inWords(QString::number(cents / 100), int(cents / 10 % 10), int(cents % 10));
}

} // namespace

QString TYqMath::MoneyToChinese(double amount)
{
    // Rounding on the decimal text keeps 1.005 at 1.01 and works for any magnitude.
    const QString fixed = formatFixed(std::abs(amount), 2);
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    return inWords(fixed.left(dot), fixed[dot + 1].digitValue(), fixed[dot + 2].digitValue());
}

QString TYqMath::MoneyToChinese(Money amount)
{
    const std::int64_t raw = amount.raw();
    const quint64 magnitude = raw < 0 ? quint64(0) - quint64(raw) : quint64(raw);
    return fromCents((magnitude + 50) / 100);
}

QString TYqMath::CentsToChinese(qint64 cents)
{
    return fromCents(cents < 0 ? quint64(0) - quint64(cents) : quint64(cents));
}
