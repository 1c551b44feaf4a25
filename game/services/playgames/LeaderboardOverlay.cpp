#include "services/playgames/LeaderboardOverlay.h"

#include "services/playgames/GameServices.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/label.h"
#include "vq/render.h"
#include "vq/scene.h"

namespace playgames {
namespace {

constexpr vq::Color4B kPanelColor{0, 0, 0, 190};
constexpr float kTitleSize = 34;
constexpr float kListSize = 24;

}  // namespace

std::string LeaderboardOverlay::listText(const std::vector<std::pair<std::string, long>>& entries) {
    if (entries.empty()) return "No scores yet";
    std::string text;
    for (const auto& [name, score] : entries) {
        if (!text.empty()) text += '\n';
        text += name + "   " + std::to_string(score);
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

    if (vq::Label* title = vq::Label::create("Leaderboards", "", kTitleSize)) {
        title->setName("title");
        title->setPosition(size.width / 2, size.height * 0.8f);
        overlay->addChild(title);
    }
    if (vq::Label* list = vq::Label::create(listText(entries), "", kListSize)) {
        list->setName("list");
        list->setPosition(size.width / 2, size.height / 2);
        overlay->addChild(list);
    }

    // Swallows every touch while shown; the end of a tap closes it.
    auto* listener = vq::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](vq::Touch*, vq::Event*) { return true; };
    listener->onTouchEnded = [overlay](vq::Touch*, vq::Event*) { overlay->removeFromParent(); };
    vq::Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(listener, overlay);

    scene->addChild(overlay, kZOrder);
    return overlay;
}

bool LeaderboardOverlay::init() {
    if (!Node::init()) return false;
    setName(GameServices::kOverlayName);
    return true;
}

void LeaderboardOverlay::draw(vq::Canvas& canvas, const vq::Affine& world, float opacity) {
    vq::Color4B color = kPanelColor;
    color.a = static_cast<std::uint8_t>(color.a * opacity);
    canvas.fillRect(world.applyToRect(vq::Rect{vq::Vec2{}, contentSize()}), color);
}

}  // namespace playgames
