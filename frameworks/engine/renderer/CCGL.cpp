#include "renderer/CCGL.h"

#include <GL/glew.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "base/ccLog.h"

namespace cocos2d {

const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{glconst::ONE, glconst::ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{glconst::SRC_ALPHA, glconst::ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::DISABLE{glconst::ONE, glconst::ZERO};
const BlendFunc BlendFunc::ADDITIVE{glconst::SRC_ALPHA, glconst::ONE};

namespace {

// A runaway frame must not eat memory: past this the frame stops recording.
constexpr size_t kMaxRecordPerFrame = 2000000;

// What a live texture was made with, for the record of its deletion.
struct TextureInfo {
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::NONE;
    size_t bytes = 0;
};

struct ProgramInfo {
    std::string name;
    std::vector<std::string> uniforms;  // recorded programs: location = index
};

struct State {
    bool context = false;
    unsigned int generation = 0;
    bool recordingInWindow = false;
    int recordingForced = -1;  // -1: the back end's default
    unsigned int frame = 0;
    std::vector<GLRecord> record;
    bool recordFull = false;
    FILE* jsonFile = nullptr;
    bool jsonChecked = false;

    // What was last set; a state not known must reach GL on its next set.
    bool programKnown = false, textureKnown = false, blendKnown = false;
    uint32_t program = 0;
    uint32_t texture = 0;
    BlendFunc blend;
    bool scissor = false;
    GLBox scissorBox;
    GLBox viewport;

    uint32_t nextRecordedId = 1;
    std::unordered_map<uint32_t, TextureInfo> liveTextures;
    std::unordered_map<uint32_t, ProgramInfo> programs;

    // OpenGL buffers: the one vertex buffer (its store's size and the bytes
    // the frame's draws took of it) and the quad indices.
    GLuint vbo = 0;
    size_t vboBytes = 0, vboUsed = 0;
    GLuint ibo = 0;
    size_t iboQuads = 0;
};

State& st() {
    static State* s = new State();  // outlives static teardown: textures may be freed late
    return *s;
}

void forget(State& s) { s.programKnown = s.textureKnown = s.blendKnown = false; }

bool recording() {
    const State& s = st();
    if (s.recordingForced >= 0) return s.recordingForced != 0;
    return !s.context || s.recordingInWindow;
}

void openJson() {
    State& s = st();
    if (s.jsonChecked) return;
    s.jsonChecked = true;
    const char* path = getenv("DORV_GL_RECORD");
    if (!path || !*path) return;
    s.jsonFile = fopen(path, "w");
    if (!s.jsonFile) log("GL: cannot open the record file %s", path);
}

void push(GLRecord&& e) {
    State& s = st();
    if (!recording()) return;
    if (s.record.size() >= kMaxRecordPerFrame) {
        if (!s.recordFull) log("GL: frame %u recorded %zu entries, recording stops for this frame", s.frame,
                               s.record.size());
        s.recordFull = true;
        return;
    }
    e.frame = s.frame;
    openJson();
    if (s.jsonFile) {
        std::string line = e.toJson();
        line.push_back('\n');
        fwrite(line.data(), 1, line.size(), s.jsonFile);
    }
    s.record.push_back(std::move(e));
}

GLRecord entry(GLRecord::Type t) {
    GLRecord e;
    e.type = t;
    return e;
}

// A texture's deletion, with what it was made with when it is known.
GLRecord textureDelete(uint32_t id, const TextureInfo* info) {
    GLRecord e = entry(GLRecord::Type::TextureDelete);
    e.id = id;
    if (info) {
        e.width = info->width;
        e.height = info->height;
        e.format = info->format;
        e.bytes = info->bytes;
    }
    return e;
}

const char* typeName(GLRecord::Type t) {
    switch (t) {
    case GLRecord::Type::Command: return "command";
    case GLRecord::Type::UseProgram: return "program";
    case GLRecord::Type::BindTexture: return "texture";
    case GLRecord::Type::Blend: return "blend";
    case GLRecord::Type::Scissor: return "scissor";
    case GLRecord::Type::ScissorBox: return "scissorBox";
    case GLRecord::Type::Viewport: return "viewport";
    case GLRecord::Type::Clear: return "clear";
    case GLRecord::Type::Draw: return "draw";
    case GLRecord::Type::TextureCreate: return "textureCreate";
    case GLRecord::Type::TextureDelete: return "textureDelete";
    case GLRecord::Type::ProgramCreate: return "programCreate";
    case GLRecord::Type::ProgramDelete: return "programDelete";
    }
    return "?";
}

void jsonString(std::string& out, const std::string& s) {
    out.push_back('"');
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char buf[8];
            snprintf(buf, sizeof(buf), "\\u%04x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
}

void jsonVertex(std::string& out, const V3F_C4B_T2F& v) {
    char buf[160];
    snprintf(buf, sizeof(buf), "[%g,%g,%g,%g,%u,%u,%u,%u]", v.vertices.x, v.vertices.y, v.texCoords.u,
             v.texCoords.v, v.colors.r, v.colors.g, v.colors.b, v.colors.a);
    out += buf;
}

void jsonBox(std::string& out, const GLBox& b) {
    char buf[96];
    snprintf(buf, sizeof(buf), "[%d,%d,%d,%d]", b.x, b.y, b.width, b.height);
    out += buf;
}

struct GLFormat {
    GLenum format;
    GLenum type;
    int bytesPerPixel;
};

bool glFormatOf(PixelFormat f, GLFormat* out) {
    switch (f) {
    case PixelFormat::RGBA8888: *out = {GL_RGBA, GL_UNSIGNED_BYTE, 4}; return true;
    case PixelFormat::RGB888: *out = {GL_RGB, GL_UNSIGNED_BYTE, 3}; return true;
    case PixelFormat::A8: *out = {GL_ALPHA, GL_UNSIGNED_BYTE, 1}; return true;
    case PixelFormat::I8: *out = {GL_LUMINANCE, GL_UNSIGNED_BYTE, 1}; return true;
    case PixelFormat::AI88: *out = {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2}; return true;
    case PixelFormat::RGB565: *out = {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2}; return true;
    case PixelFormat::RGBA4444: *out = {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2}; return true;
    case PixelFormat::RGB5A1: *out = {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2}; return true;
    default: return false;
    }
}

// The attributes read the vertex buffer from byte `at` on.
void setVertexPointers(size_t at) {
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    auto offset = [at](size_t field) { return reinterpret_cast<void*>(at + field); };
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(V3F_C4B_T2F, texCoords)));
}

// A software rasteriser (Mesa's llvmpipe, which Xvfb offers) bins a frame's
// triangles in heap blocks that it frees as the next frame starts; the C
// library gave the top of its heap back to the system at each such free and
// took it again, page faults and all, while the next frame was binned (4 MB
// and two dozen brk calls a frame for 10,000 quads, a sixth of the frame).
// The heap keeps up to kHeapTopKept of free top instead.
constexpr int kHeapTopKept = 64 << 20;

void keepHeapTop() {
#if defined(__GLIBC__)
    static bool done = false;
    if (!done) mallopt(M_TRIM_THRESHOLD, kHeapTopKept);
    done = true;
#endif
}

// Where the next vertices go in the one vertex buffer, its room made. The
// buffer keeps its store from draw to draw and frame to frame: asking GL for
// a fresh store at every draw made the driver free and allocate it each
// time (a megabyte for 10,000 quads), which the C library answered by
// shrinking and growing its heap, page faults and all, every frame. Draws of
// a frame go one after another, so none overwrites what an earlier draw of
// the frame reads; the store grows (and never shrinks) until a whole frame
// fits, up to kVertexBytesSoftMax, past which a frame wraps to the start.
constexpr size_t kVertexBytesSoftMax = 16u << 20;

size_t vertexRoom(size_t bytes) {
    State& s = st();
    if (!s.vbo) glGenBuffers(1, &s.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    if (s.vboUsed + bytes > s.vboBytes) {
        // Room for the frame so far and these; past the soft maximum, for
        // these alone, from the start.
        const size_t want = s.vboUsed + bytes <= kVertexBytesSoftMax ? s.vboUsed + bytes : bytes;
        if (want > s.vboBytes) {
            size_t n = std::max<size_t>(s.vboBytes, 64u << 10);
            while (n < want) n *= 2;
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n), nullptr, GL_DYNAMIC_DRAW);
            s.vboBytes = n;
        }
        s.vboUsed = 0;
    }
    const size_t at = s.vboUsed;
    s.vboUsed += bytes;
    return at;
}

void writeVertices(size_t at, const void* data, size_t bytes) {
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes), data);
}

void ensureQuadIndices(size_t quads) {
    State& s = st();
    if (!s.ibo) glGenBuffers(1, &s.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
    if (quads <= s.iboQuads) return;
    size_t n = s.iboQuads ? s.iboQuads : 1024;
    while (n < quads) n *= 2;
    std::vector<GLuint> idx(n * 6);
    for (size_t q = 0; q < n; ++q) {
        GLuint b = static_cast<GLuint>(q * 4);
        GLuint* i = &idx[q * 6];
        i[0] = b;      // tl
        i[1] = b + 1;  // bl
        i[2] = b + 2;  // tr
        i[3] = b + 2;  // tr
        i[4] = b + 1;  // bl
        i[5] = b + 3;  // br
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(GLuint)), idx.data(),
                 GL_STATIC_DRAW);
    s.iboQuads = n;
}

}  // namespace

std::string GLRecord::toJson() const {
    std::string out;
    out.reserve(128 + quads.size() * 200);
    char buf[256];
    snprintf(buf, sizeof(buf), "{\"frame\":%u,\"type\":\"%s\"", frame, typeName(type));
    out += buf;
    switch (type) {
    case Type::Command:
        out += ",\"kind\":";
        jsonString(out, kind);
        snprintf(buf, sizeof(buf), ",\"globalZ\":%g,\"node\":{\"id\":%u,\"class\":", globalZ, nodeId);
        out += buf;
        jsonString(out, nodeClass);
        snprintf(buf, sizeof(buf), ",\"tag\":%d,\"name\":", nodeTag);
        out += buf;
        jsonString(out, nodeName);
        snprintf(buf, sizeof(buf), "},\"program\":%u,\"programName\":", program);
        out += buf;
        jsonString(out, name);
        snprintf(buf, sizeof(buf), ",\"texture\":%u,\"textureKey\":", texture);
        out += buf;
        jsonString(out, textureKey);
        snprintf(buf, sizeof(buf), ",\"blend\":[%u,%u],\"quads\":[", blend.src, blend.dst);
        out += buf;
        for (size_t q = 0; q < quads.size(); ++q) {
            if (q) out.push_back(',');
            out.push_back('[');
            const V3F_C4B_T2F* v = &quads[q].tl;
            for (int k = 0; k < 4; ++k) {
                if (k) out.push_back(',');
                jsonVertex(out, v[k]);
            }
            out.push_back(']');
        }
        out += "],\"triangles\":[";
        for (size_t t = 0; t < triangles.size(); ++t) {
            if (t) out.push_back(',');
            jsonVertex(out, triangles[t]);
        }
        out.push_back(']');
        break;
    case Type::UseProgram:
    case Type::ProgramCreate:
        snprintf(buf, sizeof(buf), ",\"id\":%u,\"name\":", id);
        out += buf;
        jsonString(out, name);
        break;
    case Type::BindTexture:
    case Type::ProgramDelete:
        snprintf(buf, sizeof(buf), ",\"id\":%u", id);
        out += buf;
        break;
    case Type::Blend:
        snprintf(buf, sizeof(buf), ",\"blend\":[%u,%u]", blend.src, blend.dst);
        out += buf;
        break;
    case Type::Scissor:
        out += enabled ? ",\"enabled\":true" : ",\"enabled\":false";
        break;
    case Type::ScissorBox:
    case Type::Viewport:
        out += ",\"box\":";
        jsonBox(out, box);
        break;
    case Type::Clear:
        snprintf(buf, sizeof(buf), ",\"color\":[%g,%g,%g,%g]", color.r, color.g, color.b, color.a);
        out += buf;
        break;
    case Type::Draw:
        snprintf(buf, sizeof(buf), ",\"primitive\":\"%s\",\"count\":%zu", primitive.c_str(), count);
        out += buf;
        break;
    case Type::TextureCreate:
    case Type::TextureDelete:
        snprintf(buf, sizeof(buf), ",\"id\":%u,\"width\":%d,\"height\":%d,\"format\":%d,\"bytes\":%zu", id, width,
                 height, static_cast<int>(format), bytes);
        out += buf;
        break;
    }
    out.push_back('}');
    return out;
}

// --- back ends ---------------------------------------------------------------

void GL::contextCreated() {
    State& s = st();
    s.context = true;
    ++s.generation;
    // Recorded objects have no GL counterpart; their ids must not alias GL's.
    s.liveTextures.clear();
    s.programs.clear();
    forget(s);
    s.vbo = s.ibo = 0;
    s.vboBytes = s.vboUsed = s.iboQuads = 0;
    const char* path = getenv("DORV_GL_RECORD");
    if (path && *path) s.recordingInWindow = true;
    keepHeapTop();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
}

void GL::contextDestroyed() {
    State& s = st();
    // The context takes its objects along; later deletes of their ids are
    // only recorded.
    s.context = false;
    ++s.generation;
    forget(s);
    s.liveTextures.clear();
    s.programs.clear();
    s.vbo = s.ibo = 0;
    s.vboBytes = s.vboUsed = s.iboQuads = 0;
}

bool GL::hasContext() { return st().context; }
unsigned int GL::getContextGeneration() { return st().generation; }

std::string GL::getVersion() {
    if (!st().context) return std::string();
    const GLubyte* v = glGetString(GL_VERSION);
    return v ? reinterpret_cast<const char*>(v) : "";
}
void GL::setRecording(bool on) { st().recordingForced = on ? 1 : 0; }
void GL::resetRecording() { st().recordingForced = -1; }
bool GL::isRecording() { return recording(); }

// --- frames ------------------------------------------------------------------

void GL::beginFrame() {
    State& s = st();
    ++s.frame;
    s.vboUsed = 0;
    s.record.clear();
    s.recordFull = false;
    forget(s);
}

void GL::endFrame() {
    State& s = st();
    if (s.jsonFile) fflush(s.jsonFile);
}

unsigned int GL::getFrame() { return st().frame; }
const std::vector<GLRecord>& GL::getRecord() { return st().record; }
void GL::clearRecord() { st().record.clear(); }
void GL::recordCommand(GLRecord e) {
    e.type = GLRecord::Type::Command;
    push(std::move(e));
}

// --- state -------------------------------------------------------------------

void GL::useProgram(uint32_t program) {
    State& s = st();
    if (s.programKnown && s.program == program) return;
    s.programKnown = true;
    s.program = program;
    if (s.context) glUseProgram(program);
    if (!recording()) return;  // the name copy would allocate on every switch
    GLRecord e = entry(GLRecord::Type::UseProgram);
    e.id = program;
    auto it = s.programs.find(program);
    if (it != s.programs.end()) e.name = it->second.name;
    push(std::move(e));
}

uint32_t GL::getProgram() { return st().program; }

void GL::bindTexture(uint32_t texture) {
    State& s = st();
    if (s.textureKnown && s.texture == texture) return;
    s.textureKnown = true;
    s.texture = texture;
    if (s.context) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    GLRecord e = entry(GLRecord::Type::BindTexture);
    e.id = texture;
    push(std::move(e));
}

uint32_t GL::getBoundTexture() { return st().texture; }

void GL::setBlend(const BlendFunc& blend) {
    State& s = st();
    if (s.blendKnown && s.blend == blend) return;
    s.blendKnown = true;
    s.blend = blend;
    if (s.context) {
        if (blend == BlendFunc::DISABLE) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(blend.src, blend.dst);
        }
    }
    GLRecord e = entry(GLRecord::Type::Blend);
    e.blend = blend;
    push(std::move(e));
}

BlendFunc GL::getBlend() { return st().blend; }

void GL::enableScissor(bool enabled) {
    State& s = st();
    s.scissor = enabled;
    if (s.context) {
        if (enabled)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
    }
    GLRecord e = entry(GLRecord::Type::Scissor);
    e.enabled = enabled;
    push(std::move(e));
}

bool GL::isScissorEnabled() { return st().scissor; }

void GL::setScissorBox(const GLBox& box) {
    State& s = st();
    s.scissorBox = box;
    if (s.context) glScissor(box.x, box.y, box.width, box.height);
    GLRecord e = entry(GLRecord::Type::ScissorBox);
    e.box = box;
    push(std::move(e));
}

GLBox GL::getScissorBox() { return st().scissorBox; }

void GL::setViewport(const GLBox& box) {
    State& s = st();
    s.viewport = box;
    if (s.context) glViewport(box.x, box.y, box.width, box.height);
    GLRecord e = entry(GLRecord::Type::Viewport);
    e.box = box;
    push(std::move(e));
}

GLBox GL::getViewport() { return st().viewport; }

void GL::clear(const Color4F& color) {
    State& s = st();
    if (s.context) {
        // A scissor left on would clear only its box.
        if (s.scissor) glDisable(GL_SCISSOR_TEST);
        glClearColor(color.r, color.g, color.b, color.a);
        glClear(GL_COLOR_BUFFER_BIT);  // 2-D only: no depth buffer to clear
        if (s.scissor) glEnable(GL_SCISSOR_TEST);
    }
    GLRecord e = entry(GLRecord::Type::Clear);
    e.color = color;
    push(std::move(e));
}

// --- textures ----------------------------------------------------------------

bool GL::isTextureFormatSupported(PixelFormat format) {
    GLFormat f;
    return glFormatOf(format, &f);
}

uint32_t GL::uploadTexture(uint32_t id, int width, int height, PixelFormat format, const void* pixels,
                           size_t bytes) {
    State& s = st();
    GLFormat f;
    if (!glFormatOf(format, &f)) {
        log("GL: texture format %d cannot be uploaded", static_cast<int>(format));
        return 0;
    }
    if (width <= 0 || height <= 0 ||
        bytes < static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(f.bytesPerPixel)) {
        log("GL: texture %dx%d refused: %zu bytes of pixels", width, height, bytes);
        return 0;
    }
    auto live = id != 0 ? s.liveTextures.find(id) : s.liveTextures.end();
    const bool replace = live != s.liveTextures.end();
    if (replace) push(textureDelete(id, &live->second));
    if (s.context) {
        GLuint name = replace ? id : 0;
        if (!replace) glGenTextures(1, &name);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.format), width, height, 0, f.format, f.type, pixels);
        // The binding changed behind the cache.
        glBindTexture(GL_TEXTURE_2D, s.textureKnown ? s.texture : 0);
        id = name;
    } else if (!replace) {
        id = s.nextRecordedId++;
    }
    s.liveTextures[id] = TextureInfo{width, height, format, bytes};
    GLRecord c = entry(GLRecord::Type::TextureCreate);
    c.id = id;
    c.width = width;
    c.height = height;
    c.format = format;
    c.bytes = bytes;
    push(std::move(c));
    return id;
}

void GL::deleteTexture(uint32_t id) {
    State& s = st();
    if (id == 0) return;
    auto live = s.liveTextures.find(id);
    if (live != s.liveTextures.end() && s.context) {
        GLuint name = id;
        glDeleteTextures(1, &name);
    }
    if (s.texture == id) s.textureKnown = false;
    push(textureDelete(id, live != s.liveTextures.end() ? &live->second : nullptr));
    if (live != s.liveTextures.end()) s.liveTextures.erase(live);
}

// --- programs ----------------------------------------------------------------

namespace {
GLuint compileStage(GLenum stage, const std::string& source, std::string* errorLog) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint len = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
    std::string text2(static_cast<size_t>(len > 0 ? len : 1), '\0');
    glGetShaderInfoLog(shader, len, nullptr, &text2[0]);
    if (errorLog) *errorLog = text2.c_str();
    glDeleteShader(shader);
    return 0;
}
}  // namespace

uint32_t GL::createProgram(const std::string& name, const std::string& vertexSource,
                           const std::string& fragmentSource, std::string* errorLog) {
    State& s = st();
    uint32_t id = 0;
    if (s.context) {
        GLuint vs = compileStage(GL_VERTEX_SHADER, vertexSource, errorLog);
        if (!vs) return 0;
        GLuint fs = compileStage(GL_FRAGMENT_SHADER, fragmentSource, errorLog);
        if (!fs) {
            glDeleteShader(vs);
            return 0;
        }
        GLuint p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        // Flagged for deletion now, freed with the program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        id = p;
    } else {
        id = s.nextRecordedId++;
    }
    s.programs[id].name = name;
    GLRecord e = entry(GLRecord::Type::ProgramCreate);
    e.id = id;
    e.name = name;
    push(std::move(e));
    return id;
}

void GL::bindAttribLocation(uint32_t program, uint32_t index, const std::string& attribute) {
    if (st().context && program) glBindAttribLocation(program, index, attribute.c_str());
}

bool GL::linkProgram(uint32_t program, std::string* errorLog) {
    if (!program) return false;
    if (!st().context) return true;
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    GLint len = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &len);
    std::string text(static_cast<size_t>(len > 0 ? len : 1), '\0');
    glGetProgramInfoLog(program, len, nullptr, &text[0]);
    if (errorLog) *errorLog = text.c_str();
    return false;
}

int GL::getUniformLocation(uint32_t program, const std::string& uniform) {
    State& s = st();
    if (s.context) return glGetUniformLocation(program, uniform.c_str());
    auto it = s.programs.find(program);
    if (it == s.programs.end()) return -1;
    auto& names = it->second.uniforms;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == uniform) return static_cast<int>(i);
    names.push_back(uniform);
    return static_cast<int>(names.size() - 1);
}

void GL::setUniformMatrix4(int location, const float* m) {
    if (st().context && location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, m);
}

void GL::setUniformInt(int location, int value) {
    if (st().context && location >= 0) glUniform1i(location, value);
}

void GL::setUniformFloat4(int location, const float* v) {
    if (st().context && location >= 0) glUniform4fv(location, 1, v);
}

void GL::deleteProgram(uint32_t program) {
    State& s = st();
    if (!program) return;
    if (s.programs.erase(program) && s.context) glDeleteProgram(program);
    if (s.program == program) s.programKnown = false;
    GLRecord e = entry(GLRecord::Type::ProgramDelete);
    e.id = program;
    push(std::move(e));
}

std::string GL::getProgramName(uint32_t program) {
    auto it = st().programs.find(program);
    return it == st().programs.end() ? std::string() : it->second.name;
}

void GL::setProgramName(uint32_t program, const std::string& name) {
    auto it = st().programs.find(program);
    if (it != st().programs.end()) it->second.name = name;
}

// --- drawing -----------------------------------------------------------------

void GL::drawQuads(const V3F_C4B_T2F_Quad* quads, size_t count) {
    const QuadRun run{quads, count};
    drawQuads(&run, 1);
}

void GL::drawQuads(const QuadRun* runs, size_t runCount) {
    size_t count = 0;
    for (size_t i = 0; i < runCount; ++i) count += runs[i].count;
    if (!count) return;
    State& s = st();
    if (s.context) {
        size_t at = vertexRoom(count * sizeof(V3F_C4B_T2F_Quad));
        setVertexPointers(at);
        for (size_t i = 0; i < runCount; ++i) {
            const size_t bytes = runs[i].count * sizeof(V3F_C4B_T2F_Quad);
            if (bytes) writeVertices(at, runs[i].quads, bytes);
            at += bytes;
        }
        ensureQuadIndices(count);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT, nullptr);
    }
    GLRecord e = entry(GLRecord::Type::Draw);
    e.primitive = "quads";
    e.count = count;
    push(std::move(e));
}

void GL::drawTriangles(const V3F_C4B_T2F* vertices, size_t count) {
    if (!count) return;
    State& s = st();
    if (s.context) {
        const size_t bytes = count * sizeof(V3F_C4B_T2F);
        const size_t at = vertexRoom(bytes);
        writeVertices(at, vertices, bytes);
        setVertexPointers(at);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    }
    GLRecord e = entry(GLRecord::Type::Draw);
    e.primitive = "triangles";
    e.count = count;
    push(std::move(e));
}

void GL::flush() {
    if (st().context) glFlush();
}

Color4B GL::readPixel(int x, int y) {
    Color4B c;
    if (!st().context) return c;
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return Color4B(rgba[0], rgba[1], rgba[2], rgba[3]);
}

}  // namespace cocos2d
