#pragma once
// Rich text that can drop all its elements at once.
#include "ui/UIRichText.h"

namespace cocos2d {
namespace ui {

class RichTextEx : public RichText {
public:
    static RichTextEx* create();
    RichTextEx() = default;
    ~RichTextEx() override = default;
    // The renderers change at the next visit.
    virtual void removeAllElements();
};

}  // namespace ui
}  // namespace cocos2d
