// The console's built-in commands and its queue of main-thread commands,
// through a real socket. The test's thread is the main thread: it ticks the
// scheduler the console posts to while a client thread waits for the answer.
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "2d/CCSprite.h"
#include "base/CCConsole.h"
#include "base/CCScheduler.h"
#include "platform/CCFileUtils.h"
#include "renderer/CCTextureCache.h"
#include "support/ConsoleClient.h"
#include "support/InputScene.h"
#include "support/ScopedHeadless.h"

using namespace cocos2d;
using namespace testsupport;

namespace {

class ConsoleCommands : public ::testing::Test, public InputSceneBase {
protected:
    void SetUp() override {
        GLView* v = GLView::createWithRect("console", Rect(0, 0, 640, 480));
        v->setDesignResolutionSize(320, 240, ResolutionPolicy::SHOW_ALL);
        start(v);
        scheduler_ = new Scheduler();
        console_ = new Console(scheduler_);
        ASSERT_TRUE(console_->listenOnTCP(0));
        fd_ = connectTo(console_->getListenPort());
        ASSERT_GE(fd_, 0);
        ASSERT_EQ(readReply(fd_), "> ");
    }
    void TearDown() override {
        if (fd_ >= 0) close(fd_);
        console_->release();  // stops and joins the console's thread
        scheduler_->release();
        stop();
    }
    // Sends one line and ticks the main thread until the reply (without its
    // prompt) is in.
    std::string ask(const std::string& line) {
        auto reply = std::async(std::launch::async, [&] { return command(fd_, line + "\n"); });
        const auto deadline = std::chrono::steady_clock::now() + kConsoleWait;
        while (reply.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < deadline)
            scheduler_->update(1 / 60.0f);
        std::string text = reply.get();
        return text.size() >= 2 ? text.substr(0, text.size() - 2) : text;
    }

    testsupport::ScopedHeadless headless_;
    Scheduler* scheduler_ = nullptr;
    Console* console_ = nullptr;
    int fd_ = -1;
};

TEST_F(ConsoleCommands, HelpNamesTheFourteenBuiltInsEachWithAHelpLine) {
    std::istringstream in(ask("help"));
    std::set<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t', 1);
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_GT(line.size(), tab + 1) << "no help text: " << line;
        names.insert(line.substr(1, tab - 1));
    }
    EXPECT_EQ(names, (std::set<std::string>{"config", "debugmsg", "director", "exit", "fileutils", "fps", "help",
                                            "projection", "resolution", "scenegraph", "texture", "touch", "upload",
                                            "version"}));
}

TEST_F(ConsoleCommands, BuiltInsAnswerWithTheStateTheyName) {
    Sprite* named = Sprite::create();
    named->setTag(77);
    scene->addChild(named);
    Node* child = Node::create();
    child->setTag(78);
    named->addChild(child);

    struct Case {
        const char* line;
        std::vector<std::string> contains;
    } cases[] = {
        {"config", {"not supported\n"}},
        {"upload a.txt", {"not supported\n"}},
        {"version", {"dorv engine"}},
        {"resolution", {"Design resolution: 320x240", "Frame size: 640x480", "Scale: 2, 2"}},
        {"projection", {"0..320 x 0..240"}},
        {"scenegraph", {"<Scene", "\n  <Sprite", "Tag = 77", "\n    <Node | Tag = 78>", "Total nodes: 3\n"}},
        {"fps", {"FPS: 60.0", "interval 0.0167"}},
        {"director", {"window 320x240", "running scene <Scene"}},
        {"fileutils", {"Search paths:", "Writable path: " + FileUtils::getInstance()->getWritablePath()}},
        {"texture", {director->getTextureCache()->getCachedTextureInfo()}},
        {"touch", {"Usage: touch tap x y"}},
        {"touch tap 1", {"Usage: touch tap x y"}},
        {"touch tap x 1", {"Usage: touch tap x y"}},
        {"touch tap nan 1", {"Usage: touch tap x y"}},
        {"touch swipe 1 2 3 4 0", {"Usage: touch tap x y"}},
        {"touch swipe 1 2 3 4 2.5", {"Usage: touch tap x y"}},
        {"touch press 1 2", {"Usage: touch tap x y"}},
    };
    for (const Case& c : cases) {
        const std::string reply = ask(c.line);
        for (const std::string& part : c.contains) EXPECT_NE(reply.find(part), std::string::npos) << c.line << ": " << reply;
    }
    EXPECT_EQ(view->getInjectedFramesPending(), 0u);  // no malformed touch was queued
}

TEST_F(ConsoleCommands, TouchQueuesTapsAndSwipesForTheView) {
    TouchLog log;
    log.frames = true;
    scene->addChild(TouchTarget::make("t", &log, Vec2(160, 120), Size(320, 240), true));
    EXPECT_EQ(ask("touch tap 10 20"), "");
    EXPECT_EQ(ask("touch   swipe 100 100 130 70 3"), "");
    EXPECT_EQ(ask("touch swipe 0 0 20 0"), "");
    EXPECT_EQ(view->getInjectedFramesPending(), 1u + 5u + 12u);
    const unsigned int f = director->getTotalFrames();
    for (int i = 0; i < 5; ++i) frame();
    auto at = [&](unsigned int n) { return " @" + std::to_string(f + n); };
    EXPECT_EQ(log.lines, (std::vector<std::string>{"t began 10,20" + at(0), "t ended 10,20" + at(0),
                                                   "t began 100,100" + at(1), "t moved 110,90" + at(2),
                                                   "t moved 120,80" + at(3), "t moved 130,70" + at(4)}));
    for (int i = 0; i < 13; ++i) frame();
    EXPECT_EQ(log.lines.size(), 6u + 1u + 1u + 10u + 1u);
    EXPECT_EQ(log.lines.back(), "t ended 20,0" + at(17));
}

// A client that types touches faster than they play, as a local tool sending
// thousands of long swipes does, meets a bound instead of growing the queue.
TEST_F(ConsoleCommands, TouchesWaitingAreBoundedAndASwipeIsCapped) {
    for (const std::string line : {"touch swipe 0 0 300 200 1000", "touch swipe 0 0 300 200 241"})
        EXPECT_NE(ask(line).find("Usage: touch tap x y"), std::string::npos) << line;
    EXPECT_EQ(view->getInjectedFramesPending(), 0u);

    const std::string longest = "touch swipe 0 0 300 200 " + std::to_string(Console::kMaxSwipeSteps);
    EXPECT_EQ(ask(longest), "");
    const size_t swipeFrames = Console::kMaxSwipeSteps + 2u;  // began, the steps, ended
    for (int i = 0; i < 20; ++i) {
        const std::string reply = ask(longest);
        EXPECT_NE(reply.find("Error: touch refused"), std::string::npos) << reply;
    }
    EXPECT_EQ(view->getInjectedFramesPending(), swipeFrames);

    // Taps (one frame each) fill the queue to the bound exactly, and no further.
    for (size_t n = swipeFrames; n < Console::kMaxQueuedTouchFrames; ++n) ASSERT_EQ(ask("touch tap 5 5"), "");
    EXPECT_EQ(ask("touch tap 5 5"),
              "Error: touch refused: 300 frames of touches wait and this one adds 1, at most 300 may wait\n");
    EXPECT_EQ(view->getInjectedFramesPending(), Console::kMaxQueuedTouchFrames);
    // Each frame played makes room for one more.
    frame();
    EXPECT_EQ(ask("touch tap 5 5"), "");
    EXPECT_EQ(view->getInjectedFramesPending(), Console::kMaxQueuedTouchFrames);
}

TEST_F(ConsoleCommands, AMainThreadThatDoesNotAnswerGivesAnErrorNotAHang) {
    console_->setMainThreadWait(std::chrono::milliseconds(50));
    // Nothing ticks the scheduler meanwhile.
    const std::string reply = command(fd_, "fps\n");
    EXPECT_NE(reply.find("Error: the main thread did not answer in time"), std::string::npos) << reply;
    // The late answer lands in the abandoned reply without harm.
    scheduler_->update(0);
    EXPECT_NE(ask("fps").find("FPS:"), std::string::npos);
}

TEST_F(ConsoleCommands, MainThreadCommandsRunInTypedOrderAtTheNextUpdate) {
    const std::thread::id mainId = std::this_thread::get_id();
    std::vector<std::string> calls;
    bool onMain = true;
    console_->addCommand(Console::Command{true, "note", "writes a note", [&](int fd, const std::string& args) {
                                              onMain = onMain && std::this_thread::get_id() == mainId;
                                              EXPECT_EQ(fd, fd_ >= 0 ? fd : -1);
                                              calls.push_back(args);
                                          }});
    // Typed in one write, answered with a prompt each, run by nobody yet.
    ASSERT_TRUE(sendAll(fd_, "note a   b\nnote\nnote c\n"));
    std::string prompts;
    while (prompts.size() < 6 && prompts.find("> > > ") == std::string::npos) prompts += readReply(fd_);
    EXPECT_EQ(prompts, "> > > ");
    EXPECT_EQ(console_->getQueuedCallbackCount(), 3u);
    EXPECT_TRUE(calls.empty());
    console_->update(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a b", "", "c"}));
    EXPECT_TRUE(onMain);
    console_->update(0);  // an empty queue does nothing
    EXPECT_EQ(calls.size(), 3u);

    // The scheduler ticks update every frame for the console.
    ASSERT_TRUE(sendAll(fd_, "note d\n"));
    EXPECT_EQ(readReply(fd_), "> ");
    scheduler_->update(1 / 60.0f);
    EXPECT_EQ(calls.back(), "d");

    // The help lists it; removing the script commands drops it and its queue.
    EXPECT_NE(ask("help").find("\tnote\twrites a note\n"), std::string::npos);
    ASSERT_TRUE(sendAll(fd_, "note e\n"));
    EXPECT_EQ(readReply(fd_), "> ");
    console_->removeScriptCommands();
    EXPECT_EQ(console_->getQueuedCallbackCount(), 0u);
    EXPECT_NE(ask("note f").find("Unknown command note"), std::string::npos);
    EXPECT_EQ(ask("version").find("Unknown"), std::string::npos);  // built-ins stay
    EXPECT_EQ(calls.size(), 4u);
}

// A call may change the commands and ask for an update; what was typed
// before still runs, once, in the order typed.
TEST_F(ConsoleCommands, ACallThatReplacesItsCommandOrAsksForAnUpdateKeepsTheTypedOrder) {
    std::vector<std::string> calls;
    Console::Command note{true, "note", "", nullptr};
    note.callback = [&](int, const std::string& args) {
        calls.push_back("first " + args);
        if (args != "a") return;
        // Replaced by a new command of the same name, beside a new one.
        console_->addCommand(Console::Command{true, "note", "", [&](int, const std::string& a) {
                                                  calls.push_back("second " + a);
                                              }});
        console_->addCommand(Console::Command{true, "other", "", [&](int, const std::string& a) {
                                                  calls.push_back("other " + a);
                                              }});
        // Typed meanwhile, then an update asked for from inside this call.
        ASSERT_TRUE(sendAll(fd_, "note c\nother d\n"));
        std::string prompts;
        while (prompts.size() < 4) prompts += readReply(fd_);
        console_->update(0);
    };
    console_->addCommand(note);
    ASSERT_TRUE(sendAll(fd_, "note a\nnote b\n"));
    std::string prompts;
    while (prompts.size() < 4) prompts += readReply(fd_);
    console_->update(0);
    // The call typed before the replacement runs the command it was typed for.
    EXPECT_EQ(calls, (std::vector<std::string>{"first a", "first b"}));
    console_->update(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"first a", "first b", "second c", "other d"}));
}

}  // namespace
