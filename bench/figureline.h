#pragma once

// One figure beside its reference from the same run, in the line format that
// bench/run collects:
//   NAME: VALUE UNIT | reference REF_NAME REF_VALUE | ratio R | goal G | holds|misses
// A figure without a goal prints "goal none | info" and counts toward no total.

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

enum class Verdict
{
    Holds,
    Misses,
    Info
};

inline Verdict verdict(bool holds)
{
    return holds ? Verdict::Holds : Verdict::Misses;
}

inline void printFigure(const char* name, double value, const char* unit, const char* refName,
                        double refValue, double ratio, const char* goal, Verdict v,
                        int decimals = 2)
{
    const char* word = v == Verdict::Holds ? "holds" : v == Verdict::Misses ? "misses" : "info";
    std::printf("%s: %.*f %s | reference %s %.*f | ratio %.2f | goal %s | %s\n", name, decimals,
                value, unit, refName, decimals, refValue, ratio, goal, word);
    std::fflush(stdout);
}

// The common reference: median time of one memcpy of `bytes`, buffers already
// touched, so that page faults don't count.
inline double memcpyMs(std::size_t bytes)
{
    std::vector<unsigned char> from(bytes, 7);
    std::vector<unsigned char> to(bytes, 1);
    std::vector<double> times;
    for (int i = 0; i < 23; ++i) {
        QElapsedTimer t;
        t.start();
        std::memcpy(to.data(), from.data(), bytes);
        if (i >= 3)
            times.push_back(double(t.nsecsElapsed()) / 1e6);
        from[std::size_t(i)] = to[bytes - 1 - std::size_t(i)];
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
