#include "base/CCConsole.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <system_error>

#include "2d/CCNode.h"
#include "2d/CCScene.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "base/ccLog.h"
#include "platform/CCFileUtils.h"
#include "platform/CCGLView.h"
#include "platform/CCSocket.h"
#include "renderer/CCTextureCache.h"

namespace cocos2d {

namespace {

const char kPrompt[] = "> ";
// Longest command line in bytes, without its line end.
constexpr size_t kMaxLineLength = 4096;
// Debug lines waiting for the thread; beyond this the oldest go, so a burst
// of logging cannot grow the queue without end.
constexpr size_t kMaxQueuedLines = 1024;
// Output held for a client whose socket is full; past this, new text is
// dropped for that client rather than letting one reader that stopped reading
// stall the thread or eat memory.
constexpr size_t kMaxPendingOutput = 256 * 1024;
// Each connection holds a descriptor of the game process; a local tool that
// opens connections in a loop must not starve the game of them.
constexpr size_t kMaxClients = 32;
constexpr int kListenBacklog = 16;
// How long the listening socket rests when accept() runs out of descriptors;
// polling it meanwhile would spin, as it stays readable.
constexpr std::chrono::milliseconds kAcceptPause{100};

using platform::errorText;

std::string trim(const std::string& s) {
    const char* blanks = " \t";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

// The words of `args` joined by single spaces.
std::string joinWords(const std::string& args) {
    std::istringstream in(args);
    std::string word, out;
    while (in >> word) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

std::vector<std::string> splitWords(const std::string& args) {
    std::istringstream in(args);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// A finite number spelled out in full, or false.
bool parseNumber(const std::string& text, float* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v) || std::fabs(v) > 1e7) return false;
    *out = static_cast<float>(v);
    return true;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    return buf;
}

void describeTree(Node* node, int depth, std::string& out, size_t& count) {
    ++count;
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += node->getDescription() + "\n";
    for (Node* child : node->getChildren()) describeTree(child, depth + 1, out, count);
}

const char kTouchUsage[] = "Usage: touch tap x y | touch swipe x1 y1 x2 y2 [steps, 1 to 240]\n";
static_assert(Console::kMaxSwipeSteps == 240, "the usage line names the longest swipe");
static_assert(Console::kMaxSwipeSteps + 2 <= static_cast<int>(Console::kMaxQueuedTouchFrames),
              "the longest swipe fits an empty queue");

// The touch frames of a "touch" command in design points, or an empty list
// after a usage error.
std::vector<std::vector<TouchInput>> touchFrames(const std::vector<std::string>& words) {
    std::vector<std::vector<TouchInput>> frames;
    auto touch = [](TouchInput::Phase phase, float x, float y) {
        TouchInput t;
        t.phase = phase;
        t.id = 0;  // the same finger as the mouse
        t.point = Vec2(x, y);
        return t;
    };
    if (words.size() == 3 && words[0] == "tap") {
        float x, y;
        if (!parseNumber(words[1], &x) || !parseNumber(words[2], &y)) return frames;
        frames.push_back({touch(TouchInput::Phase::BEGAN, x, y), touch(TouchInput::Phase::ENDED, x, y)});
    } else if ((words.size() == 5 || words.size() == 6) && words[0] == "swipe") {
        float v[4];
        for (int i = 0; i < 4; ++i)
            if (!parseNumber(words[static_cast<size_t>(i) + 1], &v[i])) return frames;
        float steps = 10;
        if (words.size() == 6 && (!parseNumber(words[5], &steps) || steps < 1 || steps > Console::kMaxSwipeSteps ||
                                  steps != std::floor(steps)))
            return frames;
        const int n = static_cast<int>(steps);
        frames.push_back({touch(TouchInput::Phase::BEGAN, v[0], v[1])});
        for (int i = 1; i <= n; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(n);
            frames.push_back({touch(TouchInput::Phase::MOVED, v[0] + (v[2] - v[0]) * f, v[1] + (v[3] - v[1]) * f)});
        }
        frames.push_back({touch(TouchInput::Phase::ENDED, v[2], v[3])});
    }
    return frames;
}

}  // namespace

Console::Console(Scheduler* scheduler) : _scheduler(scheduler) {
    addBuiltinCommands();
    if (_scheduler) _scheduler->scheduleUpdate(this, 0, false);
}

Console::~Console() {
    stop();
    if (_scheduler) _scheduler->unscheduleUpdate(this);
}

void Console::addCommand(const Command& command) {
    if (command.name.empty() || command.name.find_first_of(" \t\r\n") != std::string::npos) {
        cocos2d::log("Console::addCommand refused the command name \"%s\"", command.name.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands[command.name] = command;
}

void Console::addBuiltin(const std::string& name, const std::string& help, Callback callback) {
    addCommand(Command{false, name, help, std::move(callback)});
}

void Console::removeScriptCommands() {
    // Both under the commands' lock, which the console thread holds from
    // finding a command to queueing its call: no call of a removed command
    // can be queued after the queue was cleared.
    std::lock_guard<std::mutex> lock(_commandsMutex);
    for (auto it = _commands.begin(); it != _commands.end();) {
        if (it->second.mainThread)
            it = _commands.erase(it);
        else
            ++it;
    }
    std::lock_guard<std::mutex> queueLock(_callbackMutex);
    _callbackQueue.clear();
}

void Console::update(float) {
    // A callback that asks for an update gets none: the running one goes on
    // with the calls typed before, so they still run in the order typed.
    if (_updating) return;
    std::vector<CallbackStruct> calls;
    {
        std::lock_guard<std::mutex> lock(_callbackMutex);
        calls.swap(_callbackQueue);
    }
    // Outside the lock: a callback may type further commands or block.
    _updating = true;
    for (CallbackStruct& call : calls) {
        if (call.callback) call.callback(call.fd, call.args);
    }
    _updating = false;
}

size_t Console::getQueuedCallbackCount() {
    std::lock_guard<std::mutex> lock(_callbackMutex);
    return _callbackQueue.size();
}

void Console::answerFromMainThread(int fd, std::function<std::string()> work) {
    if (!_scheduler) {
        sendText(fd, "Error: this console has no main thread to ask\n");
        return;
    }
    struct Reply {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        std::string text;
    };
    // Shared: a late answer after the wait gave up writes into a live object.
    auto reply = std::make_shared<Reply>();
    _scheduler->performFunctionInCocosThread([reply, work] {
        std::string text = work();
        std::lock_guard<std::mutex> lock(reply->mutex);
        reply->text = std::move(text);
        reply->done = true;
        reply->ready.notify_all();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(_mainThreadWaitMs.load());
    std::unique_lock<std::mutex> lock(reply->mutex);
    // In slices, so that stop() does not wait out the whole bound.
    while (!reply->done && _running.load() && std::chrono::steady_clock::now() < deadline)
        reply->ready.wait_for(lock, std::chrono::milliseconds(50));
    if (reply->done)
        sendText(fd, reply->text);
    else
        sendText(fd, "Error: the main thread did not answer in time\n");
}

void Console::addBuiltinCommands() {
    addBuiltin("debugmsg", "whether or not to forward the debug messages on the console. Args: [on | off]",
               [this](int fd, const std::string& args) {
                   Client* client = findClient(fd);
                   if (!client) return;
                   if (args.empty()) {
                       sendText(fd, std::string("Debug message is: ") + (client->debugMessages ? "on" : "off") + "\n");
                   } else if (args == "on" || args == "off") {
                       client->debugMessages = args == "on";
                       updateDebugFlag();
                   } else {
                       sendText(fd, "Usage: debugmsg [on | off]\n");
                   }
               });
    addBuiltin("exit", "Close connection to the console", [this](int fd, const std::string&) {
        if (Client* client = findClient(fd)) client->closing = true;
    });
    addBuiltin("help", "Print this message", [this](int fd, const std::string&) {
        std::string text;
        {
            std::lock_guard<std::mutex> lock(_commandsMutex);
            for (const auto& entry : _commands) text += "\t" + entry.first + "\t" + entry.second.help + "\n";
        }
        sendText(fd, text);
    });
    // Writing or sending files over the console is not wanted.
    addBuiltin("config", "Print the configuration (not supported)",
               [this](int fd, const std::string&) { sendText(fd, "not supported\n"); });
    addBuiltin("upload", "Upload a file (not supported)",
               [this](int fd, const std::string&) { sendText(fd, "not supported\n"); });
    addBuiltin("version", "Print the engine's version", [this](int fd, const std::string&) {
        sendText(fd, "dorv engine (cocos2d-x 3.2 interface)\n");
    });
    addBuiltin("fps", "Print the frame rate", [this](int fd, const std::string&) {
        answerFromMainThread(fd, [] {
            Director* d = Director::getInstance();
            const float dt = d->getDeltaTime();
            return format("FPS: %.1f (frame time %.4f s, interval %.4f s, frames %u)\n", dt > 0 ? 1.0f / dt : 0.0f,
                          dt, d->getAnimationInterval(), d->getTotalFrames());
        });
    });
    addBuiltin("scenegraph", "Print the scene graph", [this](int fd, const std::string&) {
        answerFromMainThread(fd, [] {
            Scene* scene = Director::getInstance()->getRunningScene();
            if (!scene) return std::string("No running scene\n");
            std::string text;
            size_t count = 0;
            describeTree(scene, 0, text, count);
            return text + format("Total nodes: %zu\n", count);
        });
    });
    addBuiltin("texture", "Print the textures in the texture cache", [this](int fd, const std::string&) {
        answerFromMainThread(fd, [] {
            TextureCache* cache = Director::getInstance()->getTextureCache();
            return cache ? cache->getCachedTextureInfo() + "\n" : std::string("No texture cache\n");
        });
    });
    addBuiltin("director", "Print the director's state", [this](int fd, const std::string&) {
        answerFromMainThread(fd, [] {
            Director* d = Director::getInstance();
            const Size win = d->getWinSize();
            Scene* scene = d->getRunningScene();
            return format("Director: frames %u, delta %.4f s, interval %.4f s, window %gx%g, running scene %s, %s\n",
                          d->getTotalFrames(), d->getDeltaTime(), d->getAnimationInterval(), win.width, win.height,
                          scene ? scene->getDescription().c_str() : "none", d->isEnded() ? "ended" : "running");
        });
    });
    addBuiltin("fileutils", "Print the file search paths", [this](int fd, const std::string&) {
        answerFromMainThread(fd, [] {
            FileUtils* f = FileUtils::getInstance();
            std::string text = "Search paths:\n";
            for (const std::string& p : f->getSearchPaths()) text += "\t" + p + "\n";
            text += "Writable path: " + f->getWritablePath() + "\n";
            text += "External path: " + f->getExternalPath() + "\n";
            return text;
        });
    });
    addBuiltin("resolution", "Print the design resolution and the frame size", [this](int fd, const std::string&) {
        answerFromMainThread(fd, [] {
            GLView* view = Director::getInstance()->getOpenGLView();
            if (!view) return std::string("No view\n");
            const Size design = view->getDesignResolutionSize(), frame = view->getFrameSize();
            const Size visible = view->getVisibleSize();
            const Vec2 origin = view->getVisibleOrigin();
            return format("Design resolution: %gx%g, policy %d\nFrame size: %gx%g\nVisible: %gx%g at (%g, %g)\n"
                          "Scale: %g, %g\n",
                          design.width, design.height, static_cast<int>(view->getResolutionPolicy()), frame.width,
                          frame.height, visible.width, visible.height, origin.x, origin.y, view->getScaleX(),
                          view->getScaleY());
        });
    });
    addBuiltin("projection", "Print the projection", [this](int fd, const std::string&) {
        answerFromMainThread(fd, [] {
            const Size win = Director::getInstance()->getWinSize();
            return format("Projection: 2D (orthographic, 0..%g x 0..%g)\n", win.width, win.height);
        });
    });
    addBuiltin("touch",
               "Simulate touches in design points, y up. Args: tap x y | swipe x1 y1 x2 y2 [steps, 1 to 240]",
               [this](int fd, const std::string& args) {
                   auto frames = touchFrames(splitWords(args));
                   if (frames.empty()) {
                       sendText(fd, kTouchUsage);
                       return;
                   }
                   auto shared = std::make_shared<std::vector<std::vector<TouchInput>>>(std::move(frames));
                   answerFromMainThread(fd, [shared] {
                       GLView* view = Director::getInstance()->getOpenGLView();
                       if (!view) return std::string("Error: no view to touch\n");
                       // On the main thread, which alone queues and takes the
                       // frames, so nothing slips in between the check and the queueing.
                       const size_t waiting = view->getInjectedFramesPending();
                       if (waiting + shared->size() > kMaxQueuedTouchFrames)
                           return format("Error: touch refused: %zu frames of touches wait and this one adds %zu, "
                                         "at most %zu may wait\n",
                                         waiting, shared->size(), kMaxQueuedTouchFrames);
                       view->queueInjectedTouches(std::move(*shared));
                       return std::string();
                   });
               });
}

bool Console::listenOnTCP(int port) {
    if (_running.load()) {
        cocos2d::log("Console: already listening on 127.0.0.1:%d", _port.load());
        return false;
    }
    // Reaps a thread that ended on its own after a fatal poll error.
    stop();

    if (port < 0 || port > 65535) {
        cocos2d::log("Console: cannot listen on 127.0.0.1:%d: %s", port, errorText(EINVAL).c_str());
        return false;
    }

    // Loopback only: the console runs any command it is given, so it must not
    // be reachable from the network. Non-blocking, so a client that vanishes
    // between the wait and accept() cannot hang the thread.
    int boundPort = 0;
    int fd = platform::listenOnLoopback(port, kListenBacklog, &boundPort);
    if (fd < 0) {
        int err = errno;
        cocos2d::log("Console: cannot listen on 127.0.0.1:%d: %s", port, errorText(err).c_str());
        return false;
    }

    int pipeFds[2];
    if (!platform::openWakePipe(pipeFds)) {
        int err = errno;
        platform::closeDescriptor(fd);
        cocos2d::log("Console: cannot create the wake pipe: %s", errorText(err).c_str());
        return false;
    }

    _listenFd = fd;
    _wakeReadFd = pipeFds[0];
    {
        std::lock_guard<std::mutex> lock(_debugMutex);
        _wakeWriteFd = pipeFds[1];
        _wakePending = false;
        _debugLines.clear();
    }
    _port = boundPort;
    _acceptPausedUntil = {};
    _running.store(true);
    try {
        _thread = std::thread(&Console::loop, this);
    } catch (const std::system_error& e) {
        _running.store(false);
        closeDescriptors();
        cocos2d::log("Console: cannot start the console thread: %s", e.what());
        return false;
    }
    return true;
}

void Console::stop() {
    if (_thread.joinable()) {
        _running.store(false);
        _anyDebugClient.store(false);
        {
            std::lock_guard<std::mutex> lock(_debugMutex);
            // A full pipe is already readable, so a failed write still wakes the thread.
            char byte = 0;
            if (_wakeWriteFd >= 0 && platform::writeDescriptor(_wakeWriteFd, &byte, 1) < 0) {
            }
        }
        _thread.join();
    }
    _running.store(false);
    // The thread is gone: its clients are the owner's to close now.
    closeAllClients();
    closeDescriptors();
}

void Console::closeDescriptors() {
    {
        std::lock_guard<std::mutex> lock(_debugMutex);
        if (_wakeWriteFd >= 0) platform::closeDescriptor(_wakeWriteFd);
        _wakeWriteFd = -1;
        _wakePending = false;
        _debugLines.clear();
    }
    if (_wakeReadFd >= 0) platform::closeDescriptor(_wakeReadFd);
    _wakeReadFd = -1;
    if (_listenFd >= 0) platform::closeDescriptor(_listenFd);
    _listenFd = -1;
    _port = 0;
}

void Console::log(const char* line) {
    // The common case, no one watching: one atomic load under the log's lock.
    if (!_anyDebugClient.load(std::memory_order_acquire) || !line) return;
    std::string text(line);
    if (text.empty() || text.back() != '\n') text += '\n';

    std::lock_guard<std::mutex> lock(_debugMutex);
    if (_wakeWriteFd < 0) return;
    _debugLines.push_back(std::move(text));
    while (_debugLines.size() > kMaxQueuedLines) _debugLines.pop_front();
    // One byte per batch: the thread takes every queued line when it wakes.
    if (!_wakePending) {
        char byte = 1;
        if (platform::writeDescriptor(_wakeWriteFd, &byte, 1) == 1 || errno == EAGAIN) _wakePending = true;
    }
}

void Console::loop() {
    using platform::DescriptorWait;
    DescriptorWait fds;
    while (_running.load()) {
        fds.clear();
        fds.add(_wakeReadFd, DescriptorWait::kReadable);

        int timeout = -1;  // the pipe wakes us for stop() and for debug lines
        short listenEvents = DescriptorWait::kReadable;
        auto now = std::chrono::steady_clock::now();
        if (now < _acceptPausedUntil) {
            listenEvents = 0;
            auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(_acceptPausedUntil - now);
            timeout = static_cast<int>(rest.count()) + 1;
        }
        fds.add(_listenFd, listenEvents);

        const size_t polledClients = _clients.size();
        for (const Client& client : _clients) {
            short events = DescriptorWait::kReadable;
            if (!client.output.empty()) events |= DescriptorWait::kWritable;
            fds.add(client.fd, events);
        }

        int ready = fds.wait(timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            _running.store(false);
            cocos2d::log("Console: poll failed, the console stops: %s", errorText(err).c_str());
            break;
        }
        if (!_running.load()) break;

        // The pipe first: lines logged before a client's command are sent before its reply.
        if (fds.ready(0) & DescriptorWait::kReadable) {
            drainWakePipe();
            flushDebugLines();
        }

        for (size_t i = 0; i < polledClients; ++i) {
            Client& client = _clients[i];
            short revents = fds.ready(i + 2);
            if (client.closing || revents == 0) continue;
            if (revents & DescriptorWait::kInvalid) {
                client.closing = true;
                continue;
            }
            if (revents & (DescriptorWait::kReadable | DescriptorWait::kHangUp | DescriptorWait::kError))
                readClient(client);
        }

        // After the clients, so the indices above still match the poll array.
        if (fds.ready(1) & DescriptorWait::kReadable) acceptClients();

        // One send per client and round: a reply and its prompt leave together.
        // Clients leaving through "exit" still get what was answered before it.
        for (Client& client : _clients) {
            if (!client.output.empty()) flushOutput(client);
        }
        closeMarkedClients();
    }
    closeAllClients();
}

void Console::drainWakePipe() {
    char buf[64];
    while (platform::readDescriptor(_wakeReadFd, buf, sizeof(buf)) > 0) {
    }
}

void Console::acceptClients() {
    for (;;) {
        int fd = platform::acceptClient(_listenFd);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                _acceptPausedUntil = std::chrono::steady_clock::now() + kAcceptPause;
            }
            return;  // EAGAIN: no one else is waiting
        }
        if (_clients.size() >= kMaxClients) {
            platform::closeDescriptor(fd);
            continue;
        }
        // Replies are small and interactive; do not hold them back for an ACK.
        platform::setNoDelay(fd);
        Client client;
        client.fd = fd;
        _clients.push_back(std::move(client));
        sendText(fd, kPrompt);
    }
}

void Console::readClient(Client& client) {
    // One read per round, so a client that floods the port cannot starve the others.
    char buf[4096];
    ssize_t n = platform::receiveSome(client.fd, buf, sizeof(buf));
    if (n == 0) {
        client.closing = true;
        return;
    }
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) client.closing = true;
        return;
    }

    const int fd = client.fd;
    size_t pos = 0;
    const size_t size = static_cast<size_t>(n);
    while (pos < size) {
        // Commands may add clients; look the client up again instead of holding a reference.
        Client* c = findClient(fd);
        if (!c || c->closing) return;

        const char* newline = static_cast<const char*>(memchr(buf + pos, '\n', size - pos));
        size_t end = newline ? static_cast<size_t>(newline - buf) : size;

        if (c->discarding) {
            if (newline) {
                c->discarding = false;
                sendText(fd, kPrompt);
            }
            pos = end + 1;
            continue;
        }

        c->input.append(buf + pos, end - pos);
        pos = end + 1;
        if (!newline) {
            // One byte more than the cap may still be the '\r' of a line of full length.
            if (c->input.size() > kMaxLineLength + 1) {
                c->input.clear();
                c->input.shrink_to_fit();
                c->discarding = true;
                sendText(fd, "Error: line longer than " + std::to_string(kMaxLineLength) + " bytes, ignored\n");
            }
            return;
        }

        std::string line;
        line.swap(c->input);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxLineLength) {
            sendText(fd, "Error: line longer than " + std::to_string(kMaxLineLength) + " bytes, ignored\n");
            sendText(fd, kPrompt);
            continue;
        }
        runCommand(fd, line);
    }
}

void Console::runCommand(int fd, const std::string& line) {
    std::string text = trim(line);
    if (text.empty()) {
        sendText(fd, kPrompt);
        return;
    }
    size_t split = text.find_first_of(" \t");
    std::string name = text.substr(0, split);
    std::string args = split == std::string::npos ? std::string() : trim(text.substr(split));

    Command command;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(_commandsMutex);
        auto it = _commands.find(name);
        if (it != _commands.end()) {
            command = it->second;
            found = true;
            // Queued while the command is sure to exist: see removeScriptCommands.
            if (command.mainThread) {
                std::lock_guard<std::mutex> queueLock(_callbackMutex);
                _callbackQueue.push_back(CallbackStruct{fd, joinWords(args), command.callback});
            }
        }
    }
    if (!found) {
        sendText(fd, "Unknown command " + name + ". Type 'help' for options\n");
    } else if (!command.mainThread && command.callback) {
        command.callback(fd, joinWords(args));
    }
    Client* client = findClient(fd);
    if (client && !client->closing) sendText(fd, kPrompt);
}

// Queues only; the loop sends at the end of the round.
void Console::sendText(int fd, const std::string& text) {
    Client* client = findClient(fd);
    if (!client || client->closing) return;
    if (client->output.size() + text.size() > kMaxPendingOutput) return;  // the client stopped reading
    client->output += text;
}

void Console::flushOutput(Client& client) {
    size_t sent = 0;
    while (sent < client.output.size()) {
        ssize_t n = platform::sendSome(client.fd, client.output.data() + sent, client.output.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // the rest waits for POLLOUT
        client.closing = true;
        client.output.clear();
        return;
    }
    client.output.erase(0, sent);
}

void Console::flushDebugLines() {
    std::deque<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(_debugMutex);
        lines.swap(_debugLines);
        _wakePending = false;
    }
    for (const std::string& line : lines) {
        for (Client& client : _clients) {
            if (client.debugMessages && !client.closing) sendText(client.fd, line);
        }
    }
}

Console::Client* Console::findClient(int fd) {
    for (Client& client : _clients) {
        if (client.fd == fd) return &client;
    }
    return nullptr;
}

void Console::closeMarkedClients() {
    bool removed = false;
    for (size_t i = 0; i < _clients.size();) {
        if (_clients[i].closing) {
            platform::closeDescriptor(_clients[i].fd);
            _clients.erase(_clients.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    if (removed) updateDebugFlag();
}

void Console::closeAllClients() {
    for (Client& client : _clients) platform::closeDescriptor(client.fd);
    _clients.clear();
    _anyDebugClient.store(false);
}

void Console::updateDebugFlag() {
    bool any = std::any_of(_clients.begin(), _clients.end(), [](const Client& c) { return c.debugMessages; });
    _anyDebugClient.store(any, std::memory_order_release);
}

}  // namespace cocos2d
