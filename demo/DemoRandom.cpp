/*
 * Turns the engine's raw 64-bit numbers into uniform integers, weighted indexes and digit strings,
 * so the seed alone decides them.
 */
#include "demo/DemoRandom.h"

#include <algorithm>

namespace demo {

int Rng::uniform(int lo, int hi)
{
    if (hi <= lo)
        return lo;
    // Computed in 64 bits, so lo=INT_MIN, hi=INT_MAX gives 2^32 without overflow.
    const std::uint64_t range = std::uint64_t(std::int64_t(hi) - std::int64_t(lo)) + 1;
    // Rejection keeps every value equally likely: values of the last, partial block are drawn again.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    std::uint64_t x = next();
    while (x >= limit)
        x = next();
    return int(std::int64_t(lo) + std::int64_t(x % range));
}

int Rng::weighted(const std::vector<double>& cumulative)
{
    if (cumulative.empty())
        return -1;
    const double x = real() * cumulative.back();
    // Weights {1, 2} give sums {1, 3}: x below 1 picks 0, otherwise 1.
    const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), x);
    return int(std::min<std::ptrdiff_t>(it - cumulative.begin(), std::ptrdiff_t(cumulative.size()) - 1));
}

QString Rng::digits(int count)
{
    QString s;
    s.reserve(count);
    for (int i = 0; i < count; ++i)
        s += QChar(u'0' + uniform(0, 9));
    return s;
}

} // namespace demo
