#pragma once
// Host-name lookups bounded by a time-out. Each lookup runs on a thread of
// its own, so one that stalls holds back only the request that made it: the
// caller stops waiting at its time-out, and the thread finishes (and frees
// what it found) in the background. Every thread is joined by joinAll.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct addrinfo;

class NameResolver {
public:
    NameResolver() = default;
    ~NameResolver();
    NameResolver(const NameResolver&) = delete;
    NameResolver& operator=(const NameResolver&) = delete;

    // The host's stream addresses (any family), or null when the lookup
    // failed or did not finish within timeoutMs. Free with freeaddrinfo.
    addrinfo* lookUp(const char* host, const char* service, int timeoutMs);
    // Waits for every lookup thread, stalled ones included.
    void joinAll();

private:
    struct Lookup {
        std::string host;
        std::string service;
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        bool abandoned = false;
        addrinfo* result = nullptr;
        std::thread thread;
    };
    static void run(Lookup* lookup);
    void joinFinished();

    std::mutex m_lock;
    std::vector<std::unique_ptr<Lookup>> m_lookups;
};
