// Every interactive element of every screen layout stays at least 16 units inside the 480 x 800
// design frame, clear of a phone's rounded corners and notches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../core/game_fixture.h"
#include "vq/button.h"
#include "vq/layout.h"

namespace {

constexpr float kMargin = 16;
constexpr float kWidth = 480, kHeight = 800;

class LayoutMarginTest : public gametest::GameFixture {};

// The screens' own classes are left out: the test is about where things are, not what a
// screen's code does with them when it is made.
void dropClasses(vq::NodeDesc& d) {
    d.customClass.clear();
    for (vq::NodeDesc& c : d.children) dropClasses(c);
}

void collectButtons(vq::Node* node, std::vector<vq::Button*>& out) {
    if (auto* b = dynamic_cast<vq::Button*>(node)) out.push_back(b);
    for (vq::Node* child : node->children()) collectButtons(child, out);
}

TEST_F(LayoutMarginTest, EveryButtonIsAtLeastSixteenUnitsInsideTheFrame) {
    vq::FileUtils::instance().addSearchPath(VQ_TEST_RES_DIR);
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(VQ_TEST_RES_DIR))
        if (e.path().extension() == ".csb") files.push_back(e.path());
    ASSERT_GE(files.size(), 9u);
    int buttons = 0;
    for (const auto& path : files) {
        const std::string file = path.filename().string();
        SCOPED_TRACE(file);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        vq::NodeDesc desc;
        ASSERT_TRUE(vq::LayoutLoader::instance().parse(file, text.str(), desc));
        dropClasses(desc);
        vq::RefPtr<vq::Node> root(vq::LayoutLoader::instance().build(desc, file));
        ASSERT_TRUE(root);
        std::vector<vq::Button*> found;
        collectButtons(root.get(), found);
        for (vq::Button* b : found) {
            SCOPED_TRACE(b->name());
            const vq::Rect box = b->boundingBox();
            const vq::Affine toWorld = b->parent() ? b->parent()->nodeToWorld() : vq::Affine::identity();
            const vq::Vec2 a = toWorld.apply({box.minX(), box.minY()});
            const vq::Vec2 c = toWorld.apply({box.maxX(), box.maxY()});
            EXPECT_GE(std::min(a.x, c.x), kMargin);
            EXPECT_GE(std::min(a.y, c.y), kMargin);
            EXPECT_LE(std::max(a.x, c.x), kWidth - kMargin);
            EXPECT_LE(std::max(a.y, c.y), kHeight - kMargin);
            ++buttons;
        }
    }
    EXPECT_GE(buttons, 15);  // the walk found the screens' buttons
}

}  // namespace
