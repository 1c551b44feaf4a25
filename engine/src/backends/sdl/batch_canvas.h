// The part of a canvas every GPU backend shares: pictures, labels, streaks and particles become
// vertices in the target's pixels, in one array, and each run of drawing with one texture is one
// entry of a list of runs, in drawing order. The backend draws the runs at flush() (the renderer
// flushes before a clip changes, before the target's pixels are read and before presenting).
//
// What a backend is handed (drawRuns), all of it a plain triangle list:
// - the vertices, four for every primitive: a picture's quad as its corners in order around it;
//   a triangle as its three corners and its last one again; a cut polygon as quads fanned from
//   its first corner (the last padded the same way);
// - the indices, always the quads' one pattern (4k, 4k+1, 4k+2, 4k, 4k+2, 4k+3 for the k-th
//   quad), written once for the arrays' room and kept: they never depend on what is drawn;
// - the runs, in drawing order: a texture (0: plain colour, a white texel) and the range of those
//   indices it draws; every three indices are a triangle, each index a position in the whole
//   vertex array. A padded triangle's second triangle has no area: a rasteriser draws no pixel
//   of it (GL and SDL's renderers draw none).
//
// Nothing is handed on far outside the target: a quad or triangle with a corner outside the target
// grown by its larger side on every side is cut to that bound, and one that is not a finite number
// is skipped. The arrays grow to the largest frame's and are kept.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "render/pixel_mapping.h"
#include "vq/render.h"
#include "vq/texture.h"

namespace vq::detail {

class BatchCanvas : public Canvas {
public:
    // Room from the start for a busy screen of the game, so that its frames never grow it.
    static constexpr int kInitialVertices = 4096;
    // The backend's name of a texture; 0 for none (plain colour).
    using TextureId = std::uintptr_t;
    // `indexCount` indices from `firstIndex` (both multiples of six), all drawn with `texture`.
    struct Run {
        TextureId texture;
        int firstIndex;
        int indexCount;
    };

    // `target`: the target's size in pixels.
    void setMapping(const PixelMapping& m, Size target);
    const PixelMapping& mapping() const { return mapping_; }

    void drawTexture(Texture& texture, const Rect& uv, Size size, const Affine& world,
                     Color4B color) override;
    void drawTriangles(Texture* texture, const Vertex* vertices, int count) override;
    void fillRect(const Rect& rect, Color4B color) override;
    // Hands the gathered runs to the backend.
    void flush();

    // Counts of the backend's draw calls since the last reset (benchmarks, tests of batching).
    int drawCalls() const { return drawCalls_; }
    void resetDrawCalls() { drawCalls_ = 0; }

protected:
    // `smoothTurns`: a turned or mirrored picture goes to copyTurned instead of the runs.
    explicit BatchCanvas(bool smoothTurns);

    // The backend's copy of `texture`, 0 if it has none.
    virtual TextureId textureId(Texture& texture) = 0;
    // Draws `count` runs over the gathered vertices. `indices` is the quads' pattern, the same
    // numbers in every call; `indexCount` of them are in use (the pattern itself is longer:
    // quadPatternSize()).
    virtual void drawRuns(const Run* runs, int count, const SDL_Vertex* vertices, int vertexCount,
                          const int* indices, int indexCount) = 0;
    // A plain rectangle in the target's pixels, inside the bound.
    virtual void fillPixels(const SDL_FRect& rect, Color4B color) = 0;
    // With smoothTurns: one turned or mirrored picture on its own (`quad`: the same as vertices,
    // corners in order around it, for what the backend cannot turn).
    virtual void copyTurned(TextureId, Texture&, const Rect&, Size, const Affine&, Color4B,
                            const SDL_Vertex*) {}

    // A quad in pixels, corners in order around it, into the run of `t`.
    void addQuad(TextureId t, const SDL_Vertex quad[4]);
    void countDrawCalls(int n) { drawCalls_ += n; }
    // The length of the pattern handed to drawRuns: no flush uses more of it. It grows only with
    // the vertex array, so a backend that keeps a copy makes it again only then.
    int quadPatternSize() const { return vertexRoom_ / 4 * 6; }
    // Forgets the last texture looked up: the copy it named may be gone.
    void forgetLastTexture() { lastTexture_ = nullptr; }

private:
    // The last texture's id when it is asked for again (a run of one picture), without a call.
    TextureId lookUp(Texture& texture) {
        if (&texture == lastTexture_ && texture.generation() == lastGeneration_) return lastId_;
        return lookUpAgain(texture);
    }
    TextureId lookUpAgain(Texture& texture);
    // drawTexture's other paths, kept out of its way: the texture to be looked up first; a run to
    // start or more room first; a quad cut to the bound, or with smoothTurns a turned or mirrored
    // picture (the texture looked up: lastId_).
    [[gnu::noinline]] void drawTextureLookedUp(Texture& texture, const Rect& uv, Size size,
                                               const Affine& world, Color4B color);
    [[gnu::noinline]] void drawTextureInNewRun(Texture& texture, const Rect& uv, Size size,
                                               const Affine& world, Color4B color);
    [[gnu::noinline]] void drawTextureApart(Texture& texture, const Rect& uv, Size size, const Affine& world,
                                            Color4B color);
    // Room for `vertices` more (a multiple of four) in the run of `texture`; returns the index of
    // the first.
    int beginRun(TextureId texture, int vertices) {
        if (texture == runTexture_ && !runs_.empty() && vertexCount_ + vertices <= vertexRoom_) return vertexCount_;
        return startRun(texture, vertices);
    }
    // The first index of the quad whose vertices start at `vertex`.
    static int indexOf(int vertex) { return vertex / 4 * 6; }
    // A new run (the texture changed) or more room.
    int startRun(TextureId texture, int vertices);
    // A convex polygon in pixels, cut to the bound and fanned into the run.
    void addClipped(TextureId texture, const SDL_Vertex* polygon, int count);
    bool insideBound(float x, float y) const {
        return x >= boundMinX_ && x <= boundMaxX_ && y >= boundMinY_ && y <= boundMaxY_;
    }

    bool smoothTurns_;
    PixelMapping mapping_;
    Affine toPixels_;  // design units to the target's pixels
    float boundMinX_ = -4096, boundMinY_ = -4096, boundMaxX_ = 4096, boundMaxY_ = 4096;
    // What is gathered until the next flush.
    std::vector<SDL_Vertex> vertices_;
    std::vector<Run> runs_;
    TextureId runTexture_ = 0;
    int vertexCount_ = 0;
    int vertexRoom_ = kInitialVertices;  // vertices_'s size, a multiple of four
    // The quads' pattern for vertexRoom_ vertices: written when the vertices' room grows, never
    // changed by drawing.
    std::vector<int> quadPattern_;
    // The last texture looked up, so that a run of one picture costs one lookup.
    Texture* lastTexture_ = nullptr;
    std::uint64_t lastGeneration_ = 0;
    TextureId lastId_ = 0;
    int drawCalls_ = 0;
};

}  // namespace vq::detail
