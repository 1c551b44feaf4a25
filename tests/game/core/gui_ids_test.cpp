// Every node the game's code finds by name is in the layout it looks in, under the parent it
// looks under (lookups are by direct child), and every name a button table maps is a button of
// that layout. A renamed node in a layout would otherwise show only as a log line and a dead
// button or a fruit spawned at the origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/GUIIDs.h"
#include "gameplay/FruitWaveMode.h"
#include "vq/layout.h"

namespace {

namespace ids = Marvok::GUIIDs;

// Names looked up as direct children of the node at `parent` (a path of direct children from
// the root, empty for the root itself).
struct Lookup {
    std::vector<std::string> parent;
    std::vector<std::string> names;
};

struct LayoutUse {
    const char* file;
    std::vector<Lookup> lookups;
    std::vector<std::string> buttons;  // anywhere in the layout, each of kind "button"
};

std::vector<std::string> numbered(const std::string& stem, int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back(stem + std::to_string(i));
    return out;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What each screen's code reads from its layout.
std::vector<LayoutUse> layoutUses() {
    using Wave = FruitWaveMode;
    return {
        {"MainMenu.csb",
         {{{}, {ids::BTN_SOUND}}, {{ids::BTN_SOUND}, {ids::SPR_SOUND}}},
         {ids::BTN_PLAY_TAP, ids::BTN_PLAY_WAVE, ids::BTN_SOUND, ids::BTN_LEADERBOARD}},
        {"GamePlayScene.csb",
         {{{}, {ids::NODE_TAPPING_GAME, ids::NODE_FRUIT_WAVE, ids::TXT_SCORE}},
          {{ids::NODE_TAPPING_GAME}, {ids::NODE_SPAWN_POINT, ids::NODE_SPAWN_END, ids::NODE_KNIFE_SELCT}},
          {{ids::NODE_FRUIT_WAVE},
           std::vector<std::string>{ids::NODE_TOUCH_BORDER} +
               numbered(ids::SPR_MISS_FRUITS, Wave::kMissIcons) +
               numbered(ids::NODE_SPAWN, Wave::kLeftSpawnPoints + Wave::kRightSpawnPoints)}},
         {ids::BTN_PAUSE}},
        {"KnifeSelector.csb",
         {{{}, {ids::NODE_KNIFE_SELCT, ids::BTN_KNIFE_SEL_PREV, ids::BTN_KNIFE_SEL_NEXT, ids::BTN_SELECT}},
          {{ids::BTN_SELECT}, {ids::TXT_KS_CONFIRM, ids::TXT_KS_WATCH_AD}}},
         {ids::BTN_KNIFE_SEL_NEXT, ids::BTN_KNIFE_SEL_PREV, ids::BTN_SELECT, ids::BTN_CLOSE}},
        {"GameOver.csb",
         {{{}, {ids::MAIN_NODE}}, {{ids::MAIN_NODE}, {ids::NODE_LOADING, ids::BTN_REMATCH, ids::BTN_QUIT}}},
         {ids::BTN_REMATCH, ids::BTN_QUIT, ids::BTN_AD_CONTINUE}},
        {"PopupGamePause.csb",
         {{{}, {ids::MAIN_NODE}},
          {{ids::MAIN_NODE}, {ids::BTN_SOUND}},
          {{ids::MAIN_NODE, ids::BTN_SOUND}, {ids::SPR_SOUND}}},
         {ids::BTN_RESUME, ids::BTN_SOUND, ids::BTN_QUIT}},
        {"PopupHighscore.csb",
         {{{}, {ids::MAIN_NODE}},
          {{ids::MAIN_NODE}, {ids::TXT_PREV_HIGHSCORE_VALUE, ids::TXT_CURR_HIGHSCORE_VAL}}},
         {ids::BTN_CONTINUE, ids::BTN_SHARE}},
        {"PopupQuitGame.csb", {{{}, {ids::MAIN_NODE}}}, {ids::BTN_YES, ids::BTN_NO}},
        {"UserExperience.csb",
         {{{}, {ids::NODE_UE_HAND, ids::NODE_UE_TAPPING_GAME, ids::NODE_UE_FRUIT_WAVE}},
          {{ids::NODE_UE_TAPPING_GAME}, {ids::NODE_UE_TAPPING_HAND_POS}},
          {{ids::NODE_UE_FRUIT_WAVE}, {ids::NODE_UE_TAPPING_HAND_POS, ids::NODE_UE_FRUIT_WAVE_HAND_POS_END}}},
         {}},
    };
}

const vq::NodeDesc* childNamed(const vq::NodeDesc& parent, const std::string& name) {
    for (const vq::NodeDesc& c : parent.children)
        if (c.name == name) return &c;
    return nullptr;
}

bool hasButton(const vq::NodeDesc& node, const std::string& name) {
    if (node.kind == "button" && node.name == name) return true;
    return std::any_of(node.children.begin(), node.children.end(),
                       [&](const vq::NodeDesc& c) { return hasButton(c, name); });
}

std::string joined(const std::vector<std::string>& path) {
    std::string out;
    for (const std::string& p : path) out += "/" + p;
    return out;
}

// The names `use` expects that the layout text lacks, as "/parent/name" or "button name".
std::vector<std::string> missingNames(const LayoutUse& use, const std::string& text) {
    vq::NodeDesc root;
    if (!vq::LayoutLoader::instance().parse(use.file, text, root)) return {"(does not parse)"};
    std::vector<std::string> missing;
    for (const Lookup& lookup : use.lookups) {
        const vq::NodeDesc* parent = &root;
        for (const std::string& step : lookup.parent)
            if (parent) parent = childNamed(*parent, step);
        for (const std::string& name : lookup.names)
            if (!parent || !childNamed(*parent, name))
                missing.push_back(joined(lookup.parent) + "/" + name);
    }
    for (const std::string& name : use.buttons)
        if (!hasButton(root, name)) missing.push_back("button " + name);
    return missing;
}

std::string readLayout(const std::string& file) {
    std::ifstream in(std::string(VQ_TEST_RES_DIR) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(GuiIdsTest, EveryNameTheCodeLooksUpIsInItsLayout) {
    for (const LayoutUse& use : layoutUses()) {
        SCOPED_TRACE(use.file);
        const std::string text = readLayout(use.file);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(missingNames(use, text), std::vector<std::string>{});
    }
}

// The check itself: a layout whose node was renamed, or moved out of the parent the code looks
// under, or a button turned into a plain sprite, is caught by name.
TEST(GuiIdsTest, ABrokenLayoutIsCaughtByName) {
    const std::vector<LayoutUse> uses = layoutUses();
    auto useOf = [&](const std::string& file) {
        return *std::find_if(uses.begin(), uses.end(), [&](const LayoutUse& u) { return u.file == file; });
    };
    const struct {
        const char* file;
        const char* from;
        const char* to;
        std::vector<std::string> missing;
    } cases[] = {
        {"GameOver.csb", "\"name\": \"btnRematch\"", "\"name\": \"btnRematc\"",
         {"/mainNode/btnRematch", "button btnRematch"}},
        {"GamePlayScene.csb", "\"name\": \"spawnPoint7\"", "\"name\": \"spawnPoint07\"",
         {"/nodeFruitWave/spawnPoint7"}},
        {"MainMenu.csb", "\"name\": \"btnLeaderoard\"", "\"name\": \"btnLeaderboard\"",
         {"button btnLeaderoard"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string text = readLayout(c.file);
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
        EXPECT_EQ(missingNames(useOf(c.file), text), c.missing);
    }
}

}  // namespace
