#include "2d/CCActionManager.h"

#include <algorithm>

#include "2d/CCAction.h"
#include "2d/CCNode.h"
#include "base/ccLog.h"

namespace cocos2d {

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Element* ActionManager::find(Node* target) const {
    auto it = _byTarget.find(target);
    return it == _byTarget.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        log("ActionManager::addAction action == null || target == null");
        return;
    }
    // A running action is bound to its target until it stops.
    if (action->getTarget()) {
        log("ActionManager::addAction the action is already running");
        return;
    }
    Element* element = find(target);
    if (!element) {
        target->retain();
        element = new Element{target, {}, paused};
        _elements.push_back(element);
        _byTarget.emplace(target, element);
    }
    action->retain();
    element->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAt(Element* element, size_t index) {
    Action* action = element->actions[index];
    if (!action) return;
    if (_updating) {
        element->actions[index] = nullptr;
    } else {
        element->actions.erase(element->actions.begin() + static_cast<std::ptrdiff_t>(index));
    }
    action->stop();
    action->release();
}

void ActionManager::removeAction(Action* action) {
    if (!action || !action->getTarget()) return;
    Element* element = find(action->getTarget());
    if (!element) return;
    auto it = std::find(element->actions.begin(), element->actions.end(), action);
    if (it == element->actions.end()) return;
    removeAt(element, static_cast<size_t>(it - element->actions.begin()));
    if (!_updating) sweep();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (size_t i = element->actions.size(); i-- > 0;) removeAt(element, i);
    if (!_updating) sweep();
}

void ActionManager::removeAllActions() {
    // Targets freed by the sweep may not be looked at again: collect first.
    std::vector<Node*> targets;
    for (Element* e : _elements) targets.push_back(e->target);
    for (Node* target : targets) removeAllActionsFromTarget(target);
}

void ActionManager::pauseTarget(Node* target) {
    if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target)) element->paused = false;
}

bool ActionManager::isTargetPaused(Node* target) const {
    const Element* element = find(target);
    return element && element->paused;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(Node* target) const {
    const Element* element = find(target);
    if (!element) return 0;
    return static_cast<size_t>(
        std::count_if(element->actions.begin(), element->actions.end(), [](Action* a) { return a != nullptr; }));
}

void ActionManager::update(float dt) {
    if (_updating) return;  // a nested tick would step actions twice
    _updating = true;
    // Targets and actions added during the tick start in the next one.
    const size_t elementCount = _elements.size();
    for (size_t i = 0; i < elementCount; ++i) {
        Element* element = _elements[i];
        const size_t actionCount = element->actions.size();
        for (size_t j = 0; j < actionCount && !element->paused; ++j) {
            Action* action = element->actions[j];
            if (!action) continue;
            // Kept alive through its own step, which may remove it.
            action->retain();
            action->step(dt);
            if (element->actions[j] == action && action->isDone()) removeAt(element, j);
            action->release();
        }
    }
    _updating = false;
    sweep();
}

void ActionManager::sweep() {
    std::vector<Node*> freed;
    for (Element*& element : _elements) {
        auto& actions = element->actions;
        actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
        if (actions.empty()) {
            _byTarget.erase(element->target);
            freed.push_back(element->target);
            delete element;
            element = nullptr;
        }
    }
    _elements.erase(std::remove(_elements.begin(), _elements.end(), nullptr), _elements.end());
    // Let go at the end of the frame: the target may be in the middle of a
    // call that stopped its actions (its cleanup, say) and must outlive it.
    for (Node* target : freed) target->autorelease();
}

}  // namespace cocos2d
