#include "core/EventListenerManager.h"

#include "vq/director.h"
#include "vq/event.h"
#include "vq/log.h"
#include "vq/node.h"

namespace Marvok {

void EventListenerManager::initListeners(vq::Node* owner) {
    if (!owner) {
        vq::log("events: initListeners without an owner node; nothing subscribed");
        return;
    }
    ownerNode = owner;
    initEventStrings();
    initEventHandlers();
    initEventListeners();
    initEventDispatcher();
}

void EventListenerManager::initEventListeners() {
    // Names and handlers pair by position. A name without a handler (or with an empty one) is a
    // mistake of the screen: it gets no listener rather than a call through nothing.
    if (eventHandlers.size() != eventStrings.size()) {
        const std::string& custom = ownerNode->customClassName();
        vq::log("events: %s: %zu event names but %zu handlers",
                custom.empty() ? ownerNode->className() : custom.c_str(), eventStrings.size(),
                eventHandlers.size());
    }
    for (std::size_t i = 0; i < eventStrings.size(); ++i) {
        if (i >= eventHandlers.size() || !eventHandlers[i]) continue;
        vq::EventListenerCustom* listener =
            vq::EventListenerCustom::create(eventStrings[i], eventHandlers[i]);
        if (listener) eventListeners.push_back(listener);
    }
}

void EventListenerManager::initEventDispatcher() {
    vq::EventDispatcher& dispatcher = vq::Director::instance().eventDispatcher();
    for (vq::EventListenerCustom* listener : eventListeners) {
        dispatcher.addListenerWithSceneGraphPriority(listener, ownerNode);
    }
}

}  // namespace Marvok
