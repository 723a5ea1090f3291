#pragma once
#include <cstdint>
#include <string>

#include "base/CCRetained.h"
#include "ui/xui/XWidget.h"

namespace cocos2d {
namespace xui {

// One picture from an image file (texType false) or a sprite-frame name
// (true, falling back to a file of that name), drawn by a renderer child: an
// engine sprite, or a nine-slice sprite with scale-9 on. The building block
// of the other widgets. Grows by the pressed scale while pressed when touch
// is enabled.
class XImage : public XWidget {
public:
    static XImage* create(const std::string& fileName = "", bool texType = true);
    static XImage* create9Sprite(const std::string& fileName = "", const Rect& capInsets = Rect::ZERO,
                                 bool texType = true);

    XImage();

    std::string getDescription() const override;
    // Only with scale-9 on: a plain image always has its picture's size.
    void setContentSize(const Size& size) override;

    virtual bool init9Sprite(const std::string& fileName, const Rect& capInsets, bool texType);
    using XWidget::init;
    virtual bool init(const std::string& fileName, bool texType);

    void loadTexture(const std::string& fileName, bool texType = true);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    void setGrey(bool grey);
    bool isGrey() const { return _grey; }
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const;
    Node* getRenderer() const { return _renderer; }

protected:
    void updateFlippedX() override;
    void updateFlippedY() override;

    bool _grey = false;
    bool _scale9Enabled = false;
    uint8_t _texType = 1;
    Rect _capInsets;
    Retained<Node> _renderer;
};

}  // namespace xui
}  // namespace cocos2d
