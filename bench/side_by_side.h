#pragma once
// Runs ours and a plain peer in turns, several rounds, and prints the medians
// of both and the median and range of the paired ratios of the peer's time to
// ours (1.00: as fast as the peer), one ratio per round.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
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
                       const std::vector<double>& ratios, const char* note = "", int decimals = 3) {
    const auto range = std::minmax_element(ratios.begin(), ratios.end());
    const double m = median(ratios);
    printf("%-28s %12.*f %12.*f %7.2fx  %.2f-%.2f%s\n", what, decimals, median(ours), decimals, median(peer), m,
           ratios.empty() ? 0.0 : *range.first, ratios.empty() ? 0.0 : *range.second, note);
    fflush(stdout);
    return m;
}

inline void printHeader(const char* timeUnit, const char* unit, int rounds) {
    printf("%-28s %12s %12s %8s  %s   (%s per %s, medians of %d pairs)\n", "", "ours", "peer", "ratio", "range",
           timeUnit, unit, rounds);
}

// Paired runs measured elsewhere: ours[i] and peer[i] ran back to back. For
// times the ratio is peer / ours; for rates (frames a second) ours / peer.
inline double printPaired(const char* what, const char* unit, const std::vector<double>& ours,
                          const std::vector<double>& peer, bool rates) {
    std::vector<double> r;
    for (size_t i = 0; i < ours.size() && i < peer.size(); ++i)
        r.push_back(rates ? (peer[i] > 0 ? ours[i] / peer[i] : 0) : (ours[i] > 0 ? peer[i] / ours[i] : 0));
    const std::string note = std::string("   (") + unit + ", " + std::to_string(r.size()) + " pairs)";
    return printRow(what, ours, peer, r, note.c_str());
}

struct Pair {
    const char* what;
    std::function<void(long)> ours;
    std::function<void(long)> peer;
    long count;
    int units;
};

// Times of `rounds` rounds, in seconds per unit times `scale`. Inside a round
// ours and the peer take turns in short slices, so that a change of the
// machine's load between them (it is shared) weighs on both alike.
inline void roundTimes(const Pair& p, int rounds, double scale, std::vector<double>* ours,
                       std::vector<double>* peer) {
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
        ours->push_back(o * scale / units);
        peer->push_back(q * scale / units);
    }
}

// Each round a pair: prints every row (nanoseconds per unit by default) and
// returns each row's median ratio.
inline std::vector<double> sideBySide(const char* unit, const std::vector<Pair>& pairs, int rounds = 5,
                                      bool microseconds = false) {
    std::vector<double> ratios;
    printHeader(microseconds ? "us" : "ns", unit, rounds);
    for (const Pair& p : pairs) {
        std::vector<double> ours, peer, paired;
        roundTimes(p, rounds, microseconds ? 1e6 : 1e9, &ours, &peer);
        for (size_t r = 0; r < ours.size(); ++r) paired.push_back(peer[r] / ours[r]);
        ratios.push_back(printRow(p.what, ours, peer, paired));
    }
    return ratios;
}

}  // namespace bench
