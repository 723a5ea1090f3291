/*
 * Builds an autoreleased element holding just the picture's name and source; XRichText makes a new
 * sprite from them at each layout.
 */
#include "XRichElementImage.h"

namespace cocos2d {
namespace xui {

XRichElementImage* XRichElementImage::create(const std::string& filePath, uint8_t texType) {
    auto* e = new XRichElementImage();
    e->m_filePath = filePath;
    e->_texType = texType;
    e->autorelease();
    return e;
}

}  // namespace xui
}  // namespace cocos2d
