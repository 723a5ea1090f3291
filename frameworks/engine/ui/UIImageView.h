#pragma once
// One image; its content size follows the image unless a custom size is used.
#include "ui/UIWidget.h"

namespace cocos2d {
namespace ui {

class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);
    ImageView();
    ~ImageView() override;
    std::string getDescription() const override { return "ImageView"; }
    // An empty name keeps the image shown before.
    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    Retained<Sprite> _imageRenderer;
};

}  // namespace ui
}  // namespace cocos2d
