/*
 * Passes the shorter addChild forms on to the three-argument one, which hands the child to Widget.
 */
#include "ui/UILayout.h"

#include "base/ccLog.h"

namespace cocos2d {
namespace ui {

Layout* Layout::create() {
    auto* l = new Layout();
    if (l->init()) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

void Layout::addChild(Node* child) {
    if (!child) {
        log("Layout::addChild(Node* child) child == null");
        return;
    }
    // The child's own order and tag fill in the missing arguments, so the null check has to come
    // before this.
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder) {
    if (!child) {
        log("Layout::addChild(Node * child, int localZOrder) child == null");
        return;
    }
    addChild(child, localZOrder, child->getTag());
}

void Layout::addChild(Node* child, int localZOrder, int tag) { Widget::addChild(child, localZOrder, tag); }

}  // namespace ui
}  // namespace cocos2d
