#pragma once
// A container widget; it refuses a null child with a log line.
#include "ui/UIWidget.h"

namespace cocos2d {
namespace ui {

class Layout : public Widget {
public:
    static Layout* create();
    std::string getDescription() const override { return "Layout"; }
    using Widget::addChild;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
};

}  // namespace ui
}  // namespace cocos2d
