#include "vq/label.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "render/text_rasterizer.h"
#include "render_fixtures.h"
#include "vq/layout.h"
#include "vq/texture.h"

namespace vq::test {
namespace {

// The Comfortaa fonts: from the built resources, else from the system's font package.
std::string fontFolder() {
    const std::string candidates[] = {std::string(VQ_TEST_RES_DIR) + "/fonts",
                                      "/usr/share/fonts/truetype/comfortaa"};
    for (const std::string& dir : candidates) {
        struct stat st;
        if (::stat((dir + "/Comfortaa-Bold.ttf").c_str(), &st) == 0) return dir;
    }
    // An empty result tells SetUp to skip.
    return {};
}

class LabelTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        fonts_ = fontFolder();
        // The skip returns from SetUp here, but TearDown still runs, so it must not rely on the
        // steps below.
        if (fonts_.empty()) GTEST_SKIP() << "no Comfortaa font on this machine (fonts-comfortaa)";
        FileUtils::instance().addSearchPath(fonts_);
        Label::setDefaultFont("Comfortaa-Bold.ttf");
    }
    void TearDown() override {
        Label::setDefaultFont("");
        FileUtils::instance().reset();
        RenderTest::TearDown();
    }
    std::string fonts_;
};

TEST_F(LabelTest, ContentSizeIsTheRenderedTextsAndRasterisesOnlyOnChange) {
    Label* l = Label::create("Score 12", "", 30);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->texture(), nullptr);
    const Size one = l->contentSize();
    EXPECT_GT(one.width, 60);
    EXPECT_GE(one.height, 30);
    EXPECT_LE(one.height, 60);
    EXPECT_EQ(one, Size(static_cast<float>(l->texture()->width()), static_cast<float>(l->texture()->height())));
    EXPECT_EQ(l->anchorPoint(), Vec2(0.5f, 0.5f));

    // The generation changes when the text is rasterised again. The setters that follow either
    // repeat the current value or touch only colour and position, so it has to stay the same.
    const auto generation = l->texture()->generation();
    l->setText("Score 12");
    l->setColor({255, 0, 0});
    l->setPosition(10, 10);
    l->setFontSize(30);
    EXPECT_EQ(l->texture()->generation(), generation);

    l->setText("Score 1234");
    EXPECT_NE(l->texture()->generation(), generation);
    EXPECT_GT(l->contentSize().width, one.width);
    // The height belongs to the font's line, not to the characters in it, so a longer text leaves
    // it unchanged.
    EXPECT_EQ(l->contentSize().height, one.height);

    l->setFontSize(60);
    EXPECT_GT(l->contentSize().height, one.height * 1.5f);

    l->setText("");
    EXPECT_EQ(l->texture(), nullptr);
    EXPECT_EQ(l->contentSize().width, 0);
}

TEST_F(LabelTest, LinesAndWrapWidth) {
    Label* single = Label::create("one two three four", "", 20);
    Label* lines = Label::create("one\ntwo", "", 20);
    Label* wrapped = Label::create("one two three four", "", 20);
    wrapped->setWrapWidth(80);
    // Two lines need not be exactly twice as high as one; a factor of 1.5 is enough to tell them
    // apart.
    EXPECT_GT(lines->contentSize().height, single->contentSize().height * 1.5f);
    EXPECT_LE(wrapped->contentSize().width, 80);
    EXPECT_GT(wrapped->contentSize().height, single->contentSize().height * 1.5f);
}

TEST_F(LabelTest, AMissingFontLogsOnceAndFallsBackToTheDefault) {
    LogCapture logs;
    Label* plain = Label::create("Hello", "", 24);
    Label* a = Label::create("Hello", "fonts/NoSuchFont.ttf", 24);
    Label* b = Label::create("Hello", "fonts/NoSuchFont.ttf", 24);
    // Two labels name the same missing font, yet one line is logged. The equal sizes below show
    // that both fell back to the default font.
    EXPECT_EQ(logs.count("label: fonts/NoSuchFont.ttf: not found"), 1);
    EXPECT_EQ(logs.lines.size(), 1u);
    ASSERT_NE(a->texture(), nullptr);
    EXPECT_EQ(a->contentSize(), plain->contentSize());
    EXPECT_EQ(b->contentSize(), plain->contentSize());
    EXPECT_EQ(a->font(), "fonts/NoSuchFont.ttf");  // kept as given

    // Another font by its own name works.
    Label* regular = Label::create("Hello", "Comfortaa-Regular.ttf", 24);
    ASSERT_NE(regular->texture(), nullptr);
    EXPECT_EQ(logs.lines.size(), 1u);
}

// A text set at run time is bounded like a layout's: cut at a character's edge with one line.
TEST_F(LabelTest, ATextBeyondTheLimitIsCutWholeCharactersOnly) {
    LogCapture logs;
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    // The euro sign starts at byte 1023 and would end at 1026, across the limit of 1024, so the
    // cut moves back to 1023. The full length in the log is 1023 + 3 + 100000 = 101026.
    std::string text(Label::kMaxTextBytes - 1, 'a');
    text += euro + std::string(100000, 'b');
    Label* label = Label::create(text, "", 24);
    EXPECT_EQ(label->text(), std::string(Label::kMaxTextBytes - 1, 'a'));
    label->setText(std::string(Label::kMaxTextBytes, 'c'));  // the limit itself is kept whole
    EXPECT_EQ(label->text().size(), Label::kMaxTextBytes);
    label->setText(std::string(Label::kMaxTextBytes + 1, 'd'));
    EXPECT_EQ(label->text(), std::string(Label::kMaxTextBytes, 'd'));
    // Just two lines: the text of exactly 1024 bytes was not cut and logged nothing.
    EXPECT_EQ(logs.lines, (std::vector<std::string>{"label: a text of 101026 bytes cut to 1023",
                                                    "label: a text of 1025 bytes cut to 1024"}));
}

TEST_F(LabelTest, ABrokenFontFileLogsOnceAndFallsBack) {
    TempDir dir;
    dir.writeText("broken.ttf", "not a font at all");
    LogCapture logs;
    Label* l = Label::create("Hi", "broken.ttf", 24);
    ASSERT_EQ(logs.lines.size(), 1u);
    // rfind with position 0 matches only at the start of the line, so this is a prefix test that
    // leaves the rest of the message open.
    EXPECT_EQ(logs.lines[0].rfind("label: broken.ttf: cannot be opened", 0), 0u) << logs.lines[0];
    EXPECT_NE(l->texture(), nullptr);  // drawn with the default font
}

// A layout's texts queued and prepared one a call, before the layout is loaded: its labels and
// button titles then open no font (the costly first use of a size), and each text is queued
// once. The sizes are this test's own, so no other test has opened them.
TEST_F(LabelTest, PreparedLayoutTextsLeaveTheLoadNoFontToOpen) {
    TempDir dir;
    dir.writeText("Popup.csb", R"({"format": "velquar-layout", "version": 1, "root": {"kind": "node", "children": [
        {"kind": "label", "text": "Game Over", "font": "Comfortaa-Bold.ttf", "fontSize": 37},
        {"kind": "label", "text": "Game Over", "font": "Comfortaa-Bold.ttf", "fontSize": 37},
        {"kind": "label", "text": "Best 0123", "fontSize": 43, "outlineWidth": 2, "outlineColor": [9, 9, 9],
         "align": "left", "wrapWidth": 90},
        {"kind": "label", "text": "", "font": "Comfortaa-Regular.ttf", "fontSize": 29},
        {"kind": "button", "text": "Play again", "font": "Comfortaa-Regular.ttf", "fontSize": 17},
        {"kind": "button", "fontSize": 53}]}})");
    LayoutLoader& loader = LayoutLoader::instance();
    const detail::TextRasterizer& raster = detail::textRasterizer();
    LogCapture logs;
    const std::size_t before = raster.fontsOpened();
    loader.prefetchTexts("Popup.csb");
    EXPECT_EQ(raster.fontsOpened(), before) << "queueing opens nothing";
    // The repeated label once; the button without a title not at all.
    ASSERT_EQ(loader.textsQueued(), 4u);
    int prepared = 0;
    while (loader.prepareNextText()) {
        ++prepared;
        EXPECT_EQ(loader.textsQueued(), 4u - prepared);
    }
    EXPECT_EQ(prepared, 4);
    // Bold 37, the default (bold) 43 with and without its outline, regular 29 and 17.
    EXPECT_EQ(raster.fontsOpened(), before + 5);

    Node* root = loader.load("Popup.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(raster.fontsOpened(), before + 5) << "the load opened a font the preparing left out";
    auto* outlined = dynamic_cast<Label*>(root->children()[2]);
    ASSERT_NE(outlined, nullptr);
    EXPECT_NE(outlined->texture(), nullptr);
    loader.prefetchTexts("Popup.csb");
    EXPECT_EQ(loader.textsQueued(), 0u) << "prepared texts are not queued again";
    EXPECT_TRUE(logs.lines.empty());
}

// Preparing with a font that is missing or broken logs nothing; the label made later reports it
// in the same words as without the preparing.
TEST_F(LabelTest, PreparingWithAnUnusableFontLeavesTheReportToTheLabel) {
    TempDir dir;
    dir.writeText("cracked.ttf", "not a font either");
    const struct {
        const char* font;
        const char* line;
    } cases[] = {
        {"absent.ttf", "label: absent.ttf: not found"},
        {"cracked.ttf", "label: cracked.ttf: cannot be opened ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        LogCapture logs;
        Label::prepare("Hi", c.font, 21);
        EXPECT_TRUE(logs.lines.empty());
        Label* l = Label::create("Hi", c.font, 21);
        ASSERT_EQ(logs.lines.size(), 1u);
        EXPECT_EQ(logs.lines[0].rfind(c.line, 0), 0u) << logs.lines[0];
        EXPECT_NE(l->texture(), nullptr);  // drawn with the default font
    }
}

TEST_F(LabelTest, WithNoFontAtAllTheSizeIsEstimatedAndNothingDrawn) {
    // Takes away the default that SetUp chose, so there is no font left to fall back to.
    Label::setDefaultFont("");
    LogCapture logs;
    Label* l = Label::create("abc\nde", "fonts/AlsoMissing.ttf", 20);
    EXPECT_EQ(logs.count("label: fonts/AlsoMissing.ttf: not found"), 1);
    EXPECT_EQ(l->texture(), nullptr);
    // The width follows the longest line, "abc", not all five letters: 3 * 0.55 * 20 = 33. The
    // height is 2 * 1.25 * 20 = 50.
    EXPECT_EQ(l->contentSize(), Size(33, 50));  // 3 characters of 0.55 em, 2 lines of 1.25 em
    RecordingCanvas canvas;
    l->draw(canvas, Affine::identity(), 1);
    EXPECT_TRUE(canvas.order.empty());

    Label* none = Label::create("x", "", 20);  // nothing named, nothing to report
    EXPECT_EQ(none->texture(), nullptr);
    EXPECT_EQ(logs.lines.size(), 1u);
}

TEST_F(LabelTest, NodeColourTintsTheWhiteText) {
    Label* l = Label::create("Tint", "", 24);
    l->setColor({10, 200, 30});
    RecordingCanvas canvas;
    l->draw(canvas, Affine::identity(), 0.5f);
    ASSERT_EQ(canvas.quads.size(), 1u);
    EXPECT_EQ(canvas.quads[0].color, (Color4B{10, 200, 30, 128}));
    EXPECT_EQ(canvas.quads[0].size, l->contentSize());
    // The texture is white: the tint alone gives the colour.
    Texture* t = canvas.quads[0].texture;
    bool sawInk = false;
    for (int i = 0; i < t->width() * t->height(); ++i) {
        const std::uint8_t* p = t->pixels() + i * 4;
        if (p[3] > 200) {
            sawInk = true;
            EXPECT_EQ(p[0], 255);
            EXPECT_EQ(p[1], 255);
            EXPECT_EQ(p[2], 255);
        }
    }
    EXPECT_TRUE(sawInk);
}

}  // namespace
}  // namespace vq::test
