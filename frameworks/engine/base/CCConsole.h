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

class Scheduler;

// The debug console: a text command port on the loopback interface, served by
// one thread of its own. Clients that ask for debug messages receive every log
// line.
//
// Commands run on the console thread, except those marked mainThread (the
// ones scripts add), which the console thread queues and `update` runs on the
// main thread. Built-ins that read or change the engine's state post that
// work to the main thread and wait, bounded, for its answer: the console
// thread never touches nodes, textures or the view itself.
class Console : public Ref {
public:
    // A command gets the client's socket and the text after its name
    // (trimmed, words joined by single spaces).
    using Callback = std::function<void(int fd, const std::string& args)>;
    struct Command {
        bool mainThread = false;
        std::string name;
        std::string help;
        Callback callback;
    };
    // One call of a main-thread command, waiting for `update`.
    struct CallbackStruct {
        int fd;
        std::string args;
        Callback callback;
    };

    // Bounds of the "touch" command, which dispatches one frame of touches
    // per frame: a swipe moves at most 240 times (four seconds at 60 frames a
    // second), and a touch is refused while it would leave more than 300
    // frames (five seconds) waiting, so a client that types touches faster
    // than they play can neither grow memory nor hold the input for long.
    static constexpr int kMaxSwipeSteps = 240;
    static constexpr size_t kMaxQueuedTouchFrames = 300;

    // With a scheduler, `update` is scheduled on it every frame for the
    // console's life, and the built-ins post their main-thread work to it.
    explicit Console(Scheduler* scheduler = nullptr);
    ~Console() override;

    // Adds or replaces a command; safe while the console runs.
    void addCommand(const Command& command);
    // Drops the commands that run on the main thread (only scripts add
    // those) and their queued calls: their callbacks name functions of a
    // script state that is closing.
    void removeScriptCommands();
    // Runs the queued main-thread calls in the order they were typed; does
    // nothing when called from inside one of them.
    void update(float dt);
    size_t getQueuedCallbackCount();
    // Upper bound of a built-in's wait for the main thread.
    void setMainThreadWait(std::chrono::milliseconds wait) { _mainThreadWaitMs.store(wait.count()); }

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

    struct Client {
        int fd = -1;
        std::string input;   // the line received so far, not yet ended
        std::string output;  // bytes the socket has not taken yet
        bool debugMessages = false;
        bool discarding = false;  // inside a line that grew over the cap
        bool closing = false;     // closed at the end of the current round
    };

    void addBuiltin(const std::string& name, const std::string& help, Callback callback);
    void addBuiltinCommands();
    // Runs `work` on the main thread and sends what it returns to the
    // client; an error line when the main thread does not answer in time.
    void answerFromMainThread(int fd, std::function<std::string()> work);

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

    std::mutex _commandsMutex;
    std::map<std::string, Command> _commands;  // sorted by name, which "help" relies on
    std::mutex _callbackMutex;
    std::vector<CallbackStruct> _callbackQueue;
    bool _updating = false;  // main thread only: update is running the calls
    Scheduler* _scheduler = nullptr;
    std::atomic<long long> _mainThreadWaitMs{3000};  // set by the main thread, read by the console's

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
