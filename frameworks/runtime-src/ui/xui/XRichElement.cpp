#include "XRichElement.h"

namespace cocos2d {
namespace xui {

XRichElement::~XRichElement() = default;

}  // namespace xui
}  // namespace cocos2d
