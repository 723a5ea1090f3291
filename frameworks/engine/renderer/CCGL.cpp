#include "renderer/CCGL.h"

#include <GL/glew.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdarg>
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

// The file has three parts: the OpenGL back end (the only code that calls
// GL), the recorder (the frame's entries and their JSON lines), and the GL
// calls of the header, which keep the state cache and hand each change to
// the back ends that run.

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

// A context came or went: the objects and buffers made before belong to
// neither it nor the recorder any more (recorded ids must not alias GL's),
// and the state cache no longer says what GL holds.
void resetContext(State& s, bool context) {
    s.context = context;
    ++s.generation;
    forget(s);
    s.liveTextures.clear();
    s.programs.clear();
    s.vbo = s.ibo = 0;
    s.vboBytes = s.vboUsed = s.iboQuads = 0;
}

// The file the record's JSON lines go to, or null.
const char* recordPath() {
    const char* path = getenv("DORV_GL_RECORD");
    return path && *path ? path : nullptr;
}

bool recording() {
    const State& s = st();
    if (s.recordingForced >= 0) return s.recordingForced != 0;
    return !s.context || s.recordingInWindow;
}

}  // namespace

// --- the OpenGL back end -----------------------------------------------------

namespace opengl {
namespace {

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

// The context is new: tightly packed pixel rows, 2-D drawing.
void start() {
    keepHeapTop();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
}

std::string version() {
    const GLubyte* v = glGetString(GL_VERSION);
    return v ? reinterpret_cast<const char*>(v) : "";
}

void enable(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

void useProgram(uint32_t program) { glUseProgram(program); }

void bindTexture(uint32_t texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void setBlend(const BlendFunc& blend) {
    const bool on = blend != BlendFunc::DISABLE;
    enable(GL_BLEND, on);
    if (on) glBlendFunc(blend.src, blend.dst);
}

void enableScissor(bool on) { enable(GL_SCISSOR_TEST, on); }
void setScissorBox(const GLBox& b) { glScissor(b.x, b.y, b.width, b.height); }
void setViewport(const GLBox& b) { glViewport(b.x, b.y, b.width, b.height); }

void clear(const Color4F& color, bool scissor) {
    // A scissor left on would clear only its box.
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);  // 2-D only: no depth buffer to clear
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

// Specifies texture `name` (0: a new one) and returns its name; the unit's
// binding is left at `bound`.
GLuint uploadTexture(GLuint name, int width, int height, const GLFormat& f, const void* pixels, GLuint bound) {
    if (!name) glGenTextures(1, &name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.format), width, height, 0, f.format, f.type, pixels);
    glBindTexture(GL_TEXTURE_2D, bound);
    return name;
}

void deleteTexture(GLuint name) { glDeleteTextures(1, &name); }

// Whether a shader's compile or a program's link succeeded; when not, its
// info log goes to `errorLog`. Both are asked the same way, each through its
// own pair of queries.
bool succeeded(GLuint object, GLenum status, PFNGLGETSHADERIVPROC getParameter, PFNGLGETSHADERINFOLOGPROC getLog,
               std::string* errorLog) {
    GLint ok = GL_FALSE;
    getParameter(object, status, &ok);
    if (ok == GL_TRUE) return true;
    if (errorLog) {
        GLint len = 0;
        getParameter(object, GL_INFO_LOG_LENGTH, &len);
        std::string text(static_cast<size_t>(len > 0 ? len : 1), '\0');
        getLog(object, len, nullptr, &text[0]);
        *errorLog = text.c_str();
    }
    return false;
}

GLuint compileStage(GLenum stage, const std::string& source, std::string* errorLog) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    if (succeeded(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, errorLog)) return shader;
    glDeleteShader(shader);
    return 0;
}

// Both stages compiled and attached to a new program, or 0.
GLuint createProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string* errorLog) {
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
    return p;
}

void bindAttribLocation(GLuint program, GLuint index, const std::string& attribute) {
    glBindAttribLocation(program, index, attribute.c_str());
}

bool linkProgram(GLuint program, std::string* errorLog) {
    glLinkProgram(program);
    return succeeded(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, errorLog);
}

int uniformLocation(GLuint program, const std::string& uniform) {
    return glGetUniformLocation(program, uniform.c_str());
}
void setUniformMatrix4(int location, const float* m) { glUniformMatrix4fv(location, 1, GL_FALSE, m); }
void setUniformInt(int location, int value) { glUniform1i(location, value); }
void setUniformFloat4(int location, const float* v) { glUniform4fv(location, 1, v); }
void deleteProgram(GLuint program) { glDeleteProgram(program); }

void drawQuads(const GL::QuadRun* runs, size_t runCount, size_t count) {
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

void drawTriangles(const V3F_C4B_T2F* vertices, size_t count) {
    const size_t bytes = count * sizeof(V3F_C4B_T2F);
    const size_t at = vertexRoom(bytes);
    writeVertices(at, vertices, bytes);
    setVertexPointers(at);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
}

void flush() { glFlush(); }

Color4B readPixel(int x, int y) {
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return Color4B(rgba[0], rgba[1], rgba[2], rgba[3]);
}

}  // namespace
}  // namespace opengl

// --- the recorder ------------------------------------------------------------

namespace recorder {
namespace {

void openJson() {
    State& s = st();
    if (s.jsonChecked) return;
    s.jsonChecked = true;
    const char* path = recordPath();
    if (!path) return;
    s.jsonFile = fopen(path, "w");
    if (!s.jsonFile) log("GL: cannot open the record file %s", path);
}

// Keeps a finished entry, and writes its line when a record file is named.
void push(GLRecord&& e) {
    State& s = st();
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

// An entry of `type` that `fill` completes, made only while recording: a
// game's frame makes none.
template <class Fill>
void add(GLRecord::Type type, Fill fill) {
    if (!recording()) return;
    GLRecord e;
    e.type = type;
    fill(e);
    push(std::move(e));
}

void command(GLRecord&& e) {
    if (!recording()) return;
    e.type = GLRecord::Type::Command;
    push(std::move(e));
}

void program(GLRecord::Type type, uint32_t id, const std::string& name) {
    add(type, [&](GLRecord& e) {
        e.id = id;
        e.name = name;
    });
}

// A program switch names the program; looked up only while recording, as
// the copy would allocate on every switch.
void useProgram(uint32_t id) {
    if (!recording()) return;
    const auto& programs = st().programs;
    auto it = programs.find(id);
    program(GLRecord::Type::UseProgram, id, it != programs.end() ? it->second.name : std::string());
}

void object(GLRecord::Type type, uint32_t id) {
    add(type, [&](GLRecord& e) { e.id = id; });
}

void blend(const BlendFunc& blend) {
    add(GLRecord::Type::Blend, [&](GLRecord& e) { e.blend = blend; });
}

void scissor(bool enabled) {
    add(GLRecord::Type::Scissor, [&](GLRecord& e) { e.enabled = enabled; });
}

void box(GLRecord::Type type, const GLBox& box) {
    add(type, [&](GLRecord& e) { e.box = box; });
}

void clear(const Color4F& color) {
    add(GLRecord::Type::Clear, [&](GLRecord& e) { e.color = color; });
}

void draw(const char* primitive, size_t count) {
    add(GLRecord::Type::Draw, [&](GLRecord& e) {
        e.primitive = primitive;
        e.count = count;
    });
}

// A texture made, or deleted with what it was made with when that is known.
void texture(GLRecord::Type type, uint32_t id, const TextureInfo* info) {
    add(type, [&](GLRecord& e) {
        e.id = id;
        if (!info) return;
        e.width = info->width;
        e.height = info->height;
        e.format = info->format;
        e.bytes = info->bytes;
    });
}

const char* typeName(GLRecord::Type type) {
    switch (type) {
#define KIND(kindType, kindName, kindFields) \
    case GLRecord::Type::kindType: return kindName;
        CC_GL_RECORD_KINDS(KIND)
#undef KIND
    }
    return "?";
}

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...) {
    char buf[160];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    out += buf;
}

// A value of each field type, as the JSON lines have always written it.
void value(std::string& out, const std::string& s) {
    out.push_back('"');
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            appendf(out, "\\u%04x", c);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
}
void value(std::string& out, unsigned int v) { appendf(out, "%u", v); }
void value(std::string& out, int v) { appendf(out, "%d", v); }
void value(std::string& out, size_t v) { appendf(out, "%zu", v); }
void value(std::string& out, float v) { appendf(out, "%g", v); }
void value(std::string& out, bool v) { out += v ? "true" : "false"; }
void value(std::string& out, PixelFormat v) { value(out, static_cast<int>(v)); }
void value(std::string& out, const BlendFunc& b) { appendf(out, "[%u,%u]", b.src, b.dst); }
void value(std::string& out, const GLBox& b) { appendf(out, "[%d,%d,%d,%d]", b.x, b.y, b.width, b.height); }
void value(std::string& out, const Color4F& c) { appendf(out, "[%g,%g,%g,%g]", c.r, c.g, c.b, c.a); }
// A vertex as x, y, u, v, r, g, b, a: z is left out.
void value(std::string& out, const V3F_C4B_T2F& v) {
    appendf(out, "[%g,%g,%g,%g,%u,%u,%u,%u]", v.vertices.x, v.vertices.y, v.texCoords.u, v.texCoords.v, v.colors.r,
            v.colors.g, v.colors.b, v.colors.a);
}
void value(std::string& out, const V3F_C4B_T2F_Quad& q) {
    out.push_back('[');
    const V3F_C4B_T2F* v = &q.tl;
    for (int k = 0; k < 4; ++k) {
        if (k) out.push_back(',');
        value(out, v[k]);
    }
    out.push_back(']');
}
template <class T>
void value(std::string& out, const std::vector<T>& items) {
    out.push_back('[');
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out.push_back(',');
        value(out, items[i]);
    }
    out.push_back(']');
}

// Writes "key":value pairs, a comma between each two of an object.
struct JsonObject {
    std::string& out;
    bool first = true;
    void key(const char* k) {
        if (!first) out.push_back(',');
        first = false;
        out.push_back('"');
        out += k;
        out += "\":";
    }
    template <class T>
    void field(const char* k, const T& v) {
        key(k);
        value(out, v);
    }
    void open(const char* k) {
        key(k);
        out.push_back('{');
        first = true;
    }
    void close() {
        out.push_back('}');
        first = false;
    }
};

}  // namespace
}  // namespace recorder

std::string GLRecord::toJson() const {
    std::string out;
    out.reserve(128 + quads.size() * 200);
    out.push_back('{');
    recorder::JsonObject o{out};
    o.field("frame", frame);
    o.field("type", std::string(recorder::typeName(type)));
    switch (type) {
#define FIELD(key, member) o.field(key, member);
#define NODE(fields) \
    o.open("node");  \
    fields o.close();
#define KIND(kindType, kindName, kindFields) \
    case Type::kindType: kindFields break;
        CC_GL_RECORD_KINDS(KIND)
#undef KIND
#undef NODE
#undef FIELD
    }
    out.push_back('}');
    return out;
}

// --- back ends ---------------------------------------------------------------

void GL::contextCreated() {
    State& s = st();
    resetContext(s, true);
    if (recordPath()) s.recordingInWindow = true;
    opengl::start();
}

// The context takes its objects along; later deletes of their ids are only
// recorded.
void GL::contextDestroyed() { resetContext(st(), false); }

bool GL::hasContext() { return st().context; }
unsigned int GL::getContextGeneration() { return st().generation; }

std::string GL::getVersion() { return st().context ? opengl::version() : std::string(); }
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
void GL::recordCommand(GLRecord e) { recorder::command(std::move(e)); }

// --- state -------------------------------------------------------------------

void GL::useProgram(uint32_t program) {
    State& s = st();
    if (s.programKnown && s.program == program) return;
    s.programKnown = true;
    s.program = program;
    if (s.context) opengl::useProgram(program);
    recorder::useProgram(program);
}

uint32_t GL::getProgram() { return st().program; }

void GL::bindTexture(uint32_t texture) {
    State& s = st();
    if (s.textureKnown && s.texture == texture) return;
    s.textureKnown = true;
    s.texture = texture;
    if (s.context) opengl::bindTexture(texture);
    recorder::object(GLRecord::Type::BindTexture, texture);
}

uint32_t GL::getBoundTexture() { return st().texture; }

void GL::setBlend(const BlendFunc& blend) {
    State& s = st();
    if (s.blendKnown && s.blend == blend) return;
    s.blendKnown = true;
    s.blend = blend;
    if (s.context) opengl::setBlend(blend);
    recorder::blend(blend);
}

BlendFunc GL::getBlend() { return st().blend; }

void GL::enableScissor(bool enabled) {
    State& s = st();
    s.scissor = enabled;
    if (s.context) opengl::enableScissor(enabled);
    recorder::scissor(enabled);
}

bool GL::isScissorEnabled() { return st().scissor; }

void GL::setScissorBox(const GLBox& box) {
    State& s = st();
    s.scissorBox = box;
    if (s.context) opengl::setScissorBox(box);
    recorder::box(GLRecord::Type::ScissorBox, box);
}

GLBox GL::getScissorBox() { return st().scissorBox; }

void GL::setViewport(const GLBox& box) {
    State& s = st();
    s.viewport = box;
    if (s.context) opengl::setViewport(box);
    recorder::box(GLRecord::Type::Viewport, box);
}

GLBox GL::getViewport() { return st().viewport; }

void GL::clear(const Color4F& color) {
    State& s = st();
    if (s.context) opengl::clear(color, s.scissor);
    recorder::clear(color);
}

// --- textures ----------------------------------------------------------------

bool GL::isTextureFormatSupported(PixelFormat format) {
    opengl::GLFormat f;
    return opengl::glFormatOf(format, &f);
}

uint32_t GL::uploadTexture(uint32_t id, int width, int height, PixelFormat format, const void* pixels,
                           size_t bytes) {
    State& s = st();
    opengl::GLFormat f;
    if (!opengl::glFormatOf(format, &f)) {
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
    if (replace) recorder::texture(GLRecord::Type::TextureDelete, id, &live->second);
    if (s.context) {
        // The binding changes behind the cache and is put back.
        id = opengl::uploadTexture(replace ? id : 0, width, height, f, pixels, s.textureKnown ? s.texture : 0);
    } else if (!replace) {
        id = s.nextRecordedId++;
    }
    const TextureInfo& info = s.liveTextures[id] = TextureInfo{width, height, format, bytes};
    recorder::texture(GLRecord::Type::TextureCreate, id, &info);
    return id;
}

void GL::deleteTexture(uint32_t id) {
    State& s = st();
    if (id == 0) return;
    auto live = s.liveTextures.find(id);
    const bool known = live != s.liveTextures.end();
    if (known && s.context) opengl::deleteTexture(id);
    if (s.texture == id) s.textureKnown = false;
    recorder::texture(GLRecord::Type::TextureDelete, id, known ? &live->second : nullptr);
    if (known) s.liveTextures.erase(live);
}

// --- programs ----------------------------------------------------------------

uint32_t GL::createProgram(const std::string& name, const std::string& vertexSource,
                           const std::string& fragmentSource, std::string* errorLog) {
    State& s = st();
    uint32_t id = 0;
    if (s.context) {
        id = opengl::createProgram(vertexSource, fragmentSource, errorLog);
        if (!id) return 0;
    } else {
        id = s.nextRecordedId++;
    }
    s.programs[id].name = name;
    recorder::program(GLRecord::Type::ProgramCreate, id, name);
    return id;
}

void GL::bindAttribLocation(uint32_t program, uint32_t index, const std::string& attribute) {
    if (st().context && program) opengl::bindAttribLocation(program, index, attribute);
}

bool GL::linkProgram(uint32_t program, std::string* errorLog) {
    if (!program) return false;
    if (!st().context) return true;
    return opengl::linkProgram(program, errorLog);
}

int GL::getUniformLocation(uint32_t program, const std::string& uniform) {
    State& s = st();
    if (s.context) return opengl::uniformLocation(program, uniform);
    auto it = s.programs.find(program);
    if (it == s.programs.end()) return -1;
    auto& names = it->second.uniforms;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == uniform) return static_cast<int>(i);
    names.push_back(uniform);
    return static_cast<int>(names.size() - 1);
}

void GL::setUniformMatrix4(int location, const float* m) {
    if (st().context && location >= 0) opengl::setUniformMatrix4(location, m);
}

void GL::setUniformInt(int location, int value) {
    if (st().context && location >= 0) opengl::setUniformInt(location, value);
}

void GL::setUniformFloat4(int location, const float* v) {
    if (st().context && location >= 0) opengl::setUniformFloat4(location, v);
}

void GL::deleteProgram(uint32_t program) {
    State& s = st();
    if (!program) return;
    if (s.programs.erase(program) && s.context) opengl::deleteProgram(program);
    if (s.program == program) s.programKnown = false;
    recorder::object(GLRecord::Type::ProgramDelete, program);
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
    if (st().context) opengl::drawQuads(runs, runCount, count);
    recorder::draw("quads", count);
}

void GL::drawTriangles(const V3F_C4B_T2F* vertices, size_t count) {
    if (!count) return;
    if (st().context) opengl::drawTriangles(vertices, count);
    recorder::draw("triangles", count);
}

void GL::flush() {
    if (st().context) opengl::flush();
}

Color4B GL::readPixel(int x, int y) { return st().context ? opengl::readPixel(x, y) : Color4B(); }

}  // namespace cocos2d
