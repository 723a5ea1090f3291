#include "basicnetwork/NameResolver.h"

#include <chrono>
#include <system_error>

#include "lib/platform/PlatformSocket.h"

NameResolver::~NameResolver() { joinAll(); }

void NameResolver::run(Lookup* lookup) {
    addrinfo* list = lookUpStreamAddresses(lookup->host.c_str(), lookup->service.c_str());
    std::lock_guard<std::mutex> lock(lookup->lock);
    lookup->done = true;
    if (lookup->abandoned) {
        freeAddressList(list);
    } else {
        lookup->result = list;
    }
    lookup->finished.notify_all();
}

void NameResolver::joinFinished() {
    std::lock_guard<std::mutex> lock(m_lock);
    size_t kept = 0;
    for (auto& l : m_lookups) {
        bool done;
        {
            std::lock_guard<std::mutex> inner(l->lock);
            done = l->done;
        }
        if (done) {
            l->thread.join();
            continue;
        }
        m_lookups[kept++] = std::move(l);
    }
    m_lookups.resize(kept);
}

addrinfo* NameResolver::lookUp(const char* host, const char* service, int timeoutMs) {
    if (!host || !service) return nullptr;
    joinFinished();
    auto owned = std::make_unique<Lookup>();
    Lookup* lookup = owned.get();
    lookup->host = host;
    lookup->service = service;
    try {
        lookup->thread = std::thread(&NameResolver::run, lookup);
    } catch (const std::system_error&) {
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lookups.push_back(std::move(owned));
    }
    std::unique_lock<std::mutex> lock(lookup->lock);
    lookup->finished.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                              [&] { return lookup->done; });
    if (!lookup->done) {
        lookup->abandoned = true;  // the thread frees what it finds
        return nullptr;
    }
    addrinfo* result = lookup->result;
    lookup->result = nullptr;
    return result;
}

void NameResolver::joinAll() {
    std::vector<std::unique_ptr<Lookup>> all;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        all.swap(m_lookups);
    }
    for (auto& l : all) l->thread.join();
}
