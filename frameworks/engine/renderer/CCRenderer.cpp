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
#include "renderer/CCTexture2D.h"

namespace cocos2d {

// --- commands ----------------------------------------------------------------

void QuadCommand::init(float globalOrder, Texture2D* texture, GLProgram* program, const BlendFunc& blend,
                       const V3F_C4B_T2F_Quad* quads, size_t quadCount, const Mat4& mv) {
    _globalOrder = globalOrder;
    _texture = texture;
    _textureId = texture ? texture->getName() : 0;
    _program = program;
    _blend = blend;
    _quads = quads;
    _quadCount = quadCount;
    _mv = mv;
}

GroupCommand::GroupCommand() : RenderCommand(Type::GROUP_COMMAND) {
    _renderQueueID = Director::getInstance()->getRenderer()->createRenderQueue();
}

GroupCommand::~GroupCommand() {
    if (Director* d = Director::getInstanceIfCreated()) d->getRenderer()->releaseRenderQueue(_renderQueueID);
}

// --- renderer ----------------------------------------------------------------

namespace {
const std::string& className(const Node* node) {
    static auto* names = new std::unordered_map<std::type_index, std::string>();
    std::type_index key(typeid(*node));
    auto it = names->find(key);
    if (it != names->end()) return it->second;
    int status = 0;
    char* text = abi::__cxa_demangle(key.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && text ? text : key.name();
    free(text);
    return names->emplace(key, name).first->second;
}

// The quad through the model-view; most transforms are 2-D affine, which
// leaves z alone and needs four products a vertex.
void transformQuad(const V3F_C4B_T2F_Quad& in, const Mat4& mv, bool affine2d, V3F_C4B_T2F_Quad* out) {
    const float* m = mv.m;
    const V3F_C4B_T2F* v = &in.tl;
    V3F_C4B_T2F* o = &out->tl;
    for (int k = 0; k < 4; ++k) {
        const Vec3& p = v[k].vertices;
        o[k].colors = v[k].colors;
        o[k].texCoords = v[k].texCoords;
        if (affine2d) {
            o[k].vertices = Vec3(m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13], p.z + m[14]);
        } else {
            o[k].vertices = Vec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                                 m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
        }
    }
}

bool isAffine2d(const Mat4& mv) {
    const float* m = mv.m;
    return m[2] == 0 && m[3] == 0 && m[6] == 0 && m[7] == 0 && m[8] == 0 && m[9] == 0 && m[10] == 1 && m[11] == 0 &&
           m[15] == 1;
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
    _groupStack.clear();
    visitQueue(0);
    flush();
    for (auto& q : _queues) q.clear();
    GL::flush();
    GL::endFrame();
    ++_frames;
}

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
        if (i + 2 < queue.size() && queue[i + 2]->getType() == RenderCommand::Type::QUAD_COMMAND) {
            const auto* next = static_cast<const QuadCommand*>(queue[i + 2]);
            __builtin_prefetch(next->getQuads());
            __builtin_prefetch(reinterpret_cast<const char*>(next->getQuads()) + 64);
        }
        switch (cmd->getType()) {
        case RenderCommand::Type::QUAD_COMMAND:
            appendQuads(*static_cast<QuadCommand*>(cmd));
            break;
        case RenderCommand::Type::CUSTOM_COMMAND:
            flush();
            if (_recording) recordCommand(*cmd, nullptr, 0);
            static_cast<CustomCommand*>(cmd)->execute();
            break;
        case RenderCommand::Type::GROUP_COMMAND: {
            flush();
            if (_recording) recordCommand(*cmd, nullptr, 0);
            const int id = static_cast<GroupCommand*>(cmd)->getRenderQueueID();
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
    if (!cmd.getQuads() || cmd.getQuadCount() == 0) return;
    if (_batchMaterial && !_batchMaterial->sameMaterial(cmd)) flush();
    if (!_batchMaterial) _batchMaterial = &cmd;
    const size_t at = _batch.size();
    const size_t n = cmd.getQuadCount();
    if (_batch.capacity() < at + n) _batch.reserve(std::max(at + n, _batch.capacity() * 2));
    const Mat4& mv = cmd.getModelView();
    const bool affine2d = isAffine2d(mv);
    const V3F_C4B_T2F_Quad* in = cmd.getQuads();
    for (size_t q = 0; q < n; ++q) {
        _batch.emplace_back();
        transformQuad(in[q], mv, affine2d, &_batch.back());
    }
    if (_recording) recordCommand(cmd, &_batch[at], cmd.getQuadCount());
}

void Renderer::flush() {
    if (!_batchMaterial || _batch.empty()) {
        _batchMaterial = nullptr;
        _batch.clear();
        return;
    }
    const QuadCommand& m = *_batchMaterial;
    if (GLProgram* p = m.getProgram()) {
        p->use();
        p->setUniformsForBuiltins();
    }
    GL::bindTexture(m.getTextureId());
    GL::setBlend(m.getBlendType());
    GL::drawQuads(_batch.data(), _batch.size());
    ++_drawCalls;
    _drawnQuads += _batch.size();
    _batch.clear();
    _batchMaterial = nullptr;
}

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
