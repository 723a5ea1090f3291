#pragma once
// A running scene of the director on a given view, and targets that write
// down what their touch listener receives, for the input tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/CCScene.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/CCEventDispatcher.h"
#include "base/CCEventListener.h"
#include "base/CCTouch.h"
#include "platform/CCGLView.h"

namespace testsupport {

// "name began 12,34" and so on, in GL design points rounded to whole numbers,
// with the director's frame number when `frames` is set.
struct TouchLog {
    std::vector<std::string> lines;
    bool frames = false;
    void add(const std::string& name, const char* phase, cocos2d::Touch* t) {
        const cocos2d::Vec2 p = t->getLocation();
        std::string line = name + " " + phase + " " + std::to_string(static_cast<int>(p.x + 0.5f)) + "," +
                           std::to_string(static_cast<int>(p.y + 0.5f));
        if (frames) line += " @" + std::to_string(cocos2d::Director::getInstance()->getTotalFrames());
        lines.push_back(line);
    }
};

// A node of the given size centred on its position whose listener claims
// touches that begin inside it.
class TouchTarget : public cocos2d::Node {
public:
    static TouchTarget* make(const std::string& name, TouchLog* log, cocos2d::Vec2 pos, cocos2d::Size size,
                             bool swallow) {
        auto* t = new TouchTarget();
        t->autorelease();
        t->_name = name;
        t->setContentSize(size);
        t->setAnchorPoint(cocos2d::Vec2(0.5f, 0.5f));
        t->setPosition(pos);
        t->listener = cocos2d::EventListenerTouchOneByOne::create();
        t->listener->setSwallowTouches(swallow);
        t->listener->onTouchBegan = [t, log](cocos2d::Touch* touch, cocos2d::Event*) {
            const cocos2d::Vec2 p = t->convertToNodeSpace(touch->getLocation());
            const cocos2d::Size& s = t->getContentSize();
            if (p.x < 0 || p.y < 0 || p.x > s.width || p.y > s.height) return false;
            log->add(t->getName(), "began", touch);
            if (t->onBegan) t->onBegan(touch);
            return true;
        };
        t->listener->onTouchMoved = [t, log](cocos2d::Touch* touch, cocos2d::Event*) {
            log->add(t->getName(), "moved", touch);
        };
        t->listener->onTouchEnded = [t, log](cocos2d::Touch* touch, cocos2d::Event*) {
            log->add(t->getName(), "ended", touch);
        };
        t->listener->onTouchCancelled = [t, log](cocos2d::Touch* touch, cocos2d::Event*) {
            log->add(t->getName(), "cancelled", touch);
        };
        cocos2d::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(t->listener, t);
        return t;
    }
    cocos2d::EventListenerTouchOneByOne* listener = nullptr;
    std::function<void(cocos2d::Touch*)> onBegan;
};

// Makes `view` the director's and runs a fresh scene on it; gives back the
// scene that ran before.
class InputSceneBase {
public:
    void start(cocos2d::GLView* view) {
        director = cocos2d::Director::getInstance();
        this->view = view;
        view->retain();
        director->setOpenGLView(view);
        original = director->getRunningScene();
        if (original) original->retain();
        scene = cocos2d::Scene::create();
        scene->retain();
        if (original)
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        frame();
    }
    void stop() {
        if (!director) return;
        if (original) {
            director->replaceScene(original);
            original->release();
            frame();
        } else {
            scene->removeAllChildren();
        }
        scene->release();
        director->setOpenGLView(nullptr);
        view->release();
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
        director = nullptr;
    }
    // What the application loop does: input first, then the frame. The
    // frame is drawn even when an earlier test of the process ended the
    // director's loop.
    void frame() {
        view->pollEvents();
        director->drawScene();
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    cocos2d::Director* director = nullptr;
    cocos2d::GLView* view = nullptr;
    cocos2d::Scene* scene = nullptr;
    cocos2d::Scene* original = nullptr;
};

}  // namespace testsupport
