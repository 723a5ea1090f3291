/*
 * Wraps the system's socket, pipe and poll calls for a loopback server run from a single wait. The
 * listener, its accepted clients and the wake pipe are all non-blocking, so a caller adds their
 * descriptors to a DescriptorWait, waits, then accepts, reads or writes where ready() shows
 * events. Nothing here retries or logs: an interrupted or would-block call goes straight back to
 * the caller, who also closes the descriptors it was given.
 */
#include "platform/CCSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace cocos2d {
namespace platform {

// The event bits are poll's own, so they pass through unchanged.
static_assert(DescriptorWait::kReadable == POLLIN && DescriptorWait::kWritable == POLLOUT &&
                  DescriptorWait::kError == POLLERR && DescriptorWait::kHangUp == POLLHUP &&
                  DescriptorWait::kInvalid == POLLNVAL,
              "the wait's event bits are poll's");

namespace {
// Closes `fd` keeping the errno of the call that failed before it.
int closeKeepingError(int fd) {
    // close() may set errno itself; with the saved value put back, a bind that failed with
    // EADDRINUSE still reports that.
    int err = errno;
    close(fd);
    errno = err;
    return -1;
}
}  // namespace

std::string errorText(int err) {
    char buf[128];
    // The GNU variant (g++ defines _GNU_SOURCE): may return a static string instead of filling buf.
    return strerror_r(err, buf, sizeof(buf));
}

int listenOnLoopback(int port, int backlog, int* boundPort) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int on = 1;
    // Lets a restarted listener bind its port while old connections on it are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) < 0 || listen(fd, backlog) < 0)
        return closeKeepingError(fd);
    sockaddr_in bound{};
    socklen_t boundLen = sizeof(bound);
    // With port 0 the system picks the port during bind, so it has to be asked for; boundPort is
    // written only on success.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLen) < 0) return closeKeepingError(fd);
    *boundPort = ntohs(bound.sin_port);
    return fd;
}

int acceptClient(int listenSocket) { return accept4(listenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); }

void setNoDelay(int socket) {
    int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

ssize_t receiveSome(int socket, void* buffer, size_t size) { return recv(socket, buffer, size, 0); }

ssize_t sendSome(int socket, const void* data, size_t size) { return send(socket, data, size, MSG_NOSIGNAL); }

bool openWakePipe(int fds[2]) { return pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0; }

ssize_t readDescriptor(int fd, void* buffer, size_t size) { return read(fd, buffer, size); }

ssize_t writeDescriptor(int fd, const void* data, size_t size) { return write(fd, data, size); }

void closeDescriptor(int fd) { close(fd); }

struct DescriptorWait::Entries {
    std::vector<pollfd> fds;
};

DescriptorWait::DescriptorWait() : _entries(new Entries) {}
// Defined here because unique_ptr needs the complete Entries to delete it.
DescriptorWait::~DescriptorWait() = default;

void DescriptorWait::clear() { _entries->fds.clear(); }

void DescriptorWait::add(int fd, short events) { _entries->fds.push_back(pollfd{fd, events, 0}); }

int DescriptorWait::wait(int timeoutMs) {
    return poll(_entries->fds.data(), static_cast<nfds_t>(_entries->fds.size()), timeoutMs);
}

// The index is not checked: it must be below the number of add() calls since the last clear().
short DescriptorWait::ready(size_t index) const { return _entries->fds[index].revents; }

}  // namespace platform
}  // namespace cocos2d
