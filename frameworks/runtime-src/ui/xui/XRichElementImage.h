#pragma once

#include <string>

#include "XRichElement.h"

namespace cocos2d {
namespace xui {

// A picture in a rich text, from a sprite-frame name (texture source 1) or an
// image file (0).
class XRichElementImage : public XRichElement {
public:
    static XRichElementImage* create(const std::string& filePath, uint8_t texType = 1);

    int getType() const override { return static_cast<int>(XRichElementType::IMAGE); }
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    const std::string& getFilePath() const { return m_filePath; }
    uint8_t getTexType() const { return _texType; }

private:
    int _tag = 1;
    std::string m_filePath;
    uint8_t _texType = 1;
};

}  // namespace xui
}  // namespace cocos2d
