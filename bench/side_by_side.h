#pragma once
// Runs ours and a plain peer in turns, several rounds, and prints the medians
// and the ratio of the peer's time to ours (1.00: as fast as the peer).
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

// Nanoseconds per unit of `run(count)`, which does `count` iterations of
// `unitsPerIteration` units each.
inline double nsPerUnit(const std::function<void(long)>& run, long count, int unitsPerIteration) {
    const auto start = std::chrono::steady_clock::now();
    run(count);
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return ns / (static_cast<double>(count) * unitsPerIteration);
}

struct Pair {
    const char* what;
    std::function<void(long)> ours;
    std::function<void(long)> peer;
    long count;
    int units;
};

// Medians of `rounds` rounds; ours and the peer alternate inside each round,
// so that both see the same machine load. Returns peer/ours per pair.
inline std::vector<double> sideBySide(const char* unit, const std::vector<Pair>& pairs, int rounds = 5) {
    std::vector<double> ratios;
    printf("%-28s %12s %12s %8s   (ns per %s, medians of %d)\n", "", "ours", "peer", "ratio", unit, rounds);
    for (const Pair& p : pairs) {
        p.ours(p.count / 10 + 1);  // warm caches and the branch predictors
        p.peer(p.count / 10 + 1);
        std::vector<double> ours, peer;
        for (int r = 0; r < rounds; ++r) {
            ours.push_back(nsPerUnit(p.ours, p.count, p.units));
            peer.push_back(nsPerUnit(p.peer, p.count, p.units));
        }
        const double o = median(ours), q = median(peer);
        ratios.push_back(q / o);
        printf("%-28s %12.3f %12.3f %7.2fx\n", p.what, o, q, q / o);
    }
    return ratios;
}

}  // namespace bench
