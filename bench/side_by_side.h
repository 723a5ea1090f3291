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

// Times of `rounds` rounds (ns per unit). Inside a round ours and the peer
// take turns in short slices, so that a change of the machine's load between
// them (it is shared) weighs on both alike.
inline void roundTimes(const Pair& p, int rounds, std::vector<double>* ours, std::vector<double>* peer) {
    constexpr int kSlices = 20;
    p.ours(p.count / 10 + 1);  // warm caches and the branch predictors
    p.peer(p.count / 10 + 1);
    const long slice = p.count / kSlices + 1;
    const double units = static_cast<double>(slice) * kSlices * p.units;
    for (int r = 0; r < rounds; ++r) {
        double o = 0, q = 0;
        for (int k = 0; k < kSlices; ++k) {
            o += secondsOf(p.ours, slice);
            q += secondsOf(p.peer, slice);
        }
        ours->push_back(o * 1e9 / units);
        peer->push_back(q * 1e9 / units);
    }
}

// Medians of `rounds` rounds. Returns peer/ours per pair.
inline std::vector<double> sideBySide(const char* unit, const std::vector<Pair>& pairs, int rounds = 5) {
    std::vector<double> ratios;
    printf("%-28s %12s %12s %8s   (ns per %s, medians of %d)\n", "", "ours", "peer", "ratio", unit, rounds);
    for (const Pair& p : pairs) {
        std::vector<double> ours, peer;
        roundTimes(p, rounds, &ours, &peer);
        const double o = median(ours), q = median(peer);
        ratios.push_back(q / o);
        printf("%-28s %12.3f %12.3f %7.2fx\n", p.what, o, q, q / o);
    }
    return ratios;
}

// Paired runs: ours[i] and peer[i] ran back to back. Prints the medians of
// each side, the median of the pairs' ratios (peer time / our time; for
// rates, our rate / the peer's) and the ratios' range; returns that median.
inline double printPaired(const char* what, const char* unit, const std::vector<double>& ours,
                          const std::vector<double>& peer, bool rates) {
    std::vector<double> r;
    for (size_t i = 0; i < ours.size() && i < peer.size(); ++i)
        r.push_back(rates ? (peer[i] > 0 ? ours[i] / peer[i] : 0) : (ours[i] > 0 ? peer[i] / ours[i] : 0));
    const auto range = std::minmax_element(r.begin(), r.end());
    const double m = median(r);
    printf("%-34s ours %10.3f  peer %10.3f %-6s ratio %5.2fx (pairs %.2f-%.2f, %zu)\n", what, median(ours),
           median(peer), unit, m, r.empty() ? 0.0 : *range.first, r.empty() ? 0.0 : *range.second, r.size());
    fflush(stdout);
    return m;
}

// As sideBySide, each round a pair: prints the median of the rounds' ratios
// and their range (printPaired), in microseconds per unit.
inline void sideBySidePaired(const char* unit, const std::vector<Pair>& pairs, int rounds = 5) {
    printf("us per %s, %d paired rounds:\n", unit, rounds);
    for (const Pair& p : pairs) {
        std::vector<double> ours, peer;
        roundTimes(p, rounds, &ours, &peer);
        for (double* v : {ours.data(), peer.data()})
            for (int r = 0; r < rounds; ++r) v[r] /= 1000;
        printPaired(p.what, "us", ours, peer, false);
    }
}

}  // namespace bench
