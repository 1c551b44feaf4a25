// Shared helpers of the rendering tests: a canvas that records what nodes draw and a temporary
// folder on the search path with pictures written into it (the log capture is io_fixtures.h's).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io_fixtures.h"
#include "vq/base.h"
#include "vq/director.h"
#include "vq/files.h"
#include "vq/log.h"
#include "vq/render.h"
#include "vq/texture.h"

namespace vq::test {

class RecordingCanvas : public Canvas {
public:
    struct Quad {
        Texture* texture;
        Rect uv;
        Size size;
        Affine world;
        Color4B color;
    };
    struct Batch {
        Texture* texture;
        std::vector<Vertex> vertices;
    };
    std::vector<Quad> quads;
    std::vector<Batch> batches;
    std::vector<std::pair<Rect, Color4B>> fills;
    std::vector<std::string> order;  // "quad", "tris", "fill" in call order

    void drawTexture(Texture& texture, const Rect& uv, Size size, const Affine& world,
                     Color4B color) override {
        quads.push_back({&texture, uv, size, world, color});
        order.push_back("quad");
    }
    void drawTriangles(Texture* texture, const Vertex* vertices, int count) override {
        batches.push_back({texture, std::vector<Vertex>(vertices, vertices + count)});
        order.push_back("tris");
    }
    void fillRect(const Rect& rect, Color4B color) override {
        fills.emplace_back(rect, color);
        order.push_back("fill");
    }
};

// A fresh folder on the search path; removed with everything in it at the end.
class TempDir {
public:
    TempDir() : tmp_("vq-render"), path(slashed(tmp_)) {
        if (path.empty()) ADD_FAILURE() << "could not make a temporary folder";
        FileUtils::instance().addSearchPath(path);
    }
    ~TempDir() {
        FileUtils::instance().reset();
    }
    std::string file(const std::string& name) const { return path + name; }
    // A PNG of one colour.
    void writePicture(const std::string& name, int w, int h, Color4B c = {255, 255, 255, 255}) const {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
        for (std::size_t i = 0; i < px.size(); i += 4) {
            px[i] = c.r;
            px[i + 1] = c.g;
            px[i + 2] = c.b;
            px[i + 3] = c.a;
        }
        ASSERT_TRUE(writePng(file(name), w, h, px.data(), static_cast<std::size_t>(w) * 4));
    }
    void writeText(const std::string& name, const std::string& text) const { writeAll(file(name), text); }
private:
    testsupport::TempDir tmp_;  // removed after the reset above

public:
    std::string path;  // ends in '/'
};

// Every test starts and ends with an empty stage, cache and pool.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::instance().reset();
        TextureCache::instance().clear();
    }
    void TearDown() override {
        Director::instance().reset();
        TextureCache::instance().clear();
        autorelease_pool::drain();
    }
};

}  // namespace vq::test
