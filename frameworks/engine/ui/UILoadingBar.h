#pragma once
// A bar image shown from its left edge up to a percentage of its width.
#include "ui/UIWidget.h"

namespace cocos2d {
namespace ui {

class LoadingBar : public Widget {
public:
    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0);
    LoadingBar();
    ~LoadingBar() override;
    std::string getDescription() const override { return "LoadingBar"; }
    // An empty name keeps the bar loaded before.
    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::LOCAL);
    // Clamped to 0..100.
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void updateBar();

    Retained<Sprite> _barRenderer;
    float _percent = 100;
    Size _barTextureSize;
    Rect _barFullRect;
};

}  // namespace ui
}  // namespace cocos2d
