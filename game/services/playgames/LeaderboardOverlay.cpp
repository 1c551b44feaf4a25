#include "services/playgames/LeaderboardOverlay.h"

#include <cctype>

#include "services/playgames/GameServices.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/files.h"
#include "vq/label.h"
#include "vq/render.h"
#include "vq/scene.h"
#include "vq/sprite.h"

namespace playgames {
namespace {

// Laid out like the game's own popups: a dim, a panel with a ribbon for the title, dark brown
// text on the panel. The labels name no font: the game's default font draws them. The dim is the
// popups' own picture, which covers the design area and so also the bars around it on a screen
// of another shape; a package without it gets a flat dim over the design area.
constexpr vq::Color4B kDimColor{0, 0, 0, 150};
const char* const kDimPicture = "dim.png";
const char* const kPanelPicture = "panelMedium.png";
const char* const kRibbonPicture = "ribbon.png";
constexpr vq::Size kPanelSize{420, 460};  // the panel picture's size, also without it
constexpr float kTitleSize = 32, kListSize = 28, kHintSize = 22;
constexpr vq::Color3B kTitleColor{255, 255, 255};
constexpr vq::Color3B kTextColor{61, 35, 20};
constexpr float kRibbonY = 430, kTitleY = 436, kListY = 250, kHintY = 60;

// A picture of the game's package, or nothing if this package has none (the plug-in's screen
// still shows its text on the dim).
vq::Node* pictureOrNothing(const char* picture) {
    return vq::FileUtils::instance().exists(picture) ? vq::Sprite::create(picture) : nullptr;
}

vq::Label* text(vq::Node* parent, const char* name, const std::string& content, float size,
                vq::Color3B color, vq::Vec2 at) {
    vq::Label* label = vq::Label::create(content, "", size);
    if (!label) return nullptr;
    label->setName(name);
    label->setColor(color);
    label->setPosition(at);
    parent->addChild(label, 1);
    return label;
}

}  // namespace

std::string LeaderboardOverlay::displayName(const std::string& name) {
    for (const LeaderboardTitle& board : kLeaderboardTitles)
        if (name == board.name) return board.title;
    std::string shown;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        shown += c == '_' ? ' ' : static_cast<char>(shown.empty() ? std::toupper(u) : std::tolower(u));
    }
    return shown;
}

std::string LeaderboardOverlay::listText(const std::vector<std::pair<std::string, long>>& entries) {
    if (entries.empty()) return "No scores yet";
    std::string text;
    for (const auto& [name, score] : entries) {
        if (!text.empty()) text += '\n';
        text += displayName(name) + "   " + std::to_string(score);
    }
    return text;
}

LeaderboardOverlay* LeaderboardOverlay::show(const std::vector<std::pair<std::string, long>>& entries) {
    vq::Scene* scene = vq::Director::instance().runningScene();
    if (!scene) return nullptr;
    if (vq::Node* old = scene->childByName(GameServices::kOverlayName)) old->removeFromParent();

    auto* overlay = vq::makeAutoreleased<LeaderboardOverlay>();
    if (!overlay) return nullptr;
    const vq::Size size = vq::Director::instance().visibleSize();
    overlay->setContentSize(size);
    overlay->setPosition(vq::Director::instance().visibleOrigin());

    if (vq::Node* dim = pictureOrNothing(kDimPicture)) {
        dim->setName("dim");
        dim->setPosition(size.width / 2, size.height / 2);
        overlay->addChild(dim, -1);
        overlay->flatDim_ = false;
    }

    // The panel; its children are placed in its own coordinates, as in the popups' layouts.
    vq::Node* panel = pictureOrNothing(kPanelPicture);
    if (!panel) {
        panel = vq::Node::create();
        panel->setContentSize(kPanelSize);
        panel->setAnchorPoint({0.5f, 0.5f});
    }
    panel->setName("panel");
    panel->setPosition(size.width / 2, size.height / 2);
    overlay->addChild(panel);
    const float mid = kPanelSize.width / 2;
    if (vq::Node* ribbon = pictureOrNothing(kRibbonPicture)) {
        ribbon->setPosition(mid, kRibbonY);
        panel->addChild(ribbon);
    }
    text(panel, "title", "Leaderboards", kTitleSize, kTitleColor, {mid, kTitleY});
    text(panel, "list", listText(entries), kListSize, kTextColor, {mid, kListY});
    text(panel, "hint", "Tap to close", kHintSize, kTextColor, {mid, kHintY});

    // Swallows every touch while shown; the end of a tap closes it.
    auto* touches = vq::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [](vq::Touch*, vq::Event*) { return true; };
    touches->onTouchEnded = [overlay](vq::Touch*, vq::Event*) { overlay->removeFromParent(); };
    vq::Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(touches, overlay);
    // The back key closes this screen and goes no further, as the service's own screen would:
    // the screen beneath never hears it.
    auto* keys = vq::EventListenerKeyboard::create();
    keys->onKeyPressed = [](vq::KeyCode code, vq::Event* event) {
        if (code == vq::KeyCode::Back) event->stopPropagation();
    };
    keys->onKeyReleased = [overlay](vq::KeyCode code, vq::Event* event) {
        if (code != vq::KeyCode::Back) return;
        event->stopPropagation();
        overlay->removeFromParent();
    };
    vq::Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(keys, overlay);

    scene->addChild(overlay, kZOrder);
    return overlay;
}

bool LeaderboardOverlay::init() {
    if (!Node::init()) return false;
    setName(GameServices::kOverlayName);
    return true;
}

void LeaderboardOverlay::draw(vq::Canvas& canvas, const vq::Affine& world, float opacity) {
    if (!flatDim_) return;
    vq::Color4B color = kDimColor;
    color.a = static_cast<std::uint8_t>(color.a * opacity);
    canvas.fillRect(world.applyToRect(vq::Rect{vq::Vec2{}, contentSize()}), color);
}

}  // namespace playgames
