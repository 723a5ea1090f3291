// Feeds arbitrary bytes to a connection's receive path and checks the bodies
// it cuts against a plain reading of the frame layout kept here.
//
// Input: [split a, split b] [stream ...]. The stream goes in once whole and
// once in reads of sizes drawn from the two split bytes; both must give the
// same bodies as the model, the receive buffer must stay within one frame and
// one read, and every body block must go back to the pool.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "basicnetwork/BasicNetworkCore.h"
#include "basicnetwork/Job.h"
#include "basicnetwork/TcpHandler.h"
#include "lib/memory/MsgMemPool.h"

namespace {

#define CHECK(cond)                    \
    do {                               \
        if (!(cond)) __builtin_trap(); \
    } while (0)

using Body = std::vector<uint8_t>;

// The layout read straight: 16-byte header, body length in bytes 2-3.
std::vector<Body> model(const uint8_t* p, size_t n) {
    std::vector<Body> out;
    size_t at = 0;
    while (n - at >= 16) {
        const size_t len = p[at + 2] | (p[at + 3] << 8);
        if (n - at - 16 < len) break;
        out.emplace_back(p + at + 16, p + at + 16 + len);
        at += 16 + len;
    }
    return out;
}

struct Collect : INetworkCallback {
    std::vector<Body> bodies;
    void OnAccept(uint16_t, NetID, uint32_t, uint16_t) override { CHECK(false); }
    void OnRecv(NetID id, uint16_t, uint8_t flag, const char* body, int length) override {
        CHECK(id == 5 && flag == 0 && length >= 0 && length <= kMaxMsgBody);
        CHECK((body == nullptr) == (length == 0));
        bodies.emplace_back(body, body + length);
    }
    void OnDisconnect(NetID) override { CHECK(false); }
    void OnConnect(uint8_t, int, NetID, uint32_t, uint16_t) override { CHECK(false); }
};

std::vector<Body> run(const uint8_t* p, size_t n, uint8_t a, uint8_t b) {
    ThreadQueue<Job*> jobs(1 << 16);
    BasicNetworkCore core(&jobs, 0, BasicNetworkCore::kDefaultSendBufferLimit);
    TcpHandler handler(-1, 0);
    handler.attach(&core, 5);
    Collect collect;
    auto drain = [&] {
        core.flushJobs();
        Job* job = nullptr;
        while (jobs.pop(job, 0)) {
            job->invoke(&collect);
            delete job;
        }
    };
    uint32_t state = (static_cast<uint32_t>(a) << 8 | b) * 2654435761u + 1;
    size_t at = 0;
    while (at < n) {
        size_t chunk = n - at;
        if (a | b) {
            state = state * 1103515245u + 12345u;
            chunk = std::min(chunk, static_cast<size_t>(1 + (state >> 16) % TcpHandler::kReadChunk));
        }
        handler.receiveBytes(reinterpret_cast<const char*>(p + at), chunk);
        at += chunk;
        CHECK(handler.receiveCapacity() <= TcpHandler::kMaxReceiveBuffer);
        drain();  // bodies leave as they are cut, as the update would take them
    }
    drain();
    return collect.bodies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t a = data[0], b = data[1];
    const uint8_t* stream = data + 2;
    const size_t n = size - 2;
    const long before = msgmempool::MsgMemPool::instance().outstanding();
    const std::vector<Body> expected = model(stream, n);
    CHECK(run(stream, n, 0, 0) == expected);
    CHECK(run(stream, n, a, b) == expected);
    CHECK(msgmempool::MsgMemPool::instance().outstanding() == before);
    return 0;
}
