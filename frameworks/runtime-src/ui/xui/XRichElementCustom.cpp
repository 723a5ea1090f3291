/*
 * One retain in create matches one release in the destructor, so the node survives a layout
 * clearing its children before placing it again.
 */
#include "XRichElementCustom.h"

#include "2d/CCNode.h"

namespace cocos2d {
namespace xui {

XRichElementCustom* XRichElementCustom::create(Node* node) {
    if (!node) return nullptr;
    auto* e = new XRichElementCustom();
    e->_customNode = node;
    node->retain();
    e->autorelease();
    return e;
}

XRichElementCustom::~XRichElementCustom() {
    if (_customNode) _customNode->release();
}

}  // namespace xui
}  // namespace cocos2d
