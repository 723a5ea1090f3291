#pragma once
#include <functional>
#include <string>

#include "base/CCMat4.h"
#include "base/CCRef.h"
#include "base/CCVector.h"
#include "base/ccTypes.h"

namespace cocos2d {

class Action;
class ActionManager;
class EventDispatcher;
class GLProgram;
class Renderer;
class Scheduler;

using SEL_SCHEDULE = void (Ref::*)(float);
#define CC_SCHEDULE_SELECTOR(_SELECTOR) static_cast<cocos2d::SEL_SCHEDULE>(&_SELECTOR)

// A node of the scene graph: children ordered by local z and arrival, tags and
// names, a 2-D transform, visibility, and scheduling of its own update.
// A node is usable right after construction, before init.
class Node : public Ref {
public:
    static const int INVALID_TAG = -1;
    // Flags handed down by visit: the parent's world transform changed.
    static const uint32_t FLAGS_TRANSFORM_DIRTY = 1;
    static const uint32_t FLAGS_CONTENT_SIZE_DIRTY = 2;
    static const uint32_t FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY;

    static Node* create();
    Node();
    ~Node() override;
    virtual bool init() { return true; }
    virtual std::string getDescription() const;

    // Children
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return static_cast<ssize_t>(_children.size()); }
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    virtual void sortAllChildren();
    Node* getParent() const { return _parent; }
    // A script's release of a node its parent holds, beyond the script's own
    // retains, is refused with a line of its own.
    void releaseFromScript() override;
    virtual void setParent(Node* parent) { _parent = parent; }

    // Identity
    virtual void setTag(int tag) { _tag = tag; }
    virtual int getTag() const { return _tag; }
    virtual void setName(const std::string& name) { _name = name; }
    virtual const std::string& getName() const { return _name; }
    // An unchanged value does nothing (the node keeps its place among equals).
    virtual void setLocalZOrder(int z);
    virtual int getLocalZOrder() const { return _localZOrder; }
    // Draw order across the whole scene: the renderer runs commands by it.
    virtual void setGlobalZOrder(float z) { _globalZOrder = z; }
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // Geometry
    virtual void setPosition(const Vec2& p);
    virtual void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    virtual const Vec2& getPosition() const { return _position; }
    virtual void setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
    virtual void setPositionY(float y) { setPosition(Vec2(_position.x, y)); }
    virtual float getPositionX() const { return _position.x; }
    virtual float getPositionY() const { return _position.y; }
    virtual void setAnchorPoint(const Vec2& p);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& size);
    virtual const Size& getContentSize() const { return _contentSize; }
    virtual void setScale(float s);
    virtual void setScaleX(float s);
    virtual void setScaleY(float s);
    virtual float getScale() const { return _scaleX; }
    virtual float getScaleX() const { return _scaleX; }
    virtual float getScaleY() const { return _scaleY; }
    virtual void setRotation(float degrees);
    virtual float getRotation() const { return _rotation; }
    virtual void setVisible(bool visible) {
        // Its parent may have moved while it was hidden and not visited.
        if (visible && !_visible) _transformUpdated = true;
        _visible = visible;
    }
    virtual bool isVisible() const { return _visible; }
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // Transform from this node's space into its parent's (cached until a
    // geometry setter changes it).
    virtual const Mat4& getNodeToParentTransform() const;
    AffineTransform getNodeToParentAffineTransform() const { return getNodeToParentTransform().toAffine(); }
    // Every conversion to and from the world goes through this one.
    virtual Mat4 getNodeToWorldTransform() const;
    AffineTransform getNodeToWorldAffineTransform() const { return getNodeToWorldTransform().toAffine(); }
    Mat4 getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;

    // Colour and opacity. The displayed values are the node's own multiplied
    // by its parent's displayed ones when the parent cascades.
    virtual void setColor(const Color3B& color);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setOpacity(uint8_t opacity);
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void setCascadeColorEnabled(bool enabled);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setOpacityModifyRGB(bool) {}
    virtual bool isOpacityModifyRGB() const { return false; }

    // The program the node draws with (retained).
    virtual void setGLProgram(GLProgram* program);
    virtual GLProgram* getGLProgram() const { return _glProgram; }

    // Life in the running scene
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    virtual void cleanup();
    bool isRunning() const { return _running; }

    // Drawing: visit recurses in z order (children below 0 first, then this
    // node's draw, then the rest); draw adds this node's commands with its
    // world transform. `flags` carries FLAGS_TRANSFORM_DIRTY when the
    // transform differs from the previous visit.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);

    // The director's; listeners attached to this node pause and resume with
    // onExit/onEnter and go with cleanup.
    EventDispatcher* getEventDispatcher() const;

    // Scheduling
    Scheduler* getScheduler() const;
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void unscheduleAllSelectors();
    virtual void update(float delta);
    // A member of this node called every `interval` seconds (0: every frame)
    // with the time since it last ran; `repeat` counts the runs after the
    // first. Scheduling the same selector again replaces it.
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void unschedule(SEL_SCHEDULE selector);
    bool isScheduled(SEL_SCHEDULE selector) const;

    // Actions: stepped by the director's action manager from the next tick;
    // paused while the node is out of the running scene, stopped by cleanup.
    ActionManager* getActionManager() const;
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopAllActions();

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

protected:
    // Walks the raw child list in draw order.
    friend class EventDispatcher;

    // False, with the node left as it was, when the child is this node itself.
    bool insertChild(Node* child, int z);
    void detachChild(Node* child, bool cleanup);
    // Calls `f` on each child of a snapshot of the list that is still our
    // child when its turn comes: callbacks may add and remove children (the
    // snapshot's nodes stay alive until the walk ends).
    template <class F>
    void forEachChild(F&& f);
    // The world transform for this visit and the flags for the children.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // Subclasses refresh what they derive from the displayed colour/opacity.
    virtual void updateColor() {}
    void setTransformDirty() { _transformDirty = _transformUpdated = true; }

    Vec2 _position;
    Vec2 _anchorPoint;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _rotation = 0.0f;
    int _localZOrder = 0;
    float _globalZOrder = 0.0f;
    unsigned int _orderOfArrival = 0;
    int _tag = INVALID_TAG;
    std::string _name;
    bool _visible = true;
    bool _running = false;
    bool _ignoreAnchorPointForPosition = false;
    bool _reorderChildDirty = false;
    Node* _parent = nullptr;
    Vector<Node*> _children;  // the engine's own traversals use this list directly
    void* _userData = nullptr;

    mutable Mat4 _transform;
    mutable bool _transformDirty = true;
    bool _transformUpdated = true;  // since the last visit
    Mat4 _modelViewTransform;       // world transform of the last visit

    Color3B _displayedColor = Color3B::WHITE;
    Color3B _realColor = Color3B::WHITE;
    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;
    GLProgram* _glProgram = nullptr;
};

}  // namespace cocos2d
