// The bot reads the game through the gameplay scene's read-only views (the same objects the state
// and tree commands show: fruit sprites, their positions, the knife) and acts only through the
// sim's input: touches at design coordinates and clicks on buttons on stage.
//
// Tapping game: a touch is held down while the knife rests; it is lifted (the throw) at the frame
// from which the knife, flying straight up at its constant speed, will meet the sliding fruit.
// The fruit's slide is predicted from its observed speed, bouncing between the row's two ends.
//
// Fruit wave: for the flying fruit that will land soonest, the bot predicts its point on its
// Bezier path frame by frame, finds the first frame at which a knife thrown from below the border
// can be there, presses below the border and drags past the swipe distance toward that point.
#include "autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "driver/commands.h"
#include "driver/json_out.h"
#include "driver/snapshot.h"
#include "gameplay/GamePlayScene.h"
#include "services/LocalDataSaveManager.h"
#include "sim.h"
#include "vq/director.h"
#include "vq/scene.h"
#include "vq/sprite.h"

namespace sim {
namespace {

using driver::findVisibleButton;
using driver::number;
using driver::runningSceneClass;

// The length of one frame, as the game set it.
double frameSeconds() { return vq::Director::instance().animationInterval(); }

constexpr int kTappingTarget = 20;
constexpr int kWaveTarget = 30;
// How long the bot waits at most for a screen to show up before it gives up on the run.
constexpr double kPatienceSeconds = 30;
int patience() { return static_cast<int>(driver::framesForSeconds(kPatienceSeconds)); }

// The gameplay scene's screen while it is the running scene, else null.
GamePlayScene* runningGameplay() {
    vq::Scene* scene = vq::Director::instance().runningScene();
    if (!scene) return nullptr;
    for (vq::Node* child : scene->children())
        if (auto* gameplay = dynamic_cast<GamePlayScene*>(child)) return gameplay;
    return nullptr;
}

// --- Geometry of the two modes, as the game runs them ---
// Tapping: the knife flies up by the visible height in 0.5 s.
constexpr double kTapKnifeTime = 0.5;
// Where the tapping bot touches: clear of every button, at the middle of the bottom edge.
constexpr float kTouchHeight = 60;
vq::Vec2 touchAt() { return {vq::Director::instance().visibleSize().width / 2, kTouchHeight}; }
// Wave: the knife flies 1000 units in 0.5 s; fruits fly for 2 s on their Bezier path.
constexpr double kWaveKnifeSpeed = 1000 / 0.5;
constexpr double kWaveFlight = 2.0;
constexpr double kWaveRise = 200;
constexpr double kSwipe = 50;

// How far a good player is off: the bot's own generator (not the game's), seeded from --seed, so a
// run is repeatable and the game's random numbers are untouched.
constexpr double kTapTimingError = 2.5;    // frames (standard deviation) in the tapping game
constexpr int kTapLookAhead = 150;         // frames of the slide the bot looks ahead
constexpr int kWaveReaction = 18;          // frames a fruit flies before the bot acts on it
constexpr double kWaveAimError = 15;       // design units (standard deviation) of the aim point

class HumanNoise {
public:
    explicit HumanNoise(std::uint32_t seed) : gen_(seed) {}
    // A standard normal number (Box-Muller on the generator's raw 32-bit output, which the
    // standard fixes, so every standard library gives the same numbers).
    double gaussian() {
        const double u1 = (double(gen_()) + 1.0) / 4294967297.0;
        const double u2 = double(gen_()) / 4294967296.0;
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * 3.14159265358979323846 * u2);
    }

private:
    std::mt19937 gen_;
};

struct Result {
    int score = 0;
    double seconds = 0;
    bool capped = false;
    std::string stuck;  // what never came, if the bot could not get through (the run stops)
};

class Bot {
public:
    Bot(Sim& sim, bool wave, std::uint32_t seed) : sim_(sim), wave_(wave), noise_(seed) {}

    Result playOne();

private:
    // Steps until `done` holds, at most `limit` frames; false if it never did.
    template <class Pred>
    bool stepUntil(Pred done, int limit = patience()) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            if (sim_.ended()) return false;
            sim_.stepFrames(1);
        }
        return done();
    }
    // Clicks the button as soon as it is visible on stage.
    bool clickWhenShown(const std::string& name) {
        if (!stepUntil([&] { return findVisibleButton(name) != nullptr; }))
            return stuck("the button " + name + " never showed");
        return sim_.click(name);
    }
    // Notes what never came; always false.
    bool stuck(std::string what) {
        if (stuck_.empty()) stuck_ = std::move(what);
        return false;
    }
    bool idleMenu() const {
        return runningSceneClass() == "MainMenu" && !vq::Director::instance().isInTransition();
    }
    bool leaveToMenu(GamePlayScene* scene);
    bool quitThroughPause();

    void tappingFrame(GamePlayScene* scene);
    void waveFrame(GamePlayScene* scene);

    Sim& sim_;
    bool wave_;
    HumanNoise noise_;
    std::string stuck_;
    // Tapping: whether the bot holds a touch, and what it saw of the fruit last frame.
    bool holding_ = false;
    long long releaseAt_ = -1;  // the frame the bot lifts its finger at, once it has decided
    const vq::Sprite* lastFruit_ = nullptr;
    vq::Vec2 lastTarget_;
    double lastX_ = 0, speed_ = 0;
    // Wave: where each flying fruit was last frame, the side it came from (1 left, -1 right, 0
    // not known yet) and for how many frames the bot has seen it, by its tag.
    struct Flight {
        vq::Vec2 last;
        int side;
        int seenFrames;
    };
    std::map<int, Flight> flights_;
};

// --- Tapping game ---

// Where a fruit sliding at `v` units a frame between lo and hi is after `frames` frames.
double slide(double x, double v, double lo, double hi, int frames) {
    for (int i = 0; i < frames; ++i) {
        x += v;
        if (x > hi) { x = hi - (x - hi); v = -v; }
        if (x < lo) { x = lo + (lo - x); v = -v; }
    }
    return x;
}

void Bot::tappingFrame(GamePlayScene* scene) {
    TappingGame& game = scene->getTappingGame();
    vq::Sprite* knife = game.getKnife();

    // The fruit on screen (the one active record with a sprite), watched every frame.
    vq::Sprite* fruit = nullptr;
    vq::Vec2 target;
    for (core::FruitContainer& f : scene->getFruits()) {
        if (f.isActive && f.getSprite()) {
            fruit = f.getSprite();
            target = f.getTargetPosition();
        }
    }
    if (!fruit) return;
    const double x = fruit->position().x;
    // A new fruit (a new sprite may reuse the old one's address: the row tells them apart).
    if (fruit != lastFruit_ || target != lastTarget_) {
        lastFruit_ = fruit;
        lastTarget_ = target;
        lastX_ = x;
        speed_ = 0;
        return;  // its speed shows from the next frame
    }
    const double dx = x - lastX_;
    lastX_ = x;
    speed_ = std::max(speed_, std::fabs(dx));
    if (!knife || game.knifeThrown) {
        holding_ = false;
        return;
    }
    if (speed_ <= 0) return;

    // The slide's ends: the row starts at the spawn point's x and turns at the spawn end's x.
    const double a = scene->getSpawnPoints().empty() ? 60 : scene->getSpawnPoints()[0].x;
    const double b = game.getSpawnEnd().x;
    const double lo = std::min(a, b), hi = std::max(a, b);
    // Direction: the latest step, or at a turning point (a short step) away from the nearer end.
    double v = speed_;
    if (std::fabs(dx) > speed_ * 0.5) v = dx > 0 ? speed_ : -speed_;
    else v = (x - lo < hi - x) ? speed_ : -speed_;

    if (!holding_) {
        // A throw needs a touch that began while the knife rests.
        sim_.touch(0, touchAt());
        holding_ = true;
        releaseAt_ = -1;
        return;
    }

    const long long now = static_cast<long long>(vq::Director::instance().totalFrames());
    if (releaseAt_ < 0) {
        // Would a throw released r frames from now meet the fruit? Frame k after the release the
        // knife has flown k steps straight up. The fruit's box as drawn varies with its spin, so
        // its narrowest width is taken.
        const vq::Rect knifeBox = knife->boundingBox();
        const vq::Size fs = fruit->contentSize();
        const double fruitHalf = std::min(fs.width * std::fabs(fruit->scaleX()),
                                          fs.height * std::fabs(fruit->scaleY())) / 2;
        const double reachX = fruitHalf + knifeBox.size.width / 2;
        const double knifeX = knifeBox.midX();
        const double rise = vq::Director::instance().visibleSize().height / (kTapKnifeTime / frameSeconds());
        const double fy = fruit->position().y;
        const int flightFrames = int(std::lround(kTapKnifeTime / frameSeconds()));
        auto hits = [&](int r) {
            for (int k = 1; k <= flightFrames; ++k) {
                if (knifeBox.maxY() + rise * k < fy - fruitHalf) continue;
                if (knifeBox.minY() + rise * k > fy + fruitHalf) break;
                if (std::fabs(slide(x, v, lo, hi, r + k) - knifeX) <= reachX) return true;
            }
            return false;
        };
        // The first stretch of release frames that cut; a player aims at its middle and is off
        // by a human amount.
        int first = -1, last = -1;
        for (int r = 0; r < kTapLookAhead; ++r) {
            if (hits(r)) {
                if (first < 0) first = r;
                last = r;
            } else if (first >= 0) {
                break;
            }
        }
        if (first < 0) return;
        const double aim = (first + last) / 2.0 + noise_.gaussian() * kTapTimingError;
        releaseAt_ = now + std::max<long long>(0, std::lround(aim));
    }
    if (now >= releaseAt_) {
        sim_.touch(2, touchAt());
        holding_ = false;
        releaseAt_ = -1;
    }
}

// --- Fruit wave ---

vq::Vec2 bezier(vq::Vec2 p0, vq::Vec2 p1, vq::Vec2 p2, vq::Vec2 p3, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {float(a * p0.x + b * p1.x + c * p2.x + d * p3.x),
            float(a * p0.y + b * p1.y + c * p2.y + d * p3.y)};
}

// The progress t (0..1) of a flight from the left edge at which it is at x, on a path that starts
// at 0, has its second control point at width / 2 and ends at width: x(t) = w(1.5t^2 - 0.5t^3),
// which only grows, so bisection finds it.
double progressAt(double x, double width) {
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        const double t = (lo + hi) / 2;
        const double xt = width * (1.5 * t * t - 0.5 * t * t * t);
        (xt < x ? lo : hi) = t;
    }
    return (lo + hi) / 2;
}

void Bot::waveFrame(GamePlayScene* scene) {
    FruitWaveMode& mode = scene->getFruitWave();
    const double width = vq::Director::instance().visibleSize().width;
    const int flightFrames = int(std::lround(kWaveFlight / frameSeconds()));

    // Every flying fruit, by its tag: which side it came from shows in its first step, and how far
    // along its path it is follows from its x (the path's x only grows from its start side).
    std::map<int, Flight> seen;
    std::vector<std::pair<int, Flight>> known;
    for (core::FruitContainer& f : scene->getFruits()) {
        vq::Sprite* s = f.getSprite();
        if (!f.isActive || !s) continue;
        const int tag = f.getTagCount();
        const vq::Vec2 at = s->position();
        auto it = flights_.find(tag);
        Flight fl{at, 0, 1};
        if (it != flights_.end()) {
            fl = it->second;
            const double dx = at.x - fl.last.x;
            if (fl.side == 0 && dx != 0) fl.side = dx > 0 ? 1 : -1;
            fl.last = at;
            ++fl.seenFrames;
        }
        seen[tag] = fl;
        if (fl.side != 0 && fl.seenFrames >= kWaveReaction) known.push_back({tag, fl});
    }
    flights_.swap(seen);

    vq::Sprite* knife = mode.getKnife();
    if (!knife || knife->isVisible()) return;  // a knife is in play

    // The fruit that lands soonest, and the first frame a knife can reach it.
    bool found = false;
    vq::Vec2 aim, press;
    double soonest = 1e9;
    const double border = mode.getTouchBorder().y;
    for (const auto& [tag, fl] : known) {
        const double fromStart = fl.side > 0 ? fl.last.x : width - fl.last.x;
        const double t0 = progressAt(fromStart, width);
        const int left = int((1 - t0) * flightFrames);
        if (left <= 1 || left >= soonest) continue;
        // The start point: y(t) = start.y + 3(1 - t)t^2 * rise.
        const vq::Vec2 p0{float(fl.side > 0 ? 0 : width),
                          float(fl.last.y - 3 * (1 - t0) * t0 * t0 * kWaveRise)};
        const vq::Vec2 end{float(fl.side > 0 ? width : 0), p0.y};
        const vq::Vec2 p2{float(width / 2), float(p0.y + kWaveRise)};
        // Press under the point where the fruit will be, below the border.
        for (int k = 1; k < left; ++k) {
            const vq::Vec2 at = bezier(p0, p0, p2, end, t0 + double(k) / flightFrames);
            const vq::Vec2 from{std::clamp(at.x, 40.0f, float(width - 40)), float(border - 60)};
            const double reach = kWaveKnifeSpeed * frameSeconds() * k;
            if ((at - from).length() <= reach) {
                found = true;
                aim = at;
                press = from;
                soonest = left;
                break;
            }
        }
    }
    if (!found) return;
    aim += vq::Vec2{float(noise_.gaussian() * kWaveAimError), float(noise_.gaussian() * kWaveAimError)};
    const vq::Vec2 dir = (aim - press).normalized();
    sim_.touch(0, press);
    sim_.touch(1, press + dir * float(kSwipe + 10));  // past the swipe distance: thrown at once
    sim_.touch(2, press + dir * float(kSwipe + 10));
}

// --- Leaving a game ---

bool Bot::leaveToMenu(GamePlayScene* scene) {
    // The countdown ends with rematch and quit shown; quit, then continue on a new highscore.
    if (!clickWhenShown("btnQuit")) return false;
    for (int i = 0; i < patience() && !idleMenu(); ++i) {
        GamePlayScene* gameplay = runningGameplay();
        if (gameplay && gameplay->getHighscorePopup() && findVisibleButton("btnContinue")) {
            sim_.click("btnContinue");
            continue;
        }
        sim_.stepFrames(1);
    }
    (void)scene;
    return idleMenu() || stuck("the main menu never came back after the game over");
}

bool Bot::quitThroughPause() {
    if (!clickWhenShown("btnPause")) return false;
    sim_.stepFrames(15);  // the panel scales in
    if (!clickWhenShown("btnQuit")) return false;
    sim_.stepFrames(15);
    if (!clickWhenShown("btnYes")) return false;
    return stepUntil([&] { return idleMenu(); }) ||
           stuck("the main menu never came back after quitting through the pause popup");
}

Result Bot::playOne() {
    Result r;
    stuck_.clear();
    auto fail = [&](const std::string& what) {
        stuck(what);
        r.stuck = stuck_;
        return r;
    };
    if (!stepUntil([&] { return idleMenu(); })) return fail("the main menu never showed");
    if (!clickWhenShown(wave_ ? "btnPlayWave" : "btnPlayTap")) return fail("");
    if (!clickWhenShown("btnSelect")) return fail("");
    if (!stepUntil([&] { return runningGameplay() && !vq::Director::instance().isInTransition(); }))
        return fail("the gameplay scene never came after the knife was chosen");

    GamePlayScene* scene = runningGameplay();
    holding_ = false;
    lastFruit_ = nullptr;
    flights_.clear();
    const long long start = static_cast<long long>(vq::Director::instance().totalFrames());
    const long long cap = start + static_cast<long long>(std::lround(sim_.options().capSeconds / frameSeconds()));
    LocalDataSaveManager* data = LocalDataSaveManager::getInstance();
    while (!sim_.ended()) {
        scene = runningGameplay();
        if (!scene) return fail("the gameplay scene went away during the game");
        if (scene->getGameOverPopup()) break;
        if (static_cast<long long>(vq::Director::instance().totalFrames()) >= cap) {
            r.capped = true;
            break;
        }
        if (wave_) waveFrame(scene);
        else tappingFrame(scene);
        sim_.stepFrames(1);
    }
    // A touch still held (waiting for its moment) is lifted before any button is pressed.
    if (holding_) sim_.touch(2, touchAt());
    holding_ = false;
    r.score = data->getCurrentGameScore();
    r.seconds = double(static_cast<long long>(vq::Director::instance().totalFrames()) - start) * frameSeconds();
    if (!(r.capped ? quitThroughPause() : leaveToMenu(scene))) return fail("");

    return r;
}

}  // namespace

int runAutoplay(Sim& sim, const std::string& mode, int games, std::uint32_t seed) {
    const bool wave = mode == "wave";
    const int target = wave ? kWaveTarget : kTappingTarget;
    Bot bot(sim, wave, seed);
    long long total = 0;
    int played = 0, capped = 0;
    for (int i = 1; i <= games; ++i) {
        const Result r = bot.playOne();
        if (!r.stuck.empty()) {
            // The game itself is broken (a popup that does not open, a button that never
            // shows): say where, and stop.
            Json error = Json::object();
            error["game"] = i;
            error["mode"] = mode;
            error["error"] = "the bot could not go on: " + r.stuck;
            sim.print(error);
            return 1;
        }
        ++played;
        total += r.score;
        if (r.capped) ++capped;
        Json line = Json::object();
        line["game"] = i;
        line["mode"] = mode;
        line["score"] = r.score;
        line["seconds"] = number(r.seconds);
        line["capped"] = r.capped;
        sim.print(line);
    }
    const double average = played ? double(total) / played : 0;
    Json summary = Json::object();
    summary["summary"] = true;
    summary["mode"] = mode;
    summary["games"] = played;
    summary["capped"] = capped;
    summary["average"] = number(average);
    summary["target"] = target;
    summary["meetsTarget"] = average >= target;
    sim.print(summary);
    return 0;
}

}  // namespace sim
