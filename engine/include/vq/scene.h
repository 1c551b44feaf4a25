// A scene: the root of a tree that the director can run. Its content size is the visible size.
#pragma once

#include "vq/node.h"

namespace vq {

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    const char* className() const override { return "Scene"; }
};

}  // namespace vq
