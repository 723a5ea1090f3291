#pragma once
// Runs ours and a plain peer in turns, several rounds, and prints the medians
// of both and the median and range of the paired ratios of the peer's time to
// ours (1.00: as fast as the peer), one ratio per round.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

inline double secondsOf(const std::function<void(long)>& run, long count) {
    const auto start = std::chrono::steady_clock::now();
    run(count);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One row: the medians of ours and the peer and the median of the paired
// ratios, with their range (a change is real only beyond it). Returns the
// median ratio.
inline double printRow(const char* what, const std::vector<double>& ours, const std::vector<double>& peer,
                       const std::vector<double>& ratios, const char* note = "") {
    const auto range = std::minmax_element(ratios.begin(), ratios.end());
    const double m = median(ratios);
    printf("%-28s %12.3f %12.3f %7.2fx  %.2f-%.2f%s\n", what, median(ours), median(peer), m,
           ratios.empty() ? 0.0 : *range.first, ratios.empty() ? 0.0 : *range.second, note);
    return m;
}

inline void printHeader(const char* unit, int rounds) {
    printf("%-28s %12s %12s %8s  %s   (ns per %s, medians of %d pairs)\n", "", "ours", "peer", "ratio", "range",
           unit, rounds);
}

struct Pair {
    const char* what;
    std::function<void(long)> ours;
    std::function<void(long)> peer;
    long count;
    int units;
};

// Medians of `rounds` rounds. Inside a round ours and the peer take turns in
// short slices, so that a change of the machine's load between them (it is
// shared) weighs on both alike. Returns each row's median ratio.
inline std::vector<double> sideBySide(const char* unit, const std::vector<Pair>& pairs, int rounds = 5) {
    constexpr int kSlices = 20;
    std::vector<double> ratios;
    printHeader(unit, rounds);
    for (const Pair& p : pairs) {
        p.ours(p.count / 10 + 1);  // warm caches and the branch predictors
        p.peer(p.count / 10 + 1);
        const long slice = p.count / kSlices + 1;
        const double units = static_cast<double>(slice) * kSlices * p.units;
        std::vector<double> ours, peer, paired;
        for (int r = 0; r < rounds; ++r) {
            double o = 0, q = 0;
            for (int k = 0; k < kSlices; ++k) {
                o += secondsOf(p.ours, slice);
                q += secondsOf(p.peer, slice);
            }
            ours.push_back(o * 1e9 / units);
            peer.push_back(q * 1e9 / units);
            paired.push_back(q / o);
        }
        ratios.push_back(printRow(p.what, ours, peer, paired));
    }
    return ratios;
}

}  // namespace bench
