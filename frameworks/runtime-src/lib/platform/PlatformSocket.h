#pragma once
// The socket layer of the network library: thin wrappers over POSIX sockets
// with the Winsock-era names and results the library was written against,
// connects with a time-out, name lookups, and a socket set waited on with poll.
//
// What belongs here: every system call on a socket and every system type of
// one (addresses, options, lookup hints). The interface speaks the project's
// own address type, so no system header is needed to use it; the library
// above sees socket handles and error codes only.
#include <cstddef>
#include <cstdint>

typedef int PlatformSocketHandle;
constexpr PlatformSocketHandle PLATFORM_INVALID_SOCKET = -1;
constexpr int PLATFORM_SOCKET_ERROR = -1;

// An IPv4 address and port, both in host order.
struct PlatformAddress {
    uint32_t ip = 0;
    uint16_t port = 0;
};
constexpr uint32_t PLATFORM_ADDRESS_ANY = 0;
constexpr uint32_t PLATFORM_ADDRESS_LOOPBACK = 0x7F000001u;

// ---- wrappers: each calls the system function and returns its result ----

// Ignores SIGPIPE for the process (a peer that closed must not kill us); no
// other start-up is needed on this platform. Always succeeds.
int SocketStartup();
int SocketCleanup();
// errno of the last failed call on this thread.
int SocketLastError();
// True for the "try again later" results of a non-blocking call.
bool SocketErrorIsWouldBlock(int error);
// True for the results that say the process or the system ran out of
// descriptors or buffers.
bool SocketErrorIsOutOfDescriptors(int error);

// An IPv4 stream socket.
PlatformSocketHandle SocketCreateTcp();
int SocketClose(PlatformSocketHandle s);
// Shuts both directions.
int SocketShutdown(PlatformSocketHandle s);
int SocketBind(PlatformSocketHandle s, const PlatformAddress& address);
int SocketConnect(PlatformSocketHandle s, const PlatformAddress& address);
int SocketListen(PlatformSocketHandle s, int backlog);
PlatformSocketHandle SocketAccept(PlatformSocketHandle s, PlatformAddress* peer);
// Non-blocking mode on (true) or off.
int SocketSetNonBlocking(PlatformSocketHandle s, bool on);
// TCP_NODELAY, and SO_REUSEADDR.
int SocketSetNoDelay(PlatformSocketHandle s, bool on);
int SocketSetReuseAddress(PlatformSocketHandle s, bool on);
int SocketGetPeerName(PlatformSocketHandle s, PlatformAddress* address);
int SocketGetSockName(PlatformSocketHandle s, PlatformAddress* address);
std::ptrdiff_t SocketRecv(PlatformSocketHandle s, void* buffer, size_t length, int flags);
// Never raises SIGPIPE.
std::ptrdiff_t SocketSend(PlatformSocketHandle s, const void* buffer, size_t length, int flags);
std::ptrdiff_t SocketRecvFrom(PlatformSocketHandle s, void* buffer, size_t length, int flags, PlatformAddress* from);
std::ptrdiff_t SocketSendTo(PlatformSocketHandle s, const void* buffer, size_t length, int flags,
                            const PlatformAddress& to);

// ---- the socket set ----

// Up to 1024 sockets in insertion order, whatever their descriptor values;
// waited on with poll, so descriptors of 1024 and above work.
constexpr unsigned int PLATFORM_SOCKET_SET_SIZE = 1024;

struct PlatformSocketSet {
    unsigned int fd_count;
    PlatformSocketHandle fd_array[PLATFORM_SOCKET_SET_SIZE];
};

void SocketSetZero(PlatformSocketSet& set);
// True when the socket is in the set afterwards; false when the set is full.
bool SocketSetAdd(PlatformSocketSet& set, PlatformSocketHandle s);
// Keeps the order of the others.
void SocketSetRemove(PlatformSocketSet& set, PlatformSocketHandle s);
bool SocketSetContains(const PlatformSocketSet& set, PlatformSocketHandle s);

// Waits up to timeoutMs (negative: without limit) until a socket of readSet is
// readable (data, end of stream or error), one of writeSet writable, or one of
// exceptSet has urgent data. Any set may be null. Each given set is rewritten
// to hold only its ready sockets, in their order. Returns the number of ready
// entries over all sets, 0 on time-out, -1 on error.
//
// wakeFd, when not -1, is a descriptor (an eventfd) that other threads write
// to cut the wait short; it is drained here and never counted.
int SocketSelect(PlatformSocketSet* readSet, PlatformSocketSet* writeSet, PlatformSocketSet* exceptSet,
                 int timeoutMs, int wakeFd = -1);

// ---- connects and lookups ----

struct addrinfo;
// The host-name lookup every function here uses: getaddrinfo, unless a test
// put a function of the same shape in its place (null puts getaddrinfo back).
// Its result is freed with freeaddrinfo.
using NameLookupFunction = int (*)(const char* host, const char* service, const addrinfo* hints, addrinfo** out);
void setNameLookupForTesting(NameLookupFunction lookup);
int lookUpName(const char* host, const char* service, const addrinfo* hints, addrinfo** out);
// The stream addresses of the host, any family, through lookUpName; null when
// the lookup failed. Freed with freeAddressList.
addrinfo* lookUpStreamAddresses(const char* host, const char* service);
void freeAddressList(addrinfo* list);
// Tries each address of the list in turn, each within timeoutMs; the first
// connected socket (non-blocking) or -1.
PlatformSocketHandle connectFirstOf(const addrinfo* list, int timeoutMs);

// A TCP socket connected to `address` within timeoutMs, left non-blocking;
// -1 when the connect failed or did not finish in time.
PlatformSocketHandle connectWithTimeout(const PlatformAddress& address, int timeoutMs);
// Tries each address of the host in turn (any family) with the same wait; the
// first success wins. The lookup itself is not bounded by the time-out.
PlatformSocketHandle resolveAndConnect(const char* host, const char* service, int timeoutMs);
// Dotted IPv4 text; -1 for text that is not an address.
PlatformSocketHandle connectByAddressText(const char* ip, uint16_t port, int timeoutMs);
// The host's IPv4 addresses, at most maxCount; 0 on failure.
int resolveToIPv4List(const char* host, const char* service, PlatformAddress* out, int maxCount);
// The host's first IPv4 address as dotted text, cut to `size` and terminated.
bool hostToDottedText(const char* host, char* out, size_t size);
// Dotted text of an IPv4 address (host order), in a buffer of this thread.
const char* ipv4ToDottedText(uint32_t ip);
// True for a valid dotted IPv4 text; the address in host order.
bool parseDottedIPv4(const char* text, uint32_t* out);

// The system's text for an error code, cut to `size`; with a null buffer a
// buffer of 1,024 bytes owned by the calling thread is used.
const char* socketErrorText(int code, char* buffer = nullptr, size_t size = 0);
