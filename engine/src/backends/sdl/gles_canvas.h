// A canvas of our own on OpenGL ES 2 (the window's default, and the phone's render path): the
// canvas writes each vertex once, into the array that is uploaded. One shader program draws
// textured, coloured vertices (straight alpha, blended as SDL blends: source alpha over, the
// target's alpha kept as coverage); one vertex buffer is re-specified with the gathered vertices
// at each flush, and one index buffer holds the canvas's index pattern, which never changes;
// each run of one texture is one glDrawElements. A fill is a quad of a white texel in the same
// runs, so it costs no call of its own. Needs a current GL ES 2
// context with 32-bit indices (GL ES 3 or GL_OES_element_index_uint). Its texture copies are a
// window's: they stand in for the pixels of pictures from files, and a picture of one colour is
// one texel (gpu_textures.h).
#pragma once

#include "backends/sdl/batch_canvas.h"
#include "backends/sdl/gles_functions.h"
#include "backends/sdl/gpu_textures.h"

namespace vq::detail {

// Uploads RGBA pixels with linear sampling, clamped at the edges (a picture of one colour as one
// texel: the shader samples at normalised coordinates, whatever the copy's size).
struct GlesTextureBackend {
    using Handle = GLuint;
    const GlesFunctions* gl;
    GLuint upload(const Texture& texture, const CopyPixels& pixels) const;
    void destroy(GLuint t) const { gl->glDeleteTextures(1, &t); }
};

class GlesCanvas : public BatchCanvas {
public:
    // `gl` outlives the canvas; its context is current whenever the canvas is used.
    explicit GlesCanvas(const GlesFunctions& gl);
    ~GlesCanvas() override;
    GlesCanvas(const GlesCanvas&) = delete;
    GlesCanvas& operator=(const GlesCanvas&) = delete;

    // The program, the buffers and the white texel; false (logged) if the context cannot.
    bool init();
    // After a device reset: makes the program, the buffers and the texture copies again on the
    // current context. `contextKept`: the old objects still live there and are deleted first
    // (else they were gone with the old context). False (logged) as init().
    bool remake(bool contextKept);
    // A frame on a target of `target` pixels starts.
    void beginFrame(Size target);
    // After a frame is shown: flushes, and lets go of textures not drawn for a while.
    void endFrame();
    const GpuTextures<GlesTextureBackend>& textures() const { return textures_; }

private:
    TextureId textureId(Texture& texture) override;
    void drawRuns(const Run* runs, int count, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                  int indexCount) override;
    void fillPixels(const SDL_FRect& rect, Color4B color) override;

    const GlesFunctions& gl_;
    GpuTextures<GlesTextureBackend> textures_;
    GLuint program_ = 0, vertexBuffer_ = 0, white_ = 0;
    // The canvas's index pattern (the same in every frame), uploaded once and again only when the
    // canvas's arrays grow: a frame uploads its vertices alone.
    GLuint quadIndexBuffer_ = 0;
    int quadIndexRoom_ = 0;  // indices the pattern buffer holds
    void deleteObjects();

    GLint toClip_ = -1;  // the uniform mapping target pixels to clip space
    bool ready_ = false;  // init() succeeded: without its buffers a draw would read client memory
};

}  // namespace vq::detail
