#include "backends/sdl/gles_canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "vq/log.h"
#include "vq/texture.h"

namespace vq::detail {

namespace {

// The vertex attributes' locations, bound before linking.
enum : GLuint { kPosition = 0, kColor = 1, kUv = 2 };

// u_toClip packs the whole mapping into one uniform: the scale in xy, the offset in zw.
// beginFrame() fills it.
const char* const kVertexShader = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_uv;
uniform vec4 u_toClip;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    v_color = a_color;
    v_uv = a_uv;
    gl_Position = vec4(a_position * u_toClip.xy + u_toClip.zw, 0.0, 1.0);
}
)";

// Texel times vertex colour serves plain colour too: with the white texel bound, the product is
// the vertex colour itself.
const char* const kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    gl_FragColor = texture2D(u_texture, v_uv) * v_color;
}
)";

// Whether `object` (a shader or a program) reached `status`; if not, logs `failure` and the
// driver's own words.
template <class GetStatus, class GetLog>
bool reached(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog, const char* failure) {
    // Starts as failure, so a query that writes nothing is not taken for success.
    GLint ok = GL_FALSE;
    getStatus(object, status, &ok);
    if (ok == GL_TRUE) return true;
    // Zeroed, so that an empty driver log still prints as a valid string.
    char text[512] = {};
    getLog(object, sizeof text, nullptr, text);
    log("render: %s (%s)", failure, text);
    return false;
}

// Returns a shader the caller must delete, or 0 once the reason is logged and the failed shader
// deleted.
GLuint compile(const GlesFunctions& gl, GLenum kind, const char* source) {
    const GLuint shader = gl.glCreateShader(kind);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    if (!reached(shader, GL_COMPILE_STATUS, gl.glGetShaderiv, gl.glGetShaderInfoLog,
                 kind == GL_VERTEX_SHADER ? "the GL ES vertex shader does not compile"
                                          : "the GL ES fragment shader does not compile")) {
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Matches whole words of the space-separated list: a bare strstr would also accept a longer
// extension name that merely begins with or contains this one.
bool hasExtension(const GlesFunctions& gl, const char* name) {
    const char* all = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
    if (!all) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + n, name))
        if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// GL ES 3 has 32-bit indices in its core; GL ES 2 needs the extension.
bool hasUintIndices(const GlesFunctions& gl) {
    const char* version = reinterpret_cast<const char*>(gl.glGetString(GL_VERSION));
    // The prefix is 10 characters long, so version[10] is the first digit of the number: "OpenGL
    // ES 3.2" passes here, while "OpenGL ES 2.0" goes on to the extension test.
    if (version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3' && version[10] <= '9')
        return true;
    return hasExtension(gl, "GL_OES_element_index_uint");
}

// Leaves the new texture bound, which disturbs no drawing because drawRuns() binds a texture
// before each draw call. Returns 0 on failure.
GLuint makeTexture(const GlesFunctions& gl, int width, int height, const void* pixels) {
    GLuint t = 0;
    gl.glGenTextures(1, &t);
    if (!t) return 0;
    gl.glBindTexture(GL_TEXTURE_2D, t);
    // Rotated and scaled sprites look ragged with nearest sampling.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL ES 2 samples textures whose sides are not powers of two only when they are clamped and
    // use no mipmaps.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // An older error must not pass for this upload's (a bounded loop: a lost context may report
    // its loss every time).
    for (int i = 0; i < 16 && gl.glGetError() != GL_NO_ERROR; ++i) {
    }
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (gl.glGetError() != GL_NO_ERROR) {  // larger than the GPU takes, or out of memory
        gl.glDeleteTextures(1, &t);
        return 0;
    }
    return t;
}

}  // namespace

// The uploaded size comes from `pixels`; the log names the texture's own size.
GLuint GlesTextureBackend::upload(const Texture& texture, const CopyPixels& pixels) const {
    const GLuint t = makeTexture(*gl, pixels.width(), pixels.height(), pixels.pixels());
    if (!t) log("render: %s: cannot upload a %dx%d texture", texture.name().c_str(), texture.width(), texture.height());
    return t;
}

GlesCanvas::GlesCanvas(const GlesFunctions& gl)
    : BatchCanvas(false), gl_(gl), textures_(GlesTextureBackend{&gl}, PixelUse::Free, OneColour::OneTexel) {}

GlesCanvas::~GlesCanvas() {
    textures_.clear();
    deleteObjects();
}

void GlesCanvas::deleteObjects() {
    if (white_) gl_.glDeleteTextures(1, &white_);
    if (vertexBuffer_) gl_.glDeleteBuffers(1, &vertexBuffer_);
    if (quadIndexBuffer_) gl_.glDeleteBuffers(1, &quadIndexBuffer_);
    if (program_) gl_.glDeleteProgram(program_);
}

bool GlesCanvas::init() {
    const GlesFunctions& gl = gl_;
    if (!hasUintIndices(gl)) {
        log("render: the GL ES context has no 32-bit indices (GL_OES_element_index_uint)");
        return false;
    }
    const GLuint vs = compile(gl, GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = vs ? compile(gl, GL_FRAGMENT_SHADER, kFragmentShader) : 0;
    if (!fs) {
        if (vs) gl.glDeleteShader(vs);
        return false;
    }
    program_ = gl.glCreateProgram();
    gl.glAttachShader(program_, vs);
    gl.glAttachShader(program_, fs);
    gl.glBindAttribLocation(program_, kPosition, "a_position");
    gl.glBindAttribLocation(program_, kColor, "a_color");
    gl.glBindAttribLocation(program_, kUv, "a_uv");
    gl.glLinkProgram(program_);
    gl.glDeleteShader(vs);  // kept by the program while it lives
    gl.glDeleteShader(fs);
    if (!reached(program_, GL_LINK_STATUS, gl.glGetProgramiv, gl.glGetProgramInfoLog,
                 "the GL ES program does not link"))
        return false;
    gl.glUseProgram(program_);
    toClip_ = gl.glGetUniformLocation(program_, "u_toClip");
    gl.glUniform1i(gl.glGetUniformLocation(program_, "u_texture"), 0);
    gl.glActiveTexture(GL_TEXTURE0);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = makeTexture(gl, 1, 1, white);
    gl.glGenBuffers(1, &vertexBuffer_);
    gl.glGenBuffers(1, &quadIndexBuffer_);
    if (!white_ || !vertexBuffer_ || !quadIndexBuffer_) {
        log("render: the GL ES context cannot make its buffers");
        return false;
    }
    // Every vertex attribute lives in the one vertex buffer, laid out as SDL_Vertex.
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer_);
    const GLsizei stride = sizeof(SDL_Vertex);
    gl.glEnableVertexAttribArray(kPosition);
    gl.glEnableVertexAttribArray(kColor);
    gl.glEnableVertexAttribArray(kUv);
    gl.glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(offsetof(SDL_Vertex, position)));
    gl.glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                             reinterpret_cast<const void*>(offsetof(SDL_Vertex, color)));
    gl.glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(offsetof(SDL_Vertex, tex_coord)));
    // Straight alpha, as SDL blends: colour source-alpha over, the target's alpha as coverage.
    gl.glEnable(GL_BLEND);
    gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ready_ = gl.glGetError() == GL_NO_ERROR;
    return ready_;
}

bool GlesCanvas::remake(bool contextKept) {
    textures_.deviceLost(contextKept);
    if (contextKept) deleteObjects();
    program_ = vertexBuffer_ = quadIndexBuffer_ = white_ = 0;
    quadIndexRoom_ = 0;
    toClip_ = -1;
    ready_ = false;
    forgetLastTexture();
    return init();
}

void GlesCanvas::beginFrame(Size target) {
    gl_.glViewport(0, 0, static_cast<GLsizei>(target.width), static_cast<GLsizei>(target.height));
    // Target pixels (origin top left, y down) to clip space (origin in the middle, y up).
    const float w = target.width > 0 ? target.width : 1, h = target.height > 0 ? target.height : 1;
    // For an 800x600 target, pixel (0, 0) maps to (-1, 1), (400, 300) to (0, 0) and (800, 600) to
    // (1, -1).
    gl_.glUniform4f(toClip_, 2 / w, -2 / h, -1, 1);
}

// The gathered runs still name textures, so they are drawn before the cache ends its frame. The
// remembered id is dropped afterwards, so the next lookup asks the cache again.
void GlesCanvas::endFrame() {
    flush();
    textures_.endFrame();
    forgetLastTexture();
}

BatchCanvas::TextureId GlesCanvas::textureId(Texture& texture) { return textures_.get(texture); }

void GlesCanvas::drawRuns(const Run* runs, int count, const SDL_Vertex* vertices, int vertexCount,
                          const int* indices, int indexCount) {
    static_assert(sizeof(int) == sizeof(GLuint), "the canvas's int indices are drawn as GL_UNSIGNED_INT");
    if (!ready_) return;
    // Re-specified, not updated in place: the driver hands over fresh storage (the frame before
    // may still be drawing from the old) without a wait.
    gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * GLsizeiptr(sizeof(SDL_Vertex)),
                     vertices, GL_STREAM_DRAW);
    // Bound at every flush: whatever else draws on the context may have bound another.
    gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer_);
    if (indexCount > quadIndexRoom_) {
        // The whole pattern, so that it goes up again only when the canvas's arrays grow.
        quadIndexRoom_ = quadPatternSize();
        gl_.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndexRoom_) * GLsizeiptr(sizeof(int)),
                         indices, GL_STATIC_DRAW);
    }
    for (int i = 0; i < count; ++i) {
        gl_.glBindTexture(GL_TEXTURE_2D, runs[i].texture ? static_cast<GLuint>(runs[i].texture) : white_);
        gl_.glDrawElements(GL_TRIANGLES, runs[i].indexCount, GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<std::uintptr_t>(runs[i].firstIndex) * sizeof(int)));
    }
    countDrawCalls(count);
}

// Joins the batch rather than drawing at once, so rectangles keep their place in the drawing
// order. Each corner's uv is the centre of the single white texel.
void GlesCanvas::fillPixels(const SDL_FRect& r, Color4B color) {
    const SDL_Color c{color.r, color.g, color.b, color.a};
    const float x1 = r.x + r.w, y1 = r.y + r.h;
    const SDL_Vertex quad[4] = {
        {{r.x, r.y}, c, {0.5f, 0.5f}}, {{x1, r.y}, c, {0.5f, 0.5f}}, {{x1, y1}, c, {0.5f, 0.5f}}, {{r.x, y1}, c, {0.5f, 0.5f}}};
    addQuad(0, quad);  // plain colour: the white texel
}

}  // namespace vq::detail
