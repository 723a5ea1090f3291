#pragma once
// The engine's sockets: what the debug console needs of the system, and no
// more. A loopback TCP listener, its accepted clients, the pipe that wakes
// the console's thread, one wait on all of their descriptors, and the texts
// of their errors. The game's network library has its own socket layer; the
// engine does not use it.
//
// Descriptors are plain ints, -1 for none. Every call that can fail returns
// -1 (or false) with the reason in errno, as the system call left it, so the
// caller tells "try again" (EAGAIN, EINTR) from a real failure as before.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/CCPlatformTypes.h"

namespace cocos2d {
namespace platform {

// The system's text for an error number; safe from any thread.
std::string errorText(int err);

// A non-blocking, close-on-exec TCP socket listening on 127.0.0.1:`port`
// (0: a free port) with address reuse; `boundPort` gets the port it took.
int listenOnLoopback(int port, int backlog, int* boundPort);

// The next waiting client, non-blocking and close-on-exec; -1 when none waits
// (EAGAIN) or on failure.
int acceptClient(int listenSocket);

// Sends small replies at once instead of holding them back for an ACK.
void setNoDelay(int socket);

// One receive; 0 when the peer closed.
ssize_t receiveSome(int socket, void* buffer, size_t size);
// One send; a peer that closed gives EPIPE, never SIGPIPE.
ssize_t sendSome(int socket, const void* data, size_t size);

// A non-blocking, close-on-exec pipe: fds[0] reads, fds[1] writes.
bool openWakePipe(int fds[2]);
ssize_t readDescriptor(int fd, void* buffer, size_t size);
ssize_t writeDescriptor(int fd, const void* data, size_t size);
void closeDescriptor(int fd);

// Descriptors waited on together. Entries are numbered in the order added,
// and each entry's ready events are read back by that number after wait().
class DescriptorWait {
public:
    // Event bits, for add() and ready().
    static constexpr short kReadable = 0x001;
    static constexpr short kWritable = 0x004;
    static constexpr short kError = 0x008;
    static constexpr short kHangUp = 0x010;
    static constexpr short kInvalid = 0x020;  // not an open descriptor

    DescriptorWait();
    ~DescriptorWait();
    DescriptorWait(const DescriptorWait&) = delete;
    DescriptorWait& operator=(const DescriptorWait&) = delete;

    void clear();
    // `events` 0 watches nothing; errors and hang-ups are reported anyway.
    void add(int fd, short events);
    // Waits up to `timeoutMs` (-1: no limit); the number of ready entries,
    // or -1.
    int wait(int timeoutMs);
    short ready(size_t index) const;

private:
    struct Entries;
    std::unique_ptr<Entries> _entries;
};

}  // namespace platform
}  // namespace cocos2d
