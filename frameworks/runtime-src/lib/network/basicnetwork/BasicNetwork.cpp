#include "basicnetwork/BasicNetwork.h"

#include <climits>

#include "basicnetwork/ListenHandler.h"
#include "basicnetwork/SessionKey.h"
#include "basicnetwork/TcpHandler.h"
#include "lib/common/Settings.h"
#include "lib/platform/PlatformSocket.h"

namespace {

int64_t sendBufferLimitSetting() {
    const int64_t value = Settings::get().getInt("net_send_buffer_limit", BasicNetworkCore::kDefaultSendBufferLimit);
    if (value <= 0) return BasicNetworkCore::kDefaultSendBufferLimit;
    return value;
}

}  // namespace

BasicNetwork::BasicNetwork(int jobQueueCapacity, int sizing)
    : m_jobQueueCapacity(jobQueueCapacity),
      m_sizing(sizing),
      m_jobs(jobQueueCapacity),
      m_core(&m_jobs, connectionKeyAddendSetting(), sendBufferLimitSetting()),
      m_defaultCallback(new DefaultCallback()),
      m_requests(kRequestQueueCapacity),
      m_results(kResultQueueCapacity) {
    SocketStartup();
    m_callback = m_defaultCallback;
}

BasicNetwork::~BasicNetwork() {
    stop();
    freeQueuedJobs();  // before the core: disconnect jobs give their ids back to it
    m_callback = nullptr;
    delete m_defaultCallback;
    SocketCleanup();
}

void BasicNetwork::setCallback(INetworkCallback* callback) { m_callback = callback ? callback : m_defaultCallback; }

bool BasicNetwork::connect(uint32_t ip, uint16_t port, NetID& id, int timeoutMs, int requestId) {
    const int s = connectWithTimeout(PlatformAddress{ip, port}, timeoutMs);
    if (s < 0) return false;
    return adoptConnected(s, id, timeoutMs, requestId);
}

bool BasicNetwork::connectByName(const char* host, const char* service, NetID& id, int timeoutMs, int requestId) {
    // The time-out bounds the lookup too; each address then gets it whole
    // for its connect, as a connect by address does.
    addrinfo* list = m_resolver.lookUp(host, service, timeoutMs);
    if (!list) return false;
    const int s = connectFirstOf(list, timeoutMs);
    freeAddressList(list);
    if (s < 0) return false;
    return adoptConnected(s, id, timeoutMs, requestId);
}

bool BasicNetwork::adoptConnected(int s, NetID& id, int timeoutMs, int requestId) {
    TcpHandler* handler = new TcpHandler(s, m_sizing, requestId);
    // The client value goes out before the select thread can see the socket,
    // so nothing the server sends can overtake the handshake's first step.
    if (requestId > 0 && !handler->beginHandshake(timeoutMs)) {
        delete handler;
        return false;
    }
    const NetID added = m_core.addHandler(handler);
    if (added == INVALID_NETID) {
        delete handler;
        return false;
    }
    id = added;
    return true;
}

bool BasicNetwork::connectByAddress(const char* ip, uint16_t port, NetID& id, int timeoutMs, int requestId) {
    uint32_t address = 0;
    if (!parseDottedIPv4(ip, &address)) return false;
    return connect(address, port, id, timeoutMs, requestId);
}

bool BasicNetwork::connectAsync(uint32_t ip, uint16_t port, int& requestId, int timeoutMs) {
    if (m_requestCounter == INT_MAX) m_requestCounter = 0;
    ConnectRequest request;
    request.requestId = requestId = ++m_requestCounter;
    request.ip = ip;
    request.port = port;
    request.timeoutMs = timeoutMs;
    if (!m_requests.push(std::move(request), 0)) return false;
    m_wakeUp.set();
    return true;
}

bool BasicNetwork::connectAsyncByName(const char* host, const char* service, int& requestId, int timeoutMs) {
    if (m_requestCounter == INT_MAX) m_requestCounter = 0;
    ConnectRequest request;
    request.requestId = requestId = ++m_requestCounter;
    // A request without a host would be taken for one by address.
    request.host = host && *host ? host : " ";
    request.service = service ? service : "";
    request.timeoutMs = timeoutMs;
    if (!m_requests.push(std::move(request), 0)) return false;
    m_wakeUp.set();
    return true;
}

bool BasicNetwork::listen(uint16_t port, int backlog, NetID& id, const char* ip) {
    ListenHandler* handler = new ListenHandler(m_sizing);
    if (handler->openSocket(port, backlog, ip) < 0) {
        delete handler;
        return false;
    }
    const NetID added = m_core.addHandler(handler);
    if (added == INVALID_NETID) {
        delete handler;
        return false;
    }
    id = added;
    return true;
}

void BasicNetwork::start() {
    m_core.start();
    if (m_running.exchange(true, std::memory_order_acq_rel)) return;
    if (!m_asyncThread.start(&BasicNetwork::asyncConnectMain, this)) m_running.store(false, std::memory_order_release);
}

void BasicNetwork::stop() {
    m_interrupted = true;
    ++m_stops;
    m_running.store(false, std::memory_order_release);
    m_wakeUp.set();
    m_asyncThread.join();
    m_resolver.joinAll();
    m_core.stop();
    freeQueuedJobs();
}

void BasicNetwork::freeQueuedJobs() {
    delete m_unfinished;
    m_unfinished = nullptr;
    Job* job = nullptr;
    while (m_jobs.pop(job, 0)) delete job;
}

unsigned int BasicNetwork::asyncConnectMain(void* self) {
    static_cast<BasicNetwork*>(self)->asyncConnectLoop();
    return 0;
}

void BasicNetwork::asyncConnectLoop() {
    while (m_running.load(std::memory_order_acquire)) {
        ConnectRequest request;
        if (!m_requests.pop(request, 0)) {
            m_wakeUp.wait(100);
            continue;
        }
        NetID id = INVALID_NETID;
        const bool ok = request.host.empty()
                            ? connect(request.ip, request.port, id, request.timeoutMs, request.requestId)
                            : connectByName(request.host.c_str(), request.service.c_str(), id, request.timeoutMs,
                                            request.requestId);
        if (ok) continue;  // the connection itself reports the handshake's outcome
        ConnectResult result;
        result.requestId = request.requestId;
        result.ip = request.ip;
        result.port = request.port;
        result.success = 0;
        result.netId = INVALID_NETID;
        // Wait for room, but never past a stop: the main thread may be in stop
        // and no longer draining the results.
        while (m_running.load(std::memory_order_acquire) && !m_results.push(result, 100)) {
        }
    }
}

void BasicNetwork::update() {
    if (m_delivering) return;
    // The caller sends from this thread, and is done for now.
    m_core.sendingPaused();
    m_interrupted = false;
    m_delivering = true;
    deliver();
    m_delivering = false;
}

bool BasicNetwork::runJob(Job* job) {
    const unsigned int stops = m_stops;
    const bool done = job->run(m_callback, m_interrupted);
    if (!done && m_stops == stops) {
        m_unfinished = job;
        return false;
    }
    delete job;
    return done;
}

void BasicNetwork::deliver() {
    // A job that an interrupt cut short goes on first, where it stopped. It
    // leaves m_unfinished while it runs, so a stop meanwhile cannot free it
    // under its own feet.
    if (Job* job = m_unfinished) {
        m_unfinished = nullptr;
        if (!runJob(job)) return;
    }
    const size_t jobs = m_jobs.size();
    for (size_t i = 0; i < jobs && !m_interrupted; ++i) {
        Job* job = nullptr;
        if (!m_jobs.pop(job, 0)) break;
        if (!runJob(job)) return;
    }
    const size_t results = m_results.size();
    for (size_t i = 0; i < results && !m_interrupted; ++i) {
        ConnectResult result;
        if (!m_results.pop(result, 0)) break;
        m_callback->OnConnect(result.success, result.requestId, result.netId, result.ip, result.port);
    }
}
