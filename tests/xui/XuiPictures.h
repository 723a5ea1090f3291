#pragma once
// The widget scene with pictures made in memory and kept as sprite frames,
// runs of frames of the fixed headless step (1/60 s), one-touch drags and the
// quads of the last frame's record.
#include <string>
#include <vector>

#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "XuiFixture.h"
#include "renderer/CCGL.h"
#include "renderer/CCTexture2D.h"

namespace xuitest {

class PictureScene : public XuiScene {
protected:
    void TearDown() override {
        for (const std::string& name : frames_) cocos2d::SpriteFrameCache::getInstance()->removeSpriteFrameByName(name);
        XuiScene::TearDown();
    }

    // A sprite frame `name` of a plain picture w x h.
    void picture(const std::string& name, int w, int h) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 4), 200);
        auto* texture = new cocos2d::Texture2D();
        texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), cocos2d::PixelFormat::RGBA8888, w,
                              h, cocos2d::Size(static_cast<float>(w), static_cast<float>(h)));
        const cocos2d::Rect rect(0, 0, static_cast<float>(w), static_cast<float>(h));
        cocos2d::SpriteFrameCache::getInstance()->addSpriteFrame(
            cocos2d::SpriteFrame::createWithTexture(texture, rect), name);
        texture->release();
        frames_.push_back(name);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    // One touch per frame along `points`: began at the first, moved through
    // the middle ones, ended at the last.
    void drag(const std::vector<cocos2d::Vec2>& points) {
        for (size_t i = 0; i < points.size(); ++i) {
            auto phase = i == 0                   ? cocos2d::TouchInput::Phase::BEGAN
                         : i + 1 == points.size() ? cocos2d::TouchInput::Phase::ENDED
                                                  : cocos2d::TouchInput::Phase::MOVED;
            step(phase, points[i].x, points[i].y);
        }
    }

    // The quad commands of the last frame drawn for nodes of class `cls`.
    static std::vector<const cocos2d::GLRecord*> quadsOf(const std::string& cls) {
        std::vector<const cocos2d::GLRecord*> out;
        for (const cocos2d::GLRecord& e : cocos2d::GL::getRecord())
            if (e.type == cocos2d::GLRecord::Type::Command && e.kind == "quad" && e.nodeClass == cls) out.push_back(&e);
        return out;
    }

    std::vector<std::string> frames_;
};

}  // namespace xuitest
