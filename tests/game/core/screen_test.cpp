/*
 * Drives the screen base class with a small made-up layout, from building the scene to the handler
 * a click or key ends in. The fixture writes the layout file, createScene builds it, and simulated
 * touches and keys reach the probe's handlers, which write to one shared journal. Sounds go into
 * the same journal through the play hook, so a test can check that a sound came before its
 * handler. What the screen logs is checked apart from that, in logLines. The journal and the
 * probe's switches are global, so they are reset before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Screen.h"
#include "game_fixture.h"
#include "services/SoundManager.h"
#include "vq/audio.h"
#include "vq/event.h"
#include "vq/layout.h"
#include "vq/scene.h"

namespace {

// What happened, in order: clicks' sounds ("sound:<file>") and the screen's handlers.
std::vector<std::string> journal;

// A test-only screen: a button table with a duplicate name, a switchable guard and click sound,
// and the back key and other keys written down.
class ProbeScreen : public core::Screen<ProbeScreen> {
public:
    static constexpr const char* CLASS_NAME = "ProbeScreen";
    // Both switches are static because the layout reader makes the screen, and a test can set them
    // without holding it. They are asked at click time, so a change acts on a screen that is
    // already running.
    static inline bool guarded = false;
    static inline bool silent = false;

    // Calls the node's own onEnter first, then fills the button map and starts listening for keys.
    // A probe that was created but never entered has done neither.
    void onEnter() override {
        vq::Node::onEnter();
        initBtnCallbackMapping();
        addKeyboardButtonListener();
    }
    void initBtnGUIIIDs() override {
        btnGUIIDs.push_back("btnA");
        btnGUIIDs.push_back("btnB");
        btnGUIIDs.push_back("btnA");  // a second entry for btnA: the first one stays
    }
    // Callbacks pair with the names above by position: 0 is btnA with onA, 1 is btnB with onB, 2
    // is btnA again with onSecondA. If the later entry replaced the first, a click on btnA would
    // write "second A".
    void initBtnCallbacks() override {
        btnCallbacks.push_back(&ProbeScreen::onA);
        btnCallbacks.push_back(&ProbeScreen::onB);
        btnCallbacks.push_back(&ProbeScreen::onSecondA);
    }
    bool isClickGuarded() const override { return guarded; }
    bool playsClickSound() const override { return !silent; }
    void handleBackButton() override { journal.push_back("back"); }
    // Written as a number, so the expected text depends on the enum's value: Enter gives "key:35".
    void handleKeyboardBtns(vq::KeyCode code) override {
        journal.push_back("key:" + std::to_string(static_cast<int>(code)));
    }

    void onA() { journal.push_back("A"); }
    void onB() { journal.push_back("B"); }
    void onSecondA() { journal.push_back("second A"); }

    std::size_t mappedButtons() const { return btnCallbackMap.size(); }
    vq::Node* lookUp(const std::string& name) const { return findChild(this, name); }
};

// A screen whose layout file does not exist.
class MissingScreen : public core::Screen<MissingScreen> {
public:
    static constexpr const char* CLASS_NAME = "MissingScreen";
};

// A screen whose table has more names than callbacks.
class ShortTableScreen : public core::Screen<ShortTableScreen> {
public:
    static constexpr const char* CLASS_NAME = "ShortTableScreen";
    void initBtnGUIIIDs() override {
        btnGUIIDs.push_back("btnA");
        btnGUIIDs.push_back("btnB");
    }
    // One callback for two names: btnA at index 0 has its partner, btnB at index 1 has none.
    void initBtnCallbacks() override { btnCallbacks.push_back(&ShortTableScreen::onA); }
    void onA() { journal.push_back("A"); }
    std::size_t mappedButtons() const { return btnCallbackMap.size(); }
};

// One button as layout JSON, 100 by 60 units. The strings go in unescaped, so they must hold no
// quotes or backslashes.
std::string button(const std::string& name, int x, int y, const std::string& type,
                   const std::string& callback) {
    return R"({"kind": "button", "name": ")" + name + R"(", "size": [100, 60], "position": [)" +
           std::to_string(x) + ", " + std::to_string(y) + R"(], "callback": {"type": ")" + type +
           R"(", "name": ")" + callback + R"("}})";
}

// The same positions SetUp gives the buttons, so both places must change together. Neighbours are
// at least 150 units apart, more than a button's size either way, so a touch at one point cannot
// land on another button.
const vq::Vec2 kBtnA{100, 100}, kBtnB{300, 100}, kBtnLower{100, 250}, kBtnUnknown{300, 250},
    kBtnEvent{100, 400};

class ScreenTest : public gametest::GameFixture {
protected:
    // The base fixture comes first, and the layout file has to exist before a test calls
    // createScene. The play hook goes in last, so nothing done during setup can leave a sound in
    // the journal.
    void SetUp() override {
        GameFixture::SetUp();
        journal.clear();
        ProbeScreen::guarded = false;
        ProbeScreen::silent = false;
        // The last three buttons are the odd cases: btnLower's callback differs from "onClick"
        // only in case, btnUnknown has the right callback but no entry in the probe's table, and
        // btnEvent is bound as an event, not a click.
        writeFile("ProbeScreen.csb",
                  R"({"format": "velquar-layout", "version": 1, "root": {"kind": "node", )"
                  R"("name": "probe", "class": "ProbeScreen", "size": [480, 800], "children": [)" +
                      button("btnA", 100, 100, "Click", "onClick") + ", " +
                      button("btnB", 300, 100, "Click", "onClick") + ", " +
                      button("btnLower", 100, 250, "Click", "onclick") + ", " +
                      button("btnUnknown", 300, 250, "Click", "onClick") + ", " +
                      button("btnEvent", 100, 400, "Event", "onEvent") + "]}}");
        LocalDataSaveManager::getInstance()->setGameSound(true);
        SoundManager::getInstance()->loadSounds();
        vq::setPlayHook([](const std::string& file) { journal.push_back("sound:" + file); });
    }

    // Returns null if the scene is empty or its child is not a ProbeScreen, so a test that uses
    // the pointer asserts it first. The frame is stepped before returning, so input can follow at
    // once.
    ProbeScreen* runProbe() {
        vq::Scene* scene = ProbeScreen::createScene();
        vq::Director::instance().runWithScene(scene);
        platform->stepFrames(1);
        EXPECT_EQ(scene->children().size(), 1u);
        if (scene->children().empty()) return nullptr;
        return dynamic_cast<ProbeScreen*>(scene->children()[0]);
    }

    // Press and release at one point with no frame between them. Handlers have run by the time
    // this returns, as the tests read the journal right after it.
    void click(vq::Vec2 at) {
        platform->touch(vq::TouchPhase::Began, at);
        platform->touch(vq::TouchPhase::Ended, at);
    }
};

TEST_F(ScreenTest, TheLayoutRootIsTheScreenMadeByItsReader) {
    ProbeScreen* screen = runProbe();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->name(), "probe");  // the layout's properties were applied
    EXPECT_EQ(screen->customClassName(), "ProbeScreen");
    // The reader is registered under the class name with "Reader" added, and asking for its
    // instance twice must give the same object.
    EXPECT_TRUE(vq::LayoutLoader::instance().hasReader("ProbeScreenReader"));
    EXPECT_EQ(core::ScreenReader<ProbeScreen>::getInstance(),
              core::ScreenReader<ProbeScreen>::getInstance());
    EXPECT_NE(screen->childByName("btnA"), nullptr);
}

TEST_F(ScreenTest, OnClickButtonActsAfterTheClickSound) {
    runProbe();
    click(kBtnB);
    click(kBtnA);
    EXPECT_EQ(journal, (std::vector<std::string>{"sound:btnClick.wav", "B", "sound:btnClick.wav",
                                                 "A"}));
}

TEST_F(ScreenTest, FirstTableEntryForANameWins) {
    ProbeScreen* screen = runProbe();
    ASSERT_NE(screen, nullptr);
    // Three table entries but two distinct names, so the map holds two.
    EXPECT_EQ(screen->mappedButtons(), 2u);
    click(kBtnA);
    EXPECT_EQ(journal.back(), "A");
}

TEST_F(ScreenTest, CallbackNameOtherThanOnClickGetsNoHandlerAndDoesNothing) {
    runProbe();
    click(kBtnLower);  // bound to "onclick"
    // An empty journal also rules out the click sound: a callback that was never bound does not
    // get that far.
    EXPECT_TRUE(journal.empty());
}

// Matching is by whole name, so a change of case or a trailing space fails. Each kind of lookup
// also refuses the names of the other two, so "onTouch" gives no click callback.
TEST_F(ScreenTest, OnlyTheExactNamesAreAnswered) {
    ProbeScreen* screen = runProbe();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->clickCallbackFor("onClick"));
    EXPECT_TRUE(screen->touchCallbackFor("onTouch"));
    EXPECT_TRUE(screen->eventCallbackFor("onEvent"));
    for (const char* name : {"onclick", "OnClick", "onClick ", "", "onTouch", "onEvent"}) {
        EXPECT_FALSE(screen->clickCallbackFor(name)) << name;
    }
    for (const char* name : {"ontouch", "onClick", ""}) EXPECT_FALSE(screen->touchCallbackFor(name));
    for (const char* name : {"onevent", "onClick", ""}) EXPECT_FALSE(screen->eventCallbackFor(name));
}

TEST_F(ScreenTest, TouchAndEventCallbacksOnlyWriteTheirNameToTheLog) {
    ProbeScreen* screen = runProbe();
    ASSERT_NE(screen, nullptr);
    // The layout has no touch button, so this callback is fetched and called by hand, while the
    // event one is reached by a real click.
    screen->touchCallbackFor("onTouch")(screen, vq::Button::TouchType::Began);
    EXPECT_EQ(logLines, (std::vector<std::string>{"onTouch"}));
    logLines.clear();
    click(kBtnEvent);
    EXPECT_EQ(logLines, (std::vector<std::string>{"onEvent"}));
    EXPECT_TRUE(journal.empty());
}

TEST_F(ScreenTest, GuardedClickDoesNothingNotEvenTheSound) {
    runProbe();
    ProbeScreen::guarded = true;
    click(kBtnA);
    // Unguarded, this button would play the sound and log a line. Silence in both places shows
    // that the guard is asked before the sound and before the table lookup.
    click(kBtnUnknown);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(logLines.empty());

    ProbeScreen::guarded = false;
    click(kBtnA);
    EXPECT_EQ(journal, (std::vector<std::string>{"sound:btnClick.wav", "A"}));
}

TEST_F(ScreenTest, ScreenWithoutClickSoundStillActs) {
    runProbe();
    ProbeScreen::silent = true;
    click(kBtnA);
    EXPECT_EQ(journal, (std::vector<std::string>{"A"}));
}

// The sound comes before the table lookup, so even a button with no entry is heard. The log line
// must name both the screen and the button.
TEST_F(ScreenTest, UnknownOnClickButtonPlaysTheSoundThenLogsOneLineAndDoesNothing) {
    runProbe();
    click(kBtnUnknown);
    EXPECT_EQ(journal, (std::vector<std::string>{"sound:btnClick.wav"}));
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("ProbeScreen"), std::string::npos);
    EXPECT_NE(logLines[0].find("btnUnknown"), std::string::npos);
}

TEST_F(ScreenTest, BackKeyReachesHandleBackButtonAndOtherKeysHandleKeyboardBtns) {
    runProbe();
    platform->key(vq::KeyCode::Back);
    platform->key(vq::KeyCode::Enter);
    // Back leaves no "key:" entry: it goes to its own handler and not to the general one as well.
    EXPECT_EQ(journal, (std::vector<std::string>{"back", "key:35"}));
}

TEST_F(ScreenTest, KeyListenerGoesWithTheScreen) {
    runProbe();
    vq::Director::instance().replaceScene(vq::Scene::create());
    // The frames let the scene change take effect before the key is sent. A listener that outlived
    // its screen would write "back" here.
    platform->stepFrames(2);
    platform->key(vq::KeyCode::Back);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ScreenTest, SecondCreateSceneBuildsAFreshIndependentScreen) {
    // The first scene never runs, so the RefPtr is what keeps it alive for the comparisons.
    vq::RefPtr<vq::Scene> first(ProbeScreen::createScene());
    vq::RefPtr<vq::Scene> second(ProbeScreen::createScene());
    ASSERT_EQ(first->children().size(), 1u);
    ASSERT_EQ(second->children().size(), 1u);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first->children()[0], second->children()[0]);
    EXPECT_TRUE(logLines.empty());

    // The second one works on its own once it runs.
    vq::Director::instance().runWithScene(second.get());
    platform->stepFrames(1);
    click(kBtnB);
    EXPECT_EQ(journal, (std::vector<std::string>{"sound:btnClick.wav", "B"}));
}

// The caller still gets a scene, not null, just one without children.
TEST_F(ScreenTest, MissingLayoutGivesAnEmptyContainerAndOneLoaderLine) {
    vq::Scene* scene = MissingScreen::createScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->children().empty());
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("MissingScreen.csb"), std::string::npos);
}

// A screen's messages name the layout it was read from, which is its own only when it is the root
// of "<CLASS_NAME>.csb".
TEST_F(ScreenTest, AMissingChildIsReportedInTheFileTheScreenWasReadFrom) {
    // Here the probe is an inner node, not the root, so the file's name cannot be worked out from
    // the screen's class.
    writeFile("Other.csb", R"({"format": "velquar-layout", "version": 1, "root": {"name": "other", "children": [)"
                           R"({"name": "inner", "class": "ProbeScreen"}]}})");
    ProbeScreen* own = runProbe();  // registers the reader; steps a frame, so first
    ASSERT_NE(own, nullptr);
    vq::LayoutLoader& loader = vq::LayoutLoader::instance();
    vq::Node* other = loader.load("Other.csb");  // autoreleased: used before the next frame
    ASSERT_NE(other, nullptr);
    auto* inner = dynamic_cast<ProbeScreen*>(other->childByName("inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(loader.fileBeingBuilt(), "");  // only while building
    logLines.clear();
    // The loader no longer names a file at this point, so the screen must have kept the name from
    // when it was built. The one made by create() has none and falls back to its class name, and
    // its own node name is empty.
    EXPECT_EQ(inner->lookUp("txtNothing"), nullptr);
    EXPECT_EQ(own->lookUp("txtNothing"), nullptr);
    EXPECT_EQ(ProbeScreen::create()->lookUp("txtNothing"), nullptr);  // made outside any layout
    EXPECT_EQ(logLines, (std::vector<std::string>{
                            "screen: Other.csb: 'txtNothing' under 'inner' is missing or of the wrong kind",
                            "screen: ProbeScreen.csb: 'txtNothing' under 'probe' is missing or of the wrong kind",
                            "screen: ProbeScreen.csb: 'txtNothing' under '' is missing or of the wrong kind"}));
}

TEST_F(ScreenTest, NameWithoutCallbackIsLoggedAndLeftUnmapped) {
    ShortTableScreen* screen = ShortTableScreen::create();
    ASSERT_NE(screen, nullptr);
    // Called directly, with no layout or scene, since only the two tables matter here.
    screen->initBtnCallbackMapping();
    EXPECT_EQ(screen->mappedButtons(), 1u);
    ASSERT_EQ(countLog("ShortTableScreen"), 1);
    EXPECT_EQ(countLog("btnB"), 1);
}

}  // namespace
