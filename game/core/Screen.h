// The scaffold every screen and popup is built on, written once as a template.
//
// A screen is `class X : public core::Screen<X>` (plus `public Marvok::EventListenerManager` as
// third base if it answers custom events) with:
//   - `static constexpr const char* CLASS_NAME = "X";` - its layout is "X.csb", whose root has the
//     custom class "X" and is made by the reader registered as "XReader";
//   - a constructor reachable from core::Screen<X> (public, or befriend core::Screen<X>);
//   - `using XReader = core::ScreenReader<X>;` for the reader's name;
//   - overrides of initBtnGUIIIDs / initBtnCallbacks (its button table: node names and member
//     functions in the same order), handleBackButton, and, where it has one, the click guard
//     isClickGuarded() (a guarded click does nothing, not even the click sound);
//   - its own onEnter(), which calls vq::Node::onEnter() first and then its own steps
//     (initBtnCallbackMapping(), addKeyboardButtonListener(), ... as the screen needs).
//
// The layout loader asks the screen for handlers while it builds the tree: "onClick", "onTouch"
// and "onEvent" are the only names answered, compared exactly. A button therefore acts only if
// the layout binds it to "onClick" and its node name is in the button table.
//
// Ownership: the screen is a node; the engine owns it through the scene graph. Handlers given to
// widgets and listeners capture the screen's `this`: they live in its own subtree or are tied to
// its node, so they never outlive it.
#pragma once

#include <map>
#include <new>
#include <string>
#include <vector>

#include "vq/button.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/layout.h"
#include "vq/log.h"
#include "vq/node.h"
#include "vq/scene.h"

namespace core {

// The click sound of every screen. The sound service installs it once its sounds are loaded
// (core depends on nothing of the game's); until then a click is silent, as the sound service
// drops any request made before its sounds are loaded.
inline void (*clickSound)() = nullptr;

// The layout loader's reader for screen S: makes S for a node whose custom class is S's.
template <class S>
class ScreenReader : public vq::NodeReader {
public:
    // The one reader of S, made on first call and kept until the process ends.
    static vq::NodeReader* getInstance() {
        static ScreenReader* instance = new ScreenReader();
        return instance;
    }

    vq::Node* createNode(const vq::NodeDesc& desc) override {
        S* screen = S::create();
        if (!screen) return nullptr;
        // The common fields; the loader adds the kind's own and the custom class name.
        vq::LayoutLoader::applyProperties(screen, desc);
        // The class may sit in any layout, not only its own: messages name the one being read.
        screen->layoutFile_ = vq::LayoutLoader::instance().fileBeingBuilt();
        return screen;
    }

private:
    ScreenReader() = default;
};

template <class Derived>
class Screen : public vq::Node, public vq::CallbackHandler {
public:
    using BtnCallback = void (Derived::*)();

    // A scene container holding a new screen built from "<CLASS_NAME>.csb". The reader is
    // registered at every call (a known name is left as it is). A layout that cannot be loaded
    // is logged by the loader and leaves the container empty.
    static vq::Scene* createScene() {
        const std::string name = Derived::CLASS_NAME;
        vq::Scene* scene = vq::Scene::create();
        if (!scene) return nullptr;
        vq::LayoutLoader& loader = vq::LayoutLoader::instance();
        loader.registerReader(name + "Reader", &ScreenReader<Derived>::getInstance);
        if (vq::Node* root = loader.load(name + ".csb")) scene->addChild(root);
        return scene;
    }

    // A new, autoreleased screen, or null if it cannot be made or initialised.
    static Derived* create() {
        Derived* screen = new (std::nothrow) Derived();
        if (!screen) return nullptr;
        if (!screen->init()) {
            screen->release();
            return nullptr;
        }
        screen->autorelease();
        return screen;
    }

    const char* className() const override { return Derived::CLASS_NAME; }
    // The layout file the screen was built from: its own "<CLASS_NAME>.csb" unless a reader put
    // it into another.
    std::string layoutFile() const {
        return layoutFile_.empty() ? std::string(Derived::CLASS_NAME) + ".csb" : layoutFile_;
    }

    // --- Callback lookups of the layout loader ---
    TouchHandler touchCallbackFor(const std::string& name) override {
        if (name != "onTouch") return nullptr;
        return [this](vq::Ref* sender, vq::Button::TouchType type) { onTouch(sender, type); };
    }
    ClickHandler clickCallbackFor(const std::string& name) override {
        if (name != "onClick") return nullptr;
        return [this](vq::Ref* sender) { onClick(sender); };
    }
    EventHandler eventCallbackFor(const std::string& name) override {
        if (name != "onEvent") return nullptr;
        return [this](vq::Ref* sender, int type) { onEvent(sender, type); };
    }

    void onTouch(vq::Ref* sender, vq::Button::TouchType type) { vq::log("onTouch"); }
    void onEvent(vq::Ref* sender, int type) { vq::log("onEvent"); }

    // --- Button table ---
    // Append the screen's button names (Marvok::GUIIDs) and, in the same order, its handlers.
    virtual void initBtnGUIIIDs() {}
    virtual void initBtnCallbacks() {}

    // Fills both lists and maps name i to callback i; a name already mapped keeps its first
    // callback. A name without a callback at its position (a mistake of the screen) is logged
    // and left unmapped, so a click on it never calls through nothing.
    void initBtnCallbackMapping() {
        initBtnGUIIIDs();
        initBtnCallbacks();
        for (std::size_t i = 0; i < btnGUIIDs.size(); ++i) {
            if (i >= btnCallbacks.size() || !btnCallbacks[i]) {
                vq::log("screen: %s: button '%s' has no callback in the table", Derived::CLASS_NAME,
                        btnGUIIDs[i].c_str());
                continue;
            }
            btnCallbackMap.insert({btnGUIIDs[i], btnCallbacks[i]});
        }
    }

    // The click of every button bound to "onClick": the screen's guard, the click sound, then
    // the handler mapped to the button's node name.
    void onClick(vq::Ref* sender) {
        if (isClickGuarded()) return;
        if (playsClickSound() && clickSound) clickSound();
        auto* widget = dynamic_cast<vq::Node*>(sender);
        if (!widget) return;
        auto it = btnCallbackMap.find(widget->name());
        if (it == btnCallbackMap.end()) {
            // The layout binds a button the table does not know: a layout mistake, named once
            // per click so that it is easy to find.
            vq::log("screen: %s: button '%s' is bound to onClick but has no handler",
                    Derived::CLASS_NAME, widget->name().c_str());
            return;
        }
        (static_cast<Derived*>(this)->*(it->second))();
    }

    // True while a click must do nothing at all (no sound, no handler). Screens with a guard
    // override it.
    virtual bool isClickGuarded() const { return false; }
    // Whether a click that passes the guard plays the click sound first.
    virtual bool playsClickSound() const { return true; }

    // --- Keys ---
    // A key listener tied to this screen's node: it acts while the screen is on stage and goes
    // with it.
    void addKeyboardButtonListener() {
        vq::EventListenerKeyboard* listener = vq::EventListenerKeyboard::create();
        if (!listener) return;
        listener->onKeyReleased = [this](vq::KeyCode code, vq::Event* event) {
            onKeyReleased(code, event);
        };
        vq::Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(listener,
                                                                                     this);
    }

    void onKeyReleased(vq::KeyCode code, vq::Event* event) {
        if (code == vq::KeyCode::Back) {
            handleBackButton();
        } else {
            handleKeyboardBtns(code);
        }
    }

    // The screen's answer to the back key.
    virtual void handleBackButton() {}
    // Every other key; no screen does anything with them.
    virtual void handleKeyboardBtns(vq::KeyCode code) {}

protected:
    Screen() = default;
    ~Screen() override = default;

    // The direct child `name` of `parent` as a T, or null. A layout without it is broken: one
    // line names the layout and the node, and the screen carries on without it. A null parent
    // gives null silently (its own lookup has said so already).
    template <class T = vq::Node>
    T* findChild(const vq::Node* parent, const std::string& name) const {
        if (!parent) return nullptr;
        T* found = dynamic_cast<T*>(parent->childByName(name));
        if (!found) {
            vq::log("screen: %s: '%s' under '%s' is missing or of the wrong kind",
                    layoutFile().c_str(), name.c_str(), parent->name().c_str());
        }
        return found;
    }

    std::vector<std::string> btnGUIIDs;                 // filled by initBtnGUIIIDs
    std::vector<BtnCallback> btnCallbacks;              // filled by initBtnCallbacks
    std::map<std::string, BtnCallback> btnCallbackMap;  // built by initBtnCallbackMapping

private:
    friend class ScreenReader<Derived>;
    std::string layoutFile_;  // set by the reader; "" for a screen made outside a layout
};

}  // namespace core
