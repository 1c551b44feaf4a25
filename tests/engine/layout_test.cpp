/*
 * Tests take a layout from JSON text to a NodeDesc tree, from the tree to live nodes, and from
 * files on disk through prefetch and load, then run the command-line checker and parse the game's
 * own layouts. Most failure tests hold a LogCapture while they call the loader, because the exact
 * wording of the log line is part of what is promised. A custom class is made by the reader
 * registered under the class name plus "Reader", and a node so made that is also a CallbackHandler
 * is asked for the handlers of the buttons below it. The loader, the texture cache and the
 * director are shared instances, so registered readers outlast a test, while the fixtures drain
 * the pool and the picture test clears the cache itself.
 */
#include "vq/layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "emulator.h"
#include "io_fixtures.h"
#include "vq/base.h"
#include "vq/button.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/files.h"
#include "vq/label.h"
#include "vq/log.h"
#include "vq/particles.h"
#include "vq/scene.h"
#include "vq/sprite.h"
#include "vq/texture.h"

namespace {

using vq::LayoutLoader;
using vq::NodeDesc;

// Wraps a root node in the format and version header that parse demands. The root is pasted in
// unchecked, so a test can pass broken JSON through it: layout("{}") is the smallest valid file,
// and layout("{}") + " x" is a valid one with trailing text.
std::string layout(const std::string& root) {
    return R"({"format": "velquar-layout", "version": 1, "root": )" + root + "}";
}

using vq::test::LogCapture;

// --- Parsing ---------------------------------------------------------------------------------

TEST(LayoutParse, ExampleFileGivesTheDescribedTree) {
    // Besides the usual fields this holds two nodes that leave things out: the last child has
    // neither a kind nor a name, so it shows both the default kind and the path given to a
    // nameless node.
    const std::string text = R"({
      "format": "velquar-layout", "version": 1,
      "root": {
        "kind": "node", "name": "GamePlayScene", "class": "GamePlayScene", "size": [480, 800],
        "children": [
          {"kind": "sprite", "name": "bg", "picture": "bgGame.png", "position": [240, 400]},
          {"kind": "label", "name": "txtScore", "text": "0", "font": "fonts/Comfortaa-Bold.ttf",
           "fontSize": 48, "textColor": [255, 200, 0], "position": [240, 740]},
          {"kind": "button", "name": "btnPause", "picture": "btnPause.png", "position": [430, 750],
           "callback": {"type": "Click", "name": "onClick"}},
          {"kind": "node", "name": "nodeTappingGame", "children": [
            {"kind": "node", "name": "spawnPoinStart", "position": [40, 300]},
            {"position": [1, 2]}
          ]}
        ]
      }
    })";
    LogCapture log;
    NodeDesc root;
    ASSERT_TRUE(LayoutLoader::instance().parse("GamePlayScene.csb", text, root));
    EXPECT_TRUE(log.of("layout").empty());

    EXPECT_EQ(root.kind, "node");
    EXPECT_EQ(root.name, "GamePlayScene");
    EXPECT_EQ(root.customClass, "GamePlayScene");
    // The root's path is a bare slash and its own name takes no part in the paths below, so the
    // child bg is "/bg" and not "/GamePlayScene/bg".
    EXPECT_EQ(root.path, "/");
    EXPECT_TRUE(root.hasSize);
    EXPECT_EQ(root.size, vq::Size(480, 800));
    // An ASSERT, because the lines below index the children; with fewer than four they would read
    // past the end of the vector.
    ASSERT_EQ(root.children.size(), 4u);

    const NodeDesc& bg = root.children[0];
    EXPECT_EQ(bg.kind, "sprite");
    EXPECT_EQ(bg.picture, "bgGame.png");
    EXPECT_EQ(bg.position, vq::Vec2(240, 400));
    EXPECT_EQ(bg.path, "/bg");

    const NodeDesc& score = root.children[1];
    EXPECT_EQ(score.text, "0");
    EXPECT_EQ(score.font, "fonts/Comfortaa-Bold.ttf");
    EXPECT_EQ(score.fontSize, 48);
    EXPECT_EQ(score.textColor, (vq::Color3B{255, 200, 0}));

    const NodeDesc& pause = root.children[2];
    EXPECT_EQ(pause.callbackType, "Click");
    EXPECT_EQ(pause.callbackName, "onClick");

    const NodeDesc& layer = root.children[3];
    ASSERT_EQ(layer.children.size(), 2u);
    EXPECT_EQ(layer.children[0].path, "/nodeTappingGame/spawnPoinStart");
    EXPECT_EQ(layer.children[0].position, vq::Vec2(40, 300));
    EXPECT_EQ(layer.children[1].kind, "node");  // kind may be left out
    // A node without a name is known by its index among its siblings, counted from 0. It is the
    // second child of nodeTappingGame, hence "#1".
    EXPECT_EQ(layer.children[1].path, "/nodeTappingGame/#1");
}

// An empty root object must parse, so no node field is compulsory for a plain node. These values
// are what a hand-written layout relies on when it leaves a field out; changing one would change
// such layouts without a word in the log.
TEST(LayoutParse, LeftOutFieldsTakeTheirDefaults) {
    NodeDesc d;
    ASSERT_TRUE(LayoutLoader::instance().parse("D.csb", layout("{}"), d));
    EXPECT_EQ(d.kind, "node");
    EXPECT_EQ(d.name, "");
    EXPECT_EQ(d.customClass, "");
    EXPECT_EQ(d.position, vq::Vec2(0, 0));
    EXPECT_FALSE(d.hasAnchor);
    EXPECT_FALSE(d.hasSize);
    EXPECT_EQ(d.scale, vq::Vec2(1, 1));
    EXPECT_EQ(d.rotation, 0);
    EXPECT_TRUE(d.visible);
    EXPECT_EQ(d.opacity, 255);
    EXPECT_EQ(d.color, vq::Color3B::white());
    EXPECT_EQ(d.z, 0);
    EXPECT_EQ(d.fontSize, 24);
    EXPECT_EQ(d.align, vq::TextAlign::Center);
    EXPECT_TRUE(d.callbackName.empty());
    EXPECT_TRUE(d.children.empty());
}

TEST(LayoutParse, EveryFieldIsRead) {
    // The values differ from the defaults, so a field that the parser accepted but forgot to store
    // would show up here. The fractions 1.5, 12.5 and 0.5 are exact in binary, which lets the
    // float comparisons below be plain equality.
    const std::string text = layout(R"({"kind": "node", "children": [
        {"kind": "button", "name": "b", "class": "Fancy", "position": [1.5, -2], "anchor": [0, 1],
         "size": [30, 40], "scale": [2, 3], "rotation": -45, "visible": false, "opacity": 128,
         "color": [10, 20, 30], "z": -3, "picture": "a.png", "pressedPicture": "b.png",
         "flipX": true, "flipY": true, "text": "Go", "font": "f.ttf", "fontSize": 12.5,
         "textColor": [1, 2, 3], "callback": {"type": "Touch", "name": "onTouch"}},
        {"kind": "label", "align": "right", "wrapWidth": 200, "scale": 0.5,
         "outlineColor": [7, 8, 9], "outlineWidth": 3},
        {"kind": "label", "align": "left"},
        {"kind": "particles", "file": "FruitSplash.plist"},
        {"kind": "image", "picture": "x.png"}
    ]})");
    NodeDesc root;
    ASSERT_TRUE(LayoutLoader::instance().parse("All.csb", text, root));
    ASSERT_EQ(root.children.size(), 5u);
    const NodeDesc& b = root.children[0];
    EXPECT_EQ(b.customClass, "Fancy");
    EXPECT_EQ(b.position, vq::Vec2(1.5f, -2));
    EXPECT_TRUE(b.hasAnchor);
    EXPECT_EQ(b.anchor, vq::Vec2(0, 1));
    EXPECT_EQ(b.size, vq::Size(30, 40));
    EXPECT_EQ(b.scale, vq::Vec2(2, 3));
    EXPECT_EQ(b.rotation, -45);
    EXPECT_FALSE(b.visible);
    EXPECT_EQ(b.opacity, 128);
    EXPECT_EQ(b.color, (vq::Color3B{10, 20, 30}));
    EXPECT_EQ(b.z, -3);
    EXPECT_EQ(b.picture, "a.png");
    EXPECT_EQ(b.pressedPicture, "b.png");
    EXPECT_TRUE(b.flipX);
    EXPECT_TRUE(b.flipY);
    EXPECT_EQ(b.text, "Go");
    EXPECT_EQ(b.font, "f.ttf");
    EXPECT_EQ(b.fontSize, 12.5f);
    EXPECT_EQ(b.textColor, (vq::Color3B{1, 2, 3}));
    EXPECT_EQ(b.callbackType, "Touch");
    EXPECT_EQ(b.callbackName, "onTouch");
    EXPECT_EQ(root.children[1].align, vq::TextAlign::Right);
    EXPECT_EQ(root.children[1].wrapWidth, 200);
    // A scale given as one number stands for both axes: 0.5 becomes (0.5, 0.5), while the button
    // above gives its pair in full.
    EXPECT_EQ(root.children[1].scale, vq::Vec2(0.5f, 0.5f));
    EXPECT_EQ(root.children[1].outlineColor, (vq::Color3B{7, 8, 9}));
    EXPECT_EQ(root.children[1].outlineWidth, 3);
    EXPECT_EQ(root.children[2].align, vq::TextAlign::Left);
    EXPECT_EQ(root.children[3].particleFile, "FruitSplash.plist");
    EXPECT_EQ(root.children[4].kind, "image");
}

// One broken text and the log line it must give. The name in what goes into the trace, so a
// failure tells which row of the long table it came from.
struct BrokenCase {
    const char* what;
    std::string text;
    std::string line;     // the one expected log line
    bool prefix = false;  // compare only the start (the JSON library words the rest)
};

// Places a node two levels down, under a nameless root and mainNode, so that expected paths start
// with "/mainNode/". The argument is pasted between the brackets of an array, so it may also be
// several nodes separated by commas, or something that is no node at all, such as 3.
std::string panel(const std::string& child) {
    return layout(R"({"class": "GameOver", "children": [{"name": "mainNode", "children": [)" + child +
                  "]}]}");
}

// `n` empty nodes, comma-separated.
std::string manyChildren(int n) {
    // The first node has no comma before it, so n = 3 gives "{},{},{}" and n = 0 gives an empty
    // text, which still makes a valid empty array.
    std::string out;
    for (int i = 0; i < n; ++i) out += i ? ",{}" : "{}";
    return out;
}

// Each row breaks one rule and must be refused with exactly one line, made up of the file, the
// path of the node at fault and the problem. A new check in the parser needs a row here, and a
// reworded message needs its row changed.
TEST(LayoutParse, BrokenFilesGiveOneLineNamingFilePathAndProblem) {
    const std::string f = "layout: GameOver.csb: ";
    std::string deep = R"({"name": "n"})";
    // Each turn adds two levels, an object and its array. With the innermost object and the file's
    // own outer object that makes 150 * 2 + 2 = 302 levels, well over the limit of 200.
    for (int i = 0; i < 150; ++i) deep = R"({"children": [)" + deep + "]}";
    const std::vector<BrokenCase> cases = {
        {"not JSON", "{\n  \"format\": \"velquar-layout\",\n  \"version\": 1,,\n}",
         f + "/: not JSON (line 3, column 16: ", true},
        {"empty file", "", f + "/: not JSON (line 1, column 1: ", true},
        {"trailing text", layout("{}") + " x", f + "/: not JSON (", true},
        {"not an object", "[1, 2]", f + "/: the file must hold one JSON object"},
        {"missing version", R"({"format": "velquar-layout", "root": {}})", f + "/: missing 'version'"},
        {"wrong version", R"({"format": "velquar-layout", "version": 2, "root": {}})",
         f + "/: unsupported version 2 (expected 1)"},
        {"version as text", R"({"format": "velquar-layout", "version": "1", "root": {}})",
         f + "/: 'version' must be an integer"},
        {"missing format", R"({"version": 1, "root": {}})", f + "/: missing 'format'"},
        {"other format", R"({"format": "csb", "version": 1, "root": {}})",
         f + "/: 'format' must be \"velquar-layout\""},
        {"missing root", R"({"format": "velquar-layout", "version": 1})", f + "/: missing 'root'"},
        {"unknown top field", R"({"format": "velquar-layout", "version": 1, "root": {}, "x": 0})",
         f + "/: unknown field 'x'"},
        {"unknown kind", panel(R"({"kind": "buton", "name": "btnQuit"})"),
         f + "/mainNode/btnQuit: unknown kind 'buton'"},
        {"unnamed node by index", panel(R"({"name": "a"}, {"kind": "sprit"})"),
         f + "/mainNode/#1: unknown kind 'sprit'"},
        {"unknown field", panel(R"({"name": "b", "positon": [1, 2]})"),
         f + "/mainNode/b: unknown field 'positon'"},
        {"position as text", panel(R"({"name": "b", "position": "240,400"})"),
         f + "/mainNode/b: 'position' must be [x, y] numbers"},
        {"position too short", panel(R"({"name": "b", "position": [240]})"),
         f + "/mainNode/b: 'position' must be [x, y] numbers"},
        {"position not numbers", panel(R"({"name": "b", "position": [1, "2"]})"),
         f + "/mainNode/b: 'position' must be [x, y] numbers"},
        {"number beyond float", panel(R"({"name": "b", "rotation": 1e300})"),
         f + "/mainNode/b: 'rotation' must be a number"},
        {"scale as text", panel(R"({"name": "b", "scale": "2"})"),
         f + "/mainNode/b: 'scale' must be a number or [x, y] numbers"},
        {"negative size", panel(R"({"name": "b", "size": [-1, 5]})"),
         f + "/mainNode/b: 'size' must be [width, height] numbers 0..8192"},
        {"size beyond any screen", panel(R"({"name": "b", "size": [10, 1e9]})"),
         f + "/mainNode/b: 'size' must be [width, height] numbers 0..8192"},
        {"scale 100", panel(R"({"kind": "sprite", "name": "s", "scale": 100})"),
         f + "/mainNode/s: 'scale' must lie within -16..16"},
        {"scale pair beyond", panel(R"({"name": "b", "scale": [1, -17]})"),
         f + "/mainNode/b: 'scale' must lie within -16..16"},
        {"wrap width beyond", panel(R"({"kind": "label", "name": "t", "wrapWidth": 1e6})"),
         f + "/mainNode/t: 'wrapWidth' must be a number 0..8192"},
        {"font size beyond", panel(R"({"kind": "label", "name": "t", "fontSize": 5000})"),
         f + "/mainNode/t: 'fontSize' must be a number > 0 and at most 512"},
        {"label text too long", panel(R"({"kind": "label", "name": "t", "text": ")" + std::string(100000, 'x') + "\"}"),
         f + "/mainNode/t: 'text' is longer than 1024 bytes"},
        {"button title too long", panel(R"({"kind": "button", "name": "q", "text": ")" + std::string(1025, 'x') + "\"}"),
         f + "/mainNode/q: 'text' is longer than 1024 bytes"},
        {"100,000 children", panel(R"({"name": "many", "children": [)" + manyChildren(100000) + "]}"),
         f + "/mainNode/many: more than 10000 nodes"},
        {"nodes over the limit across levels",
         panel(R"({"name": "a", "children": [)" + manyChildren(6000) + R"(]}, {"name": "b", "children": [)" +
               manyChildren(4000) + "]}"),
         f + "/mainNode/b: more than 10000 nodes"},
        {"file over 1 MiB", layout(R"({"name": ")" + std::string(1 << 20, 'n') + R"("})"),
         f + "/: too large (", true},
        {"opacity too big", panel(R"({"name": "b", "opacity": 300})"),
         f + "/mainNode/b: 'opacity' must be an integer 0..255"},
        {"opacity fraction", panel(R"({"name": "b", "opacity": 0.5})"),
         f + "/mainNode/b: 'opacity' must be an integer 0..255"},
        {"colour channel out of range", panel(R"({"name": "b", "color": [256, 0, 0]})"),
         f + "/mainNode/b: 'color' must be [r, g, b] integers 0..255"},
        {"visible as number", panel(R"({"name": "b", "visible": 1})"),
         f + "/mainNode/b: 'visible' must be true or false"},
        {"z beyond int", panel(R"({"name": "b", "z": 4294967296})"),
         f + "/mainNode/b: 'z' must be an integer"},
        {"name not text", panel(R"({"name": 7})"), f + "/mainNode/#0: 'name' must be text"},
        {"field of another kind", panel(R"({"kind": "label", "name": "t", "picture": "a.png"})"),
         f + "/mainNode/t: 'picture' does not apply to kind 'label'"},
        {"callback on a sprite",
         panel(R"({"kind": "sprite", "name": "s", "callback": {"type": "Click", "name": "onClick"}})"),
         f + "/mainNode/s: 'callback' does not apply to kind 'sprite'"},
        {"callback type in lower case",
         panel(R"({"kind": "button", "name": "btnQuit", "callback": {"type": "click", "name": "onClick"}})"),
         f + "/mainNode/btnQuit: unknown callback type 'click' (Click, Touch or Event)"},
        {"callback without name", panel(R"({"kind": "button", "name": "q", "callback": {"type": "Click"}})"),
         f + "/mainNode/q: 'callback' needs 'type' and 'name'"},
        {"callback with extra field",
         panel(R"({"kind": "button", "name": "q", "callback": {"type": "Click", "name": "x", "id": 1}})"),
         f + "/mainNode/q: unknown field 'id' in 'callback'"},
        {"align misspelt", panel(R"({"kind": "label", "name": "t", "align": "centre"})"),
         f + "/mainNode/t: 'align' must be \"left\", \"center\" or \"right\""},
        {"outline too wide", panel(R"({"kind": "label", "name": "t", "outlineWidth": 9})"),
         f + "/mainNode/t: 'outlineWidth' must be an integer 0..8"},
        {"outline not whole", panel(R"({"kind": "label", "name": "t", "outlineWidth": 1.5})"),
         f + "/mainNode/t: 'outlineWidth' must be an integer 0..8"},
        {"outline on a button", panel(R"({"kind": "button", "name": "t", "outlineWidth": 2})"),
         f + "/mainNode/t: 'outlineWidth' does not apply to kind 'button'"},
        {"font size zero", panel(R"({"kind": "label", "name": "t", "fontSize": 0})"),
         f + "/mainNode/t: 'fontSize' must be a number > 0 and at most 512"},
        {"particles without file", panel(R"({"kind": "particles", "name": "p"})"),
         f + "/mainNode/p: kind 'particles' needs 'file'"},
        {"children not an array", panel(R"({"name": "b", "children": {}})"),
         f + "/mainNode/b: 'children' must be an array of nodes"},
        {"child not an object", panel(R"(3)"), f + "/mainNode/#0: a node must be a JSON object"},
        {"field given twice", panel(R"({"name": "b", "position": [1, 2], "position": [3, 4]})"),
         f + "/mainNode/b: field 'position' given twice"},
        {"nested without end", layout(deep), f + "/: nested more than 200 levels deep"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each row, so the count of lines below covers this one parse and
        // nothing from the rows before it.
        LogCapture log;
        NodeDesc root;
        // A mark to show that a failed parse leaves the caller's description as it was, even where
        // the fault lies deep in a tree that was already partly read. Without it, half a layout
        // could reach build.
        root.name = "untouched";
        EXPECT_FALSE(LayoutLoader::instance().parse("GameOver.csb", c.text, root));
        const auto lines = log.of("layout");
        ASSERT_EQ(lines.size(), 1u);
        // The prefix rows stop where the JSON library's own wording or a byte count begins, so a
        // change there does not break the test; the remaining rows compare the whole line.
        if (c.prefix)
            EXPECT_EQ(lines[0].substr(0, c.line.size()), c.line) << lines[0];
        else
            EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(root.name, "untouched");
        EXPECT_TRUE(root.children.empty());
    }
}

// --- Building --------------------------------------------------------------------------------

// A screen: answers exactly "onClick", "onTouch" and "onEvent", and records what it was asked and
// what its handlers were called with.
class TestScreen : public vq::Scene, public vq::CallbackHandler {
public:
    // The node comes back with its one reference held by the autorelease pool, so the caller must
    // not release it; it lives until the pool is drained unless something retains it.
    static TestScreen* create() { return vq::makeAutoreleased<TestScreen>(); }
    // The first list fills while the layout is being built, the second when a handler runs, so a
    // test can tell a name that was asked for from a button that was really pressed.
    std::vector<std::string> asked, calls;

    // An empty handler is how a screen says that it does not know a name. The handler returned
    // otherwise keeps a bare pointer to this screen, so it may be called only while the screen
    // lives; here the buttons that hold it are the screen's own descendants.
    ClickHandler clickCallbackFor(const std::string& name) override {
        asked.push_back("click " + name);
        if (name != "onClick") return {};
        return [this](vq::Ref* sender) { calls.push_back("click " + nameOf(sender)); };
    }
    TouchHandler touchCallbackFor(const std::string& name) override {
        asked.push_back("touch " + name);
        if (name != "onTouch") return {};
        // The touch type is written as its number, so a tap leaves "touch touchy 0" for the press
        // and "touch touchy 2" for the release.
        return [this](vq::Ref* sender, vq::Button::TouchType t) {
            calls.push_back("touch " + nameOf(sender) + " " + std::to_string(static_cast<int>(t)));
        };
    }
    EventHandler eventCallbackFor(const std::string& name) override {
        asked.push_back("event " + name);
        if (name != "onEvent") return {};
        return [this](vq::Ref* sender, int type) {
            calls.push_back("event " + nameOf(sender) + " " + std::to_string(type));
        };
    }

private:
    // Gives "?" for a null sender or one that is not a node, so a wrong sender shows as a failed
    // comparison in the test instead of a crash in the handler.
    static std::string nameOf(vq::Ref* sender) {
        auto* node = dynamic_cast<vq::Node*>(sender);
        return node ? node->name() : "?";
    }
};

// The reader pattern of the screens: one instance, create() then the standard properties.
template <class T>
class TestReader : public vq::NodeReader {
public:
    // The reader is built on the first call and lives until the program ends. The loader is given
    // this function and not the object, and the pointer it returns is not to be deleted.
    static vq::NodeReader* getInstance() {
        static TestReader reader;
        return &reader;
    }
    // One counter for each T, counting the nodes made in the whole run. It is never set back, so
    // tests must compare it with a value taken beforehand.
    static int made;
    // The reader applies the description's own properties but does not touch desc.children: the
    // loader adds those to the node it gets back, as the test with the node named child shows.
    vq::Node* createNode(const NodeDesc& desc) override {
        ++made;
        T* node = T::create();
        LayoutLoader::applyProperties(node, desc);
        return node;
    }
};
template <class T>
int TestReader<T>::made = 0;

// Tags so that each test class gets its own reader instance and counter.
struct ScreenA : TestScreen {
    // Hides the create() inherited from TestScreen. That one returns a TestScreen pointer, which
    // TestReader could not store in a ScreenA pointer, and it would make the wrong type.
    static ScreenA* create() { return vq::makeAutoreleased<ScreenA>(); }
};
struct ScreenB : TestScreen {
    static ScreenB* create() { return vq::makeAutoreleased<ScreenB>(); }
};
// A custom class that is a plain node and no CallbackHandler, needed to show that the search for a
// handler goes past such a node.
struct PlainBox : vq::Node {
    static PlainBox* create() { return vq::makeAutoreleased<PlainBox>(); }
};

class LayoutBuild : public ::testing::Test {
protected:
    // Runs once for the suite, since the loader keeps its readers between tests. A layout says
    // "TestPopup" and the loader looks for "TestPopupReader", so the names registered here must
    // end in "Reader"; the C++ type behind a name is free, and TestPopup is in fact a ScreenA.
    static void SetUpTestSuite() {
        LayoutLoader& l = LayoutLoader::instance();
        l.registerReader("TestScreenReader", &TestReader<TestScreen>::getInstance);
        l.registerReader("TestPopupReader", &TestReader<ScreenA>::getInstance);
        l.registerReader("PlainBoxReader", &TestReader<PlainBox>::getInstance);
    }
    // The director is reset first and the pool drained after it, so that anything the reset hands
    // to the pool goes in the same drain and no scene is left for the next test.
    void TearDown() override {
        vq::Director::instance().reset();
        vq::autorelease_pool::drain();
    }

    // Goes from text to nodes without a file. A parse that fails is reported but does not stop
    // here, because an ASSERT cannot be used in a function that returns a value; build then works
    // on a default description. The result belongs to the pool and must not be used after
    // TearDown.
    vq::Node* build(const std::string& rootJson) {
        NodeDesc d;
        EXPECT_TRUE(LayoutLoader::instance().parse("T.csb", layout(rootJson), d));
        return LayoutLoader::instance().build(d, "T.csb");
    }

    // Puts a screen root on stage so that its buttons listen, then taps at p (design units).
    static void runOnStage(vq::Scene* scene) {
        vq::Director::instance().runWithScene(scene);
        vq::Director::instance().drawFrame(1.0f / 60);
    }
    static void tap(vq::Vec2 p) {
        // All three locations are the same point, so the touch has not moved and counts as a tap
        // and not a drag. Both phases carry the id 1, which marks them as one finger.
        vq::Touch t;
        t.id = 1;
        t.location = t.startLocation = t.previousLocation = p;
        auto& d = vq::Director::instance().eventDispatcher();
        d.dispatchTouches(vq::TouchPhase::Began, {t});
        d.dispatchTouches(vq::TouchPhase::Ended, {t});
    }
};

// One kind of node with what is expected of it. The anchor is the one the node should have when
// the layout gives none, except for particles, whose row sets it in the layout; check looks at
// what only that kind has.
struct KindCase {
    const char* kind;
    std::string fields;       // the kind's own fields
    const char* className;
    vq::Vec2 defaultAnchor;
    std::function<void(vq::Node*)> check;
};

TEST_F(LayoutBuild, EachKindIsMadeWithItsProperties) {
    // Shared by the rows below and chosen away from the defaults, so that a property left
    // unapplied for one kind is noticed. The rows add their own fields after it.
    const std::string common =
        R"("name": "n", "position": [12, 34], "scale": [2, 0.5], "rotation": 30, "visible": false,
           "opacity": 100, "z": 4)";
    // The particles row names a file that does not exist and still expects a node with its
    // properties and no line from the layout loader, so a missing effect does not cost the rest of
    // the layout.
    const std::vector<KindCase> cases = {
        {"node", R"("size": [50, 60], "color": [1, 2, 3])", "Node", {0, 0},
         [](vq::Node* n) {
             EXPECT_EQ(n->contentSize(), vq::Size(50, 60));
             EXPECT_EQ(n->color(), (vq::Color3B{1, 2, 3}));
         }},
        {"sprite", R"("flipX": true, "size": [10, 20])", "Sprite", {0.5f, 0.5f},
         [](vq::Node* n) { EXPECT_EQ(n->contentSize(), vq::Size(10, 20)); }},
        {"image", R"("color": [9, 8, 7])", "Sprite", {0.5f, 0.5f},
         [](vq::Node* n) { EXPECT_EQ(n->color(), (vq::Color3B{9, 8, 7})); }},
        {"label",
         R"("text": "Hi", "fontSize": 30, "color": [255, 128, 0], "textColor": [128, 255, 255])",
         "Label", {0.5f, 0.5f},
         [](vq::Node* n) {
             auto* l = dynamic_cast<vq::Label*>(n);
             ASSERT_NE(l, nullptr);
             EXPECT_EQ(l->text(), "Hi");
             EXPECT_EQ(l->fontSize(), 30);
             // text colour tinted by the node colour
             EXPECT_EQ(l->color(), (vq::Color3B{128, 128, 0}));
         }},
        {"button", R"("size": [80, 40], "text": "Play", "fontSize": 20)", "Button", {0.5f, 0.5f},
         [](vq::Node* n) {
             EXPECT_EQ(n->contentSize(), vq::Size(80, 40));
             // The title is not reached through the button itself but found among its children by
             // type, which also shows that it is an ordinary Label node.
             vq::Label* title = nullptr;
             for (vq::Node* c : n->children())
                 if (auto* l = dynamic_cast<vq::Label*>(c)) title = l;
             ASSERT_NE(title, nullptr);
             EXPECT_EQ(title->text(), "Play");
         }},
        {"particles", R"("file": "NoSuchParticles.plist", "anchor": [0.25, 0.75])", "ParticleSystem",
         {0.25f, 0.75f}, [](vq::Node*) {}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        LogCapture log;
        vq::Node* root = build(R"({"children": [{"kind": ")" + std::string(c.kind) + R"(", )" +
                               common + ", " + c.fields + "}]}");
        ASSERT_NE(root, nullptr);
        // Compared with an empty list instead of asking whether it is empty, so that a failure
        // prints the lines that were logged.
        EXPECT_EQ(log.of("layout"), std::vector<std::string>{});
        ASSERT_EQ(root->children().size(), 1u);
        vq::Node* n = root->children()[0];
        EXPECT_STREQ(n->className(), c.className);
        EXPECT_EQ(n->name(), "n");
        EXPECT_EQ(n->position(), vq::Vec2(12, 34));
        EXPECT_EQ(n->anchorPoint(), c.defaultAnchor);
        EXPECT_EQ(n->scaleX(), 2);
        EXPECT_EQ(n->scaleY(), 0.5f);
        EXPECT_EQ(n->rotation(), 30);
        EXPECT_FALSE(n->isVisible());
        EXPECT_EQ(n->opacity(), 100);
        EXPECT_EQ(n->zOrder(), 4);
        EXPECT_EQ(n->customClassName(), "");
        c.check(n);
    }
}

// The layout lists the nodes as top, low, mid, and the children must come out by z as -1, 0, 2;
// mid leaves its z out and so takes 0. Code that indexes children cannot count on the order in the
// file once a z is given.
TEST_F(LayoutBuild, ChildrenAreOrderedByTheirZ) {
    vq::Node* root = build(R"({"children": [{"name": "top", "z": 2}, {"name": "low", "z": -1},
                                            {"name": "mid"}]})");
    ASSERT_EQ(root->children().size(), 3u);
    EXPECT_EQ(root->children()[0]->name(), "low");
    EXPECT_EQ(root->children()[1]->name(), "mid");
    EXPECT_EQ(root->children()[2]->name(), "top");
}

TEST_F(LayoutBuild, CustomClassIsMadeByItsReaderAndASecondRegistrationChangesNothing) {
    LayoutLoader& l = LayoutLoader::instance();
    // The first registration stays and the second is ignored without a log line, so registering
    // again when a screen is entered a second time does no harm. It also means that a reader
    // cannot be replaced under the same name.
    l.registerReader("TwiceReader", &TestReader<ScreenA>::getInstance);
    l.registerReader("TwiceReader", &TestReader<ScreenB>::getInstance);
    EXPECT_TRUE(l.hasReader("TwiceReader"));
    // hasReader wants the full registered name, with "Reader" at its end; the bare class name as
    // written in a layout is not found.
    EXPECT_FALSE(l.hasReader("Twice"));

    // Taken before the build because the counters carry on from other tests. The differences, one
    // for ScreenA and none for ScreenB, prove which of the two registrations made the node.
    const int madeA = TestReader<ScreenA>::made, madeB = TestReader<ScreenB>::made;
    LogCapture log;
    vq::Node* root = build(R"({"class": "Twice", "name": "Twice", "position": [5, 6],
                               "children": [{"name": "child"}]})");
    EXPECT_TRUE(log.of("layout").empty());
    ASSERT_NE(dynamic_cast<ScreenA*>(root), nullptr);
    EXPECT_EQ(TestReader<ScreenA>::made, madeA + 1);
    EXPECT_EQ(TestReader<ScreenB>::made, madeB);
    EXPECT_EQ(root->customClassName(), "Twice");
    EXPECT_EQ(root->name(), "Twice");
    EXPECT_EQ(root->position(), vq::Vec2(5, 6));
    ASSERT_NE(root->childByName("child"), nullptr);
    // A factory result: released at the end of the frame unless someone keeps it.
    EXPECT_EQ(root->referenceCount(), 1);
}

// A layout that names an unknown class still loads. The node is made from its kind, keeps its
// properties and children's place in the tree, and the log says which reader name was looked for.
TEST_F(LayoutBuild, ClassWithoutReaderGivesOneLineAndANodeCarryingTheClass) {
    LogCapture log;
    vq::Node* root = build(R"({"children": [{"kind": "sprite", "name": "s", "class": "Nobody",
                                             "position": [3, 4]}]})");
    const auto lines = log.of("layout");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "layout: T.csb: /s: no reader registered as 'NobodyReader'; made a plain sprite");
    vq::Node* s = root->childByName("s");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->className(), "Sprite");
    // The class name is kept although the node is a plain sprite, so code can still see what the
    // layout asked for.
    EXPECT_EQ(s->customClassName(), "Nobody");
    EXPECT_EQ(s->position(), vq::Vec2(3, 4));
}

// A reader that makes nothing, and a factory that has no reader to give.
class NothingReader : public vq::NodeReader {
public:
    static vq::NodeReader* getInstance() {
        static NothingReader reader;
        return &reader;
    }
    // Null stands for a reader that fails to make its node. The loader must then fall back to the
    // kind and apply the properties itself, since no reader has done so.
    vq::Node* createNode(const NodeDesc&) override { return nullptr; }
};
vq::NodeReader* noReader() { return nullptr; }

TEST_F(LayoutBuild, ReaderThatMakesNothingGivesOneLineAndAPlainNode) {
    LayoutLoader& l = LayoutLoader::instance();
    l.registerReader("NothingReader", &NothingReader::getInstance);
    l.registerReader("AbsentReader", &noReader);
    // The two ways to get no node, a reader that returns null and a factory that returns no
    // reader, must end alike, in the same log line and the same fallback sprite. The second would
    // crash a loader that called the reader without checking it.
    for (const char* cls : {"Nothing", "Absent"}) {
        SCOPED_TRACE(cls);
        LogCapture log;
        vq::Node* root = build(R"({"children": [{"kind": "sprite", "name": "s", "class": ")" +
                               std::string(cls) + R"(", "position": [3, 4]}]})");
        EXPECT_EQ(log.of("layout"),
                  std::vector<std::string>{"layout: T.csb: /s: '" + std::string(cls) +
                                           "Reader' made no node; made a plain sprite"});
        vq::Node* s = root->childByName("s");
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->className(), "Sprite");
        EXPECT_EQ(s->customClassName(), cls);
        EXPECT_EQ(s->position(), vq::Vec2(3, 4));
    }
}

// For each button the search goes up from its parent and stops at the first node that is a
// CallbackHandler. The plain panel and the PlainBox are passed over, and the popup keeps its
// button's question from ever reaching the outer screen.
TEST_F(LayoutBuild, ButtonsAskTheNearestEnclosingScreen) {
    vq::Node* root = build(R"({"class": "TestScreen", "name": "outer", "children": [
        {"kind": "button", "name": "btnOuter", "callback": {"type": "Click", "name": "onClick"}},
        {"class": "PlainBox", "name": "box", "children": [
            {"kind": "button", "name": "btnInBox", "callback": {"type": "Click", "name": "onClick"}}
        ]},
        {"class": "TestPopup", "name": "popup", "children": [
            {"name": "panel", "children": [
                {"kind": "button", "name": "btnPopup", "callback": {"type": "Click", "name": "onClick"}}
            ]}
        ]}
    ]})");
    auto* outer = dynamic_cast<TestScreen*>(root);
    ASSERT_NE(outer, nullptr);
    auto* popup = dynamic_cast<ScreenA*>(root->childByName("popup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(dynamic_cast<PlainBox*>(root->childByName("box")), nullptr);
    // The box is a custom class but no handler, so its button goes on to the outer screen.
    EXPECT_EQ(outer->asked, (std::vector<std::string>{"click onClick", "click onClick"}));
    EXPECT_EQ(popup->asked, (std::vector<std::string>{"click onClick"}));
}

TEST_F(LayoutBuild, OnlyAnsweredNamesGiveButtonsHandlers) {
    vq::Node* root = build(R"({"class": "TestScreen", "size": [480, 800], "children": [
        {"kind": "button", "name": "right", "position": [100, 100], "size": [80, 40],
         "callback": {"type": "Click", "name": "onClick"}},
        {"kind": "button", "name": "wrongCase", "position": [300, 100], "size": [80, 40],
         "callback": {"type": "Click", "name": "onclick"}},
        {"kind": "button", "name": "touchy", "position": [100, 300], "size": [80, 40],
         "callback": {"type": "Touch", "name": "onTouch"}},
        {"kind": "button", "name": "eventful", "position": [300, 300], "size": [80, 40],
         "callback": {"type": "Event", "name": "onEvent"}},
        {"kind": "button", "name": "silent", "position": [100, 500], "size": [80, 40]}
    ]})");
    auto* screen = dynamic_cast<TestScreen*>(root);
    ASSERT_NE(screen, nullptr);
    // The names are asked for while the layout is built, before the screen is on stage, and the
    // call-back's type decides which of the three functions is asked. The button without a
    // call-back leaves no entry. Names match by exact case, so "onclick" is asked for but not
    // answered.
    EXPECT_EQ(screen->asked, (std::vector<std::string>{"click onClick", "click onclick",
                                                       "touch onTouch", "event onEvent"}));
    runOnStage(screen);

    // Buttons are centred on their position, so this one covers x 60 to 140 and y 80 to 120 and
    // the tap lands in its middle. The others are at least 200 units away and cannot take the
    // touch.
    tap({100, 100});
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"click right"}));
    screen->calls.clear();
    tap({300, 100});  // "onclick" was not answered: the button has no call-back
    tap({100, 500});  // no call-back named at all
    EXPECT_TRUE(screen->calls.empty());
    tap({100, 300});
    // A Touch call-back hears of both phases of the tap, where the Click and Event ones are called
    // once for the whole of it.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"touch touchy 0", "touch touchy 2"}));
    screen->calls.clear();
    tap({300, 300});
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"event eventful 0"}));
}

// With no handler anywhere above it, a button that names a call-back is still made and nothing is
// logged, so a layout can be built on its own, without its screen.
TEST_F(LayoutBuild, ButtonsOutsideAnyScreenGetNoHandler) {
    LogCapture log;
    vq::Node* root = build(R"({"children": [
        {"kind": "button", "name": "b", "callback": {"type": "Click", "name": "onClick"}}]})");
    ASSERT_NE(root->childByName("b"), nullptr);
    EXPECT_TRUE(log.of("layout").empty());
}

// --- Loading files ---------------------------------------------------------------------------

class LayoutLoad : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. With an empty folder name the files
    // below would be written into the current directory instead of a temporary one.
    void SetUp() override { ASSERT_FALSE(root_.dir.empty()); }
    void TearDown() override { vq::autorelease_pool::drain(); }
    void write(const std::string& name, const std::string& text) { vq::test::writeAll(root_.dir + name, text); }
    // Made before SetUp and destroyed after TearDown, so the folder is there for the whole test,
    // including the release of the nodes loaded from it.
    vq::test::TempResourceRoot root_{"layout"};
};

TEST_F(LayoutLoad, FileFoundThroughTheSearchPathsIsBuilt) {
    write("Menu.csb", layout(R"({"name": "Menu", "children": [{"name": "btnPlay", "kind": "button"}]})"));
    LogCapture log;
    vq::Node* root = LayoutLoader::instance().load("Menu.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "Menu");
    EXPECT_NE(dynamic_cast<vq::Button*>(root->childByName("btnPlay")), nullptr);
    EXPECT_TRUE(log.of("layout").empty());
    EXPECT_EQ(root->referenceCount(), 1);  // autoreleased: the pool holds the one reference
}

// Each way a file can be unusable gives its own single line and a null root. A caller of load must
// therefore check for null, but need not log anything itself.
TEST_F(LayoutLoad, MissingOrBrokenFileGivesOneLineAndNull) {
    write("Broken.csb", layout(R"({"kind": "buton"})"));
    const struct {
        const char* file;
        const char* line;
    } cases[] = {
        {"Nope.csb", "layout: Nope.csb: not found"},
        {"Broken.csb", "layout: Broken.csb: /: unknown kind 'buton'"},
        {"Folder.csb", "layout: Folder.csb: is a directory"},
        {"/dev/zero", "layout: /dev/zero: is a device"},
        {"Huge.csb", "layout: Huge.csb: too large (209715200 bytes, at most 1048576)"},
    };
    ASSERT_EQ(::mkdir((root_.dir + "Folder.csb").c_str(), 0755), 0);
    // 200 MB that takes no disk: the size is refused before a byte is read.
    const std::string huge = root_.dir + "Huge.csb";
    // The file has to exist first, because truncate changes the size of a file but does not create
    // one. The length set next, 200 << 20, is the 209715200 bytes of the expected line.
    write("Huge.csb", "");
    ASSERT_EQ(::truncate(huge.c_str(), 200L << 20), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        LayoutLoader::instance().prefetch(c.file);  // leaves it all to the load, without a word
        LayoutLoader::instance().prefetchTexts(c.file);
        // Looks at lines from any source, not just the layout loader's. If the prefetch reported
        // the fault too, the same problem would stand in the log twice.
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(LayoutLoader::instance().textsQueued(), 0u);
        // Reading /dev/zero would never come to an end, so the refusal must come from the kind of
        // file and not from what was read.
        EXPECT_EQ(LayoutLoader::instance().load(c.file), nullptr);
        EXPECT_EQ(log.of("layout"), std::vector<std::string>{c.line});
    }
}

// A layout prefetched (before the window opens, say) has its pictures read there and then: one
// rewritten afterwards is not seen by its load. Apart from that the load builds and logs exactly
// what it would have without the prefetch, a missing and a broken picture included, and the
// prefetch itself logs nothing.
TEST_F(LayoutLoad, APrefetchReadsThePicturesThenAndTheLoadBuildsAndLogsAsWithoutIt) {
    write("Menu.csb", layout(R"({"name": "Menu", "children": [
        {"kind": "sprite", "name": "bg", "picture": "bg.png"},
        {"kind": "button", "name": "btn", "picture": "btn.png", "pressedPicture": "gone.png"},
        {"kind": "node", "children": [{"kind": "sprite", "name": "bad", "picture": "bad.png"}]}]})"));
    // Starts like a PNG but holds no picture, so the failure comes from decoding it and not from a
    // missing file, which gone.png covers.
    write("bad.png", "\x89PNG not really");
    // Writes a picture of known pixels and returns them for comparison. The width is widened
    // before the multiplication so that the sizes are worked out in size_t, and it also shifts the
    // pattern: a width of 6 starts 6, 35, 64 and a width of 2 starts 2, 31, 60.
    const auto writePng = [&](const std::string& name, int w, int h) {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
        for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 29 + w);
        std::string error;
        EXPECT_TRUE(vq::writePng(root_.dir + name, w, h, rgba.data(), static_cast<std::size_t>(w) * 4, &error))
            << error;
        return rgba;
    };
    const auto picture = [](vq::Node* root, const char* name) -> vq::Texture* {
        auto* sprite = dynamic_cast<vq::Sprite*>(root->childByName(name));
        return sprite ? sprite->texture() : nullptr;
    };
    std::vector<std::string> lines[2];
    // The plain load goes first and gives the lines that the prefetched one is measured against.
    // The flag also serves as the index into lines, false being 0 and true 1.
    for (const bool prefetched : {false, true}) {
        SCOPED_TRACE(prefetched ? "prefetched" : "loaded only");
        // Without this the second turn would find the first turn's textures still in the cache,
        // and the prefetch would have nothing to read.
        vq::TextureCache::instance().clear();
        const std::vector<std::uint8_t> bgBefore = writePng("bg.png", 6, 4);
        const std::vector<std::uint8_t> btn = writePng("btn.png", 3, 5);
        LogCapture log;
        if (prefetched) LayoutLoader::instance().prefetch("Menu.csb");
        EXPECT_TRUE(log.lines.empty());
        // Overwrites bg.png between the prefetch and the load. The sizes tell which file was used:
        // 6 by 4 if it was read by the prefetch, 2 by 2 if the load read it.
        const std::vector<std::uint8_t> bgAfter = writePng("bg.png", 2, 2);

        vq::Node* root = LayoutLoader::instance().load("Menu.csb");
        ASSERT_NE(root, nullptr);
        vq::Texture* bg = picture(root, "bg");
        ASSERT_NE(bg, nullptr);
        EXPECT_EQ(bg->width(), prefetched ? 6 : 2);
        // The expected bytes have no gaps, so the comparison also needs a stride of exactly four
        // bytes a pixel: 6 * 4 * 4 = 96 bytes for the first picture and 2 * 2 * 4 = 16 for the
        // second.
        EXPECT_EQ(std::vector<std::uint8_t>(bg->pixels(), bg->pixels() + bg->stride() * bg->height()),
                  prefetched ? bgBefore : bgAfter);
        vq::Texture* b = vq::TextureCache::instance().find("btn.png");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(std::vector<std::uint8_t>(b->pixels(), b->pixels() + b->stride() * b->height()), btn);
        // A picture that cannot be read still gets a cache entry, a placeholder, so the node has
        // something to draw and the tree is built to the end.
        EXPECT_TRUE(vq::TextureCache::instance().find("bad.png")->isPlaceholder());
        EXPECT_TRUE(vq::TextureCache::instance().find("gone.png")->isPlaceholder());
        lines[prefetched] = log.lines;
    }
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(lines[0].size(), 2u) << "the missing and the broken picture";
    // Leaves no test pictures in the shared cache, where a later test using the same names would
    // find them.
    vq::TextureCache::instance().clear();
}

// --- The checker and the repository's own layouts -------------------------------------------

// A compiled-in source path (__FILE__) may be relative to the build folder (ccache's base_dir).
std::string sourceDir() { return VQ_TEST_SOURCE_DIR "/tests/engine"; }
std::string fixture(const std::string& name) { return sourceDir() + "/fixtures/layouts/" + name; }

using vq::test::readAll;

// The status stays at -1 if the program could not be started or did not exit by itself, a value
// that no normal exit code can have.
struct ToolRun {
    int status = -1;
    std::string output;  // standard output and error
};

// The command goes through the shell, which is why callers put paths in single quotes and why both
// output streams can be joined into one pipe, in the order they were written.
ToolRun run(const std::string& command) {
    ToolRun r;
    FILE* p = popen((testsupport::builtProgramPrefix() + command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    // Closing comes after the pipe has been read to its end. Closed earlier, the program could be
    // stopped while still writing; the call also waits for it and hands over its exit state.
    const int status = pclose(p);
    // A program ended by a signal has no exit code, so a crash gives -1 and cannot be mistaken for
    // one of the tool's own results.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(LayoutCheck, GoodFilesPassAndBrokenOnesGiveTheLoadersLine) {
    const std::string tool = std::string(VQ_TEST_BIN_DIR) + "/tools/layoutcheck/vq_layoutcheck";
    const std::string good = fixture("Example.csb"), bad = fixture("GameOver.csb");
    // Checked first, so that a tool that was not built is reported as such and not as a wrong exit
    // status from the shell.
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;

    // The same file given twice counts as two, which shows that the number printed is that of the
    // arguments.
    const ToolRun ok = run("'" + tool + "' '" + good + "' '" + good + "'");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.output, "vq_layoutcheck: 2 layout files, none broken\n");  // silence said nothing

    const std::string folder = sourceDir() + "/fixtures";
    // One good path among three bad ones: the tool goes on after a failure, reports the bad ones
    // in the order given and leaves out the summary line. One broken file is enough for exit
    // status 1.
    const ToolRun broken =
        run("'" + tool + "' '" + good + "' '" + bad + "' /nonexistent/Nope.csb '" + folder + "'");
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.output, "layout: " + bad + ": /mainNode/btnQuit: unknown kind 'buton'\n"
                             "layout: /nonexistent/Nope.csb: not found\n"
                             "layout: " + folder + ": is a directory\n");

    // Status 2 keeps a wrong call apart from broken layouts, so a script that passes an empty list
    // of files does not take it for success.
    EXPECT_EQ(run("'" + tool + "'").status, 2);  // no files: usage
}

// Keeps the manual honest: its first JSON block must be the same as Example.csb byte for byte, the
// last line break included, so an edit to one has to be made in the other.
TEST(LayoutCheck, TheDocumentedExampleIsTheFixtureAndValid) {
    const std::string doc = readAll(sourceDir() + "/../../docs/layout-format.md");
    const auto begin = doc.find("```json\n");
    ASSERT_NE(begin, std::string::npos);
    // The search starts 8 characters on, the length of the opening mark with its line break. From
    // begin itself it would find the opening mark again and the example would come out empty.
    const auto end = doc.find("```", begin + 8);
    ASSERT_NE(end, std::string::npos);
    const std::string example = doc.substr(begin + 8, end - begin - 8);
    EXPECT_EQ(example, readAll(fixture("Example.csb")));
    NodeDesc root;
    EXPECT_TRUE(LayoutLoader::instance().parse("layout-format.md", example, root));
}

// The game's layouts are written by hand; a broken one should fail here, not on the phone.
TEST(LayoutCheck, EveryLayoutOfTheGameParses) {
    namespace fs = std::filesystem;
    // Found from the source folder and not from the built resources, so the files checked are
    // those that are edited by hand.
    const fs::path dir = fs::path(sourceDir()) / ".." / ".." / "res-src" / "layouts";
    int count = 0;
    // Looks at this one folder without going into folders below it. If the folder itself is
    // missing the iterator throws, which fails the test.
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".csb") continue;
        ++count;
        SCOPED_TRACE(entry.path().filename().string());
        LogCapture log;
        NodeDesc root;
        // The layouts are parsed but not built, so a class without a reader or a picture that does
        // not exist is not noticed here.
        EXPECT_TRUE(LayoutLoader::instance().parse(entry.path().filename().string(),
                                                   readAll(entry.path().string()), root));
        EXPECT_EQ(log.of("layout"), std::vector<std::string>{});
    }
    // A folder without layouts is shown as skipped, since a pass would suggest that something had
    // been checked.
    if (count == 0) GTEST_SKIP() << "no layouts in " << dir.string() << " yet";
}

}  // namespace
