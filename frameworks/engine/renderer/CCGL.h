#pragma once
// The one GL layer. Every draw path of the engine and of the widgets goes
// through these calls; nothing else includes a GL header. Two back ends sit
// behind it:
//  - OpenGL 2.1, used while a window's context is current;
//  - a recorder, which keeps the frame's GL work as structured entries in
//    execution order. It always runs without a window (there it is the only
//    back end) and can run beside OpenGL in a window, so that one scene is
//    checked both as pixels and as a record.
// When the environment variable DORV_GL_RECORD names a file, every recorded
// entry is also written there as one JSON line.
//
// The layer keeps the state it set (program, texture, blend, scissor,
// viewport), so callers can read it back without a GL query and redundant
// changes cost nothing. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/ccTypes.h"
#include "renderer/CCGLTypes.h"
#include "renderer/CCPixelFormat.h"

namespace cocos2d {

struct GLBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const GLBox& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// The record's entry kinds, each with its "type" in the JSON lines and the
// fields its line carries after "frame" and "type", in their order:
// FIELD(key, member) is a member of GLRecord written under `key`, NODE(...)
// the node's fields as the one object "node". The enum, the type names and
// the JSON writer are all made from this list.
#define CC_GL_RECORD_KINDS(KIND)                                                                           \
    /* a renderer command as it executes */                                                                \
    KIND(Command, "command",                                                                               \
         FIELD("kind", kind) FIELD("globalZ", globalZ)                                                     \
         NODE(FIELD("id", nodeId) FIELD("class", nodeClass) FIELD("tag", nodeTag) FIELD("name", nodeName)) \
         FIELD("program", program) FIELD("programName", name) FIELD("texture", texture)                    \
         FIELD("textureKey", textureKey) FIELD("blend", blend)                                             \
         FIELD("quads", quads) FIELD("triangles", triangles))                                              \
    KIND(UseProgram, "program", FIELD("id", id) FIELD("name", name))                                       \
    KIND(BindTexture, "texture", FIELD("id", id))                                                          \
    KIND(Blend, "blend", FIELD("blend", blend))                                                            \
    KIND(Scissor, "scissor", FIELD("enabled", enabled))                                                    \
    KIND(ScissorBox, "scissorBox", FIELD("box", box))                                                      \
    KIND(Viewport, "viewport", FIELD("box", box))                                                          \
    KIND(Clear, "clear", FIELD("color", color))                                                            \
    KIND(Draw, "draw", FIELD("primitive", primitive) FIELD("count", count))                                \
    KIND(TextureCreate, "textureCreate",                                                                   \
         FIELD("id", id) FIELD("width", width) FIELD("height", height)                                     \
         FIELD("format", format) FIELD("bytes", bytes))                                                    \
    /* what the texture was made with is left unset for an id not live */                                  \
    KIND(TextureDelete, "textureDelete",                                                                   \
         FIELD("id", id) FIELD("width", width) FIELD("height", height)                                     \
         FIELD("format", format) FIELD("bytes", bytes))                                                    \
    KIND(ProgramCreate, "programCreate", FIELD("id", id) FIELD("name", name))                              \
    KIND(ProgramDelete, "programDelete", FIELD("id", id))

// One entry of the record: one struct for every kind, whose fields the list
// above names.
struct GLRecord {
#define CC_GL_RECORD_TYPE(type, typeName, fields) type,
    enum class Type { CC_GL_RECORD_KINDS(CC_GL_RECORD_TYPE) };
#undef CC_GL_RECORD_TYPE
    Type type = Type::Command;
    unsigned int frame = 0;

    // Command
    std::string kind;  // "quad", "custom", "group", "triangles"
    float globalZ = 0;
    unsigned int nodeId = 0;
    std::string nodeClass;
    int nodeTag = -1;
    std::string nodeName;
    std::string textureKey;
    std::vector<V3F_C4B_T2F_Quad> quads;
    std::vector<V3F_C4B_T2F> triangles;

    // Fields of one kind or of several (the list says which)
    uint32_t id = 0;        // program or texture
    std::string name;       // program name
    uint32_t program = 0;
    uint32_t texture = 0;
    BlendFunc blend;
    bool enabled = false;   // the scissor test
    GLBox box;              // pixels
    Color4F color;
    size_t count = 0;       // quads, or vertices for triangles
    std::string primitive;  // "quads" or "triangles"
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::NONE;
    size_t bytes = 0;

    std::string toJson() const;
};

class GL {
public:
    // --- back ends -------------------------------------------------------
    // A window made its context current (GLEW is initialised): GL calls go to it.
    static void contextCreated();
    // The window is going away: its textures and programs die with it.
    static void contextDestroyed();
    static bool hasContext();
    // Changes whenever a context comes or goes: objects made under another
    // generation must be made again before use.
    static unsigned int getContextGeneration();
    // The context's GL_VERSION text; empty without a context.
    static std::string getVersion();
    // By default the recorder runs without a context, and beside OpenGL when
    // DORV_GL_RECORD is set. setRecording overrides that (a benchmark turns it
    // off, a window test on) until resetRecording.
    static void setRecording(bool on);
    static void resetRecording();
    static bool isRecording();

    // --- frames ------------------------------------------------------------
    // Starts a frame: the in-memory record is emptied and the state cache is
    // forgotten, so the frame's record shows every state it needs.
    static void beginFrame();
    static void endFrame();
    static unsigned int getFrame();
    // Entries since the current frame began (and objects made since then).
    static const std::vector<GLRecord>& getRecord();
    static void clearRecord();
    // For the renderer: a command entry in execution order.
    static void recordCommand(GLRecord entry);

    // --- state -------------------------------------------------------------
    static void useProgram(uint32_t program);
    static uint32_t getProgram();
    static void bindTexture(uint32_t texture);
    static uint32_t getBoundTexture();
    static void setBlend(const BlendFunc& blend);
    static BlendFunc getBlend();
    static void enableScissor(bool enabled);
    static bool isScissorEnabled();
    static void setScissorBox(const GLBox& box);
    static GLBox getScissorBox();
    static void setViewport(const GLBox& box);
    static GLBox getViewport();
    static void clear(const Color4F& color);

    // --- textures ----------------------------------------------------------
    // Uploads tightly packed pixels (rows not padded) and returns the texture
    // id, or 0 for an unsupported format. A nonzero `id` of a live texture is
    // re-specified in place and keeps its id.
    static uint32_t uploadTexture(uint32_t id, int width, int height, PixelFormat format, const void* pixels,
                                  size_t bytes);
    static void deleteTexture(uint32_t id);
    static bool isTextureFormatSupported(PixelFormat format);

    // --- programs ----------------------------------------------------------
    // Compiles both stages and returns an unlinked program, or 0 with the
    // compiler's log in `errorLog`. Without a context the program is a
    // recorded object: it compiles nothing and links successfully.
    static uint32_t createProgram(const std::string& name, const std::string& vertexSource,
                                  const std::string& fragmentSource, std::string* errorLog);
    static void bindAttribLocation(uint32_t program, uint32_t index, const std::string& attribute);
    static bool linkProgram(uint32_t program, std::string* errorLog);
    static int getUniformLocation(uint32_t program, const std::string& uniform);
    // Uniforms of the program in use.
    static void setUniformMatrix4(int location, const float* columnMajor16);
    static void setUniformInt(int location, int value);
    static void setUniformFloat4(int location, const float* values4);
    static void deleteProgram(uint32_t program);
    static std::string getProgramName(uint32_t program);
    static void setProgramName(uint32_t program, const std::string& name);

    // --- drawing -----------------------------------------------------------
    // With the current program, texture and blend. The vertices are written
    // into the one vertex buffer, which keeps its store (OpenGL back end).
    static void drawQuads(const V3F_C4B_T2F_Quad* quads, size_t count);
    // One draw call of the runs' quads one after another, read from where
    // they lie (recorded as one draw of their total).
    struct QuadRun {
        const V3F_C4B_T2F_Quad* quads;
        size_t count;
    };
    static void drawQuads(const QuadRun* runs, size_t runCount);
    static void drawTriangles(const V3F_C4B_T2F* vertices, size_t count);
    // Commands issued so far, finished; the next frame's swap follows.
    static void flush();
    // One pixel of the frame being drawn (back buffer), window only; zeroes without a context.
    static Color4B readPixel(int x, int y);
};

}  // namespace cocos2d
