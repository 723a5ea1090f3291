#pragma once
// Runs ours and a plain peer in turns, several rounds, and prints the medians
// of the times and of the paired ratios of the peer's time to ours (1.00: as
// fast as the peer), with the range of those ratios.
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

struct Pair {
    const char* what;
    std::function<void(long)> ours;
    std::function<void(long)> peer;
    long count;
    int units;
};

// Medians of `rounds` rounds. Inside a round ours and the peer take turns in
// short slices, so that a change of the machine's load between them (it is
// shared) weighs on both alike; each round gives one paired ratio. Returns
// the median ratio per pair.
inline std::vector<double> sideBySide(const char* unit, const std::vector<Pair>& pairs, int rounds = 5) {
    constexpr int kSlices = 20;
    std::vector<double> ratios;
    printf("%-28s %12s %12s %8s %13s   (ns per %s, medians of %d)\n", "", "ours", "peer", "ratio", "range", unit,
           rounds);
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
        const double r = median(paired);
        ratios.push_back(r);
        printf("%-28s %12.3f %12.3f %7.2fx %6.2f-%.2fx\n", p.what, median(ours), median(peer), r,
               *std::min_element(paired.begin(), paired.end()), *std::max_element(paired.begin(), paired.end()));
    }
    return ratios;
}

}  // namespace bench
