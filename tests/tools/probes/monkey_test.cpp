// The monkey: random input streams through the sim (taps, swipes, touches in any order, clicks on
// whatever buttons are visible, the back key, background and foreground, host answers at any
// moment), with the game's invariants checked every few commands:
//   - no counter below zero (score, misses, previous highscore, stored numbers);
//   - the screens on stage form a stack the screens' state tables allow, and the pause flag is
//     set exactly while the pause popup is open;
//   - at game over, the score shown is the score recorded, and the stored highscore is no lower;
//   - from wherever the stream got to, a way back to the main menu exists (checked every
//     kHomeEvery commands by taking it; the stream goes on from the menu).
// A crash or a sanitizer report ends the sim with a failure. The application ending is expected
// only after the back key on the main menu; the stream then goes on in a new sim on the same data.
// VQ_MONKEY_SEEDS ("1,2,3") and VQ_MONKEY_SECONDS (simulated seconds per seed, default 120) set
// the run; a failure names the seed and the command count, and the commands are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "probe_env.h"
#include "sim_process.h"

namespace simtest {
namespace {

constexpr int kCheckEvery = 4;
constexpr int kHomeEvery = 80;
constexpr int kFps = 60;

struct Look {
    Json state;
    Json tree;
    std::string died;  // why the sim gave no snapshot, if it did not
};

// Names of the buttons that are visible on stage (the node and all its ancestors visible).
void visibleButtons(const Json& node, std::vector<std::string>& out) {
    if (!node.is_object() || !node.value("visible", false)) return;
    if (node.value("class", "") == "Button") out.push_back(node.value("name", ""));
    for (const Json& child : node["children"]) visibleButtons(child, out);
}

// The text of the first label named `name`, or "" if none.
std::string labelText(const Json& tree, const std::string& name) {
    const std::vector<Json> nodes = nodesNamed(tree, name);
    return nodes.empty() ? "" : nodes.front().value("text", "");
}

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Why the look breaks an invariant, or "" if it holds.
std::string brokenInvariant(const Look& look) {
    if (!look.died.empty()) return look.died;
    const Json& s = look.state;
    for (const char* counter : {"score", "knifeMisses", "fruitMisses", "prevHighscore"})
        if (s[counter].get<long long>() < 0) return std::string(counter) + " below zero";
    for (const auto& [key, value] : s["stored"].items())
        if (value.is_number() && value.get<long long>() < 0) return "stored " + key + " below zero";

    const std::vector<std::string> screens = s["screens"].get<std::vector<std::string>>();
    const std::string scene = s["scene"].is_string() ? s["scene"].get<std::string>() : "";
    if (screens.empty() || screens.front() != scene) return "the scene is not the first screen";
    std::vector<std::string> popups(screens.begin() + 1, screens.end());
    using Stack = std::vector<std::string>;
    std::set<Stack> allowed;
    if (scene == "EntryScene") {
        allowed = {{}};
    } else if (scene == "MainMenu") {
        allowed = {{}, {"KnifeSelector"}};
    } else if (scene == "GamePlayScene") {
        // The tutorial overlay is independent of the popups; take it out first.
        const auto overlay = std::find(popups.begin(), popups.end(), "UserExperience");
        if (overlay != popups.end()) popups.erase(overlay);
        allowed = {{}, {"PopupGamePause"}, {"PopupGamePause", "PopupQuitGame"}, {"GameOver"},
                   {"GameOver", "PopupHighscore"}};
        if (s["pausePopupEnabled"].get<bool>() != has(popups, "PopupGamePause"))
            return "the pause flag does not match the pause popup";
        if (has(popups, "GameOver")) {
            const std::string shown = labelText(look.tree, "txtScore");
            const long long score = s["score"].get<long long>();
            if (shown != std::to_string(score))
                return "game over shows the score " + shown + ", recorded " + std::to_string(score);
            if (s["stored"].value("KEY_HIGHEST_SCORE", 0LL) < score)
                return "the stored highscore is below the game's score";
        }
    } else {
        return "an unknown scene '" + scene + "'";
    }
    if (!allowed.count(popups)) {
        std::string list;
        for (const std::string& p : screens) list += (list.empty() ? "" : ", ") + p;
        return "screens not allowed: [" + list + "]";
    }
    return "";
}

class Monkey {
public:
    Monkey(unsigned seed, const std::string& dataDir)
        : seed_(seed), random_(seed), dataDir_(dataDir) { start(); }

    // Runs until `seconds` of simulated time; "" if every check held, else what broke.
    std::string run(long long seconds) {
        while (frames_ < seconds * kFps) {
            const std::string broken = step();
            if (!broken.empty()) return broken;
        }
        return "";
    }

    // The commands sent so far, one a line (the last ones first matter most).
    std::string history(std::size_t last = 60) const {
        std::ostringstream out;
        const std::size_t from = log_.size() > last ? log_.size() - last : 0;
        for (std::size_t i = from; i < log_.size(); ++i) out << log_[i] << "\n";
        return out.str();
    }

    // What the stream reached: the screen stacks seen and the restarts.
    std::string summary() const {
        std::string out = std::to_string(count_) + " commands, " + std::to_string(frames_ / kFps) +
                          " s, " + std::to_string(restarts_ - 1) + " restarts; screens seen:";
        for (const std::string& s : seen_) out += " " + s;
        return out;
    }

private:
    void start() {
        sim_ = std::make_unique<Session>(std::vector<std::string>{
            "--no-jvm", "--seed", std::to_string(seed_ + restarts_ * 7919u), "--data", dataDir_});
        ++restarts_;
        look_ = look();
    }

    Look look() {
        Look l;
        l.state = sim_->send("state").answer["state"];
        l.tree = sim_->tree();
        if (!l.state.is_object() || !l.tree.is_object()) {
            const int code = sim_->finish();
            l.died = "the sim stopped answering (exit " + std::to_string(code) + "): " + sim_->err();
        }
        return l;
    }

    // Sends one command; "" or what went wrong. An application that ends after the back key on
    // the main menu restarts the sim; ending after anything else is a fault.
    std::string send(const std::string& command) {
        std::string sceneBefore;
        if (command == "key back") {
            const Json state = sim_->send("state").answer["state"];
            if (state.is_object()) sceneBefore = state.value("scene", "");
        }
        log_.push_back(command);
        const Reply r = sim_->send(command);
        bool ended = r.answer.is_null();
        for (const Json& e : r.events) ended = ended || e.value("event", "") == "end";
        if (!ended) {
            if (r.answer.contains("frame")) frames_ = earlierFrames_ + r.answer["frame"].get<long long>();
            return "";
        }
        const int code = sim_->finish();
        if (code != 0) return "the sim failed (exit " + std::to_string(code) + "): " + sim_->err();
        if (command != "key back" || sceneBefore != "MainMenu")
            return "the application ended after '" + command + "'";
        log_.push_back("# the application ended; a new sim on the same data");
        earlierFrames_ = frames_;
        start();
        return "";
    }

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    std::string point() {
        std::ostringstream p;
        p << int(uniform(-20, 500)) << " " << int(uniform(-20, 820));
        return p.str();
    }

    std::string randomCommand() {
        const int roll = pick(100);
        std::vector<std::string> buttons;
        visibleButtons(look_.tree, buttons);
        if (roll < 30 && !buttons.empty()) return "click " + buttons[std::size_t(pick(int(buttons.size())))];
        if (roll < 45) return "tap " + point();
        if (roll < 55) return "swipe " + point() + " " + point() + " " + std::to_string(1 + pick(12));
        if (roll < 65) {
            static const char* phases[] = {"down", "move", "up"};
            return std::string("touch ") + phases[pick(3)] + " " + point();
        }
        if (roll < 70) return "key back";
        if (roll < 74) {
            if (backgrounded_) {
                backgrounded_ = false;
                return "foreground";
            }
            backgrounded_ = true;
            return "background";
        }
        if (roll < 80) return std::string("host rewarded ") + (pick(2) ? "true" : "false");
        if (roll < 83) return std::string("host ads-available ") + (pick(2) ? "true" : "false");
        if (roll < 86) return std::string("host ads-validate ") + (pick(2) ? "true" : "false");
        if (roll < 93) return "step " + std::to_string(1 + pick(90));
        std::ostringstream w;
        w << "wait " << int(uniform(1, 30)) / 10.0;
        return w.str();
    }

    std::string step() {
        std::string broken = send(randomCommand());
        if (!broken.empty()) return broken;
        if (++count_ % kCheckEvery == 0) {
            look_ = look();
            broken = brokenInvariant(look_);
            if (!broken.empty()) return broken;
            seen_.insert(look_.state["screens"].dump());
        }
        if (count_ % kHomeEvery == 0) return goHome();
        return "";
    }

    // Takes the way back to the main menu from wherever the game is: the buttons that leave, the
    // back key where it closes something. Fails if the menu is not reached.
    std::string goHome() {
        log_.push_back("# the way back to the menu");
        for (int attempt = 0; attempt < 30; ++attempt) {
            if (backgrounded_) {
                backgrounded_ = false;
                if (std::string b = send("foreground"); !b.empty()) return b;
            }
            look_ = look();
            if (std::string b = brokenInvariant(look_); !b.empty()) return b;
            const std::vector<std::string> screens = look_.state["screens"].get<std::vector<std::string>>();
            if (screens == std::vector<std::string>{"MainMenu"}) return "";
            std::vector<std::string> buttons;
            visibleButtons(look_.tree, buttons);
            std::string command = "wait 1";
            for (const char* leave : {"btnYes", "btnClose", "btnContinue", "btnQuit"}) {
                if (has(buttons, leave)) {
                    command = std::string("click ") + leave;
                    break;
                }
            }
            if (command == "wait 1" && has(buttons, "btnPause"))
                command = "click btnPause";  // the pause popup has a way out
            if (std::string b = send(command); !b.empty()) return b;
            if (std::string b = send("wait 1"); !b.empty()) return b;
        }
        std::vector<std::string> buttons;
        visibleButtons(look_.tree, buttons);
        std::string what = look_.state["screens"].dump() + ", buttons:";
        for (const std::string& b : buttons) what += " " + b;
        return "no way back to the main menu from " + what;
    }

    unsigned seed_;
    std::mt19937 random_;
    std::string dataDir_;
    std::unique_ptr<Session> sim_;
    unsigned restarts_ = 0;
    Look look_;
    long long frames_ = 0;         // simulated frames, over all restarts
    long long earlierFrames_ = 0;  // those of the sims before this one
    long long count_ = 0;
    bool backgrounded_ = false;
    std::vector<std::string> log_;
    std::set<std::string> seen_;
};

TEST(Monkey, RandomInputNeverBreaksTheGame) {
    const long long seconds = probes::envNumber("VQ_MONKEY_SECONDS", 120);
    for (unsigned seed : probes::envSeeds("VQ_MONKEY_SEEDS", {1, 2, 3})) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir data;
        ASSERT_FALSE(data.path().empty());
        Monkey monkey(seed, data.path());
        const std::string broken = monkey.run(seconds);
        EXPECT_EQ(broken, "") << "seed " << seed << ", the last commands:\n" << monkey.history();
        std::printf("monkey seed %u: %s\n", seed, monkey.summary().c_str());
    }
}

}  // namespace
}  // namespace simtest
