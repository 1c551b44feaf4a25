// What the batch canvas hands its backend: every run's indices name the triangles drawn, in
// drawing order, in whatever order pictures and triangles come and whatever the canvas drew in
// frames before (its arrays are kept between frames).
#include "backends/sdl/batch_canvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "one_colour_fixture.h"
#include "vq/texture.h"

namespace vq::test {
namespace {

// A triangle as drawn: its texture and corners in the target's pixels.
struct Drawn {
    detail::BatchCanvas::TextureId texture;
    float x[3], y[3];
    bool operator==(const Drawn& o) const {
        for (int k = 0; k < 3; ++k)
            if (x[k] != o.x[k] || y[k] != o.y[k]) return false;
        return texture == o.texture;
    }
};

std::ostream& operator<<(std::ostream& out, const Drawn& d) {
    return out << "[" << d.texture << ": " << d.x[0] << "," << d.y[0] << " " << d.x[1] << "," << d.y[1] << " "
               << d.x[2] << "," << d.y[2] << "]";
}

// A backend that rasterises nothing: it reads the triangles each run's indices name, as a GPU
// would, and keeps those that cover any area (a triangle of no area draws no pixel).
class ReadingCanvas : public detail::BatchCanvas {
public:
    ReadingCanvas() : BatchCanvas(false) { setMapping(detail::mappingOneToOne(100), Size(100, 100)); }
    std::vector<Drawn> drawn;
    int runs = 0;

private:
    TextureId textureId(Texture& texture) override { return texture.name() == "a" ? 1 : 2; }
    void drawRuns(const Run* run, int count, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                  int indexCount) override {
        runs += count;
        for (int r = 0; r < count; ++r) {
            ASSERT_EQ(run[r].indexCount % 3, 0);
            ASSERT_LE(run[r].firstIndex + run[r].indexCount, indexCount);
            for (int i = run[r].firstIndex; i < run[r].firstIndex + run[r].indexCount; i += 3) {
                Drawn d{run[r].texture, {}, {}};
                for (int k = 0; k < 3; ++k) {
                    const int v = indices[i + k];
                    ASSERT_TRUE(v >= 0 && v < vertexCount) << "index " << v << " of " << vertexCount;
                    d.x[k] = vertices[v].position.x;
                    d.y[k] = vertices[v].position.y;
                }
                const float area = (d.x[1] - d.x[0]) * (d.y[2] - d.y[0]) - (d.x[2] - d.x[0]) * (d.y[1] - d.y[0]);
                if (area != 0) drawn.push_back(d);
            }
        }
    }
    void fillPixels(const SDL_FRect&, Color4B) override {}
};

class BatchCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        a_ = oneColourPicture("a", {255, 255, 255, 255});
        b_ = oneColourPicture("b", {255, 255, 255, 255});
        a_->retain();  // no frame drains the pool here: released in TearDown
        b_->retain();
    }
    void TearDown() override {
        a_->release();
        b_->release();
    }

    // One frame of `sequence` on `canvas`: 'a', 'b' a 10 x 10 picture of that texture, 't' a
    // plain triangle, each 5 units right of the one before. Returns what a plain drawer would
    // draw: each picture's two triangles, each triangle as given, in that order.
    std::vector<Drawn> frame(ReadingCanvas& canvas, const std::string& sequence) const {
        std::vector<Drawn> want;
        canvas.drawn.clear();
        canvas.runs = 0;
        float x = 10;
        for (char c : sequence) {
            if (c == 't') {
                const Vertex v[3] = {{{x, 20}, {0, 0}, {255, 255, 0, 255}},
                                     {{x + 20, 20}, {0, 0}, {255, 255, 0, 255}},
                                     {{x, 40}, {0, 0}, {255, 255, 0, 255}}};
                canvas.drawTriangles(nullptr, v, 3);
                want.push_back(Drawn{0, {x, x + 20, x}, {80, 80, 60}});
            } else {
                canvas.drawTexture(c == 'a' ? *a_ : *b_, Rect(0, 0, 1, 1), Size(10, 10), Affine{1, 0, 0, 1, x, 50},
                                   {255, 255, 255, 255});
                const detail::BatchCanvas::TextureId t = c == 'a' ? 1 : 2;
                // Corners in order around the picture, from its top left (pixels: y down).
                want.push_back(Drawn{t, {x, x + 10, x + 10}, {40, 40, 50}});
                want.push_back(Drawn{t, {x, x + 10, x}, {40, 50, 50}});
            }
            x += 5;
        }
        canvas.flush();
        return want;
    }

    Texture* a_ = nullptr;
    Texture* b_ = nullptr;
};

// Pictures before triangles, after them and between them, in a canvas of its own and in one
// that drew the other frames before: a canvas whose indices depended on what an earlier frame
// left in its arrays draws a frame alone differently from the same frame after others.
TEST_F(BatchCanvasTest, EveryRunDrawsItsPicturesAndTrianglesInOrderAloneAndAfterOtherFrames) {
    const struct {
        const char* sequence;
        int runs;
    } cases[] = {
        {"aat", 2}, {"taa", 2}, {"ata", 3}, {"tt", 1}, {"aab", 2}, {"abtba", 5}, {"a", 1}, {"t", 1}, {"", 0},
        {"aat", 2}, {"tab", 3}, {"aa", 1},
    };
    ReadingCanvas kept;
    for (const auto& c : cases) {
        ReadingCanvas alone;
        const std::vector<Drawn> want = frame(alone, c.sequence);
        EXPECT_EQ(alone.drawn, want) << c.sequence << ", alone";
        EXPECT_EQ(alone.runs, c.runs) << c.sequence << ", alone";
        frame(kept, c.sequence);
        EXPECT_EQ(kept.drawn, want) << c.sequence << ", after others";
        EXPECT_EQ(kept.runs, c.runs) << c.sequence << ", after others";
    }
}

}  // namespace
}  // namespace vq::test
