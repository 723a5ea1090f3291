#pragma once
// Paired runs for the drawing benchmarks: each pair is one run of ours and one
// of the peer back to back (the order turns every pair, so neither always
// runs on a warmer or a quieter machine), and what is printed is the median
// of each side and the median of the pairs' ratios with their range. The
// machine is shared: a ratio differs from another only beyond that range.
#include <string>
#include <vector>

#include "side_by_side.h"

namespace bench {

struct Paired {
    // `rate`: the figures are rates (frames per second), so the ratio is
    // ours / peer; otherwise times (ms), and it is peer / ours.
    explicit Paired(bool rate_) : rate(rate_) {}
    bool rate;
    std::vector<double> ours, peer, ratio;

    void add(double o, double q) {
        ours.push_back(o);
        peer.push_back(q);
        ratio.push_back(o > 0 && q > 0 ? (rate ? o / q : q / o) : 0);
    }
};

// `ours` and `peer` return one run's figure.
template <class Ours, class Peer>
Paired pairedRuns(int pairs, bool rate, Ours&& ours, Peer&& peer) {
    Paired p(rate);
    for (int i = 0; i < pairs; ++i) {
        if (i % 2 == 0) {
            const double o = ours();
            p.add(o, peer());
        } else {
            const double q = peer();
            p.add(ours(), q);
        }
    }
    return p;
}

// Two peers against one run of ours a round: each peer's run is back to back
// with ours (one before it, one after, turning every round).
template <class Ours, class PeerA, class PeerB>
void pairedRuns(int pairs, Ours&& ours, PeerA&& peerA, PeerB&& peerB, Paired* a, Paired* b) {
    for (int i = 0; i < pairs; ++i) {
        const bool turn = i % 2 != 0;
        const double first = turn ? peerB() : peerA();
        const double o = ours();
        const double second = turn ? peerA() : peerB();
        a->add(o, turn ? second : first);
        b->add(o, turn ? first : second);
    }
}

inline void printRow(const char* what, const Paired& p, int decimals) {
    const std::string note = "   (" + std::to_string(p.ratio.size()) + " pairs)";
    bench::printRow(what, p.ours, p.peer, p.ratio, note.c_str(), decimals);
}

}  // namespace bench
