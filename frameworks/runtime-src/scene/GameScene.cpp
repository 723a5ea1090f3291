/*
 * Keeps all nodes of the scene inside tagged render groups and scrolls the world by moving those
 * groups, not their children. Groups are made on first use and take the current view offset; world
 * groups also take the camera scale whenever a child is added. The view rectangle is in scaled
 * pixels, which is why the two point conversions treat the scale differently.
 */
#include "scene/GameScene.h"

#include "base/CCDirector.h"
#include "base/ccLog.h"

namespace cocos2d {

RenderGroup* RenderGroup::create(int groupId) {
    auto* group = new RenderGroup(groupId);
    group->autorelease();
    return group;
}

RenderGroup::~RenderGroup() = default;

void RenderGroup::sortAllChildren() {
    if (_needSort) Node::sortAllChildren();
}

const char* const GameScene::kRefusal =
    "GameScene::addChild is not avaliable, please call CCGameScene::addToRenderGroup";

GameScene* GameScene::create() {
    auto* scene = new GameScene();
    if (scene->init()) {
        scene->autorelease();
        return scene;
    }
    // Not yet autoreleased here, so a plain delete is right.
    delete scene;
    return nullptr;
}

GameScene::~GameScene() = default;

bool GameScene::init() {
    _viewRect.size = Director::getInstance()->getWinSize();
    return Scene::init();
}

void GameScene::addChild(Node*, int, int) { log("%s", kRefusal); }
void GameScene::addChild(Node*, int) { log("%s", kRefusal); }
void GameScene::addChild(Node*) { log("%s", kRefusal); }
// The named form would let a node in beside the groups just as well.
void GameScene::addChild(Node*, int, const std::string&) { log("%s", kRefusal); }

RenderGroup* GameScene::getRenderGroup(int groupId) const {
    if (groupId < 0) return nullptr;
    auto* group = dynamic_cast<RenderGroup*>(getChildByTag(groupId));
    // A tag can be set on any node, so the type and the stored id must match too.
    return group && group->getGroupID() == groupId ? group : nullptr;
}

RenderGroup* GameScene::ensureRenderGroup(int groupId) {
    if (groupId < 0) return nullptr;
    if (RenderGroup* group = getRenderGroup(groupId)) return group;
    RenderGroup* group = RenderGroup::create(groupId);
    // Only the scene objects sort by z-order (their depth on the map); the
    // other layers keep the order in which their nodes were added.
    if (groupId != GRQ_SCENE_OBJ) group->setNeedSort(false);
    if (groupId == GRQ_UI || groupId == GRQ_UI_UP)
        group->setCanMove(false);
    else
        group->setPosition(-_viewRect.origin.x, -_viewRect.origin.y);
    // The qualified call bypasses this class's own addChild, which would refuse the group.
    Node::addChild(group, groupId, groupId);
    return group;
}

void GameScene::addChildToRenderGroup(Node* child, int groupId) {
    RenderGroup* group = ensureRenderGroup(groupId);
    if (!group) return;
    // Repeated on each add, so a group made after the last scale change does not stay at 1.
    if (groupId < GRQ_UI) group->setScale(_cameraScale);
    group->addChild(child);
}

void GameScene::SetViewRect(const Rect& rect) {
    _viewRect = rect;
    for (Node* child : _children.raw()) {
        auto* group = dynamic_cast<RenderGroup*>(child);
        if (group && group->canMove()) group->setPosition(-rect.origin.x, -rect.origin.y);
    }
}

void GameScene::setCameraScale(float scale) {
    if (scale > 0) _cameraScale = scale;
}

Vec2 GameScene::screenToWorld(const Vec2& p) const {
    // With view origin 600 and scale 2, screen x 100 is world x 350. The way back takes the scaled
    // 700, and 700 - 600 gives 100.
    return Vec2((_viewRect.origin.x + p.x) / _cameraScale, (_viewRect.origin.y + p.y) / _cameraScale);
}

Vec2 GameScene::worldToScreen(const Vec2& p) const { return Vec2(p.x - _viewRect.origin.x, p.y - _viewRect.origin.y); }

}  // namespace cocos2d
