#include "screens/MainMenu.h"

#include "core/Config.h"
#include "core/Events.h"
#include "core/GUIIDs.h"
#include "core/Types.h"
#include "core/Utils.h"
#include "gameplay/GamePlayScene.h"
#include "screens/KnifeSelector.h"
#include "screens/SoundIcon.h"
#include "screens/UserExperience.h"
#include "services/GamePlayServices.h"
#include "services/LocalDataSaveManager.h"
#include "vq/button.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/layout.h"
#include "vq/sprite.h"
#include "vq/texture.h"

namespace {
// Above the menu's own layout.
constexpr int kKnifeSelectorZ = 5;

// What a game's first cuts and misses show: the fruits, their halves, their splashes and the miss
// mark.
std::vector<std::string> playPictures() {
    namespace C = Marvok::Config;
    return {C::SPR_PINE_APPLE,     C::SPR_POMGRANATE,        C::SPR_GUAVA,           C::SPR_ORANGE,
            C::SPR_WATERMELON,     C::PIECE_PINEAPPLE,       C::PIECE_ORANGE,        C::PIECE_WATERMELON,
            C::PIECE_POMEGRANATE,  C::PIECE_GUAVA,           C::SPR_SPLASH_PINEAPPLE, C::SPR_SPLASH_ORANGE,
            C::SPR_SPLASH_WATRMELON, C::SPR_SPLASH_POMEGRANATE, C::SPR_SPLASH_GUAVA, C::SPR_MARK_X};
}

// After the menu's first frame the play pictures and the pictures of what the menu opens next
// (the selector, the gameplay scene, the tutorial) start decoding on the picture worker; a few
// frames later the play pictures are taken into the cache. So neither a frame of the menu, the
// selector's opening, the start of a game nor its first cut or miss decodes a picture itself.
// Their texts are made one a frame from then on, so that their first drawing opens no font.
constexpr float kTakePlayPicturesAfter = 0.5f;

void prefetchWhatComesNext() {
    vq::TextureCache::instance().prefetch(playPictures());
    vq::LayoutLoader& loader = vq::LayoutLoader::instance();
    for (const char* next : {KnifeSelector::CLASS_NAME, GamePlayScene::CLASS_NAME, UserExperience::CLASS_NAME}) {
        loader.prefetch(std::string(next) + ".csb");
        loader.prefetchTexts(std::string(next) + ".csb");
    }
}

void takePlayPictures() {
    for (const std::string& name : playPictures()) vq::TextureCache::instance().add(name);
}
}  // namespace

void MainMenu::onEnter() {
    vq::Node::onEnter();
    initBtnCallbackMapping();
    addKeyboardButtonListener();
    initMemberVars();
    // Again at every entry; the sound picture above was read before this, from the store the
    // entry scene bound at launch.
    LocalDataSaveManager::getInstance()->init();
    // The selector and the game modes find the knives already loaded.
    for (int kind = core::KNIFE_NORMAL; kind < core::KNIFE_COUNT; ++kind) {
        vq::TextureCache::instance().add(
            Marvok::Config::getSpriteFromType(static_cast<core::KnifeType>(kind)));
    }
    scheduleOnce([this](float) {
        prefetchWhatComesNext();
        vq::LayoutLoader::instance().prepareTextsEachFrame(*this);
    }, "prefetchWhatComesNext", 0);
    scheduleOnce([](float) { takePlayPictures(); }, "takePlayPictures", kTakePlayPicturesAfter);
}

void MainMenu::initMemberVars() {
    initListeners(this);
    soundBtnSprite = findChild<vq::Sprite>(findChild(this, Marvok::GUIIDs::BTN_SOUND),
                                           Marvok::GUIIDs::SPR_SOUND);
    screens::showSoundSetting(soundBtnSprite);
}

void MainMenu::initEventStrings() {
    eventStrings.push_back(Events::ON_KNIFE_SELECTED);
    eventStrings.push_back(Events::ON_KNIFE_SELECTOR_CLOSED);
}

void MainMenu::initEventHandlers() {
    addEventHandler(this, &MainMenu::cbOnKnifeSlected);
    addEventHandler(this, &MainMenu::cbOnKnifeSelectorClosed);
}

void MainMenu::initBtnGUIIIDs() {
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_PLAY_TAP);
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_PLAY_WAVE);
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_SOUND);
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_LEADERBOARD);
}

void MainMenu::initBtnCallbacks() {
    btnCallbacks.push_back(&MainMenu::onPlayBtnClicked);
    btnCallbacks.push_back(&MainMenu::onPlayWaveBtnClicked);
    btnCallbacks.push_back(&MainMenu::onSoundBtnClikced);
    btnCallbacks.push_back(&MainMenu::onLeaderboardBtnClicked);
}

void MainMenu::handleBackButton() { vq::Director::instance().end(); }

void MainMenu::onPlayBtnClicked() { openKnifeSelector(Marvok::Config::GAME_TYPE_TAPPING); }

void MainMenu::onPlayWaveBtnClicked() { openKnifeSelector(Marvok::Config::GAME_TYPE_FRUIT_WAVE); }

void MainMenu::openKnifeSelector(int gameType) {
    Marvok::Config::gameType = gameType;
    knifeSelectorNode = KnifeSelector::createScene();
    if (!knifeSelectorNode) return;
    addChild(knifeSelectorNode, kKnifeSelectorZ);
    setMenuButtonsEnabled(false);
}

void MainMenu::setMenuButtonsEnabled(bool on) {
    // A disabled button takes no press at all, so a finger put down on one while the selector is
    // open does nothing when it is lifted, even after the selector has gone.
    for (const std::string& name : btnGUIIDs) {
        if (auto* button = dynamic_cast<vq::Button*>(childByName(name))) button->setEnabled(on);
    }
}

void MainMenu::onSoundBtnClikced() { screens::toggleSoundSetting(soundBtnSprite); }

void MainMenu::onLeaderboardBtnClicked() {
    // A leaderboard button opens the game services' leaderboards, as players expect of it.
    GamePlayServices::getInstance()->showLeadeboardUI();
}

void MainMenu::cbOnKnifeSlected(vq::EventCustom* event) {
    // Menu and selector leave the stage together with the replaced scene; the game type set by
    // the play button stays for the gameplay scene to read.
    core::Utils::transitionFade(GamePlayScene::createScene());
}

void MainMenu::cbOnKnifeSelectorClosed(vq::EventCustom* event) {
    if (!knifeSelectorNode) return;
    removeChild(knifeSelectorNode, true);
    knifeSelectorNode = nullptr;
    setMenuButtonsEnabled(true);
}
