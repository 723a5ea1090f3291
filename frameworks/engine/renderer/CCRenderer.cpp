/*
 * Turns the render commands that nodes add during a frame into GL draw calls, and into record
 * entries when GL is recording. A frame runs beginFrame, then addCommand (with pushGroup and
 * popGroup choosing the queue), then render. visitQueue sorts a queue and walks it, appendQuads
 * gathers quads into a pending batch, and flush draws that batch when the material changes or when
 * a custom or group command needs its place in the order. Queue 0 is the main one; the other ids
 * belong to group commands and are reused through a free list.
 */
#include "renderer/CCRenderer.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "2d/CCNode.h"
#include "base/CCDirector.h"
#include "base/ccLog.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCGLProgram.h"
#include "renderer/CCQuadTransform.h"
#include "renderer/CCTexture2D.h"

namespace cocos2d {

// --- commands ----------------------------------------------------------------

void QuadCommand::init(float globalOrder, Texture2D* texture, GLProgram* program, const BlendFunc& blend,
                       const V3F_C4B_T2F_Quad* quads, size_t quadCount, const Mat4& mv) {
    _globalOrder = globalOrder;
    _texture = texture;
    // The texture id is taken now and compared by sameMaterial later, so a texture uploaded again
    // under another id needs a fresh init.
    _textureId = texture ? texture->getName() : 0;
    _program = program;
    _blend = blend;
    // Only the pointer is kept: the quads must stay put and alive until the batch holding them is
    // flushed.
    _quads = quads;
    _quadCount = quadCount;
    _mv = mv;
    _inPlace = false;
}

void QuadCommand::initInPlace(float globalOrder, Texture2D* texture, GLProgram* program, const BlendFunc& blend,
                              const V3F_C4B_T2F_Quad* quads, size_t quadCount) {
    init(globalOrder, texture, program, blend, quads, quadCount, Mat4::IDENTITY);
    // Must follow init, which resets the flag to false.
    _inPlace = true;
}

GroupCommand::GroupCommand() : RenderCommand(Type::GROUP_COMMAND) {
    _renderQueueID = Director::getInstance()->getRenderer()->createRenderQueue();
}

GroupCommand::~GroupCommand() {
    // Asks for the director only if one exists, so a group destroyed after it does nothing here.
    if (Director* d = Director::getInstanceIfCreated()) d->getRenderer()->releaseRenderQueue(_renderQueueID);
}

// --- renderer ----------------------------------------------------------------

namespace {
// Demangled class name of the node's dynamic type, worked out once per type. The map is never
// destroyed and its elements do not move on a rehash, so the returned reference stays valid.
const std::string& className(const Node* node) {
    static auto* names = new std::unordered_map<std::type_index, std::string>();
    std::type_index key(typeid(*node));
    auto it = names->find(key);
    if (it != names->end()) return it->second;
    int status = 0;
    char* text = abi::__cxa_demangle(key.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && text ? text : key.name();
    // __cxa_demangle allocates its result with malloc; on failure the pointer is null, which free
    // accepts.
    free(text);
    return names->emplace(key, name).first->second;
}

// Walks the four corners as an array from tl, so it depends on the corners lying next to each
// other in the struct, in the same order on both sides.
void transformQuad(const V3F_C4B_T2F_Quad& in, const Mat4& mv, bool affine2d, V3F_C4B_T2F_Quad* out) {
    const V3F_C4B_T2F* v = &in.tl;
    V3F_C4B_T2F* o = &out->tl;
    for (int k = 0; k < 4; ++k) {
        o[k].colors = v[k].colors;
        o[k].texCoords = v[k].texCoords;
        o[k].vertices = transformVertex(mv, affine2d, v[k].vertices);
    }
}
}  // namespace

Renderer::Renderer() { _queues.emplace_back(); }
Renderer::~Renderer() = default;

int Renderer::createRenderQueue() {
    if (!_freeQueues.empty()) {
        int id = _freeQueues.back();
        _freeQueues.pop_back();
        return id;
    }
    _queues.emplace_back();
    return static_cast<int>(_queues.size() - 1);
}

void Renderer::releaseRenderQueue(int id) {
    // Queue 0 is refused because addCommand and render rely on it. An id must be released once
    // only, or two groups would be handed the same queue.
    if (id <= 0 || id >= static_cast<int>(_queues.size())) return;
    _queues[static_cast<size_t>(id)].clear();
    _freeQueues.push_back(id);
}

void Renderer::beginFrame(GLView* view, const Color4F& clearColor) {
    _view = view;
    if (!view) return;
    GL::beginFrame();
    const Size& frame = view->getFrameSize();
    float zoom = view->getFrameZoomFactor();
    // The box is in zoomed pixels: a 960x640 frame at zoom 0.5 gives 480x320.
    GLBox full;
    full.width = static_cast<int>(frame.width * zoom);
    full.height = static_cast<int>(frame.height * zoom);
    GL::setViewport(full);
    GL::clear(clearColor);
    // Design points map onto the viewport the resolution policy gives.
    const Size design = view->getDesignResolutionSize();
    view->setViewPortInPoints(0, 0, design.width, design.height);
}

void Renderer::addCommand(RenderCommand* command) {
    if (!command) return;
    // The innermost open group receives the command.
    const int queue = _groupStack.empty() ? 0 : _groupStack.back();
    _queues[static_cast<size_t>(queue)].push_back(command);
}

void Renderer::pushGroup(int renderQueueID) {
    if (renderQueueID <= 0 || renderQueueID >= static_cast<int>(_queues.size())) {
        log("Renderer::pushGroup unknown render queue %d", renderQueueID);
        return;
    }
    _groupStack.push_back(renderQueueID);
}

void Renderer::popGroup() {
    if (!_groupStack.empty()) _groupStack.pop_back();
}

void Renderer::render() {
    _drawCalls = _drawnQuads = 0;
    _recording = GL::isRecording();
    // A group left open would otherwise swallow the next frame's commands.
    _groupStack.clear();
    visitQueue(0);
    flush();
    // Clears the queues of groups that were not reached as well, so no command pointer outlives
    // the frame in a queue. The vectors keep their capacity for the next one.
    for (auto& q : _queues) q.clear();
    GL::flush();
    GL::endFrame();
    ++_frames;
}

// Runs one queue in global-Z order and recurses for groups. Orders 0, 1, 0 run as first, third,
// second, since the sort is stable. The queue is held by reference into _queues, so no render
// queue may be created while it runs.
void Renderer::visitQueue(int queueId) {
    auto& queue = _queues[static_cast<size_t>(queueId)];
    auto byZ = [](const RenderCommand* a, const RenderCommand* b) { return a->getGlobalOrder() < b->getGlobalOrder(); };
    // Most frames add commands in order already.
    if (!std::is_sorted(queue.begin(), queue.end(), byZ)) std::stable_sort(queue.begin(), queue.end(), byZ);
    // The queue may not grow while it runs (custom commands draw, they do not add).
    for (size_t i = 0; i < queue.size(); ++i) {
        RenderCommand* cmd = queue[i];
        // Commands live in their nodes, scattered in memory: ask for the
        // next ones early.
        if (i + 4 < queue.size()) __builtin_prefetch(queue[i + 4]);
        // This command was itself prefetched two steps earlier, so reading its type and quad
        // pointer should be cheap by now.
        if (i + 2 < queue.size() && queue[i + 2]->getType() == RenderCommand::Type::QUAD_COMMAND) {
            const auto* next = static_cast<const QuadCommand*>(queue[i + 2]);
            __builtin_prefetch(next->getQuads());
            // A quad is 96 bytes, so it reaches past the first 64.
            __builtin_prefetch(reinterpret_cast<const char*>(next->getQuads()) + 64);
        }
        switch (cmd->getType()) {
        case RenderCommand::Type::QUAD_COMMAND:
            appendQuads(*static_cast<QuadCommand*>(cmd));
            break;
        case RenderCommand::Type::CUSTOM_COMMAND:
            // Earlier quads must reach GL before the callback can change state.
            flush();
            if (_recording) recordCommand(*cmd, nullptr, 0);
            static_cast<CustomCommand*>(cmd)->execute();
            break;
        case RenderCommand::Type::GROUP_COMMAND: {
            flush();
            if (_recording) recordCommand(*cmd, nullptr, 0);
            const int id = static_cast<GroupCommand*>(cmd)->getRenderQueueID();
            // A group found in its own queue is not entered again.
            if (id > 0 && id != queueId && id < static_cast<int>(_queues.size())) visitQueue(id);
            // A group's draws end with it, as they began.
            flush();
            break;
        }
        default:
            break;
        }
    }
}

void Renderer::appendQuads(const QuadCommand& cmd) {
    // An empty command neither breaks the batch nor becomes its material.
    if (!cmd.getQuads() || cmd.getQuadCount() == 0) return;
    if (_batchMaterial && !_batchMaterial->sameMaterial(cmd)) flush();
    if (!_batchMaterial) _batchMaterial = &cmd;
    const size_t n = cmd.getQuadCount();
    _batchQuads += n;
    if (cmd.isInPlace()) {
        _runs.push_back(Run{cmd.getQuads(), 0, n});
        if (_recording) recordCommand(cmd, cmd.getQuads(), n);
        return;
    }
    const size_t at = _batch.size();
    // Growing at least twofold keeps many small commands from reallocating each time: with 8 quads
    // full, one more reserves 16, not 9.
    if (_batch.capacity() < at + n) _batch.reserve(std::max(at + n, _batch.capacity() * 2));
    const Mat4& mv = cmd.getModelView();
    const bool affine2d = isAffine2d(mv);
    const V3F_C4B_T2F_Quad* in = cmd.getQuads();
    _batch.resize(at + n);
    for (size_t q = 0; q < n; ++q) transformQuad(in[q], mv, affine2d, &_batch[at + q]);
    // Quads that follow each other in the batch are one run.
    if (!_runs.empty() && !_runs.back().quads && _runs.back().at + _runs.back().count == at)
        _runs.back().count += n;
    else
        _runs.push_back(Run{nullptr, at, n});
    // Recorded after the transform, so the entry holds the coordinates that are drawn.
    if (_recording) recordCommand(cmd, &_batch[at], n);
}

// Draws the pending batch as one call and resets it; with nothing pending it counts no draw call.
// The first command's material stands for the whole batch, so that command must still be alive.
void Renderer::flush() {
    if (!_batchMaterial || _batchQuads == 0) {
        _batchMaterial = nullptr;
        _batch.clear();
        _runs.clear();
        _batchQuads = 0;
        return;
    }
    const QuadCommand& m = *_batchMaterial;
    if (GLProgram* p = m.getProgram()) {
        p->use();
        p->setUniformsForBuiltins();
    }
    GL::bindTexture(m.getTextureId());
    GL::setBlend(m.getBlendType());
    // The batch may have moved while it grew: its runs are found now.
    _glRuns.clear();
    for (const Run& r : _runs) _glRuns.push_back(GL::QuadRun{r.quads ? r.quads : &_batch[r.at], r.count});
    GL::drawQuads(_glRuns.data(), _glRuns.size());
    ++_drawCalls;
    _drawnQuads += _batchQuads;
    _batch.clear();
    _runs.clear();
    _batchQuads = 0;
    _batchMaterial = nullptr;
}

// Copies the command into a record entry. The quads argument is read for quad commands only, so
// the others pass null; without an owner the node fields keep their defaults.
void Renderer::recordCommand(const RenderCommand& cmd, const V3F_C4B_T2F_Quad* quads, size_t quadCount) {
    GLRecord e;
    e.globalZ = cmd.getGlobalOrder();
    if (const Node* n = cmd.getOwner()) {
        e.nodeId = n->_ID;
        e.nodeClass = className(n);
        e.nodeTag = n->getTag();
        e.nodeName = n->getName();
    }
    switch (cmd.getType()) {
    case RenderCommand::Type::QUAD_COMMAND: {
        const auto& q = static_cast<const QuadCommand&>(cmd);
        e.kind = "quad";
        if (GLProgram* p = q.getProgram()) {
            e.program = p->getProgram();
            e.name = p->getName();
        }
        e.texture = q.getTextureId();
        if (q.getTexture()) e.textureKey = q.getTexture()->getCacheKey();
        e.blend = q.getBlendType();
        e.quads.assign(quads, quads + quadCount);
        break;
    }
    case RenderCommand::Type::CUSTOM_COMMAND: {
        e.kind = "custom";
        const auto& c = static_cast<const CustomCommand&>(cmd);
        if (c.describe) c.describe(e);
        break;
    }
    case RenderCommand::Type::GROUP_COMMAND:
        e.kind = "group";
        break;
    default:
        e.kind = "unknown";
        break;
    }
    GL::recordCommand(std::move(e));
}

}  // namespace cocos2d
