#pragma once
// The demo's random numbers. The engine's output sequence is fixed by the language standard;
// the distributions are written here rather than taken from the standard library, whose
// distributions may give other numbers on another library. So a seed gives the same demo on
// every machine and every build.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <random>
#include <vector>

namespace demo {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_engine(seed) {}

    std::uint64_t next() { return m_engine(); }
    // A whole number in [lo, hi] (both included), every one equally likely.
    int uniform(int lo, int hi);
    // A real number in [0, 1).
    double real() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return real() < p; }
    // An index into a list of the given size.
    int index(int size) { return uniform(0, size - 1); }
    template <class T>
    const T& pick(const QList<T>& list)
    {
        return list.at(index(int(list.size())));
    }
    // An index by weight; cumulative holds the running sums of the weights.
    int weighted(const std::vector<double>& cumulative);
    // A few digits as text, leading zeros kept.
    QString digits(int count);

private:
    std::mt19937_64 m_engine;
};

} // namespace demo
