/*
 * Reduces a list of timings to its median, 99th percentile and minimum, and prints them as aligned
 * rows of the bench output.
 */
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

struct Summary {
    double median = 0;
    double p99 = 0;
    double min = 0;
};

// Takes samples by value and sorts the copy. The median is the element at size/2, the upper middle
// for even counts: 300 samples give index 150. p99 is the index floor(size × 0.99), capped at size
// − 1: 300 samples give 297, while 100 and 15 give the last element. Empty input gives all zeros.
inline Summary summarize(std::vector<double> samples)
{
    Summary s;
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    s.min = samples.front();
    s.median = samples[samples.size() / 2];
    s.p99 = samples[std::min(samples.size() - 1, size_t(double(samples.size()) * 0.99))];
    return s;
}

inline void printRow(const char* what, const Summary& s, const char* unit = "ms")
{
    std::printf("  %-58s median %8.2f %s   p99 %8.2f %s   min %8.2f %s\n", what, s.median, unit, s.p99, unit,
        s.min, unit);
}

// One figure on the SQLCipher file and on the server, median and p99 of each.
inline void printSideBySide(
    const char* what, const Summary& file, const Summary& server, const char* unit = "ms")
{
    std::printf("  %-46s file %8.2f / %8.2f %s   server %8.2f / %8.2f %s\n", what, file.median, file.p99,
        unit, server.median, server.p99, unit);
}

} // namespace bench
