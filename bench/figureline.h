#pragma once

// One figure beside its reference from the same run, in the line format that
// bench/run collects:
//   NAME: VALUE UNIT | reference REF_NAME REF_VALUE | ratio R | goal G | holds|misses
// A figure without a goal prints "goal none | info" and counts toward no total.

#include <cstdio>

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
