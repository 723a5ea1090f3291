#pragma once
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "base/CCRef.h"

namespace cocos2d {

class Action;
class Node;

// Steps the running actions of every node once per frame (the director's
// scheduler calls update first in each tick). A node with actions is
// retained, and each action too, until the action is done or removed.
//
// Anything may be added or removed from inside an action's step, including
// the stepping action and its target: removals take effect at once for
// what is stepped next, and entries are swept after the tick; an action
// added during a tick takes its first step in the next one.
class ActionManager : public Ref {
public:
    ActionManager() = default;
    ~ActionManager() override;

    // `paused` applies when the target has no running action yet.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(Node* target) const;
    size_t getNumberOfRunningActionsInTarget(Node* target) const;

    void update(float dt);

private:
    struct Element {
        Node* target;                  // retained
        std::vector<Action*> actions;  // retained; null once removed during a tick
        bool paused;
    };

    Element* find(Node* target) const;
    // Releases the action in slot `index`; during a tick the slot is left
    // null for the sweep.
    void removeAt(Element* element, size_t index);
    // Frees elements left without actions and drops null slots.
    void sweep();

    std::vector<Element*> _elements;  // in the order targets got their first action
    std::unordered_map<Node*, Element*> _byTarget;
    bool _updating = false;
};

}  // namespace cocos2d
