/*
 * Empties a rich text by clearing its element list and marking the layout dirty for a rebuild.
 */
#include "ui/extensions/RichTextEx.h"

namespace cocos2d {
namespace ui {

RichTextEx* RichTextEx::create() {
    auto* r = new RichTextEx();
    if (r->init()) {
        r->autorelease();
        return r;
    }
    delete r;
    return nullptr;
}

void RichTextEx::removeAllElements() {
    elements.clear();
    formatDirty = true;
}

}  // namespace ui
}  // namespace cocos2d
