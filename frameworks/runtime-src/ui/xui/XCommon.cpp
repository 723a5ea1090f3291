#include "ui/xui/XCommon.h"

#include "2d/CCNode.h"
#include "2d/CCSprite.h"
#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "base/ccUTF8.h"
#include "os/Process.h"
#include "platform/CCFileUtils.h"
#include "renderer/CCGLProgram.h"
#include "ui/xui/XScale9Sprite.h"

namespace cocos2d {
namespace xui {

const char* const XCommon::GREY_PROGRAM_NAME = "XuiShaderPositionTextureGray";

namespace {

const char* kGreyVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
void main() {
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Equal weights of 0.4, not luminance weights: light colours clip to white,
// and the vertex colour (tint, fade) is not applied.
const char* kGreyFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main() {
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    float grey = 0.4 * c.r + 0.4 * c.g + 0.4 * c.b;
    gl_FragColor = vec4(grey, grey, grey, c.w);
}
)";

SpriteFrame* frameNamed(const std::string& name, bool fromFrame) {
    return fromFrame ? SpriteFrameCache::getInstance()->getSpriteFrameByName(name) : nullptr;
}

// Trailing bytes announced by a lead byte; continuation bytes step alone.
int trailingBytes(unsigned char b) {
    if (b < 0xC0) return 0;
    if (b < 0xE0) return 1;
    if (b < 0xF0) return 2;
    if (b < 0xF8) return 3;
    if (b < 0xFC) return 4;
    return 5;
}

int unitWidth(char16_t u) { return isCJKUnicode(u) ? 2 : 1; }

}  // namespace

// Made on first use and kept to the end of the process, never destroyed at
// exit: the scripts hold it, and a destructor run among the static ones could
// reach a script engine that is already gone.
XCommon* XCommon::getInstance() {
    static XCommon* instance = new XCommon();
    return instance;
}

bool XCommon::isTtfFont(const std::string& fontName) {
    auto it = _ttfFonts.find(fontName);
    if (it != _ttfFonts.end()) return it->second;
    const bool exists = FileUtils::getInstance()->isFileExist(fontName);
    _ttfFonts.emplace(fontName, exists);
    return exists;
}

Sprite* XCommon::createSprite(const std::string& name, bool fromFrame) {
    if (SpriteFrame* frame = frameNamed(name, fromFrame)) return Sprite::createWithSpriteFrame(frame);
    return Sprite::create(name);
}

XScale9Sprite* XCommon::createSprite9S(const std::string& name, const Rect& capInsets, bool fromFrame) {
    if (SpriteFrame* frame = frameNamed(name, fromFrame)) return XScale9Sprite::createWithSpriteFrame(frame, capInsets);
    return XScale9Sprite::create(capInsets, name);
}

void XCommon::updateSprite(Sprite* sprite, const std::string& name, bool fromFrame) {
    if (!sprite) return;
    if (SpriteFrame* frame = frameNamed(name, fromFrame))
        sprite->setSpriteFrame(frame);
    else
        sprite->setTexture(name);
}

void XCommon::updateSprite9S(XScale9Sprite* sprite, const std::string& name, const Rect& capInsets, bool fromFrame) {
    if (!sprite) return;
    if (SpriteFrame* frame = frameNamed(name, fromFrame))
        sprite->initWithSpriteFrame(frame, capInsets);
    else
        sprite->initWithFile(capInsets, name);
}

double XCommon::getHighPrecisionTime() { return os::monotonicSeconds(); }

void XCommon::makeGrey(Node* node, bool grey) {
    if (!node) return;
    GLProgramCache* cache = GLProgramCache::getInstance();
    if (!grey) {
        node->setGLProgram(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        return;
    }
    GLProgram* program = cache->getGLProgram(GREY_PROGRAM_NAME);
    if (!program) {
        program = GLProgram::createWithByteArrays(kGreyVert, kGreyFrag);
        if (!program) return;
        program->bindAttribLocation(GLProgram::ATTRIBUTE_NAME_POSITION, GLProgram::VERTEX_ATTRIB_POSITION);
        program->bindAttribLocation(GLProgram::ATTRIBUTE_NAME_COLOR, GLProgram::VERTEX_ATTRIB_COLOR);
        program->bindAttribLocation(GLProgram::ATTRIBUTE_NAME_TEX_COORD, GLProgram::VERTEX_ATTRIB_TEX_COORD);
        program->updateUniforms();
        cache->addGLProgram(program, GREY_PROGRAM_NAME);
    }
    node->setGLProgram(program);
}

int XCommon::utf8CharCount(const std::string& text) {
    return static_cast<int>(StringUtils::getCharacterCountInUTF8String(text));
}

int XCommon::utf8FontCount(const std::string& text) {
    std::u16string units;
    if (!StringUtils::UTF8ToUTF16(text, units)) return 0;
    int width = 0;
    for (char16_t u : units) width += unitWidth(u);
    return width;
}

std::string XCommon::utf8TruncateByByteCount(const std::string& text, int maxBytes) {
    if (maxBytes >= 0 && static_cast<size_t>(maxBytes) >= text.size()) return text;
    size_t walked = 0;
    const size_t limit = maxBytes > 0 ? static_cast<size_t>(maxBytes) : 0;
    while (walked < text.size()) {
        const size_t step = 1 + static_cast<size_t>(trailingBytes(static_cast<unsigned char>(text[walked])));
        if (walked + step > limit) break;
        walked += step;
    }
    return text.substr(0, walked);
}

std::string XCommon::utf8TruncateByCharCount(const std::string& text, int maxChars) {
    std::u16string units;
    StringUtils::UTF8ToUTF16(text, units);
    if (static_cast<long long>(maxChars) >= static_cast<long long>(units.size())) return text;
    // A negative limit keeps every unit, converted back. A cut between the
    // halves of a surrogate pair moves back before the pair: half a pair
    // would make the whole result empty.
    const size_t keep = maxChars < 0 ? units.size() : StringUtils::cutBeforePair(units, static_cast<size_t>(maxChars));
    std::string out;
    StringUtils::UTF16ToUTF8(units.substr(0, keep), out);
    return out;
}

std::string XCommon::utf8TruncateByFontCount(const std::string& text, int maxWidth) {
    std::u16string units;
    StringUtils::UTF8ToUTF16(text, units);
    if (static_cast<long long>(maxWidth) >= 2 * static_cast<long long>(units.size())) return text;
    // The budget is compared unsigned: a negative limit keeps everything.
    unsigned int budget = static_cast<unsigned int>(maxWidth);
    size_t kept = 0;
    for (; kept < units.size(); ++kept) {
        const unsigned int w = static_cast<unsigned int>(unitWidth(units[kept]));
        if (w > budget) break;
        budget -= w;
    }
    // Each half of a pair counts one, but the cut never separates them.
    kept = StringUtils::cutBeforePair(units, kept);
    std::string out;
    StringUtils::UTF16ToUTF8(units.substr(0, kept), out);
    return out;
}

}  // namespace xui
}  // namespace cocos2d
