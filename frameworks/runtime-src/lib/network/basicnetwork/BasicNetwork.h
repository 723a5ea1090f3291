#pragma once
// The TCP library's top object: one select thread serves every socket, one
// thread makes asynchronous connects, and update hands their events to the
// callback on the thread that calls it.
#include <atomic>
#include <cstdint>

#include "basicnetwork/BasicNetworkCore.h"
#include "basicnetwork/INetworkCallback.h"
#include "basicnetwork/Job.h"
#include "basicnetwork/NameResolver.h"
#include "basicnetwork/NetDefs.h"
#include "lib/platform/PlatformSync.h"
#include "lib/platform/PlatformThread.h"
#include "lib/platform/ThreadQueue.h"

class BasicNetwork {
public:
    static constexpr int kRequestQueueCapacity = 256;
    static constexpr int kResultQueueCapacity = 256;

    BasicNetwork(int jobQueueCapacity, int sizing);
    // Stops both threads and frees every job and handler left, without callbacks.
    ~BasicNetwork();
    BasicNetwork(const BasicNetwork&) = delete;
    BasicNetwork& operator=(const BasicNetwork&) = delete;

    // Null selects the do-nothing callback.
    void setCallback(INetworkCallback* callback);
    INetworkCallback* getCallback() const { return m_callback; }

    // Blocking connects. With requestId > 0 the key handshake runs and its
    // outcome comes later as the request's connect event.
    bool connect(uint32_t ip, uint16_t port, NetID& id, int timeoutMs, int requestId = 0);
    bool connectByName(const char* host, const char* service, NetID& id, int timeoutMs, int requestId = 0);
    bool connectByAddress(const char* ip, uint16_t port, NetID& id, int timeoutMs, int requestId = 0);
    // Asynchronous connects: the request id is written at once; exactly one
    // connect event for it follows. False when the request queue is full (the
    // id is used up). Main thread only.
    bool connectAsync(uint32_t ip, uint16_t port, int& requestId, int timeoutMs);
    bool connectAsyncByName(const char* host, const char* service, int& requestId, int timeoutMs);
    bool listen(uint16_t port, int backlog, NetID& id, const char* ip);

    BasicNetworkCore& core() { return m_core; }

    void start();
    // Ends both threads and frees the queued jobs without invoking them. Any
    // connect running on the connect thread finishes first (its time-out
    // bounds it), and so does every name lookup, even one whose request has
    // stopped waiting for it.
    void stop();
    // Runs the jobs that were queued when it started, then the connect
    // results, each on the current callback. Events that arrive meanwhile wait
    // for the next update, so a busy peer cannot hold the caller here.
    // Called from inside one of its own callbacks it does nothing: the
    // running update delivers the rest, in order, and never runs a job twice
    // at once. A stop inside a callback drops the rest of the running job,
    // as it drops every queued one.
    void update();
    // Ends the running update after the current job; the rest stay queued.
    void interruptUpdate() { m_interrupted = true; }
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }

    int jobQueueCapacity() const { return m_jobQueueCapacity; }
    int sizing() const { return m_sizing; }
    size_t queuedJobCount() const { return m_jobs.size(); }
    size_t queuedResultCount() const { return m_results.size(); }

private:
    // Wraps a connected socket in a handler (starting the handshake for an
    // asynchronous request) and adds it to the core; closes it on failure.
    bool adoptConnected(int s, NetID& id, int timeoutMs, int requestId);
    static unsigned int asyncConnectMain(void* self);
    void asyncConnectLoop();
    void freeQueuedJobs();
    void deliver();
    // Runs one job's events: true when they are all delivered; false when an
    // interrupt left the rest for the next update (the job is kept) or a stop
    // dropped them. The job is deleted unless kept.
    bool runJob(Job* job);

    int m_jobQueueCapacity;
    int m_sizing;
    ThreadQueue<Job*> m_jobs;
    BasicNetworkCore m_core;
    INetworkCallback* m_callback;
    DefaultCallback* m_defaultCallback;
    int m_requestCounter = 0;
    ThreadQueue<ConnectRequest> m_requests;
    ThreadQueue<ConnectResult> m_results;
    PlatformThread m_asyncThread;
    PlatformEvent m_wakeUp;
    NameResolver m_resolver;
    std::atomic<bool> m_running{false};
    bool m_interrupted = false;
    // Update thread only.
    Job* m_unfinished = nullptr;
    bool m_delivering = false;  // inside update's callbacks
    unsigned int m_stops = 0;   // counts stops, so a job knows one came during its events
};
