#pragma once
#include "2d/CCNode.h"

namespace cocos2d {

// The root of what the director draws.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    std::string getDescription() const override;
};

}  // namespace cocos2d
