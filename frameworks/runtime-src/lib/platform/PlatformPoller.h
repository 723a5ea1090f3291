#pragma once
// The network core's wait for its sockets and its wake-up.
//
// What belongs here: the system's readiness calls (epoll where it can be
// made, poll otherwise) and the descriptor other threads write to cut a wait
// short. The core above keeps its own rules (when to wait, for how long, what
// to do with a ready socket); this only watches and reports.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "lib/platform/PlatformSocket.h"

// One watched socket; the poller owns it, the caller keeps the pointer.
struct PlatformPollEntry;
struct epoll_event;
struct pollfd;

class PlatformPoller {
public:
    // Interest bits.
    static constexpr unsigned kReadable = 1;
    static constexpr unsigned kWritable = 2;
    // Sockets watched at most: the read set's size.
    static constexpr size_t kMaxSockets = PLATFORM_SOCKET_SET_SIZE;

    // Without `allowEpoll` the poll list serves alone (tests take both ways).
    explicit PlatformPoller(bool allowEpoll = true);
    ~PlatformPoller();
    PlatformPoller(const PlatformPoller&) = delete;
    PlatformPoller& operator=(const PlatformPoller&) = delete;

    // Any thread may change the interests; only the thread that waits removes
    // entries, so an entry a wait reported is alive until that thread says.

    size_t size();
    // Watches `s` for `interest`; `slot` orders what a wait reports and
    // `cookie` is what it reports. Null when kMaxSockets are watched already.
    PlatformPollEntry* add(PlatformSocketHandle s, int slot, void* cookie, unsigned interest);
    // Turns the interest `bits` on or off. False when the system refused the
    // change: interest() still answers what was asked, but the wait goes on
    // reporting what it watched before.
    bool setInterest(PlatformPollEntry* entry, unsigned bits, bool on);
    unsigned interest(const PlatformPollEntry* entry) const;
    // False when the system refused to watch part of the entry's interest
    // (its limit of watched descriptors reached, say).
    bool watchesAll(const PlatformPollEntry* entry) const;
    void remove(PlatformPollEntry* entry);

    // Cuts the current or the next wait short; without the descriptor (it
    // could not be made) a wait simply lasts its time.
    void wake();

    // Waits up to timeoutMs (0: only looks) and appends the cookies of the
    // ready entries in slot order, the first `maxReady` per direction: first
    // every readable one, then every writable one. Like select, end of
    // stream, errors and a closed descriptor make a socket readable (the read
    // then reports them), and errors make it writable.
    void wait(int timeoutMs, std::vector<void*>& readable, std::vector<void*>& writable, size_t maxReady);

private:
    void waitEpoll(int timeoutMs);
    void waitPoll(int timeoutMs);
    bool watchEpoll(PlatformPollEntry* entry, unsigned events);
    void drainWake();

    std::mutex m_lock;  // the entry list and the system's set
    std::vector<PlatformPollEntry*> m_entries;
    std::atomic<bool> m_changed{true};  // the poll list must be copied again
    int m_wakeFd = -1;
    // The interests in an epoll set, whose wait costs what is ready rather
    // than what is open: with many connections a reply arrives every few
    // microseconds, and a poll over all of them costs more than that. The
    // poll list serves when the set cannot be made.
    int m_epoll = -1;
    // The waiting thread's own.
    std::vector<epoll_event> m_epollEvents;
    std::vector<pollfd> m_pollWork;  // the wake descriptor last
    std::vector<PlatformPollEntry*> m_work;
    std::vector<PlatformPollEntry*> m_readyRead, m_readyWrite;
};
