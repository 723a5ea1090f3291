#pragma once
// A loading bar with a background image centred behind the bar.
#include "ui/UIImageView.h"
#include "ui/UILoadingBar.h"

namespace cocos2d {
namespace ui {

class LoadingBarEx : public LoadingBar {
public:
    static LoadingBarEx* create();
    LoadingBarEx() = default;
    ~LoadingBarEx() override = default;
    // An empty name keeps the background loaded before.
    void loadBgTexture(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    ImageView* getBgImage() const { return bgImage; }

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    Retained<ImageView> bgImage;
};

}  // namespace ui
}  // namespace cocos2d
