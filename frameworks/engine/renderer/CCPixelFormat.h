#pragma once

namespace cocos2d {

// Pixel formats of images and textures, numbered as the engine's scripts and
// tools know them (RGB888 is 3). Only RGBA8888, RGB888 and A8 reach the GPU;
// images in any other layout are expanded to one of the first two at decode.
enum class PixelFormat {
    AUTO,
    BGRA8888,
    RGBA8888,
    RGB888,
    RGB565,
    A8,
    I8,
    AI88,
    RGBA4444,
    RGB5A1,
    PVRTC4,
    PVRTC4A,
    PVRTC2,
    PVRTC2A,
    ETC,
    S3TC_DXT1,
    S3TC_DXT3,
    S3TC_DXT5,
    ATC_RGB,
    ATC_EXPLICIT_ALPHA,
    ATC_INTERPOLATED_ALPHA,
    DEFAULT = AUTO,
    NONE = -1
};

}  // namespace cocos2d
