#pragma once
// The game's one scene and the layers everything in it hangs in.
//
// A render group is a plain node named by its group id, which is also its tag
// and its local z-order in the scene, so the groups draw in id order. The
// scene keeps the world size, the view rectangle (the scrolled window onto the
// world) and the camera scale, moves the groups that follow the view when it
// scrolls, and converts between screen and world points. Nodes enter the scene
// only through a group.
#include <string>

#include "2d/CCScene.h"

namespace cocos2d {

// The group ids the scripts use; a group at or above GRQ_UI is screen space.
enum RenderGroupId {
    GRQ_TERRAIN = 10,
    GRQ_BLOCK = 20,
    GRQ_SHADOW = 30,
    GRQ_SCENE_OBJ = 40,
    GRQ_DEFAULT_PS = 50,
    GRQ_UI = 60,
    GRQ_UI_UP = 70,
};

class RenderGroup : public Node {
public:
    // Autoreleased, with no further initialisation.
    static RenderGroup* create(int groupId);
    explicit RenderGroup(int groupId) : _groupId(groupId) {}
    ~RenderGroup() override;

    int getGroupID() const { return _groupId; }
    void setCanMove(bool canMove) { _canMove = canMove; }
    bool canMove() const { return _canMove; }
    void setNeedSort(bool needSort) { _needSort = needSort; }
    bool isNeedSort() const { return _needSort; }

    // The engine's sort by z-order, but only while need sort is set: a group
    // without it draws its children in the order they were added.
    void sortAllChildren() override;

private:
    const int _groupId;
    bool _needSort = true;
    bool _canMove = true;
};

class GameScene : public Scene {
public:
    static GameScene* create();
    ~GameScene() override;

    // The view rectangle's size becomes the window size, then the scene's own
    // initialisation runs.
    bool init() override;

    // Refused with a log line: nodes go into a render group.
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;

    // The group with that id, made on first use; null for a negative id.
    RenderGroup* ensureRenderGroup(int groupId);
    // The existing group with that id, or null.
    RenderGroup* getRenderGroup(int groupId) const;
    // Into the group (made when needed); a world group takes the camera scale.
    void addChildToRenderGroup(Node* child, int groupId);

    const Rect& GetViewRect() const { return _viewRect; }
    // Stores the rectangle and puts every group that follows the view at
    // minus its origin.
    void SetViewRect(const Rect& rect);
    const Size& getWorldSize() const { return _worldSize; }
    void setWorldSize(const Size& size) { _worldSize = size; }
    // Values of 0 or below are ignored. Rescaling the groups is the map's work.
    void setCameraScale(float scale);
    float getCameraScale() const { return _cameraScale; }

    // (view origin + p) / camera scale.
    Vec2 screenToWorld(const Vec2& p) const;
    // p - view origin, with no camera scale: callers pass scaled points.
    Vec2 worldToScreen(const Vec2& p) const;

private:
    static const char* const kRefusal;

    Size _worldSize;
    Rect _viewRect;
    float _cameraScale = 1.0f;
};

}  // namespace cocos2d
