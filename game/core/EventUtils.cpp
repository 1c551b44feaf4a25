#include "core/EventUtils.h"

#include <utility>

#include "vq/director.h"
#include "vq/event.h"

namespace core {
namespace EventUtils {

void dispatchEvent(std::string name) {
    dispatchEvent(std::move(name), nullptr);
}

void dispatchEvent(std::string name, void* userData) {
    // The event lives only for this call; listeners must not keep it.
    vq::EventCustom event(std::move(name));
    event.setUserData(userData);
    vq::Director::instance().eventDispatcher().dispatchEvent(&event);
}

}  // namespace EventUtils
}  // namespace core
