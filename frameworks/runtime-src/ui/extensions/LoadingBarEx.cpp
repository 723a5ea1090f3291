/*
 * Puts a background image into the engine's loading bar: it is made together with the renderer,
 * moved to the middle on a size change and filled by loadBgTexture.
 */
#include "ui/extensions/LoadingBarEx.h"

namespace cocos2d {
namespace ui {

LoadingBarEx* LoadingBarEx::create() {
    auto* b = new LoadingBarEx();
    if (b->init()) {
        b->autorelease();
        return b;
    }
    delete b;
    return nullptr;
}

void LoadingBarEx::initRenderer() {
    LoadingBar::initRenderer();
    bgImage = ImageView::create();
    addProtectedChild(bgImage, -2, -2);
}

void LoadingBarEx::onSizeChanged() {
    LoadingBar::onSizeChanged();
    // The test covers a size change before initRenderer has run.
    if (bgImage) bgImage->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
}

void LoadingBarEx::loadBgTexture(const std::string& name, TextureResType texType) {
    if (name.empty() || !bgImage) return;
    bgImage->loadTexture(name, texType);
}

}  // namespace ui
}  // namespace cocos2d
