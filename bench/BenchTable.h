// One row of the goal table that bench/run.sh prints at the end of a run, and the median of
// several rounds, so that one busy moment does not decide a ratio.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vek::bench {

// The median of the samples (the mean of the middle two for an even count); 0 for none.
inline double Median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// Prints one table row: "| key | work | ours | reference | 1.32x | <= 1.5x | yes |".
// `ours` and `reference` are the measured figures as shown (with their unit), ratio is
// ours / reference and holds when it is at most `goal`.
inline void ReportRow(const char* key, const char* work, const std::string& ours, const std::string& reference,
                      double ratio, double goal)
{
    std::printf("| %s | %s | %s | %s | %.3gx | <= %gx | %s |\n", key, work, ours.c_str(), reference.c_str(), ratio,
                goal, ratio <= goal ? "yes" : "no");
    std::fflush(stdout);
}

// A figure with its unit, for the ours and reference columns: "540 ms", "5.02 us", "4.6 MiB".
inline std::string Figure(double value, const char* unit)
{
    char text[64];
    std::snprintf(text, sizeof text, value >= 100 ? "%.0f %s" : "%.3g %s", value, unit);
    return text;
}

}  // namespace vek::bench
