#include "gameplay/GamePlayScene.h"

#include "core/Config.h"
#include "core/Events.h"
#include "core/GUIIDs.h"
#include "core/Types.h"
#include "core/Utils.h"
#include "gameplay/GamePopups.h"
#include "gameplay/VfxContainer.h"
#include "services/GamePlayServices.h"
#include "services/LocalDataSaveManager.h"
#include "services/SoundManager.h"
#include "vq/action.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/label.h"
#include "vq/layout.h"
#include "vq/log.h"
#include "vq/random.h"
#include "vq/scene.h"
#include "vq/sprite.h"

namespace {

const std::string& piecePictureFor(int kind) {
    switch (kind) {
        case core::ORANGE: return Marvok::Config::PIECE_ORANGE;
        case core::POMEGRANATE: return Marvok::Config::PIECE_POMEGRANATE;
        case core::WATERMELON: return Marvok::Config::PIECE_WATERMELON;
        case core::GUAVA: return Marvok::Config::PIECE_GUAVA;
        case core::PINEAPPLE:
        default: return Marvok::Config::PIECE_PINEAPPLE;
    }
}

// The score swells for a moment when it changes, so the eye catches the new number: up by a
// quarter in 0.06 s and back in 0.12 s. Looks only: the label's text is already set.
constexpr float kScoreBumpScale = 1.25f, kScoreBumpUp = 0.06f, kScoreBumpDown = 0.12f;

void bumpScore(vq::Label* label) {
    label->stopAllActions();
    label->setScale(1);
    label->runAction(vq::Sequence::create(
        {vq::ScaleTo::create(kScoreBumpUp, kScoreBumpScale), vq::ScaleTo::create(kScoreBumpDown, 1)}));
}

// Room reserved once, so that the lists never grow during play. Splashes alive at once: one per
// cut for about four seconds. Fruits: three tapping records, or at most a wave's pair in the air
// (they stay in the list after game over, when no new wave comes).
constexpr std::size_t kSplashReserve = 32;
// After the 0.8 s fade into the game.
constexpr float kPrefetchPopupsAfter = 1.0f;
constexpr std::size_t kFruitReserve = 16;
constexpr std::size_t kSpawnPointReserve = 8;

// Every maker starts as null, so until setGamePopups runs, openPopup only logs and the game goes
// on without popups.
GamePopups gPopups;

// A popup from the table, or null (logged) if the table has no maker for it.
template <typename... Args>
vq::Scene* openPopup(vq::Scene* (*make)(Args...), const char* what, Args... args) {
    if (make) return make(args...);
    vq::log("gameplay: no %s installed; screens::installInGamePopups() was not called", what);
    return nullptr;
}

}  // namespace

void setGamePopups(const GamePopups& popups) { gPopups = popups; }

const GamePopups& gamePopups() { return gPopups; }

GamePlayScene::GamePlayScene() {
    fruits.reserve(kFruitReserve);
    splashSprites.reserve(kSplashReserve);
    spawnPoints.reserve(kSpawnPointReserve);
}

GamePlayScene::~GamePlayScene() = default;

// Read from the config on every call, so the type must not change while the scene runs: touches
// and collisions would go to a mode that was never prepared.
bool GamePlayScene::isTappingGame() const {
    return Marvok::Config::gameType == Marvok::Config::GAME_TYPE_TAPPING;
}

FruitGenerator& GamePlayScene::runningMode() {
    if (isTappingGame()) return tappingGame;
    return fruitWave;
}

// --- Engine hooks ---

void GamePlayScene::onEnter() {
    vq::Node::onEnter();
    initBtnCallbackMapping();
    addKeyboardButtonListener();
    initMemberVars();
    initTouchHandlers();
    initGameMode();
    initUserExperince();
    // The loader does not ask for the per-frame step on its own.
    scheduleUpdate();
    // The popups of a game decode their pictures on the picture worker once the fade is over, and
    // their texts are made one a frame from then on, so that the frame a popup opens in does
    // neither.
    scheduleOnce([this](float) {
        if (gamePopups().prefetch) gamePopups().prefetch();
        vq::LayoutLoader::instance().prepareTextsEachFrame(*this);
    }, "prefetchPopups", kPrefetchPopupsAfter);
}

void GamePlayScene::update(float dt) {
    runningMode().update(dt);
    updateSplashSprites(dt);
    if (isTappingGame()) {
        checkCollisionTappingGame(dt);
    } else {
        checkCollisionFruitWaveMode(dt);
        fruitWave.spawnFruits();
    }
}

// --- Scaffold ---

void GamePlayScene::initBtnGUIIIDs() { btnGUIIDs.push_back(Marvok::GUIIDs::BTN_PAUSE); }

void GamePlayScene::initBtnCallbacks() { btnCallbacks.push_back(&GamePlayScene::showPausePopup); }

bool GamePlayScene::isClickGuarded() const {
    return pausePopup || gameOverPopup || highscorePopup;
}

// Toggles the pause popup, but does nothing over the game over popup, which would otherwise get a
// pause popup on top.
void GamePlayScene::handleBackButton() {
    if (gameOverPopup) return;
    if (pausePopup) {
        removePausePopup();
    } else {
        showPausePopup();
    }
}

void GamePlayScene::initEventStrings() {
    eventStrings.push_back(Events::ON_POPUP_PAUSE_RESUME);
    eventStrings.push_back(Events::ON_REWAREDED_AD_FINISHED);
    eventStrings.push_back(Events::ON_SHOW_HIGHSCORE);
}

void GamePlayScene::initEventHandlers() {
    addEventHandler(this, &GamePlayScene::onPopupPauseResumed);
    addEventHandler(this, &GamePlayScene::onVideoAdSeen);
    addEventHandler(this, &GamePlayScene::cbOnShowHighscore);
}

// --- Preparation ---

void GamePlayScene::initMemberVars() {
    // The flag lives in the config and outlasts a scene. Left set by an earlier game, it would
    // keep TappingGame::resetKnife from counting misses.
    Marvok::Config::isPausePopupEneabled = false;
    LocalDataSaveManager::getInstance()->resetVars();
    initListeners(this);
    tappingLayer = findLayer(Marvok::GUIIDs::NODE_TAPPING_GAME);
    waveLayer = findLayer(Marvok::GUIIDs::NODE_FRUIT_WAVE);
    if (isTappingGame()) {
        waveLayer->setVisible(false);
    } else {
        tappingLayer->setVisible(false);
    }
    scoreLabel = findChild<vq::Label>(this, Marvok::GUIIDs::TXT_SCORE);
}

vq::Node* GamePlayScene::findLayer(const std::string& name) {
    if (vq::Node* layer = findChild(this, name)) return layer;
    // Logged by findChild. An empty layer at the origin stands in, so the mode runs (on
    // fall-back positions) instead of the game crashing on a broken package.
    vq::Node* standIn = vq::Node::create();
    standIn->setName(name);
    addChild(standIn);
    return standIn;
}

void GamePlayScene::initTouchHandlers() {
    vq::EventListenerTouchAllAtOnce* listener = vq::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<vq::Touch*>& touches, vq::Event* event) {
        cbOnTouchBegan(touches, event);
    };
    listener->onTouchesMoved = [this](const std::vector<vq::Touch*>& touches, vq::Event* event) {
        cbOnTouchMoved(touches, event);
    };
    listener->onTouchesEnded = [this](const std::vector<vq::Touch*>& touches, vq::Event* event) {
        cbOnTouchEnded(touches, event);
    };
    vq::Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(listener, this);
}

void GamePlayScene::initGameMode() {
    if (isTappingGame()) {
        initTappingGame();
    } else {
        initFruitWaveGameMode();
    }
}

// Each step feeds the next: the layer is needed for the marker positions, the pointers for filling
// the lists, and the spawn points for the number of fruit records. Only slot 0 gets a fruit here;
// after a cut, the collision pass refills the slot it emptied.
void GamePlayScene::initTappingGame() {
    tappingGame.init(tappingLayer);
    tappingGame.initMemberVars();
    tappingGame.initPointers(&fruits, &spawnPoints);
    tappingGame.initSpawnPoints();
    tappingGame.inittilizeFruits(static_cast<int>(spawnPoints.size()));
    tappingGame.spawnFruits(0);
}

void GamePlayScene::initFruitWaveGameMode() {
    fruitWave.init(waveLayer);
    fruitWave.initMemberVars();
    fruitWave.initPointers(&fruits, &spawnPoints);
    fruitWave.initSpawnPoints();
    fruitWave.spawnFruits();
}

// The overlay stays until the first accepted touch ends. Without a maker, or if the maker returns
// null, the game starts without it.
void GamePlayScene::initUserExperince() {
    userExperience = openPopup(gPopups.createUserExperience, "tutorial overlay",
                               runningMode().userExperienceKind());
    if (userExperience) addChild(userExperience, kPopupZ);
}

void GamePlayScene::removeUserExp() { closePopup(userExperience); }

// --- Touches ---

bool GamePlayScene::isTouchBlocked() const {
    return pausePopup || gameOverPopup || tappingGame.knifeThrown;
}

void GamePlayScene::cbOnTouchBegan(const std::vector<vq::Touch*>& touches, vq::Event*) {
    if (touches.empty() || isTouchBlocked()) return;
    touchBegan = true;
    if (isTappingGame()) {
        touchBeganOnTappingGame(touches);
    } else {
        touchBeganOnFruitWaveGame(touches);
    }
}

void GamePlayScene::cbOnTouchMoved(const std::vector<vq::Touch*>& touches, vq::Event*) {
    if (touches.empty() || isTouchBlocked() || !touchBegan) return;
    if (isTappingGame()) {
        touchMovedOnTappingGame(touches);
    } else {
        touchMovedOnFruitWaveGame(touches);
    }
}

void GamePlayScene::cbOnTouchEnded(const std::vector<vq::Touch*>& touches, vq::Event*) {
    // A finger that went down while the pause popup was open and lifts after it closed never set
    // touchBegan, so its release throws nothing.
    if (touches.empty() || isTouchBlocked() || !touchBegan) return;
    touchBegan = false;
    if (isTappingGame()) {
        touchEndedOnTappingGame(touches);
    } else {
        touchEndedOnFruitWaveGame(touches);
    }
    if (userExperience) removeUserExp();
}

void GamePlayScene::touchBeganOnTappingGame(const std::vector<vq::Touch*>&) {}

void GamePlayScene::touchBeganOnFruitWaveGame(const std::vector<vq::Touch*>& touches) {
    fruitWave.onTouchBegan(touches);
}

void GamePlayScene::touchMovedOnTappingGame(const std::vector<vq::Touch*>&) {}

void GamePlayScene::touchMovedOnFruitWaveGame(const std::vector<vq::Touch*>& touches) {
    fruitWave.onTouchMoved(touches);
}

void GamePlayScene::touchEndedOnTappingGame(const std::vector<vq::Touch*>&) {
    // Set before the throw: it blocks further touches until TappingGame::resetKnife clears it at
    // the end of the flight, so a second throw cannot start in mid-flight.
    tappingGame.knifeThrown = true;
    tappingGame.throwKnife(0.0f);
}

void GamePlayScene::touchEndedOnFruitWaveGame(const std::vector<vq::Touch*>& touches) {
    fruitWave.onTouchEnded(touches);
}

// --- Collision passes and cuts ---

void GamePlayScene::checkCollisionTappingGame(float) {
    for (std::size_t i = 0; i < fruits.size(); ++i) {
        core::FruitContainer& fruit = fruits[i];
        if (!fruit.isActive || !fruit.getSprite()) continue;
        if (!tappingGame.getKnifeRect().intersects(fruit.getSprite()->boundingBox())) continue;
        cutFruit(&fruit);
        // Tells TappingGame::resetKnife that this throw was no miss. It must be set before the
        // knife returns, as the miss is decided there.
        tappingGame.fruitHit = true;
        fruitCutOnTappingGame(&fruit);
        // Refills the same slot, so the list neither grows nor shifts under the loop. It comes
        // after the cut has been scored, because the new fruit's pace depends on the score.
        tappingGame.spawnFruits(static_cast<int>(i));
    }
    // A single miss ends the tapping game. The count stays above zero until a continue resets it,
    // so without the popup check a new popup would open in every frame.
    if (LocalDataSaveManager::getInstance()->getKnifeMissCount() > 0 && !gameOverPopup) {
        showGameOverPopup();
    }
}

void GamePlayScene::checkCollisionFruitWaveMode(float) {
    const bool over = LocalDataSaveManager::getInstance()->isGameOver();
    if (over && !gameOverPopup) showGameOverPopup();
    // The score was recorded at the game over: nothing more is cut until a continue.
    if (over || gameOverPopup) return;
    for (std::size_t i = 0; i < fruits.size(); ++i) {
        // Re-read for every record: after a cut the knife is gone, and the empty rectangle at
        // the origin must not cut a fruit lying over that corner.
        const vq::Rect knifeRect = fruitWave.getKnifeRect();
        if (knifeRect == vq::Rect::zero()) return;
        core::FruitContainer& fruit = fruits[i];
        if (!fruit.isActive || !fruit.getSprite()) continue;
        if (!knifeRect.intersects(fruit.getSprite()->boundingBox())) continue;
        cutFruit(&fruit);
        fruitWave.resetKnife();
        // Must run before the erase below, after which the reference would name the next record or
        // the end of the list.
        fruitCutOnFruitWaveMode(&fruit);
        // The record that moves into place i is tested in the next frame.
        fruits.erase(fruits.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// The part of a cut that both modes share. The pieces, splash and particles start from the
// sprite's position, so it must still be there; the caller removes it afterwards from the layer of
// its mode. Without a sprite nothing happens, not even a score.
void GamePlayScene::cutFruit(core::FruitContainer* fruit) {
    vq::Sprite* sprite = fruit->getSprite();
    if (!sprite) return;
    createPieces(*fruit);
    createFruitSplash(*fruit);
    SoundManager::getInstance()->playFruitSlice();
    VfxContainer::getInstance()->playVfx(this, sprite->position(),
                                         static_cast<core::FRUIT_TYPE>(fruit->fruitType));
    LocalDataSaveManager::getInstance()->updateCurrGameScore();
    updateScore();
    sprite->stopAllActions();
}

// Clearing the pointer keeps spawnFruits from removing the same sprite a second time when it
// refills the slot.
void GamePlayScene::fruitCutOnTappingGame(core::FruitContainer* fruit) {
    if (vq::Sprite* sprite = fruit->getSprite()) tappingLayer->removeChild(sprite, true);
    fruit->setSprite(nullptr);
}

void GamePlayScene::fruitCutOnFruitWaveMode(core::FruitContainer* fruit) {
    if (vq::Sprite* sprite = fruit->getSprite()) waveLayer->removeChild(sprite, true);
    fruit->setSprite(nullptr);
}

void GamePlayScene::updateScore() {
    if (!scoreLabel) return;
    const std::string text = core::Utils::to_string(LocalDataSaveManager::getInstance()->getCurrentGameScore());
    if (text != scoreLabel->text()) bumpScore(scoreLabel);
    scoreLabel->setText(text);
}

// --- Cut effects ---

vq::Sprite* GamePlayScene::getFruitPiece(core::FruitContainer fruit) {
    return vq::Sprite::create(piecePictureFor(fruit.fruitType));
}

void GamePlayScene::createPieces(core::FruitContainer fruit) {
    if (!fruit.getSprite()) return;
    const vq::Vec2 at = fruit.getSprite()->position();

    vq::Sprite* left = getFruitPiece(fruit);
    addChild(left, kEffectZ);
    left->setPosition(at);
    vq::Sprite* right = getFruitPiece(fruit);
    addChild(right, kEffectZ);
    right->setScaleX(-1);  // the same half, mirrored: together they show the whole fruit
    right->setPosition(at);

    // With the fruit at x = 300, the left piece lands at x = 100 and the right one at x = 400,
    // both at y = 0, after one second. The closing callback removes each piece; no list keeps
    // track of them, so without it they would pile up as children of the scene.
    left->runAction(vq::Sequence::create(
        {vq::Spawn::create({vq::JumpTo::create(kPieceTime, {kPieceLandingX, 0}, kPieceHop, 1),
                            vq::RotateTo::create(kPieceTime, kPieceTurn)}),
         vq::CallFunc::create([this, left] { removePieces(left); })}));
    right->runAction(vq::Sequence::create(
        {vq::Spawn::create(
             {vq::JumpTo::create(kPieceTime, {at.x + kPieceLandingX, 0}, kPieceHop, 1),
              vq::RotateTo::create(kPieceTime, -kPieceTurn)}),
         vq::CallFunc::create([this, right] { removePieces(right); })}));
}

void GamePlayScene::removePieces(vq::Node* piece) { removeChild(piece, true); }

// The splash pops from 0.6 to full size within 0.2 seconds at a random angle. Adding it to
// splashSprites is what gets it faded and finally removed by updateSplashSprites.
void GamePlayScene::createFruitSplash(core::FruitContainer fruit) {
    if (!fruit.getSprite()) return;
    vq::Sprite* splash = vq::Sprite::create(
        Marvok::Config::getSplashSpriteFromType(static_cast<core::FRUIT_TYPE>(fruit.fruitType)));
    addChild(splash, kEffectZ);
    splash->setScale(kSplashStartScale);
    splash->setRotation(static_cast<float>(vq::randomInt(0, 360)));
    splash->setPosition(fruit.getSprite()->position());
    splash->runAction(vq::EaseBounceInOut::create(vq::ScaleTo::create(kSplashPopTime, 1.0f)));
    splashSprites.push_back(splash);
}

void GamePlayScene::updateSplashSprites(float dt) {
    for (std::size_t i = 0; i < splashSprites.size();) {
        vq::Sprite* splash = splashSprites[i];
        // The sprite itself holds the fade state in whole units; the member is overwritten for
        // every splash and carries nothing between them.
        splashOpacity = static_cast<float>(splash->opacity());
        // Smooth toward 0 in double: in float a short frame's step can round away, and the
        // truncation below must take at least one unit off every frame.
        const double e = static_cast<double>(splashFadeRate) * dt;
        // At 60 frames a second e is 0.005, so a splash at 255 goes to about 253.73 and is stored
        // as 253. At 1 the result is about 0.995, which truncates to 0 and ends the fade. The
        // divisor e + 1 keeps a long frame from overshooting below 0.
        const double next = splashOpacity + (0.0 - splashOpacity) * e / (e + 1.0);
        const int truncated = next <= 0 ? 0 : next >= 255 ? 255 : static_cast<int>(next);
        splash->setOpacity(static_cast<std::uint8_t>(truncated));
        if (splash->opacity() == 0) {
            removeChild(splash, true);
            splashSprites.erase(splashSprites.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// --- Popups ---

void GamePlayScene::closePopup(vq::Scene*& popup) {
    if (popup) removeChild(popup, true);
    popup = nullptr;
}

void GamePlayScene::cancelTouch() {
    touchBegan = false;
    runningMode().cancelTouch();
}

void GamePlayScene::showPausePopup() {
    cancelTouch();
    // While this is set, a tapping knife that returns without a hit is not counted as a miss, so
    // pausing in mid-flight does not cost the game.
    Marvok::Config::isPausePopupEneabled = true;
    pausePopup = openPopup(gPopups.createPausePopup, "pause popup");
    if (pausePopup) addChild(pausePopup, kPopupZ);
}

void GamePlayScene::removePausePopup() {
    Marvok::Config::isPausePopupEneabled = false;
    closePopup(pausePopup);
}

void GamePlayScene::showGameOverPopup() {
    LocalDataSaveManager* data = LocalDataSaveManager::getInstance();
    const int score = data->getCurrentGameScore();
    // A rewarded continue keeps the score, so a later game over of the same game adds only the
    // fruits cut since the last one: the running total counts every fruit once.
    data->updateTotalFruitSmashCount(score - scoreInTotal);
    scoreInTotal = score;
    data->updateHighscore(score);
    GamePlayServices::getInstance()->submitFruitSmashScore();
    touchBegan = false;
    runningMode().endGame();
    gameOverPopup = openPopup(gPopups.createGameOverPopup, "game over popup");
    if (gameOverPopup) addChild(gameOverPopup, kPopupZ);
}

// The game over popup is not closed here, so its pointer stays set; onVideoAdSeen therefore has to
// check highscorePopup as well.
void GamePlayScene::showHighscore() {
    highscorePopup = openPopup(gPopups.createHighscorePopup, "highscore popup");
    if (highscorePopup) addChild(highscorePopup, kPopupZ);
}

// --- Event handlers ---

void GamePlayScene::onPopupPauseResumed(vq::EventCustom*) { removePausePopup(); }

void GamePlayScene::onVideoAdSeen(vq::EventCustom*) {
    // Only the game over popup that asked for the video, with the player still on it (not gone
    // on to the highscore popup), waits for the answer. Anything else is a late or stray answer.
    const bool waiting = gPopups.isWaitingForVideo && gPopups.isWaitingForVideo(gameOverPopup);
    if (!waiting || highscorePopup) {
        vq::log("GamePlayScene: a rewarded-video answer no game over is waiting for; ignored");
        return;
    }
    // A waited-for answer continues the game whatever the host reported.
    closePopup(gameOverPopup);
    LocalDataSaveManager* data = LocalDataSaveManager::getInstance();
    // With the game-over state or a knife miss left in place, the next collision pass would open
    // the popup again at once. The score is not touched, so the pace of the fruits and
    // scoreInTotal carry on from it.
    data->setGameOver(false);
    data->resetKnifeMissCount();
    data->resetFruitMissCount();
    runningMode().resetGame();
}

void GamePlayScene::cbOnShowHighscore(vq::EventCustom*) { showHighscore(); }
