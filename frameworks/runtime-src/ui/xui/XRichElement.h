#pragma once

#include "base/CCRef.h"

namespace cocos2d {
namespace xui {

enum class XRichElementType { BASE = 0, TEXT = 1, IMAGE = 2, CUSTOM = 3 };

// One piece of a rich text: a text run, an image or a node of the caller's.
class XRichElement : public Ref {
public:
    ~XRichElement() override;
    virtual int getType() const { return static_cast<int>(XRichElementType::BASE); }
};

}  // namespace xui
}  // namespace cocos2d
