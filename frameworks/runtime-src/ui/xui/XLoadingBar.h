#pragma once

#include <functional>
#include <string>

#include "base/CCRetained.h"
#include "XWidget.h"

namespace cocos2d {
namespace xui {

class XImage;

// A bar that fills from its left edge up to a percentage. A plain bar is cut
// by its texture rectangle, a scale-9 bar is stretched to the filled width.
// A new percentage shows at once or is approached at a speed per second; the
// listener hears every value that is shown.
class XLoadingBar : public XWidget {
public:
    using LoadingListener = std::function<void(Ref*, float)>;

    static XLoadingBar* create();
    static XLoadingBar* create(const std::string& texture, bool texType = true);

    std::string getDescription() const override { return "XLoadingBar"; }
    void setContentSize(const Size& size) override;
    bool init() override;
    virtual bool init(const std::string& texture, bool texType);

    void loadTexture(const std::string& name, bool texType = true);
    void loadBgTexture(const std::string& name, bool texType = true);
    void setPercent(float percent, float speed = 0);
    float getPercent() const { return _percent; }
    float getRendererPercent() const { return _rendererPercent; }
    void setScale9Enabled(bool enable);
    bool isScale9Enabled() const;
    void setCapInsets(const Rect& insets);
    const Rect& getCapInsets() const;
    void addLoadingEventListener(const LoadingListener& listener) { _loadingListener = listener; }

    XImage* getBarImage() const { return _barImage; }
    XImage* getBgImage() const { return _bgImage; }
    bool isAnimating() const { return _animating; }

protected:
    void onSizeChanged() override;
    void updateBar();
    void dispatchLoadingEvent();
    void startAnimation();
    void stopAnimation();
    void updatePercent(float dt);

    Retained<XImage> _barImage;
    Retained<XImage> _bgImage;
    float _percent = 0;
    float _rendererPercent = 0;
    float _speed = 0;
    bool _animating = false;
    LoadingListener _loadingListener;
};

}  // namespace xui
}  // namespace cocos2d
