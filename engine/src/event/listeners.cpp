/*
 * Creates touch, keyboard and custom-event listeners through makeAutoreleased; registering one
 * with the dispatcher takes a reference that keeps it alive.
 */
#include "vq/event.h"

namespace vq {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return makeAutoreleased<EventListenerTouchOneByOne>();
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return makeAutoreleased<EventListenerTouchAllAtOnce>();
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    return makeAutoreleased<EventListenerKeyboard>();
}

EventListenerCustom* EventListenerCustom::create(std::string eventName,
                                                 std::function<void(EventCustom*)> fn) {
    return makeAutoreleased<EventListenerCustom>(std::move(eventName), std::move(fn));
}

// The name is what a dispatch compares with the event's own; an empty function is accepted too,
// since dispatchCustom skips it.
bool EventListenerCustom::init(std::string eventName, std::function<void(EventCustom*)> fn) {
    eventName_ = std::move(eventName);
    callback = std::move(fn);
    return true;
}

}  // namespace vq
