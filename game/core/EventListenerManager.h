// The subscription mix-in of the screens that answer custom events (gameplay scene, main menu,
// knife selector, pause popup): the third base, after the node and the callback handler.
//
// A screen declares two parallel lists: initEventStrings() appends the names, initEventHandlers()
// the handlers, handler i answering name i. initListeners(this), called once when the screen
// enters the stage, turns each pair into an engine listener tied to the screen's node: it hears
// events only while the screen is on stage and the engine drops it with the node.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vq {
class EventCustom;
class EventListenerCustom;
class Node;
}  // namespace vq

namespace Marvok {

class EventListenerManager {
public:
    using EventHandler = std::function<void(vq::EventCustom*)>;

    virtual void initEventStrings() {}
    virtual void initEventHandlers() {}

    // Stores the owner, fills the two lists, makes one listener per name and registers them at
    // the owner's scene-graph priority, in the order of the names.
    void initListeners(vq::Node* owner);

protected:
    EventListenerManager() = default;
    // Not virtual: nothing deletes a screen through this base (the engine deletes the node).
    ~EventListenerManager() = default;
    EventListenerManager(const EventListenerManager&) = delete;
    EventListenerManager& operator=(const EventListenerManager&) = delete;

    // Binds a member function of the screen as the next handler.
    template <class T>
    void addEventHandler(T* screen, void (T::*handler)(vq::EventCustom*)) {
        eventHandlers.push_back([screen, handler](vq::EventCustom* e) { (screen->*handler)(e); });
    }

    void initEventListeners();
    void initEventDispatcher();

    std::vector<EventHandler> eventHandlers;
    std::vector<std::string> eventStrings;
    // Not owned: the engine's dispatcher keeps them alive and drops them with the owner.
    std::vector<vq::EventListenerCustom*> eventListeners;
    vq::Node* ownerNode = nullptr;  // not owned
};

}  // namespace Marvok
