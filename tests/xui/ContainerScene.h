#pragma once
// A running headless scene with a design resolution of 480 x 320 points on a
// 960 x 640 frame (two pixels per point), frames driven back to back with the
// director's fixed delta, touches injected in design points, and a compact
// trace of the record's scissor work and draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/CCGL.h"
#include "support/InputScene.h"
#include "support/ScopedHeadless.h"
#include "ui/xui/XWidget.h"

namespace xuitest {

using Lines = std::vector<std::string>;

class ContainerScene : public ::testing::Test, public testsupport::InputSceneBase {
protected:
    void SetUp() override {
        cocos2d::GLView* v = cocos2d::GLView::createWithRect("xui", cocos2d::Rect(0, 0, 960, 640));
        v->setDesignResolutionSize(480, 320, cocos2d::ResolutionPolicy::SHOW_ALL);
        start(v);
    }
    void TearDown() override { stop(); }

    using Phase = cocos2d::TouchInput::Phase;
    static cocos2d::TouchInput touch(Phase phase, float x, float y) {
        cocos2d::TouchInput t;
        t.phase = phase;
        t.point = cocos2d::Vec2(x, y);
        return t;
    }
    // Queues one frame of touches and runs that frame.
    void frameWith(std::vector<cocos2d::TouchInput> touches) {
        view->queueInjectedTouches({std::move(touches)});
        frame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // A drag: down at `from`, then `steps` frames each moving by `step`, the
    // last one releasing at once when `release` is set.
    void drag(cocos2d::Vec2 from, cocos2d::Vec2 step, int steps, bool release) {
        frameWith({touch(Phase::BEGAN, from.x, from.y)});
        cocos2d::Vec2 p = from;
        for (int i = 0; i < steps; ++i) {
            p = p + step;
            std::vector<cocos2d::TouchInput> f{touch(Phase::MOVED, p.x, p.y)};
            if (release && i + 1 == steps) f.push_back(touch(Phase::ENDED, p.x, p.y));
            frameWith(f);
        }
        last_ = p;
    }
    void release() { frameWith({touch(Phase::ENDED, last_.x, last_.y)}); }

    // "on", "off", "box x,y,w,h" (pixels) and "draw <node class>" in order.
    static Lines scissorTrace() {
        Lines out;
        std::string pending;
        for (const cocos2d::GLRecord& e : cocos2d::GL::getRecord()) {
            switch (e.type) {
            case cocos2d::GLRecord::Type::Scissor: out.push_back(e.enabled ? "on" : "off"); break;
            case cocos2d::GLRecord::Type::ScissorBox:
                out.push_back("box " + std::to_string(e.box.x) + "," + std::to_string(e.box.y) + "," +
                              std::to_string(e.box.width) + "," + std::to_string(e.box.height));
                break;
            case cocos2d::GLRecord::Type::Command:
                if (e.kind == "quad") out.push_back("draw " + std::to_string(e.quads.size()));
                break;
            default: break;
            }
        }
        return out;
    }

    testsupport::ScopedHeadless headless_;
    cocos2d::Vec2 last_;
};

}  // namespace xuitest
