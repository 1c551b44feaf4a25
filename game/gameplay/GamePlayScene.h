// The screen a game is played on. It holds both game modes as member objects, prepares the one
// Marvok::Config::gameType selects (0 the tapping game, anything else the fruit wave) and drives
// it: touches go to it, every frame it is stepped, the knife is tested against every fruit, hit
// fruits are cut (pieces, splash, sound, particles, score), and the game over popup opens when
// the mode's loss limit is reached. It also opens and closes the game's popups (pause, game over,
// highscore) and the tutorial overlay.
//
// Ownership: the popups and the overlay are children of this node at z-order 5; the pointers
// here do not own them and are null while closed. The cut effects (pieces, splashes, emitters)
// are children of this node too, placed at the fruit's position in its layer; both mode layers
// therefore sit at this node's origin.
#pragma once

#include <string>
#include <vector>

#include "core/EventListenerManager.h"
#include "core/Screen.h"
#include "gameplay/FruitContainer.h"
#include "gameplay/FruitWaveMode.h"
#include "gameplay/TappingGame.h"
#include "vq/math.h"

namespace vq {
class EventCustom;
class Label;
class Node;
class Scene;
class Sprite;
struct Touch;
}  // namespace vq

class GamePlayScene : public core::Screen<GamePlayScene>, public Marvok::EventListenerManager {
public:
    static constexpr const char* CLASS_NAME = "GamePlayScene";

    // Splash fade: the frame time is scaled by this in the smoothing step.
    static constexpr float kSplashFadeRate = 0.3f;
    static constexpr float kSplashStartScale = 0.6f, kSplashPopTime = 0.2f;
    // Pieces: both hop once to the bottom edge and turn half a turn.
    static constexpr float kPieceTime = 1.0f, kPieceHop = 50, kPieceTurn = 180;
    static constexpr float kPieceLandingX = 100;  // piece A: absolute; piece B: right of the fruit
    static constexpr int kPopupZ = 5;
    static constexpr int kEffectZ = 1;

    // --- Engine hooks ---
    void onEnter() override;
    void update(float dt) override;

    // --- Scaffold ---
    void initBtnGUIIIDs() override;
    void initBtnCallbacks() override;
    // Clicks do nothing while the pause, game over or highscore popup is open.
    bool isClickGuarded() const override;
    void handleBackButton() override;
    void initEventStrings() override;
    void initEventHandlers() override;

    // --- Preparation ---
    void initMemberVars();
    void initTouchHandlers();
    void initGameMode();
    void initTappingGame();
    void initFruitWaveGameMode();
    void initUserExperince();
    void removeUserExp();

    // --- Touches (all at once; the first touch is used) ---
    void cbOnTouchBegan(const std::vector<vq::Touch*>& touches, vq::Event* event);
    void cbOnTouchMoved(const std::vector<vq::Touch*>& touches, vq::Event* event);
    void cbOnTouchEnded(const std::vector<vq::Touch*>& touches, vq::Event* event);
    void touchBeganOnTappingGame(const std::vector<vq::Touch*>& touches);
    void touchBeganOnFruitWaveGame(const std::vector<vq::Touch*>& touches);
    void touchMovedOnTappingGame(const std::vector<vq::Touch*>& touches);
    void touchMovedOnFruitWaveGame(const std::vector<vq::Touch*>& touches);
    void touchEndedOnTappingGame(const std::vector<vq::Touch*>& touches);
    void touchEndedOnFruitWaveGame(const std::vector<vq::Touch*>& touches);

    // --- Collision passes and cuts ---
    void checkCollisionTappingGame(float dt);
    void checkCollisionFruitWaveMode(float dt);
    void cutFruit(core::FruitContainer* fruit);
    void fruitCutOnTappingGame(core::FruitContainer* fruit);
    void fruitCutOnFruitWaveMode(core::FruitContainer* fruit);
    void updateScore();

    // --- Cut effects ---
    void createPieces(core::FruitContainer fruit);
    vq::Sprite* getFruitPiece(core::FruitContainer fruit);
    void removePieces(vq::Node* piece);
    void createFruitSplash(core::FruitContainer fruit);
    void updateSplashSprites(float dt);

    // --- Popups ---
    void showPausePopup();
    void removePausePopup();
    void showGameOverPopup();
    void showHighscore();

    // --- Event handlers ---
    void onPopupPauseResumed(vq::EventCustom* event);
    void onVideoAdSeen(vq::EventCustom* event);
    void cbOnShowHighscore(vq::EventCustom* event);

    // --- Views for tools (velquar-sim) and tests ---
    TappingGame& getTappingGame() { return tappingGame; }
    FruitWaveMode& getFruitWave() { return fruitWave; }
    std::vector<core::FruitContainer>& getFruits() { return fruits; }
    const std::vector<vq::Sprite*>& getSplashSprites() const { return splashSprites; }
    const std::vector<vq::Vec2>& getSpawnPoints() const { return spawnPoints; }
    bool isTouchBegan() const { return touchBegan; }
    vq::Label* getScoreLabel() const { return scoreLabel; }
    vq::Node* getTappingLayer() const { return tappingLayer; }
    vq::Node* getWaveLayer() const { return waveLayer; }
    vq::Scene* getPausePopup() const { return pausePopup; }
    vq::Scene* getGameOverPopup() const { return gameOverPopup; }
    vq::Scene* getUserExperience() const { return userExperience; }
    vq::Scene* getHighscorePopup() const { return highscorePopup; }

protected:
    friend class core::Screen<GamePlayScene>;
    GamePlayScene();
    ~GamePlayScene() override;

private:
    bool isTappingGame() const;
    // The mode Marvok::Config::gameType selects; the other one stays untouched.
    FruitGenerator& runningMode();
    // Touches are ignored while the pause or game over popup is open or the tapping knife flies.
    bool isTouchBlocked() const;
    // The direct child layer `name`, or an empty stand-in if the layout lacks it.
    vq::Node* findLayer(const std::string& name);
    // Removes a popup container with clean-up and clears the pointer.
    void closePopup(vq::Scene*& popup);
    // A popup opened over the game: the touch in progress can no longer end as a throw.
    void cancelTouch();

    float splashOpacity = 0.0f;
    float splashFadeRate = kSplashFadeRate;
    vq::Label* scoreLabel = nullptr;            // in the layout; not owned
    std::vector<core::FruitContainer> fruits;
    std::vector<vq::Sprite*> splashSprites;     // children of this node; not owned
    std::vector<vq::Vec2> spawnPoints;
    bool touchBegan = false;                    // an accepted touch began and has not ended
    vq::Node* tappingLayer = nullptr;           // in the layout; not owned
    vq::Node* waveLayer = nullptr;              // in the layout; not owned
    TappingGame tappingGame;
    FruitWaveMode fruitWave;
    vq::Scene* pausePopup = nullptr;            // children of this node; not owned
    vq::Scene* gameOverPopup = nullptr;
    vq::Scene* userExperience = nullptr;
    vq::Scene* highscorePopup = nullptr;
    int scoreInTotal = 0;  // the part of this game's score already added to the stored total
};

using GamePlaySceneReader = core::ScreenReader<GamePlayScene>;
