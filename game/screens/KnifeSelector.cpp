#include "screens/KnifeSelector.h"

#include "core/Config.h"
#include "core/EventUtils.h"
#include "core/Events.h"
#include "core/GUIIDs.h"
#include "core/Types.h"
#include "gameplay/VfxContainer.h"
#include "services/HostBridge.h"
#include "services/LocalDataSaveManager.h"
#include "vq/action.h"
#include "vq/event.h"
#include "vq/log.h"
#include "vq/sprite.h"

namespace {
constexpr float kSlideSeconds = 0.2f;
}  // namespace

void KnifeSelector::onEnter() {
    vq::Node::onEnter();
    initBtnCallbackMapping();
    initMemberVars();
    initListeners(this);
}

void KnifeSelector::initMemberVars() {
    knifeCenterPos = positionOf(Marvok::GUIIDs::NODE_KNIFE_SELCT);
    prevBtnPos = positionOf(Marvok::GUIIDs::BTN_KNIFE_SEL_PREV);
    nextBtnPos = positionOf(Marvok::GUIIDs::BTN_KNIFE_SEL_NEXT);
    selectBtn = findChild(this, Marvok::GUIIDs::BTN_SELECT);

    // Added after the layout's children at the same z, so the knives draw above the panel.
    for (int kind = 0; kind < core::KNIFE_COUNT; ++kind) {
        // A missing picture gives the engine's placeholder (and a log line), never null.
        const auto type = static_cast<core::KnifeType>(kind);
        vq::Sprite* knife = vq::Sprite::create(Marvok::Config::getSpriteFromType(type));
        knifeSprites.push_back(knife);
        addChild(knife);
        knife->setVisible(false);
    }
    knifeSprites[0]->setVisible(true);
    knifeSprites[0]->setPosition(knifeCenterPos);
    knifeSprites[0]->setScale(1.0f);
}

vq::Vec2 KnifeSelector::positionOf(const std::string& name) const {
    vq::Node* node = findChild(this, name);
    return node ? node->position() : vq::Vec2{0, 0};
}

void KnifeSelector::initEventStrings() {
    eventStrings.push_back(Events::ON_REWAREDED_AD_FINISHED);
}

void KnifeSelector::initEventHandlers() {
    addEventHandler(this, &KnifeSelector::cbOnVideoAdFinished);
}

void KnifeSelector::initBtnGUIIIDs() {
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_KNIFE_SEL_NEXT);
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_KNIFE_SEL_PREV);
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_SELECT);
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_CLOSE);
}

void KnifeSelector::initBtnCallbacks() {
    btnCallbacks.push_back(&KnifeSelector::onNextBtnClicked);
    btnCallbacks.push_back(&KnifeSelector::onPrevBtnClicked);
    btnCallbacks.push_back(&KnifeSelector::onSelectBtnClicked);
    btnCallbacks.push_back(&KnifeSelector::onCloseBtnClicked);
}

void KnifeSelector::onNextBtnClicked() {
    const int previous = currKnifeIndex;
    if (++currKnifeIndex > core::KNIFE_COUNT - 1) currKnifeIndex = 0;
    slide(previous, currKnifeIndex, prevBtnPos, nextBtnPos);
}

void KnifeSelector::onPrevBtnClicked() {
    const int previous = currKnifeIndex;
    if (--currKnifeIndex < 0) currKnifeIndex = core::KNIFE_COUNT - 1;
    slide(previous, currKnifeIndex, nextBtnPos, prevBtnPos);
}

void KnifeSelector::slide(int outgoing, int incoming, vq::Vec2 from, vq::Vec2 to) {
    vq::Node* in = knifeSprites[incoming];
    vq::Node* out = knifeSprites[outgoing];
    // A press during a running slide starts its own at once; the outgoing knife stays at scale 0
    // on the button, not hidden.
    in->setPosition(from);
    in->setVisible(true);
    in->setScale(0.0f);
    out->runAction(vq::Spawn::create({vq::MoveTo::create(kSlideSeconds, to),
                                      vq::ScaleTo::create(kSlideSeconds, 0.0f)}));
    in->runAction(vq::Spawn::create({vq::MoveTo::create(kSlideSeconds, knifeCenterPos),
                                     vq::ScaleTo::create(kSlideSeconds, 1.0f)}));
    updateSelectBtnText();
}

void KnifeSelector::updateSelectBtnText() {
    if (!selectBtn) return;
    const bool free = currKnifeIndex == core::KNIFE_NORMAL;
    if (vq::Node* confirm = selectBtn->childByName(Marvok::GUIIDs::TXT_KS_CONFIRM)) {
        confirm->setVisible(free);
    }
    if (vq::Node* watchAd = selectBtn->childByName(Marvok::GUIIDs::TXT_KS_WATCH_AD)) {
        watchAd->setVisible(!free);
    }
}

void KnifeSelector::onSelectBtnClicked() {
    if (currKnifeIndex == core::KNIFE_NORMAL) {
        selectFreeKnife();
    } else {
        selectPaidKnife();
    }
}

void KnifeSelector::selectFreeKnife() { selectKnife(); }

void KnifeSelector::selectPaidKnife() {
    // Every time: nothing remembers a video watched for a skin. The selector stays usable while
    // the host shows (or fails to show) it.
    waitingForVideo = true;
    showRewardedVideo();
}

void KnifeSelector::cbOnVideoAdFinished(vq::EventCustom* event) {
    // Only the answer to this selector's own request: a late one to the game over's video (the
    // player has come back to the menu meanwhile) must not choose the knife on show.
    if (!waitingForVideo) {
        vq::log("KnifeSelector: a rewarded-video answer it did not ask for; ignored");
        return;
    }
    waitingForVideo = false;
    if (!event || !event->userData()) return;
    // A second reward after the choice would store again and post ON_KNIFE_SELECTED twice (two
    // fades); once chosen, the selector is done.
    if (!isInputEnabled) return;
    selectKnife();
}

void KnifeSelector::selectKnife() {
    LocalDataSaveManager::getInstance()->saveSelectedKnife(
        static_cast<core::KnifeType>(currKnifeIndex));
    isInputEnabled = false;
    vq::CallFunc* done = vq::CallFunc::create([this] { onSelectVfxCompleted(); });
    VfxContainer::getInstance()->playVfxWithCallback(
        this, selectBtn ? selectBtn->position() : vq::Vec2{0, 0}, core::POMEGRANATE, done);
}

void KnifeSelector::onSelectVfxCompleted() {
    core::EventUtils::dispatchEvent(Events::ON_KNIFE_SELECTED);
}

void KnifeSelector::onCloseBtnClicked() {
    // Nothing is stored: the knife chosen before stays the selected one.
    core::EventUtils::dispatchEvent(Events::ON_KNIFE_SELECTOR_CLOSED);
}
