#include "lib/platform/PlatformSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

namespace {

sockaddr_in toSystem(const PlatformAddress& address) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address.ip);
    a.sin_port = htons(address.port);
    return a;
}

PlatformAddress fromSystem(const sockaddr_in& a) { return PlatformAddress{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)}; }

// Fills `out`, when given, from what a call wrote into the system address.
template <class Call>
auto withAddressOut(PlatformAddress* out, Call&& call) {
    sockaddr_in a{};
    socklen_t length = sizeof(a);
    const auto r = call(reinterpret_cast<sockaddr*>(&a), &length);
    if (out && r >= 0) *out = fromSystem(a);
    return r;
}

int setFlag(PlatformSocketHandle s, int level, int name, bool on) {
    const int value = on ? 1 : 0;
    return ::setsockopt(s, level, name, &value, sizeof(value));
}

}  // namespace

int SocketStartup() {
    // A send to a peer that has gone must come back as an error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    return 0;
}

int SocketCleanup() { return 0; }

int SocketLastError() { return errno; }

bool SocketErrorIsWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS; }

bool SocketErrorIsOutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

namespace {

PlatformSocketHandle SocketCreate(int family, int type, int protocol) {
    return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

}  // namespace

PlatformSocketHandle SocketCreateTcp() { return SocketCreate(AF_INET, SOCK_STREAM, IPPROTO_TCP); }

int SocketClose(PlatformSocketHandle s) { return ::close(s); }

int SocketShutdown(PlatformSocketHandle s) { return ::shutdown(s, SHUT_RDWR); }

int SocketBind(PlatformSocketHandle s, const PlatformAddress& address) {
    const sockaddr_in a = toSystem(address);
    return ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
}

int SocketConnect(PlatformSocketHandle s, const PlatformAddress& address) {
    const sockaddr_in a = toSystem(address);
    return ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
}

int SocketListen(PlatformSocketHandle s, int backlog) { return ::listen(s, backlog); }

PlatformSocketHandle SocketAccept(PlatformSocketHandle s, PlatformAddress* peer) {
    return withAddressOut(peer, [s](sockaddr* a, socklen_t* length) {
        for (;;) {
            const PlatformSocketHandle r = ::accept4(s, a, length, SOCK_CLOEXEC);
            if (r >= 0 || errno != EINTR) return r;
        }
    });
}

int SocketSetNonBlocking(PlatformSocketHandle s, bool on) {
    int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0) return -1;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(s, F_SETFL, flags);
}

int SocketSetNoDelay(PlatformSocketHandle s, bool on) { return setFlag(s, IPPROTO_TCP, TCP_NODELAY, on); }

int SocketSetReuseAddress(PlatformSocketHandle s, bool on) { return setFlag(s, SOL_SOCKET, SO_REUSEADDR, on); }

int SocketGetPeerName(PlatformSocketHandle s, PlatformAddress* address) {
    return withAddressOut(address, [s](sockaddr* a, socklen_t* length) { return ::getpeername(s, a, length); });
}

int SocketGetSockName(PlatformSocketHandle s, PlatformAddress* address) {
    return withAddressOut(address, [s](sockaddr* a, socklen_t* length) { return ::getsockname(s, a, length); });
}

std::ptrdiff_t SocketRecv(PlatformSocketHandle s, void* buffer, size_t length, int flags) {
    for (;;) {
        ssize_t r = ::recv(s, buffer, length, flags);
        if (r >= 0 || errno != EINTR) return r;
    }
}

std::ptrdiff_t SocketSend(PlatformSocketHandle s, const void* buffer, size_t length, int flags) {
    for (;;) {
        ssize_t r = ::send(s, buffer, length, flags | MSG_NOSIGNAL);
        if (r >= 0 || errno != EINTR) return r;
    }
}

std::ptrdiff_t SocketRecvFrom(PlatformSocketHandle s, void* buffer, size_t length, int flags, PlatformAddress* from) {
    return withAddressOut(from, [&](sockaddr* a, socklen_t* fromLength) {
        return ::recvfrom(s, buffer, length, flags, a, fromLength);
    });
}

std::ptrdiff_t SocketSendTo(PlatformSocketHandle s, const void* buffer, size_t length, int flags,
                            const PlatformAddress& to) {
    const sockaddr_in a = toSystem(to);
    return ::sendto(s, buffer, length, flags | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
}

// ---- socket set ----

void SocketSetZero(PlatformSocketSet& set) { set.fd_count = 0; }

bool SocketSetContains(const PlatformSocketSet& set, PlatformSocketHandle s) {
    for (unsigned int i = 0; i < set.fd_count; ++i)
        if (set.fd_array[i] == s) return true;
    return false;
}

bool SocketSetAdd(PlatformSocketSet& set, PlatformSocketHandle s) {
    if (SocketSetContains(set, s)) return true;
    if (set.fd_count >= PLATFORM_SOCKET_SET_SIZE) return false;
    set.fd_array[set.fd_count++] = s;
    return true;
}

void SocketSetRemove(PlatformSocketSet& set, PlatformSocketHandle s) {
    for (unsigned int i = 0; i < set.fd_count; ++i) {
        if (set.fd_array[i] == s) {
            std::memmove(&set.fd_array[i], &set.fd_array[i + 1], (set.fd_count - i - 1) * sizeof(set.fd_array[0]));
            --set.fd_count;
            return;
        }
    }
}

namespace {

// Keeps the entries of `set` whose poll entries (starting at `first`) show `mask`.
int keepReady(PlatformSocketSet* set, const std::vector<pollfd>& fds, size_t first, short mask) {
    if (!set) return 0;
    unsigned int kept = 0;
    for (unsigned int i = 0; i < set->fd_count; ++i)
        if (fds[first + i].revents & mask) set->fd_array[kept++] = set->fd_array[i];
    set->fd_count = kept;
    return static_cast<int>(kept);
}

}  // namespace

int SocketSelect(PlatformSocketSet* readSet, PlatformSocketSet* writeSet, PlatformSocketSet* exceptSet,
                 int timeoutMs, int wakeFd) {
    // One poll entry per set membership: poll accepts a descriptor more than
    // once, and each entry reports for its own set.
    thread_local std::vector<pollfd> fds;
    fds.clear();
    const size_t readFirst = fds.size();
    if (readSet)
        for (unsigned int i = 0; i < readSet->fd_count; ++i) fds.push_back({readSet->fd_array[i], POLLIN, 0});
    const size_t writeFirst = fds.size();
    if (writeSet)
        for (unsigned int i = 0; i < writeSet->fd_count; ++i) fds.push_back({writeSet->fd_array[i], POLLOUT, 0});
    const size_t exceptFirst = fds.size();
    if (exceptSet)
        for (unsigned int i = 0; i < exceptSet->fd_count; ++i) fds.push_back({exceptSet->fd_array[i], POLLPRI, 0});
    const size_t wakeIndex = fds.size();
    if (wakeFd >= 0) fds.push_back({wakeFd, POLLIN, 0});

    int r = ::poll(fds.data(), fds.size(), timeoutMs < 0 ? -1 : timeoutMs);
    if (r < 0) {
        if (errno != EINTR) return -1;
        r = 0;  // a signal cut the wait short: report a time-out
        for (auto& p : fds) p.revents = 0;
    }
    if (wakeFd >= 0 && (fds[wakeIndex].revents & POLLIN)) {
        uint64_t drained;  // one read takes an eventfd's whole count
        ssize_t r = ::read(wakeFd, &drained, sizeof(drained));
        (void)r;
    }
    // Like select: end of stream, errors and a closed descriptor make a socket
    // readable (the read then reports them), and errors make it writable.
    int ready = keepReady(readSet, fds, readFirst, POLLIN | POLLHUP | POLLERR | POLLNVAL);
    ready += keepReady(writeSet, fds, writeFirst, POLLOUT | POLLHUP | POLLERR | POLLNVAL);
    ready += keepReady(exceptSet, fds, exceptFirst, POLLPRI);
    return ready;
}

// ---- connects ----

namespace {

// Waits for a non-blocking connect on `s` to finish; true when it succeeded.
bool finishConnect(PlatformSocketHandle s, int connectResult, int timeoutMs) {
    if (connectResult == 0) return true;
    if (errno != EINPROGRESS && errno != EINTR) return false;  // refused at once
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{s, POLLOUT, 0};
        int r = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (r > 0) break;
        if (r == 0) return false;  // time-out
        if (errno != EINTR) return false;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
    return error == 0;
}

PlatformSocketHandle connectAddress(const sockaddr* address, socklen_t length, int family, int timeoutMs) {
    PlatformSocketHandle s = SocketCreate(family, SOCK_STREAM, IPPROTO_TCP);
    if (s < 0) return PLATFORM_INVALID_SOCKET;
    if (SocketSetNonBlocking(s, true) != 0) {
        ::close(s);
        return PLATFORM_INVALID_SOCKET;
    }
    int r = ::connect(s, address, length);
    if (!finishConnect(s, r, timeoutMs)) {
        ::close(s);
        return PLATFORM_INVALID_SOCKET;
    }
    return s;
}

std::atomic<NameLookupFunction> g_nameLookup{nullptr};

}  // namespace

void setNameLookupForTesting(NameLookupFunction lookup) { g_nameLookup.store(lookup, std::memory_order_release); }

int lookUpName(const char* host, const char* service, const addrinfo* hints, addrinfo** out) {
    const NameLookupFunction lookup = g_nameLookup.load(std::memory_order_acquire);
    return lookup ? lookup(host, service, hints, out) : ::getaddrinfo(host, service, hints, out);
}

addrinfo* lookUpStreamAddresses(const char* host, const char* service) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    if (lookUpName(host, service, &hints, &list) != 0) return nullptr;
    return list;
}

void freeAddressList(addrinfo* list) {
    if (list) ::freeaddrinfo(list);
}

PlatformSocketHandle connectFirstOf(const addrinfo* list, int timeoutMs) {
    PlatformSocketHandle s = PLATFORM_INVALID_SOCKET;
    for (const addrinfo* a = list; a && s < 0; a = a->ai_next)
        s = connectAddress(a->ai_addr, a->ai_addrlen, a->ai_family, timeoutMs);
    return s;
}

PlatformSocketHandle connectWithTimeout(const PlatformAddress& address, int timeoutMs) {
    const sockaddr_in a = toSystem(address);
    return connectAddress(reinterpret_cast<const sockaddr*>(&a), sizeof(a), AF_INET, timeoutMs);
}

PlatformSocketHandle resolveAndConnect(const char* host, const char* service, int timeoutMs) {
    if (!host || !service) return PLATFORM_INVALID_SOCKET;
    addrinfo* list = lookUpStreamAddresses(host, service);
    if (!list) return PLATFORM_INVALID_SOCKET;
    const PlatformSocketHandle s = connectFirstOf(list, timeoutMs);
    freeAddressList(list);
    return s;
}

bool parseDottedIPv4(const char* text, uint32_t* out) {
    if (!text) return false;
    in_addr a{};
    if (::inet_aton(text, &a) == 0) return false;
    if (out) *out = ntohl(a.s_addr);
    return true;
}

PlatformSocketHandle connectByAddressText(const char* ip, uint16_t port, int timeoutMs) {
    PlatformAddress address;
    if (!parseDottedIPv4(ip, &address.ip)) return PLATFORM_INVALID_SOCKET;
    address.port = port;
    return connectWithTimeout(address, timeoutMs);
}

int resolveToIPv4List(const char* host, const char* service, PlatformAddress* out, int maxCount) {
    if (!host || !out || maxCount <= 0) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    if (lookUpName(host, service, &hints, &list) != 0) return 0;
    int n = 0;
    for (addrinfo* a = list; a && n < maxCount; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
        sockaddr_in address;
        std::memcpy(&address, a->ai_addr, sizeof(address));
        out[n++] = fromSystem(address);
    }
    ::freeaddrinfo(list);
    return n;
}

const char* ipv4ToDottedText(uint32_t ip) {
    thread_local char text[INET_ADDRSTRLEN];
    const in_addr address{htonl(ip)};
    if (!::inet_ntop(AF_INET, &address, text, sizeof(text))) text[0] = '\0';
    return text;
}

bool hostToDottedText(const char* host, char* out, size_t size) {
    if (!out || size == 0) return false;
    PlatformAddress address;
    if (resolveToIPv4List(host, nullptr, &address, 1) != 1) return false;
    std::strncpy(out, ipv4ToDottedText(address.ip), size - 1);
    out[size - 1] = '\0';
    return true;
}

const char* socketErrorText(int code, char* buffer, size_t size) {
    thread_local char fallback[1024];
    if (!buffer || size == 0) {
        buffer = fallback;
        size = sizeof(fallback);
    }
    char scratch[256];
    // The GNU strerror_r may return a static text instead of filling scratch.
    const char* text = ::strerror_r(code, scratch, sizeof(scratch));
    std::strncpy(buffer, text ? text : "", size - 1);
    buffer[size - 1] = '\0';
    return buffer;
}
