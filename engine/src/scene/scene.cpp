/*
 * A node that takes the director's visible size once, when it is initialised.
 */
#include "vq/scene.h"

#include "vq/director.h"

namespace vq {

Scene* Scene::create() { return makeAutoreleased<Scene>(); }

bool Scene::init() {
    if (!Node::init()) return false;
    setContentSize(Director::instance().visibleSize());
    return true;
}

}  // namespace vq
