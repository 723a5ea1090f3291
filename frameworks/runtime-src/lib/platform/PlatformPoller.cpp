#include "lib/platform/PlatformPoller.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

struct PlatformPollEntry {
    PlatformSocketHandle socket;
    int slot;
    void* cookie;
    size_t index;                     // in the entry list, under the lock
    std::atomic<unsigned> interest;   // what the caller asked for
    std::atomic<unsigned> watched{0};  // what the epoll set holds
};

namespace {

uint32_t epollEvents(unsigned interest) {
    return ((interest & PlatformPoller::kReadable) ? EPOLLIN : 0u) |
           ((interest & PlatformPoller::kWritable) ? EPOLLOUT : 0u);
}

short pollEvents(unsigned interest) {
    return static_cast<short>(((interest & PlatformPoller::kReadable) ? POLLIN : 0) |
                              ((interest & PlatformPoller::kWritable) ? POLLOUT : 0));
}

// The first `maxReady` by slot, appended to `out`.
void takeBySlot(std::vector<PlatformPollEntry*>& entries, size_t maxReady, std::vector<void*>& out) {
    const auto bySlot = [](const PlatformPollEntry* a, const PlatformPollEntry* b) { return a->slot < b->slot; };
    if (!std::is_sorted(entries.begin(), entries.end(), bySlot)) std::sort(entries.begin(), entries.end(), bySlot);
    const size_t count = std::min(entries.size(), maxReady);
    for (size_t i = 0; i < count; ++i) out.push_back(entries[i]->cookie);
}

}  // namespace

PlatformPoller::PlatformPoller(bool allowEpoll) {
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (allowEpoll) m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll >= 0 && m_wakeFd >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.ptr = nullptr;
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &ev) != 0) {
            ::close(m_epoll);
            m_epoll = -1;
        }
    }
    if (m_epoll >= 0) m_epollEvents.resize(kMaxSockets + 1);
}

PlatformPoller::~PlatformPoller() {
    for (PlatformPollEntry* e : m_entries) delete e;
    if (m_wakeFd >= 0) ::close(m_wakeFd);
    if (m_epoll >= 0) ::close(m_epoll);
}

size_t PlatformPoller::size() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entries.size();
}

PlatformPollEntry* PlatformPoller::add(PlatformSocketHandle s, int slot, void* cookie, unsigned interest) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_entries.size() >= kMaxSockets) return nullptr;
    PlatformPollEntry* e = new PlatformPollEntry{s, slot, cookie, m_entries.size(), {interest}};
    m_entries.push_back(e);
    m_changed.store(true, std::memory_order_seq_cst);
    watchEpoll(e, interest);
    return e;
}

bool PlatformPoller::watchEpoll(PlatformPollEntry* e, unsigned events) {
    // Under the lock. A socket with no interest leaves the set: epoll would
    // still report its hang-up at every wait.
    if (m_epoll < 0) return true;
    const unsigned before = e->watched.load(std::memory_order_relaxed);
    if (before == events) return true;
    epoll_event ev{};
    ev.events = epollEvents(events);
    ev.data.ptr = e;
    const int op = !before ? EPOLL_CTL_ADD : !events ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
    if (::epoll_ctl(m_epoll, op, e->socket, &ev) != 0) return false;
    e->watched.store(events, std::memory_order_relaxed);
    return true;
}

bool PlatformPoller::setInterest(PlatformPollEntry* e, unsigned bits, bool on) {
    const auto change = [&](unsigned before) { return on ? (before | bits) : (before & ~bits); };
    // Most calls change nothing (a write that did not block turns off what
    // was off): they leave the lock alone.
    unsigned before = e->interest.load(std::memory_order_relaxed);
    if (change(before) == before) return true;
    std::lock_guard<std::mutex> lock(m_lock);
    before = e->interest.load(std::memory_order_relaxed);
    const unsigned wanted = change(before);
    if (wanted == before) return true;
    e->interest.store(wanted, std::memory_order_relaxed);
    m_changed.store(true, std::memory_order_seq_cst);
    return watchEpoll(e, wanted);
}

unsigned PlatformPoller::interest(const PlatformPollEntry* e) const { return e->interest.load(std::memory_order_relaxed); }

bool PlatformPoller::watchesAll(const PlatformPollEntry* e) const {
    return m_epoll < 0 || e->watched.load(std::memory_order_relaxed) == e->interest.load(std::memory_order_relaxed);
}

void PlatformPoller::remove(PlatformPollEntry* e) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        watchEpoll(e, 0);
        PlatformPollEntry* last = m_entries.back();
        m_entries[e->index] = last;
        last->index = e->index;
        m_entries.pop_back();
        m_changed.store(true, std::memory_order_seq_cst);
    }
    delete e;
}

void PlatformPoller::wake() {
    if (m_wakeFd < 0) return;
    const uint64_t one = 1;
    ssize_t r = ::write(m_wakeFd, &one, sizeof(one));
    (void)r;  // a full counter already wakes the thread
}

void PlatformPoller::drainWake() {
    uint64_t drained;  // one read takes an eventfd's whole count
    ssize_t r = ::read(m_wakeFd, &drained, sizeof(drained));
    (void)r;
}

void PlatformPoller::wait(int timeoutMs, std::vector<void*>& readable, std::vector<void*>& writable, size_t maxReady) {
    m_readyRead.clear();
    m_readyWrite.clear();
    if (m_epoll >= 0)
        waitEpoll(timeoutMs);
    else
        waitPoll(timeoutMs);
    // The system reports in its own order (epoll: as sockets became ready).
    takeBySlot(m_readyRead, maxReady, readable);
    takeBySlot(m_readyWrite, maxReady, writable);
}

void PlatformPoller::waitEpoll(int timeoutMs) {
    const int ready = ::epoll_wait(m_epoll, m_epollEvents.data(), static_cast<int>(m_epollEvents.size()), timeoutMs);
    constexpr uint32_t kBroken = EPOLLHUP | EPOLLERR;
    for (int i = 0; i < ready; ++i) {
        const epoll_event& ev = m_epollEvents[static_cast<size_t>(i)];
        PlatformPollEntry* e = static_cast<PlatformPollEntry*>(ev.data.ptr);
        if (!e) {
            drainWake();
            continue;
        }
        const unsigned watched = e->watched.load(std::memory_order_relaxed);
        if ((watched & kReadable) && (ev.events & (EPOLLIN | kBroken)))
            m_readyRead.push_back(e);
        if ((watched & kWritable) && (ev.events & (EPOLLOUT | kBroken)))
            m_readyWrite.push_back(e);
    }
}

void PlatformPoller::waitPoll(int timeoutMs) {
    // The lock only when the list changed: a thread that changes nothing
    // meanwhile finds the lock free.
    if (m_changed.load(std::memory_order_seq_cst)) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_work.assign(m_entries.begin(), m_entries.end());
        m_pollWork.clear();
        for (const PlatformPollEntry* e : m_entries) {
            // With no interest left the entry is skipped: poll would still
            // report a hang-up on it at every pass.
            const short events = pollEvents(e->interest.load(std::memory_order_relaxed));
            m_pollWork.push_back(pollfd{events ? e->socket : ~e->socket, events, 0});
        }
        if (m_wakeFd >= 0) m_pollWork.push_back(pollfd{m_wakeFd, POLLIN, 0});
        m_changed.store(false, std::memory_order_relaxed);
    }
    const int ready = ::poll(m_pollWork.data(), m_pollWork.size(), timeoutMs);
    if (ready <= 0) return;
    const size_t sockets = m_work.size();
    if (m_wakeFd >= 0 && (m_pollWork[sockets].revents & POLLIN)) drainWake();
    constexpr short kBroken = POLLHUP | POLLERR | POLLNVAL;
    for (size_t i = 0; i < sockets; ++i) {
        const pollfd& p = m_pollWork[i];
        if (!p.revents) continue;
        if ((p.events & POLLIN) && (p.revents & (POLLIN | kBroken)))
            m_readyRead.push_back(m_work[i]);
        if ((p.events & POLLOUT) && (p.revents & (POLLOUT | kBroken)))
            m_readyWrite.push_back(m_work[i]);
    }
}
