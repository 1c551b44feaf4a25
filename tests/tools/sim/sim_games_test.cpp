// Whole games through velquar-sim, as a player plays them: from the main menu through the knife
// selector into both modes, to cuts, misses, the game over countdown, the highscore popup, a
// rewarded continue, and back; and what a second run on the same data folder still knows.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sim_process.h"

namespace simtest {
namespace {

// The sim's default: a JVM with the test host.
const std::vector<std::string> kWithJvm;

const char* const kFruitPictures[] = {"pineApple.png", "orange.png", "pomeGranate.png",
                                      "waterMelon.png", "guava.png"};

// A session that keeps every event it saw, so that a test can ask what happened since a mark.
class Player {
public:
    explicit Player(std::vector<std::string> args = {"--no-jvm"}) : sim_(args) {
        for (const Json& e : sim_.startup().events) events_.push_back(e);
    }

    Reply send(const std::string& command) {
        Reply r = sim_.send(command);
        events_.insert(events_.end(), r.events.begin(), r.events.end());
        return r;
    }
    Json state() { return send("state").answer["state"]; }
    Json tree() { return send("tree").answer["tree"]; }

    std::size_t mark() const { return events_.size(); }
    // The events since `from` of one kind (and with field == value, if given).
    std::vector<Json> since(std::size_t from, const std::string& kind,
                            const std::string& field = "", const Json& value = nullptr) const {
        std::vector<Json> found;
        for (std::size_t i = from; i < events_.size(); ++i) {
            const Json& e = events_[i];
            if (e["event"] != kind) continue;
            if (!field.empty() && (!e.contains(field) || e[field] != value)) continue;
            found.push_back(e);
        }
        return found;
    }
    bool sawSince(std::size_t from, const std::string& kind, const std::string& field,
                  const Json& value) const {
        return !since(from, kind, field, value).empty();
    }

    // Steps until an event of this kind with field == value arrives; false after `seconds`.
    bool waitFor(const std::string& kind, const std::string& field, const Json& value,
                 double seconds) {
        const std::size_t from = mark();
        for (int i = 0; i < int(seconds * 10); ++i) {
            if (sawSince(from, kind, field, value)) return true;
            send("wait 0.1");
        }
        return sawSince(from, kind, field, value);
    }

    // From the idle main menu through the knife selector (the free knife) into a running game.
    void startGame(const char* playButton) {
        const std::size_t from = mark();
        ASSERT_EQ(send(std::string("click ") + playButton).answer["ok"], true);
        ASSERT_TRUE(sawSince(from, "enter", "name", "KnifeSelector"));
        ASSERT_EQ(send("click btnSelect").answer["ok"], true);
        ASSERT_TRUE(waitFor("scene", "name", "GamePlayScene", 5));
        EXPECT_TRUE(sawSince(from, "store", "key", "KEY_SELECTED_KNIFE"));
        EXPECT_TRUE(sawSince(from, "custom", "name", "ON_KNIFE_SELECTED"));
        const std::vector<Json> fade = since(from, "transition", "to", "GamePlayScene");
        ASSERT_EQ(fade.size(), 1u);
        EXPECT_EQ(fade[0]["seconds"], 0.8);
        EXPECT_TRUE(sawSince(from, "exit", "name", "MainMenu"));
        EXPECT_TRUE(sawSince(from, "enter", "name", "UserExperience")) << "the tutorial hand shows";
    }

    // Tapping game: taps when the fruit, sliding at the speed it shows, will (or will not) be over
    // the knife when the knife, flying straight up, gets to its row. Returns false if no such
    // moment came within ten seconds.
    bool throwKnife(bool toHit) {
        double lastX = NAN;
        for (int frame = 0; frame < 600; ++frame) {
            const Json t = tree();
            const Json layer = nodesNamed(t, "nodeTappingGame").at(0);
            const double lo = nodesNamed(layer, "spawnPoinStart").at(0)["x"].get<double>();
            const double hi = nodesNamed(layer, "spawnEnd").at(0)["x"].get<double>();
            std::vector<Json> knife, fruit;
            collect(layer, [](const Json& n) { return n.value("picture", "") == "normalKnife.png"; },
                    knife);
            collect(layer, [](const Json& n) {
                return std::find(std::begin(kFruitPictures), std::end(kFruitPictures),
                                 n.value("picture", "")) != std::end(kFruitPictures);
            }, fruit);
            if (knife.size() != 1 || fruit.size() != 1) return false;
            const double x = fruit[0]["x"], fy = fruit[0]["y"];
            const double kx = knife[0]["x"], ky = knife[0]["y"];
            if (!std::isnan(lastX) && x != lastX) {
                const double v = x - lastX;  // units a frame
                // The knife rises by the visible height (800) in 30 frames; the tap takes a frame.
                const int n = int(std::ceil((fy - ky) / (800.0 / 30))) + 1;
                const double at = x + v * n;
                const bool noTurn = at > lo + 10 && at < hi - 10;
                if (noTurn && (toHit ? std::fabs(at - kx) < 12 : std::fabs(at - kx) > 150)) {
                    send("tap 240 60");
                    return true;
                }
            }
            lastX = x;
            send("step 1");
        }
        return false;
    }

    const std::string& err() const { return sim_.err(); }
    int finish() { return sim_.finish(); }

private:
    Session sim_;
    std::vector<Json> events_;
};

bool visible(const Json& tree, const std::string& name) {
    const std::vector<Json> n = nodesNamed(tree, name);
    return !n.empty() && n[0]["visible"].get<bool>();
}

std::string textOf(const Json& tree, const std::string& name) {
    const std::vector<Json> n = nodesNamed(tree, name);
    return n.empty() ? "" : n[0].value("text", "");
}

TEST(SimGames, TappingGameFromTheMenuThroughTheSelectorToACutAMissTheCountdownAndAQuit) {
    Player p(kWithJvm);  // the host calls are real calls that arrived
    p.startGame("btnPlayTap");
    EXPECT_EQ(p.state()["gameType"], 0);

    // A throw that meets the fruit cuts it: sound, score 1 on the label, the tutorial gone.
    std::size_t from = p.mark();
    ASSERT_TRUE(p.throwKnife(true));
    p.send("wait 0.7");
    EXPECT_TRUE(p.sawSince(from, "sound", "file", "knifeThrow.wav"));
    EXPECT_TRUE(p.sawSince(from, "exit", "name", "UserExperience"));
    EXPECT_TRUE(p.sawSince(from, "sound", "file", "fruitSlice.wav"));
    Json s = p.state();
    EXPECT_EQ(s["score"], 1);
    EXPECT_EQ(s["knifeMisses"], 0);
    EXPECT_EQ(textOf(p.tree(), "txtScore"), "1");

    // A throw that misses ends the game when the knife is back: the score goes to the store and
    // the leaderboard, and the game over popup opens.
    from = p.mark();
    ASSERT_TRUE(p.throwKnife(false));
    ASSERT_TRUE(p.waitFor("enter", "name", "GameOver", 2));
    p.send("step 1");  // the plug-in's notice is printed before the next frame
    EXPECT_TRUE(p.sawSince(from, "store", "key", "KEY_TOTAL_FRUIT_SMASH"));
    EXPECT_EQ(p.since(from, "store", "key", "KEY_HIGHEST_SCORE").at(0)["value"], 1);
    const std::vector<Json> submitted = p.since(from, "leaderboard");
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0]["name"], "HIGH_SCORE");
    EXPECT_EQ(submitted[0]["score"], 1);
    EXPECT_TRUE(p.sawSince(from, "log", "text", "onScoreSubmitted: HIGH_SCORE"));
    s = p.state();
    EXPECT_EQ(s["knifeMisses"], 1);
    EXPECT_EQ(s["highscoreBroken"], true);
    EXPECT_EQ(s["screens"], Json::array({"GamePlayScene", "GameOver"}));

    // The countdown: eight ticks of half a second, the last sprite first; only then quit shows.
    EXPECT_EQ(p.send("click btnQuit").answer["ok"], false);
    p.send("wait 2");
    Json t = p.tree();
    EXPECT_FALSE(visible(t, "sprLoading7"));
    EXPECT_TRUE(visible(t, "sprLoading0"));
    EXPECT_FALSE(visible(t, "btnQuit"));
    p.send("wait 2.5");
    t = p.tree();
    EXPECT_FALSE(visible(t, "nodeLoading"));
    EXPECT_TRUE(visible(t, "btnRematch"));

    // Quit after a new highscore: the highscore popup, over the game over popup.
    from = p.mark();
    ASSERT_EQ(p.send("click btnQuit").answer["ok"], true);
    EXPECT_TRUE(p.sawSince(from, "custom", "name", "ON_SHOW_HIGHSCORE"));
    EXPECT_TRUE(p.sawSince(from, "enter", "name", "PopupHighscore"));
    p.send("wait 0.3");
    t = p.tree();
    EXPECT_EQ(textOf(t, "txtPrevHighscoreValue"), "0");
    EXPECT_EQ(textOf(t, "txtCurrHighscoreValue"), "1");
    from = p.mark();
    p.send("click btnShare");
    const std::vector<Json> shared = p.since(from, "host", "method", "shareHighscore");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0]["args"], Json::array({1}));

    // Continue: a fade back to a fresh main menu.
    from = p.mark();
    p.send("click btnContinue");
    ASSERT_TRUE(p.waitFor("scene", "name", "MainMenu", 2));
    EXPECT_EQ(p.since(from, "transition", "to", "MainMenu").at(0)["seconds"], 0.8);
    EXPECT_TRUE(p.sawSince(from, "exit", "name", "GamePlayScene"));
    EXPECT_EQ(p.state()["screens"], Json::array({"MainMenu"}));
    EXPECT_EQ(p.finish(), 0);
    EXPECT_EQ(p.err(), "");
}

TEST(SimGames, ARewardedVideoAfterAGameOverContinuesTheSameGame) {
    Player p(kWithJvm);
    p.startGame("btnPlayTap");
    ASSERT_TRUE(p.throwKnife(true));
    p.send("wait 0.7");
    ASSERT_TRUE(p.throwKnife(false));
    ASSERT_TRUE(p.waitFor("enter", "name", "GameOver", 2));
    p.send("wait 0.3");

    std::size_t from = p.mark();
    ASSERT_EQ(p.send("click btnVideoAd").answer["ok"], true);
    EXPECT_TRUE(p.sawSince(from, "host", "method", "showRewardedVideo"));
    from = p.mark();
    p.send("host rewarded true");
    const std::vector<Json> finished = p.since(from, "custom", "name", "ON_REWAREDED_AD_FINISHED");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0]["data"], 1);
    EXPECT_TRUE(p.sawSince(from, "exit", "name", "GameOver"));
    Json s = p.state();
    EXPECT_EQ(s["score"], 1) << "the score carries on";
    EXPECT_EQ(s["knifeMisses"], 0);
    EXPECT_EQ(s["screens"], Json::array({"GamePlayScene"}));

    // The game goes on: the next miss opens a fresh game over popup.
    from = p.mark();
    ASSERT_TRUE(p.throwKnife(false));
    EXPECT_TRUE(p.waitFor("enter", "name", "GameOver", 2));
}

TEST(SimGames, FruitWaveGameToItsGameOver) {
    Player p;
    p.startGame("btnPlayWave");
    EXPECT_EQ(p.state()["gameType"], 1);

    // Before the first throw lost fruits cost nothing.
    p.send("wait 3");
    Json s = p.state();
    EXPECT_EQ(s["fruitMisses"], 0);
    EXPECT_TRUE(visible(p.tree(), "missFruit1"));

    // One throw, away from every fruit (down from below the border); from now on losses count.
    std::size_t from = p.mark();
    p.send("swipe 240 150 240 60 2");
    EXPECT_TRUE(p.sawSince(from, "sound", "file", "knifeThrow.wav"));
    EXPECT_TRUE(p.sawSince(from, "exit", "name", "UserExperience"));

    // Three lost fruits hide the three icons; the fourth ends the game.
    from = p.mark();
    ASSERT_TRUE(p.waitFor("enter", "name", "GameOver", 20));
    s = p.state();
    EXPECT_GE(s["fruitMisses"].get<int>(), 4);
    EXPECT_EQ(s["gameOver"], true);
    EXPECT_EQ(s["score"], 0);
    const Json t = p.tree();
    for (const char* icon : {"missFruit1", "missFruit2", "missFruit3"}) EXPECT_FALSE(visible(t, icon)) << icon;
    EXPECT_EQ(p.since(from, "leaderboard").size(), 1u);
    EXPECT_TRUE(p.sawSince(from, "store", "key", "KEY_HIGHEST_SCORE"));
    EXPECT_TRUE(p.since(from, "sound").empty()) << "nothing was cut";
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

TEST(SimGames, SettingsAndScoresPersistAcrossTwoRunsOnOneDataFolder) {
    TempDir data;
    {
        Player p({"--no-jvm", "--data", data.path()});
        const std::size_t from = p.mark();
        p.send("click btnSound");
        EXPECT_EQ(p.since(from, "store", "key", "KEY_GAME_SOUND").at(0)["value"], false);
        p.startGame("btnPlayTap");
        ASSERT_TRUE(p.throwKnife(true));
        p.send("wait 0.7");
        ASSERT_TRUE(p.throwKnife(false));
        ASSERT_TRUE(p.waitFor("enter", "name", "GameOver", 2));
        EXPECT_EQ(p.finish(), 0);
    }
    {
        Player p({"--no-jvm", "--data", data.path()});
        const Json s = p.state();
        EXPECT_EQ(s["stored"], Json::parse(R"({"KEY_GAME_SOUND":false,"KEY_HIGHEST_SCORE":1,
                                              "KEY_SELECTED_KNIFE":0,"KEY_TOTAL_FRUIT_SMASH":1})"));
        EXPECT_EQ(s["localSoundOn"], false);
        EXPECT_EQ(nodesNamed(p.tree(), "sprSound").at(0)["picture"], "soundOffSpr.png");
        const std::size_t from = p.mark();
        p.send("click btnPlayTap");
        EXPECT_TRUE(p.since(from, "sound").empty()) << "the sound stays off";
        EXPECT_TRUE(p.sawSince(from, "enter", "name", "KnifeSelector"));
    }
    // Without --data the sim plays in a fresh folder of its own and removes it at exit.
    TempDir tmp;
    setenv("TMPDIR", tmp.path().c_str(), 1);
    const Output inTmp = run({"--no-jvm"}, "click btnSound\n");
    unsetenv("TMPDIR");
    EXPECT_EQ(inTmp.exitCode, 0);
    EXPECT_EQ(filesIn(tmp.path()), std::vector<std::string>{}) << "the temporary data folder is gone";
    EXPECT_EQ(run({"--no-jvm"}, "state\n").lines.back()["state"]["stored"], Json::object());
}

}  // namespace
}  // namespace simtest
