/*
 * Exercises the scene graph's node class: which children it refuses, the order it draws a tree in,
 * how removal copes with exit hooks that change the tree, lookup by tag or name, and how positions
 * compose into world space. Nodes made with `new` start with one reference owned by the test, and
 * a parent adds its own, so the checks expect a count of 2 while attached and 1 once removed.
 * Recorder is the probe for drawing and exits: it writes to a trace shared by the tree, counts its
 * exits and can run a hook inside one. The tests call onEnter and onExit by hand to make a parent
 * running or not, and release their own references at the end.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "2d/CCNode.h"
#include "2d/CCScene.h"
#include "base/ccLog.h"
#include "support/LogCapture.h"

using cocos2d::AffineTransform;
using cocos2d::Node;
using cocos2d::Renderer;
using cocos2d::Scene;
using cocos2d::Size;
using cocos2d::Vec2;

namespace {

using testsupport::LogCapture;

using Names = std::vector<std::string>;

// A node that writes its name into a shared trace when drawn, and can run a
// hook when it leaves the running scene.
class Recorder : public Node {
public:
    // The trace is borrowed, so it must outlive every draw; without one, draw records nothing and
    // the node only counts exits.
    Recorder(std::string label, Names* trace = nullptr) : _label(std::move(label)), _trace(trace) {}

    // Does not touch the renderer, which lets visitTree pass a null one.
    void draw(Renderer*, const cocos2d::Mat4&, uint32_t) override {
        if (_trace) _trace->push_back(_label);
    }
    // The hook runs last, after the count and the base class's exit, so it sees a node that has
    // already left while the removal that caused the exit is still under way on the stack.
    void onExit() override {
        ++exits;
        Node::onExit();
        if (onExitHook) onExitHook();
    }

    int exits = 0;
    std::function<void()> onExitHook;

private:
    std::string _label;
    Names* _trace;
};

// Counts matches that do not overlap, since each search resumes after the whole needle: "aa"
// occurs twice in "aaaa". The needle must not be empty, or the search position would never advance
// and the loop would not end.
size_t countOf(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

void visitTree(Node* root) { root->visit(nullptr, cocos2d::Mat4::IDENTITY, 0); }

enum class Refusal { NullChild, ChildOfAnotherParent, ChildOfThisParent };

const char* refusalName(Refusal r) {
    switch (r) {
    case Refusal::NullChild: return "NullChild";
    case Refusal::ChildOfAnotherParent: return "ChildOfAnotherParent";
    case Refusal::ChildOfThisParent: return "ChildOfThisParent";
    }
    // Reached only by a value outside the three enumerators, as each case returns.
    return "Unknown";
}
// googletest finds this by argument-dependent lookup and so prints the name of a failing
// parameter.
void PrintTo(Refusal r, std::ostream* os) { *os << refusalName(r); }

class NodeAddChildRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(NodeAddChildRefusal, LogsAndLeavesBothNodesAsTheyWere) {
    // Has to exist before the calls whose messages are counted below.
    LogCapture capture;
    Node* parent = new Node();
    Node* other = new Node();
    Node* child = new Node();
    // The same tag 4 and z 2 that the switch passes to addChild, so one set of expectations fits
    // all three cases, including the one where the child is never added.
    child->setTag(4);
    child->setLocalZOrder(2);
    // Stays null for NullChild; the child is then a bystander that must end with no parent.
    Node* subject = nullptr;
    Node* expectedParent = nullptr;
    switch (GetParam()) {
    case Refusal::NullChild:
        break;
    case Refusal::ChildOfAnotherParent:
        other->addChild(child, 2, 4);
        subject = child;
        expectedParent = other;
        break;
    case Refusal::ChildOfThisParent:
        parent->addChild(child, 2, 4);
        subject = child;
        expectedParent = parent;
        break;
    }
    const ssize_t childrenBefore = parent->getChildrenCount();
    // 1 when the child was not added and 2 when one of the parents holds it, so the count is
    // compared with this and not with a constant.
    const unsigned int refsBefore = child->getReferenceCount();

    // Every overload taking a tag ends in the same check.
    parent->addChild(subject);
    // 7 and 9 differ from the child's z 2 and tag 4, so a refused call that still wrote either of
    // them would be noticed.
    parent->addChild(subject, 7);
    parent->addChild(subject, 7, 9);

    EXPECT_EQ(parent->getChildrenCount(), childrenBefore);
    EXPECT_EQ(child->getParent(), expectedParent);
    EXPECT_EQ(child->getReferenceCount(), refsBefore);
    EXPECT_EQ(child->getTag(), 4);
    EXPECT_EQ(child->getLocalZOrder(), 2);
    EXPECT_EQ(countOf(capture.text(),
                      "\tNode::addChild(Node *child, int localZOrder, int tag) child == null || child->_parent != "
                      "null\n"),
              3u)
        << capture.text();

    parent->release();
    other->release();
    child->release();
}

INSTANTIATE_TEST_SUITE_P(Node, NodeAddChildRefusal,
                         ::testing::Values(Refusal::NullChild, Refusal::ChildOfAnotherParent,
                                           Refusal::ChildOfThisParent),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             // googletest appends this to the test's name, where it must be unique
                             // and may not contain spaces or punctuation such as dashes.
                             return std::string(refusalName(info.param));
                         });

TEST(Node, AddingANodeToItselfIsRefusedAndLeavesItsTagAndNameAlone) {
    LogCapture capture;
    Node* node = new Node();
    node->setTag(4);
    node->setName("self");
    node->setLocalZOrder(2);

    node->addChild(node, 7, 9);
    // The overload taking a name has to refuse as well, hence two messages and an unchanged name
    // below.
    node->addChild(node, 7, std::string("other"));

    EXPECT_EQ(node->getChildrenCount(), 0);
    EXPECT_EQ(node->getParent(), nullptr);
    // A node that had retained itself would show 2 here and would survive the release at the end.
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_EQ(node->getTag(), 4);
    EXPECT_EQ(node->getName(), "self");
    EXPECT_EQ(node->getLocalZOrder(), 2);
    EXPECT_EQ(countOf(capture.text(), "\tNode::addChild a node cannot be a child of itself or of its own descendants\n"), 2u)
        << capture.text();
    node->release();
}

TEST(Node, AddingAnAncestorAsAChildIsRefused) {
    LogCapture capture;
    Node* root = new Node();
    Node* middle = new Node();
    Node* leaf = new Node();
    root->addChild(middle);
    middle->addChild(leaf);

    // Accepting this would close the loop root, middle, leaf, root; the check therefore has to
    // look further up than the direct parent.
    leaf->addChild(root);

    EXPECT_EQ(leaf->getChildrenCount(), 0);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(countOf(capture.text(), "cannot be a child of itself or of its own descendants"), 1u);
    root->release();  // frees the whole tree
    // The test's own references to middle and leaf outlast root, so both of these releases are
    // still due.
    middle->release();
    leaf->release();
}

TEST(Node, VisitDrawsChildrenByLocalZThenArrivalWithTheParentBetweenNegativeAndTheRest) {
    Names trace;
    Recorder* root = new Recorder("root", &trace);
    struct Child {
        const char* name;
        int z;
    };
    // Two pairs share a z, b and d at -1 and a and e at 1, to show that ties keep the order of
    // arrival. Only a negative z comes before the parent: c at 0 is drawn after it.
    const Child children[] = {{"a", 1}, {"b", -1}, {"c", 0}, {"d", -1}, {"e", 1}, {"f", -5}};
    std::vector<Recorder*> made;
    for (const Child& c : children) {
        made.push_back(new Recorder(c.name, &trace));
        root->addChild(made.back(), c.z);
    }
    visitTree(root);
    EXPECT_EQ(trace, (Names{"f", "b", "d", "root", "c", "a", "e"}));

    // A reorder counts as a new arrival within the new z.
    made[0]->setLocalZOrder(-1);  // "a"
    // d moves to 1 after e was already there, so it is drawn after e although it was added before
    // it; likewise a now follows b at -1.
    made[3]->setLocalZOrder(1);   // "d"
    trace.clear();
    visitTree(root);
    EXPECT_EQ(trace, (Names{"f", "b", "a", "root", "c", "e", "d"}));

    // Grandchildren are drawn inside their parent's turn.
    Recorder* grandchild = new Recorder("c.neg", &trace);
    // c itself has z 0 and comes after root, yet its child at -1 is drawn just before c and not
    // before root: z orders siblings only.
    made[2]->addChild(grandchild, -1);
    made[1]->setVisible(false);  // "b" and anything under it is skipped
    trace.clear();
    visitTree(root);
    EXPECT_EQ(trace, (Names{"f", "a", "root", "c.neg", "c", "e", "d"}));

    grandchild->release();
    for (Recorder* r : made) r->release();
    root->release();
}

TEST(Node, RemoveAllChildrenExitsRunningChildrenAndReleasesThem) {
    Recorder* parent = new Recorder("parent");
    // Makes the parent running without a director, so that children added to it enter at once.
    parent->onEnter();
    std::vector<Recorder*> kids;
    for (int i = 0; i < 3; ++i) {
        kids.push_back(new Recorder("kid"));
        parent->addChild(kids.back());
        EXPECT_TRUE(kids.back()->isRunning());  // joined a running parent
        // One reference is the test's, the other the parent's.
        EXPECT_EQ(kids.back()->getReferenceCount(), 2u);
    }
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0);
    for (Recorder* k : kids) {
        EXPECT_EQ(k->exits, 1);
        EXPECT_FALSE(k->isRunning());
        EXPECT_EQ(k->getParent(), nullptr);
        EXPECT_EQ(k->getReferenceCount(), 1u);
    }

    // Children of a parent that is not running are not sent an exit.
    parent->onExit();
    // The same nodes go back in, with exits already at 1 from the first round; a stray exit would
    // make it 2.
    for (Recorder* k : kids) parent->addChild(k);
    parent->removeAllChildren();
    for (Recorder* k : kids) {
        EXPECT_EQ(k->exits, 1);
        EXPECT_EQ(k->getReferenceCount(), 1u);
        k->release();
    }
    parent->release();
}

TEST(Node, RemovingASiblingFromInsideAChildsExitKeepsTheTreeConsistent) {
    Node* parent = new Node();
    parent->onEnter();
    Recorder* a = new Recorder("a");
    Recorder* b = new Recorder("b");
    Recorder* c = new Recorder("c");
    parent->addChild(a);
    parent->addChild(b);
    parent->addChild(c);
    // b's exit takes out a sibling placed before it, which shifts b's place.
    b->onExitHook = [&] { parent->removeChild(a); };

    // b starts at index 1. Its exit removes a, which moves b to 0 and c to 1, so erasing by an
    // index found before the exit would take out c and leave b.
    parent->removeChild(b);

    ASSERT_EQ(parent->getChildrenCount(), 1);
    EXPECT_EQ(parent->getChildren().at(0), c);
    EXPECT_EQ(c->getParent(), parent);
    EXPECT_EQ(c->getReferenceCount(), 2u);
    for (Recorder* gone : {a, b}) {
        EXPECT_EQ(gone->getParent(), nullptr);
        EXPECT_EQ(gone->getReferenceCount(), 1u);
        EXPECT_EQ(gone->exits, 1);
    }

    parent->onExit();
    // c is still attached here, so ending the parent must drop its reference and clear c's parent
    // pointer; the test's reference keeps c alive for the check that follows.
    parent->release();
    for (Recorder* r : {a, b}) r->release();
    EXPECT_EQ(c->getParent(), nullptr);  // the parent's end unlinks what it still held
    c->release();
}

TEST(Node, AChildThatRemovesItselfFromItsExitIsRemovedOnce) {
    Node* parent = new Node();
    parent->onEnter();
    Recorder* a = new Recorder("a");
    parent->addChild(a);
    // The hook starts a second removal of the same node inside the first. The outer one must then
    // find nothing left to do: another release would take away the test's own reference, and
    // another exit would raise the count to 2.
    a->onExitHook = [&] { a->removeFromParent(); };

    parent->removeChild(a);

    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(a->exits, 1);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    parent->onExit();
    parent->release();
    a->release();
}

TEST(Node, RemoveAllChildrenSurvivesAnExitThatRemovesAndAddsChildren) {
    Node* parent = new Node();
    parent->onEnter();
    Recorder* a = new Recorder("a");
    Recorder* b = new Recorder("b");
    Recorder* late = new Recorder("late");
    parent->addChild(a);
    parent->addChild(b);
    // Runs in the middle of removeAllChildren and changes the list both ways: b is removed before
    // its turn, then asked to leave a parent it no longer has, and a new child arrives while the
    // parent is still running.
    a->onExitHook = [&] {
        parent->removeChild(b);
        b->removeFromParent();
        parent->addChild(late);
    };

    parent->removeAllChildren();

    EXPECT_EQ(a->exits, 1);
    EXPECT_EQ(b->exits, 1);
    for (Recorder* gone : {a, b}) {
        EXPECT_EQ(gone->getParent(), nullptr);
        EXPECT_EQ(gone->getReferenceCount(), 1u);
    }
    // What the exit added belongs to the parent now.
    ASSERT_EQ(parent->getChildrenCount(), 1);
    EXPECT_EQ(parent->getChildren().at(0), late);
    EXPECT_TRUE(late->isRunning());

    parent->onExit();
    parent->removeAllChildren();
    EXPECT_EQ(late->getReferenceCount(), 1u);
    for (Recorder* r : {a, b, late}) r->release();
    parent->release();
}

TEST(Node, GetChildByTagAndByName) {
    Node* parent = new Node();
    Node* tagged = new Node();
    Node* named = new Node();
    parent->addChild(tagged, 0, 7);
    parent->addChild(named, 0, "hero");

    struct Case {
        int tag;
        const char* name;
        Node* byTag;
        Node* byName;
    };
    // "her" is a prefix of "hero" and must find nothing, as names match whole.
    const Case cases[] = {
        {7, "hero", tagged, named},
        {8, "her", nullptr, nullptr},
        {Node::INVALID_TAG, "", named, nullptr},  // the named child keeps the default tag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parent->getChildByTag(c.tag), c.byTag);
        EXPECT_EQ(parent->getChildByName(c.name), c.byName);
    }

    // The two removals each use a different key, so the first must leave the named child in place
    // for the second.
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    parent->removeChildByName("hero");
    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(tagged->getReferenceCount(), 1u);
    EXPECT_EQ(named->getReferenceCount(), 1u);

    parent->release();
    tagged->release();
    named->release();
}

// One node's settings, in the order the tables below fill them. Anchors are fractions of the
// content size and rotation is in degrees.
struct Geometry {
    Vec2 position;
    Vec2 anchor;
    Size content;
    float scaleX;
    float scaleY;
    float rotation;
};

struct TransformCase {
    const char* name;
    std::vector<Geometry> chain;  // outermost first; the point is in the last node's space
    Vec2 point;
    Vec2 world;
};

void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }

class NodeTransform : public ::testing::TestWithParam<TransformCase> {};

// Checks three routes against each other: the point to world space, that result back to node
// space, and the same point through the affine matrix.
TEST_P(NodeTransform, ConvertToWorldSpaceComposesPositionAnchorScaleAndRotation) {
    const TransformCase& c = GetParam();
    std::vector<Node*> nodes;
    for (const Geometry& g : c.chain) {
        Node* n = new Node();
        n->setContentSize(g.content);
        n->setAnchorPoint(g.anchor);
        n->setPosition(g.position);
        n->setScaleX(g.scaleX);
        n->setScaleY(g.scaleY);
        n->setRotation(g.rotation);
        // Each node becomes the child of the one before, so nodes.back() is the innermost and its
        // world transform covers the whole chain.
        if (!nodes.empty()) nodes.back()->addChild(n);
        nodes.push_back(n);
    }
    Vec2 w = nodes.back()->convertToWorldSpace(c.point);
    EXPECT_NEAR(w.x, c.world.x, 1e-4);
    EXPECT_NEAR(w.y, c.world.y, 1e-4);
    // And back again through the inverse.
    Vec2 back = nodes.back()->convertToNodeSpace(w);
    EXPECT_NEAR(back.x, c.point.x, 1e-3);
    EXPECT_NEAR(back.y, c.point.y, 1e-3);
    const cocos2d::AffineTransform a = nodes.back()->getNodeToWorldAffineTransform();
    EXPECT_NEAR(a.apply(c.point).x, c.world.x, 1e-4);
    EXPECT_NEAR(a.apply(c.point).y, c.world.y, 1e-4);
    // Innermost first; a parent still holds its child until its own release, so nothing is freed
    // while it is attached.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) (*it)->release();
}

// Parent: anchor in the middle of 40x20 scaled by 2 and placed at (100,50), so
// its origin lands at (100 - 2*20, 50 - 2*10) = (60, 30).
const Geometry kParent{{100, 50}, {0.5f, 0.5f}, {40, 20}, 2, 2, 0};

// The anchor offset is scaled before it is subtracted: in AnchorIsScaledWithTheNode x is 10 -
// 3*(1*8) = -14 and y is 5 - 0.5*(0.5*4) = 4. Under kParent, the scaled child's origin is at (10 -
// 3*4, 5) = (-2, 5), which lands at (60 - 2*2, 30 + 2*5) = (56, 40). In the rotated case (1,0)
// scales to (2,0), turns to (0,-2) and lands at (10, 3).
INSTANTIATE_TEST_SUITE_P(
    Node, NodeTransform,
    ::testing::Values(
        TransformCase{"PositionOnly", {{{10, 5}, {0, 0}, {0, 0}, 1, 1, 0}}, {1, 2}, {11, 7}},
        TransformCase{"AnchorShiftsByContentSize", {{{10, 5}, {1, 0.5f}, {8, 4}, 1, 1, 0}}, {0, 0}, {2, 3}},
        TransformCase{"AnchorIsScaledWithTheNode", {{{10, 5}, {1, 0.5f}, {8, 4}, 3, 0.5f, 0}}, {0, 0}, {-14, 4}},
        TransformCase{"ChildOfScaledAnchoredParent", {kParent, {{10, 5}, {0, 0}, {0, 0}, 1, 1, 0}}, {1, 1}, {82, 42}},
        TransformCase{"ScaledChildOfScaledParent",
                      {kParent, {{10, 5}, {1, 0}, {4, 4}, 3, 3, 0}},
                      {0, 0},
                      {56, 40}},
        TransformCase{"ThreeLevels",
                      {kParent, {{10, 5}, {0, 0}, {0, 0}, 0.5f, 0.5f, 0}, {{4, 4}, {0, 0}, {0, 0}, 1, 1, 0}},
                      {2, 0},
                      {60 + 2 * (10 + 0.5f * (4 + 2)), 30 + 2 * (5 + 0.5f * 4)}},
        // Rotation is clockwise: +x turns to -y.
        TransformCase{"RotationIsClockwise", {{{10, 5}, {0, 0}, {0, 0}, 2, 2, 90}}, {1, 0}, {10, 3}}),
    [](const ::testing::TestParamInfo<TransformCase>& info) { return std::string(info.param.name); });

TEST(Node, ASceneIgnoresItsAnchorForPosition) {
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    // create() hands back an autoreleased object, so the test takes a reference of its own to
    // match the release at the end.
    scene->retain();
    scene->setContentSize(Size(100, 80));
    scene->setPosition(5, 6);
    Node* child = new Node();
    child->setPosition(1, 2);
    scene->addChild(child);
    // The middle anchor does not pull the scene back by half its size.
    Vec2 w = child->convertToWorldSpace(Vec2(0, 0));
    // 5 + 1 and 6 + 2. Were the middle anchor applied to the 100x80 size, the result would be
    // (-44, -32).
    EXPECT_FLOAT_EQ(w.x, 6);
    EXPECT_FLOAT_EQ(w.y, 8);
    scene->removeAllChildren();
    child->release();
    scene->release();
}

}  // namespace
