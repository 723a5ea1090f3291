#pragma once
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/CCRef.h"

namespace cocos2d {

// The debug console: a text command port on the loopback interface, served by
// one thread of its own. Clients that ask for debug messages receive every log
// line.
class Console : public Ref {
public:
    Console();
    ~Console() override;

    // Listens on 127.0.0.1:port. False (with a log line) when the port is taken.
    bool listenOnTCP(int port);
    // Stops the thread and closes every socket; joins before it returns.
    void stop();
    bool isListening() const { return _running.load(); }
    // The port actually bound (useful when 0 was asked for).
    int getListenPort() const { return _port; }

    // Hands a finished log line to the clients that asked for debug messages.
    // Never logs itself, so the log's lock and this one nest in one order only.
    void log(const char* line);

private:
    // A command runs on the console thread with the client's socket and the
    // text after the command name (trimmed).
    using CommandCallback = std::function<void(int fd, const std::string& args)>;
    struct Command {
        std::string help;
        CommandCallback callback;
    };

    struct Client {
        int fd = -1;
        std::string input;   // the line received so far, not yet ended
        std::string output;  // bytes the socket has not taken yet
        bool debugMessages = false;
        bool discarding = false;  // inside a line that grew over the cap
        bool closing = false;     // closed at the end of the current round
    };

    // Only before listenOnTCP: the thread reads the table without a lock.
    void addCommand(const std::string& name, const std::string& help, CommandCallback callback);
    void addBuiltinCommands();

    void loop();
    void acceptClients();
    void readClient(Client& client);
    void runCommand(int fd, const std::string& line);
    void sendText(int fd, const std::string& text);
    void flushOutput(Client& client);
    void flushDebugLines();
    void drainWakePipe();
    void closeMarkedClients();
    void closeAllClients();
    void updateDebugFlag();
    Client* findClient(int fd);
    void closeDescriptors();

    std::map<std::string, Command> _commands;  // sorted by name, which "help" relies on

    std::thread _thread;
    std::atomic<bool> _running{false};
    int _listenFd = -1;
    int _wakeReadFd = -1;  // console thread's end
    std::atomic<int> _port{0};
    std::vector<Client> _clients;  // console thread only (the owner after the join)
    // Set when accept() ran out of descriptors: the listening socket rests until then.
    std::chrono::steady_clock::time_point _acceptPausedUntil{};

    std::mutex _debugMutex;
    // Guarded by _debugMutex: log() may write to it from any thread while stop() closes it.
    int _wakeWriteFd = -1;
    bool _wakePending = false;  // a byte is in the pipe that the thread has not drained yet
    std::deque<std::string> _debugLines;  // handed over by log(), sent by the thread
    std::atomic<bool> _anyDebugClient{false};
};

}  // namespace cocos2d
