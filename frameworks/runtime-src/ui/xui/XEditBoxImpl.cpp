#include "XEditBoxImpl.h"

namespace cocos2d {
namespace xui {

XEditBoxImpl::~XEditBoxImpl() = default;

}  // namespace xui
}  // namespace cocos2d
