/*
 * Turns shader source text into programs of the GL layer and shares them by key. A program keeps
 * its expanded sources and attribute bindings, so that it can be compiled and linked again when
 * the context generation has moved on; this happens lazily, on the next call that goes through
 * ensureBuilt. The first build runs in a fixed order: init, optional extra attribute bindings,
 * link, then updateUniforms. The cache holds one reference to each of its programs and fills
 * itself with two built-in ones when first asked for.
 */
#include "renderer/CCGLProgram.h"

#include "base/CCDirector.h"
#include "base/ccLog.h"
#include "renderer/CCGL.h"

namespace cocos2d {

const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::UNIFORM_NAME_P_MATRIX = "CC_PMatrix";
const char* const GLProgram::UNIFORM_NAME_MV_MATRIX = "CC_MVMatrix";
const char* const GLProgram::UNIFORM_NAME_MVP_MATRIX = "CC_MVPMatrix";
const char* const GLProgram::UNIFORM_NAME_SAMPLER0 = "CC_Texture0";

namespace {
// Only the projection is applied here, so positions must arrive with the model-view transform
// already done. The CC_ uniforms are declared by the text that desktopSource puts in front.
const char* kPositionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* kPositionTextureColorFrag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
}
)";

const char* kPositionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
void main() {
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const char* kPositionColorFrag = R"(
varying lowp vec4 v_fragmentColor;
void main() {
    gl_FragColor = v_fragmentColor;
}
)";

GLProgramCache* s_programCache = nullptr;
}  // namespace

// The prelude starts with #version, which GLSL requires ahead of everything but comments and white
// space, so a caller's source must not bring its own. Null yields the prelude alone.
std::string GLProgram::desktopSource(const char* source) {
    // Desktop GLSL 1.20 knows no precision qualifiers; sources written for
    // GL ES use them freely, so they are defined away.
    std::string out =
        "#version 120\n"
        "#define lowp\n#define mediump\n#define highp\n"
        "uniform mat4 CC_PMatrix;\n"
        "uniform mat4 CC_MVMatrix;\n"
        "uniform mat4 CC_MVPMatrix;\n"
        "uniform sampler2D CC_Texture0;\n";
    // Restarts the line numbering, so that compiler messages count from the caller's text and not
    // from the prelude.
    out += "#line 1\n";
    out += source ? source : "";
    return out;
}

GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray) {
    auto* p = new GLProgram();
    if (p->initWithByteArrays(vShaderByteArray, fShaderByteArray) && p->link()) {
        p->updateUniforms();
        p->autorelease();
        return p;
    }
    // Never autoreleased on this path, so the failed object is deleted directly.
    delete p;
    return nullptr;
}

GLProgram::GLProgram() = default;

// An id means something only in the generation that made it. With id 3 built in generation 1 and
// the layer now at 2, this is false, and 3 must be neither used nor deleted, since it may by now
// belong to another object.
bool GLProgram::builtInThisContext() const { return _program && _generation == GL::getContextGeneration(); }

GLProgram::~GLProgram() {
    if (builtInThisContext()) GL::deleteProgram(_program);
}

void GLProgram::setName(const std::string& name) {
    _name = name;
    if (builtInThisContext()) GL::setProgramName(_program, name);
}

bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray) {
    if (!vShaderByteArray || !fShaderByteArray) {
        log("GLProgram::initWithByteArrays shader source is null");
        return false;
    }
    // Stored already expanded; a rebuild hands these strings over as they are, without a second
    // prelude.
    _vertexSource = desktopSource(vShaderByteArray);
    _fragmentSource = desktopSource(fShaderByteArray);
    // Resets the list to the defaults, so custom bindings have to be added after this call and
    // before link.
    _attributes = {{ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION},
                   {ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR},
                   {ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD}};
    _linked = false;
    return build();
}

bool GLProgram::build() {
    if (builtInThisContext()) GL::deleteProgram(_program);
    _program = 0;
    std::string error;
    _program = GL::createProgram(_name, _vertexSource, _fragmentSource, &error);
    // Taken on failure too, but a zero id still counts as not built, so the next ensureBuilt
    // compiles again.
    _generation = GL::getContextGeneration();
    if (!_program) {
        log("GLProgram: shader compile failed: %s", error.c_str());
        return false;
    }
    // OpenGL applies attribute bindings at link time, hence before link; replaying the list gives
    // a rebuilt program the same vertex layout.
    for (const auto& a : _attributes) GL::bindAttribLocation(_program, a.second, a.first);
    return true;
}

// Records the binding for later rebuilds as well as passing it on. A known name has its index
// replaced, so each name keeps one entry. On a program that is already linked, OpenGL honours the
// change only after another link.
void GLProgram::bindAttribLocation(const std::string& attributeName, uint32_t index) {
    for (auto& a : _attributes) {
        if (a.first == attributeName) {
            a.second = index;
            GL::bindAttribLocation(_program, index, attributeName);
            return;
        }
    }
    _attributes.emplace_back(attributeName, index);
    GL::bindAttribLocation(_program, index, attributeName);
}

bool GLProgram::link() {
    std::string error;
    _linked = GL::linkProgram(_program, &error);
    if (!_linked) log("GLProgram: link failed: %s", error.c_str());
    return _linked;
}

void GLProgram::updateUniforms() {
    _uniformP = GL::getUniformLocation(_program, UNIFORM_NAME_P_MATRIX);
    _uniformMV = GL::getUniformLocation(_program, UNIFORM_NAME_MV_MATRIX);
    _uniformMVP = GL::getUniformLocation(_program, UNIFORM_NAME_MVP_MATRIX);
    _uniformSampler = GL::getUniformLocation(_program, UNIFORM_NAME_SAMPLER0);
    if (_uniformSampler >= 0) {
        // Integer uniforms go to the program in use, so this one is bound first and stays bound
        // afterwards. The value 0 is the texture unit the sampler reads.
        GL::useProgram(_program);
        GL::setUniformInt(_uniformSampler, 0);
    }
}

// Rebuilding assigns a new id and looks the built-in uniform locations up again. Without stored
// sources, meaning before a successful init, there is nothing to build from.
bool GLProgram::ensureBuilt() {
    if (builtInThisContext()) return true;
    if (_vertexSource.empty()) return false;
    // The context the program was made in went away (or came after it).
    if (!build() || !link()) return false;
    updateUniforms();
    return true;
}

uint32_t GLProgram::getProgram() {
    ensureBuilt();
    return _program;
}

void GLProgram::use() {
    if (ensureBuilt()) GL::useProgram(_program);
}

void GLProgram::setUniformsForBuiltins() { setUniformsForBuiltins(Mat4::IDENTITY); }

// The values land in whichever program is in use, so call use() first.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    if (!ensureBuilt()) return;
    const Mat4 projection = Director::getInstance()->getProjectionMatrix();
    GL::setUniformMatrix4(_uniformP, projection.m);
    GL::setUniformMatrix4(_uniformMV, modelView.m);
    // Column-vector order: the model-view applies first, then the projection. With the identity
    // overload the product is just the projection.
    const Mat4 mvp = projection * modelView;
    GL::setUniformMatrix4(_uniformMVP, mvp.m);
}

// The location belongs to the current build; fetch it again after a context change instead of
// keeping it.
int GLProgram::getUniformLocation(const std::string& name) {
    if (!ensureBuilt()) return -1;
    return GL::getUniformLocation(_program, name);
}

void GLProgram::setUniformLocationWith1i(int location, int value) { GL::setUniformInt(location, value); }

void GLProgram::setUniformLocationWith4f(int location, float a, float b, float c, float d) {
    const float v[4] = {a, b, c, d};
    GL::setUniformFloat4(location, v);
}

void GLProgram::setUniformLocationWithMatrix4fv(int location, const float* matrix) {
    GL::setUniformMatrix4(location, matrix);
}

// --- cache -------------------------------------------------------------------

GLProgramCache* GLProgramCache::getInstance() {
    if (!s_programCache) {
        s_programCache = new GLProgramCache();
        s_programCache->loadDefaultGLPrograms();
    }
    return s_programCache;
}

void GLProgramCache::destroyInstance() {
    if (s_programCache) s_programCache->release();
    s_programCache = nullptr;
}

GLProgramCache::~GLProgramCache() {
    for (auto& e : _programs) e.second->release();
}

// The returned pointer is borrowed: a caller that keeps it beyond the cache's own reference must
// retain it.
GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    auto it = _programs.find(key);
    return it == _programs.end() ? nullptr : it->second;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    if (!program) {
        log("GLProgramCache::addGLProgram program == null");
        return;
    }
    // Retained before the old entry is released, so adding the same program again under its key
    // cannot destroy it in between.
    program->retain();
    if (program->getName().empty()) program->setName(key);
    auto it = _programs.find(key);
    if (it != _programs.end()) {
        it->second->release();
        it->second = program;
    } else {
        _programs.emplace(key, program);
    }
}

void GLProgramCache::loadDefaultGLPrograms() {
    const struct {
        const char* key;
        const char* vert;
        const char* frag;
    } builtIn[] = {
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, kPositionTextureColorVert, kPositionTextureColorFrag},
        {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, kPositionColorVert, kPositionColorFrag},
    };
    for (const auto& b : builtIn) {
        auto* p = new GLProgram();
        // Named before init because build passes the name to createProgram.
        p->setName(b.key);
        if (p->initWithByteArrays(b.vert, b.frag) && p->link()) {
            p->updateUniforms();
            addGLProgram(p, b.key);
        } else {
            log("GLProgramCache: built-in program %s failed", b.key);
        }
        // Drops the creation reference: a cached program lives on through the cache's retain, a
        // failed one is freed here.
        p->release();
    }
}

}  // namespace cocos2d
