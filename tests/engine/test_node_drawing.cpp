// The node's drawing interface, its walks over a changing child list, colour
// and opacity, and per-selector schedules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "2d/CCNode.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/CCMat4.h"
#include "base/CCScheduler.h"
#include "renderer/CCGLProgram.h"

using cocos2d::Color3B;
using cocos2d::Director;
using cocos2d::GLProgram;
using cocos2d::GLProgramCache;
using cocos2d::Mat4;
using cocos2d::Node;
using cocos2d::Renderer;
using cocos2d::Vec2;

namespace {

using Names = std::vector<std::string>;

// Traces its enters and draws, and runs a hook from onEnter.
class Walker : public Node {
public:
    Walker(std::string label, Names* trace) : _label(std::move(label)), _trace(trace) {}
    void onEnter() override {
        Node::onEnter();
        _trace->push_back("enter " + _label);
        if (onEnterHook) onEnterHook(this);
    }
    void draw(Renderer*, const Mat4& transform, uint32_t flags) override {
        _trace->push_back("draw " + _label);
        lastTransform = transform;
        lastFlags = flags;
    }
    std::function<void(Walker*)> onEnterHook;
    Mat4 lastTransform;
    uint32_t lastFlags = 0;

private:
    std::string _label;
    Names* _trace;
};

TEST(NodeWalks, ChildrenThatChangeTheListDuringEnterDoNotMakeSiblingsMissTheirTurn) {
    struct Case {
        const char* name;
        std::function<void(Walker* self, Node* parent, Walker* other)> hook;  // run by "a"
        Names expected;
    };
    const Case cases[] = {
        {"removes itself", [](Walker* self, Node*, Walker*) { self->removeFromParent(); },
         Names{"enter a", "enter b", "enter c"}},
        {"removes a later sibling", [](Walker*, Node* parent, Walker* other) { parent->removeChild(other); },
         Names{"enter a", "enter c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Names trace;
        Node* parent = new Node();
        Walker* a = new Walker("a", &trace);
        Walker* b = new Walker("b", &trace);
        Walker* w = new Walker("c", &trace);
        parent->addChild(a);
        parent->addChild(b);
        parent->addChild(w);
        a->onEnterHook = [&](Walker* self) { c.hook(self, parent, b); };
        a->release();  // the parent's reference (or the walk's) keeps it alive
        parent->onEnter();
        EXPECT_EQ(trace, c.expected);
        parent->onExit();
        parent->release();
        b->release();
        w->release();
    }
}

// Traces each visit it gets, hidden or not (an override that works before the
// visibility test, as the text widgets' do), and runs a hook from its draw.
class Visited : public Node {
public:
    Visited(std::string label, Names* trace) : _label(std::move(label)), _trace(trace) {}
    void visit(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        _trace->push_back((isVisible() ? "visit " : "visit hidden ") + _label);
        Node::visit(renderer, transform, flags);
    }
    void draw(Renderer*, const Mat4&, uint32_t) override {
        if (drawHook) drawHook();
    }
    std::function<void()> drawHook;

private:
    std::string _label;
    Names* _trace;
};

// A child's visit may change its parent's list: every child in the list when
// the walk began that is still a child at its turn is visited, hidden ones
// too, and a node removed (its last reference gone) stays alive until the walk
// is over (run under the address sanitizer, which would see a freed one read).
TEST(NodeWalks, ChildrenThatChangeTheListDuringVisitLeaveTheWalkSound) {
    struct Case {
        const char* name;
        // Run by kids[0]'s draw; clears `heldA` when it gives the test's own
        // reference to kids[0] away.
        std::function<void(Node* parent, Visited** kids, bool* heldA)> hook;
        Names expected;
    };
    const Case cases[] = {
        {"changes nothing", [](Node*, Visited**, bool*) {}, Names{"visit a", "visit hidden b", "visit c", "visit d"}},
        {"removes a later sibling", [](Node* p, Visited** k, bool*) { p->removeChild(k[2]); },
         Names{"visit a", "visit hidden b", "visit d"}},
        {"removes itself", [](Node*, Visited** k, bool*) { k[0]->removeFromParent(); },
         Names{"visit a", "visit hidden b", "visit c", "visit d"}},
        {"removes every child", [](Node* p, Visited**, bool*) { p->removeAllChildren(); }, Names{"visit a"}},
        {"shows a hidden sibling", [](Node*, Visited** k, bool*) { k[1]->setVisible(true); },
         Names{"visit a", "visit b", "visit c", "visit d"}},
        {"adds a child", [](Node* p, Visited**, bool*) { p->addChild(Node::create()); },
         Names{"visit a", "visit hidden b", "visit c", "visit d"}},
        {"removes two siblings, one of them drawn already", [](Node* p, Visited** k, bool* heldA) {
             p->removeChild(k[3]);
             k[0]->release();  // the removal below takes its last reference, in its own draw
             *heldA = false;
             p->removeChild(k[0]);
         },
         Names{"visit a", "visit hidden b", "visit c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();  // what earlier tests left
        const int32_t total = cocos2d::Ref::getReferenceTotal();
        Names trace;
        Node* root = new Node();
        Node* parent = new Node();
        root->addChild(parent);
        Visited* kids[4];
        const char* labels[] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i) {
            kids[i] = new Visited(labels[i], &trace);
            parent->addChild(kids[i]);
            if (i != 0) kids[i]->release();  // the parent holds b, c and d alone
        }
        kids[1]->setVisible(false);
        bool heldA = true;
        kids[0]->drawHook = [&] { c.hook(parent, kids, &heldA); };
        root->visit(nullptr, Mat4::IDENTITY, 0);
        EXPECT_EQ(trace, c.expected);
        if (heldA) {
            kids[0]->drawHook = nullptr;
            kids[0]->release();
        }
        root->visit(nullptr, Mat4::IDENTITY, 0);
        root->release();
        parent->release();
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(cocos2d::Ref::getReferenceTotal(), total) << "every node freed";
    }
}

// The node being walked may go too: its children stay alive until the walk
// has stepped past them.
TEST(NodeWalks, ANodeFreedByItsChildsCallbackFinishesItsWalkSafely) {
    cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();  // what earlier tests left
    const int32_t total = cocos2d::Ref::getReferenceTotal();
    Names trace;
    Node* parent = new Node();
    for (const char* label : {"a", "b", "c"}) {
        Walker* w = new Walker(label, &trace);
        parent->addChild(w);
        w->release();
    }
    static_cast<Walker*>(parent->getChildren().at(0))->onEnterHook = [&](Walker*) { parent->release(); };
    parent->onEnter();
    EXPECT_EQ(trace, (Names{"enter a"})) << "the others' parent is gone";
    EXPECT_EQ(cocos2d::Ref::getReferenceTotal(), total);
}

TEST(NodeWalks, VisitHandsTheWorldTransformAndDirtyFlagsDown) {
    Names trace;
    Node* root = new Node();
    Walker* child = new Walker("child", &trace);
    root->addChild(child);
    root->setPosition(10, 20);
    child->setPosition(1, 2);
    root->visit(nullptr, Mat4::createTranslation(100, 0, 0), 0);
    EXPECT_TRUE(child->lastFlags & Node::FLAGS_TRANSFORM_DIRTY);
    Vec2 origin = child->lastTransform.transformPoint(Vec2(0, 0));
    EXPECT_FLOAT_EQ(origin.x, 111);
    EXPECT_FLOAT_EQ(origin.y, 22);

    // Nothing moved: the transform is handed down unchanged and not dirty,
    // even after a conversion read the cached transform in between.
    root->convertToWorldSpace(Vec2(0, 0));
    root->visit(nullptr, Mat4::createTranslation(100, 0, 0), 0);
    EXPECT_FALSE(child->lastFlags & Node::FLAGS_TRANSFORM_DIRTY);
    root->setPosition(11, 20);
    root->convertToWorldSpace(Vec2(0, 0));  // reads (and caches) the new transform
    root->visit(nullptr, Mat4::createTranslation(100, 0, 0), 0);
    EXPECT_TRUE(child->lastFlags & Node::FLAGS_TRANSFORM_DIRTY);
    EXPECT_FLOAT_EQ(child->lastTransform.transformPoint(Vec2(0, 0)).x, 112);
    child->release();
    root->release();
}

// A node whose own geometry did not change still draws where its parent is
// now: after moving to another parent, and after its parent moved while it was
// hidden.
TEST(NodeWalks, AReparentedOrReshownNodeDrawsUnderItsParentsCurrentTransform) {
    Names trace;
    Node* root = new Node();
    Node* a = new Node();
    Node* b = new Node();
    Walker* child = new Walker("child", &trace);
    a->setPosition(100, 0);
    b->setPosition(0, 50);
    root->addChild(a);
    root->addChild(b);
    a->addChild(child);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_FLOAT_EQ(child->lastTransform.transformPoint(Vec2(0, 0)).x, 100);

    a->removeChild(child);
    b->addChild(child);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    Vec2 at = child->lastTransform.transformPoint(Vec2(0, 0));
    EXPECT_FLOAT_EQ(at.x, 0) << "drawn under its former parent";
    EXPECT_FLOAT_EQ(at.y, 50);

    child->setVisible(false);
    b->setPosition(0, 70);
    root->visit(nullptr, Mat4::IDENTITY, 0);  // b's move reaches only its visible children
    child->setVisible(true);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_FLOAT_EQ(child->lastTransform.transformPoint(Vec2(0, 0)).y, 70) << "drawn where b was before";
    child->release();
    a->release();
    b->release();
    root->release();
}

TEST(NodeWalks, SettingTheSameLocalZKeepsTheNodesPlaceAmongEquals) {
    Names trace;
    Node* root = new Node();
    Walker* a = new Walker("a", &trace);
    Walker* b = new Walker("b", &trace);
    root->addChild(a);
    root->addChild(b);
    a->setLocalZOrder(0);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(trace, (Names{"draw a", "draw b"}));
    a->release();
    b->release();
    root->release();
}

// Shifts its world by a fixed amount, as a node in a layer of its own would.
class Shifted : public Node {
public:
    Mat4 getNodeToWorldTransform() const override {
        return Mat4::createTranslation(1000, 0, 0) * Node::getNodeToWorldTransform();
    }
};

TEST(NodeWalks, WorldConversionsGoThroughTheVirtualWorldTransform) {
    Shifted* n = new Shifted();
    n->setPosition(5, 5);
    EXPECT_FLOAT_EQ(n->convertToWorldSpace(Vec2(1, 1)).x, 1006);
    EXPECT_FLOAT_EQ(n->convertToNodeSpace(Vec2(1006, 6)).x, 1);
    EXPECT_FLOAT_EQ(n->convertToNodeSpace(Vec2(1006, 6)).y, 1);
    n->release();
}

TEST(NodeColour, DisplayedColourAndOpacityCascadeOnlyWhereEnabled) {
    Node* root = new Node();
    Node* mid = new Node();
    Node* leaf = new Node();
    root->addChild(mid);
    mid->addChild(leaf);
    root->setOpacity(128);
    root->setColor(Color3B(255, 0, 128));
    EXPECT_EQ(mid->getDisplayedOpacity(), 255);  // no cascade by default

    root->setCascadeOpacityEnabled(true);
    root->setCascadeColorEnabled(true);
    EXPECT_EQ(mid->getDisplayedOpacity(), 128);
    EXPECT_EQ(mid->getDisplayedColor(), Color3B(255, 0, 128));
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255);  // mid does not pass it on

    mid->setCascadeOpacityEnabled(true);
    mid->setOpacity(128);
    EXPECT_EQ(mid->getOpacity(), 128);
    EXPECT_EQ(mid->getDisplayedOpacity(), 64);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 64);

    // A child added under a cascading parent takes its displayed values at once.
    Node* late = new Node();
    mid->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 64);

    root->setCascadeOpacityEnabled(false);
    EXPECT_EQ(mid->getDisplayedOpacity(), 128);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 128);
    late->release();
    leaf->release();
    mid->release();
    root->release();
}

TEST(NodeProgram, TheNodeRetainsItsProgram) {
    GLProgram* p = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(p, nullptr);
    const unsigned int before = p->getReferenceCount();
    Node* n = new Node();
    n->setGLProgram(p);
    EXPECT_EQ(n->getGLProgram(), p);
    EXPECT_EQ(p->getReferenceCount(), before + 1);
    n->release();
    EXPECT_EQ(p->getReferenceCount(), before);
}

class Ticker : public Node {
public:
    void tick(float dt) { ticks.push_back(dt); }
    void other(float) { ++others; }
    std::vector<float> ticks;
    int others = 0;
};

TEST(NodeSchedule, SelectorsRunOnTheirIntervalWithTheTimeSinceTheyLastRan) {
    cocos2d::Scheduler* scheduler = Director::getInstance()->getScheduler();
    Ticker* t = new Ticker();
    t->onEnter();
    t->schedule(CC_SCHEDULE_SELECTOR(Ticker::tick), 0.25f);
    t->schedule(CC_SCHEDULE_SELECTOR(Ticker::other));
    EXPECT_TRUE(t->isScheduled(CC_SCHEDULE_SELECTOR(Ticker::tick)));
    for (int i = 0; i < 6; ++i) scheduler->update(0.1f);
    ASSERT_EQ(t->ticks.size(), 2u);
    EXPECT_NEAR(t->ticks[0], 0.3f, 1e-5);
    EXPECT_NEAR(t->ticks[1], 0.3f, 1e-5);
    EXPECT_EQ(t->others, 6);

    // Twice once after a delay, then nothing; unscheduling one keeps the other.
    t->ticks.clear();
    t->schedule(CC_SCHEDULE_SELECTOR(Ticker::tick), 0.0f, 1, 0.2f);
    t->unschedule(CC_SCHEDULE_SELECTOR(Ticker::other));
    EXPECT_FALSE(t->isScheduled(CC_SCHEDULE_SELECTOR(Ticker::other)));
    for (int i = 0; i < 6; ++i) scheduler->update(0.1f);
    EXPECT_EQ(t->ticks.size(), 2u);
    EXPECT_EQ(t->others, 6);
    t->onExit();
    t->release();
    EXPECT_EQ(Director::getInstance()->getContentScaleFactor(), 1.0f);
}

TEST(Mat4, ProductsInversesAndTheAffineFormAgree) {
    const Mat4 t = Mat4::createTranslation(3, 4, 0);
    const Mat4 s = Mat4::createScale(2, 5, 1);
    const Mat4 r = Mat4::createRotationZ(static_cast<float>(M_PI / 2));
    // Column-major: the translation sits in elements 12 and 13.
    EXPECT_EQ(t.m[12], 3);
    EXPECT_EQ(t.m[13], 4);
    const Mat4 m = t * r * s;  // scale first, translate last
    Vec2 p = m.transformPoint(Vec2(1, 1));
    EXPECT_NEAR(p.x, 3 - 5, 1e-5);
    EXPECT_NEAR(p.y, 4 + 2, 1e-5);
    Vec2 back = m.getInversed().transformPoint(p);
    EXPECT_NEAR(back.x, 1, 1e-5);
    EXPECT_NEAR(back.y, 1, 1e-5);
    EXPECT_TRUE((m * m.getInversed()).toAffine().apply(Vec2(7, 9)).x - 7 < 1e-4);
    Mat4 singular = Mat4::createScale(0, 1, 1);
    Mat4 out;
    EXPECT_FALSE(singular.inverse(&out));
    EXPECT_TRUE(out.isIdentity());
    const Mat4 rows(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(rows.m[1], 5);  // row 2, column 1
    const Mat4 o = Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024);
    Vec2 corner = o.transformPoint(Vec2(960, 640));
    EXPECT_NEAR(corner.x, 1, 1e-6);
    EXPECT_NEAR(corner.y, 1, 1e-6);
}

}  // namespace
