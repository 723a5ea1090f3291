#pragma once

#include "XRichElement.h"

namespace cocos2d {
class Node;

namespace xui {

// A node of the caller's placed in a rich text like a picture; the element
// keeps it alive.
class XRichElementCustom : public XRichElement {
public:
    static XRichElementCustom* create(Node* node);
    ~XRichElementCustom() override;

    int getType() const override { return static_cast<int>(XRichElementType::CUSTOM); }
    Node* getCustomNode() const { return _customNode; }

private:
    Node* _customNode = nullptr;
};

}  // namespace xui
}  // namespace cocos2d
