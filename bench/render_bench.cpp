// The CPU cost of drawing a busy frame through a real SDL renderer: N turning, bouncing 64 x 64
// alpha-blended sprites on a 480 x 800 target, drawn by SDL's OpenGL renderer on the offscreen
// video driver (no display needed).
//
//   Engine        the engine's own frame: sprites as nodes, each with a repeated turn and a
//                 repeated move there and back (actions), Director::drawFrame with the SDL
//                 renderer (actions, scene graph, batching, SDL's GL calls, present); with
//                 drawn:0 the same frame without a renderer, so that the difference is drawing.
//   EngineGles    the same frame drawn by the window's default renderer, the engine's own GL ES 2
//                 canvas, on a GL ES 2 context of its own.
//   EngineWalk    the same frame with the tree walked (world transforms, a virtual draw a node)
//                 into a canvas that drops everything: the scene graph's whole share of a frame.
//   SdlGeometry   the same scene in plain SDL: the program moves and turns its sprites itself and
//                 hands all of them to one SDL_RenderGeometry call.
//   SdlCopyEx     the same in plain SDL with one SDL_RenderCopyExF a sprite.
//   SdlCopyExUnbatched  the same on a renderer made without SDL's batching, which is what SDL
//                 gives a program that names its render driver and does not ask for batching.
//
// Every plain SDL renderer here (and the engine's SdlRenderer) is SDL's OpenGL driver with SDL's
// command batching on: naming a driver (as this benchmark does, to measure the same driver on
// every machine) turns batching off in SDL 2 unless SDL_HINT_RENDER_BATCHING asks for it, while a
// program that lets SDL choose its driver, as SDL's users mostly do, gets it on.
//   GlesPlain     the floor: the same scene in plain GL ES 2, the program writing its vertices
//                 into one array, one glBufferData and one glDrawElements a frame.
//
// GALLIUM_NOOP=1 (set here unless the environment says otherwise) makes Mesa's GPU driver a no-op,
// so that the figures are the CPU's part of the frame, not llvmpipe's rasterising. Read `cpu` (the
// main thread's CPU time per frame); "draws/frame" counts the SDL draw calls a frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/gles_functions.h"
#include "backends/sdl/gles_renderer.h"
#include "backends/sdl/sdl_renderer.h"
#include "vq/action.h"
#include "vq/director.h"
#include "vq/random.h"
#include "vq/scene.h"
#include "vq/sprite.h"
#include "vq/texture.h"
#include "vq/view.h"

namespace {

constexpr int kWidth = 480, kHeight = 800, kSide = 64;
constexpr float kFrame = 1.0f / 60;
constexpr float kLeg = 1.0f;    // seconds from one end of a bounce to the other
constexpr float kTurn = 2.0f;   // seconds for a full turn
constexpr const char* kPicture = "bench_ball.png";

// A soft-edged disc: every pixel's alpha matters, as with the game's pictures.
vq::Image ballPicture() {
    vq::Image image;
    image.width = image.height = kSide;
    image.pixels.resize(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float dx = x + 0.5f - kSide / 2.0f, dy = y + 0.5f - kSide / 2.0f;
            const float edge = kSide / 2.0f - std::sqrt(dx * dx + dy * dy);
            std::uint8_t* p = &image.pixels[(y * kSide + x) * 4];
            p[0] = static_cast<std::uint8_t>(128 + x * 2);
            p[1] = static_cast<std::uint8_t>(255 - y * 3);
            p[2] = 90;
            p[3] = static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(edge, 0.0f), 1.0f) * 255));
        }
    return image;
}

// For the whole run: one window with SDL's GL renderer, one with the engine's GL ES canvas, one
// with a plain GL ES 2 context.
struct Gl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Window* unbatchedWindow = nullptr;
    SDL_Renderer* unbatched = nullptr;
    SDL_Window* glesWindow = nullptr;
    std::unique_ptr<vq::detail::GlesRenderer> gles;
    SDL_Window* plainWindow = nullptr;
    SDL_GLContext plainContext = nullptr;
    vq::detail::GlesFunctions plainGl;
    bool ok = false;
    Gl() {
        setenv("GALLIUM_NOOP", "1", 0);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        // The hint is read when a renderer is made.
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "0");
        unbatchedWindow = SDL_CreateWindow("unbatched", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (unbatchedWindow) unbatched = SDL_CreateRenderer(unbatchedWindow, -1, SDL_RENDERER_ACCELERATED);
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        ok = renderer != nullptr;
        vq::detail::GlesRenderer::requestContext();
        glesWindow = SDL_CreateWindow("gles", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (glesWindow) gles = vq::detail::GlesRenderer::create(glesWindow, false);
        plainWindow = SDL_CreateWindow("plain", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (plainWindow) plainContext = SDL_GL_CreateContext(plainWindow);
        if (plainContext && !plainGl.load()) plainContext = nullptr;
        if (plainContext) SDL_GL_SetSwapInterval(0);
    }
};

Gl& gl() {
    static Gl* g = new Gl;  // stays up to the end of the process, as the desktop's video does
    return *g;
}

bool haveGl(benchmark::State& state) {
    if (gl().ok) return true;
    state.SkipWithError(SDL_GetError());
    return false;
}

// The same random scene for every variant: start, end of the bounce, starting angle.
struct Ball {
    float ax, ay, bx, by, angle;
};
std::vector<Ball> balls(int count) {
    vq::randomSeed(1);
    std::vector<Ball> out(static_cast<std::size_t>(count));
    for (Ball& b : out) {
        b.ax = vq::randomFloat(0, kWidth);
        b.ay = vq::randomFloat(0, kHeight);
        b.bx = vq::randomFloat(0, kWidth);
        b.by = vq::randomFloat(0, kHeight);
        b.angle = vq::randomFloat(0, 360);
    }
    return out;
}

// Walks the tree as a renderer does, into a canvas that keeps nothing.
class WalkOnly : public vq::Renderer {
public:
    void drawFrame(const vq::FrameContent& content) override {
        if (content.scene) vq::drawTree(canvas_, content.scene);
    }
    bool saveScreenshot(const vq::FrameContent&, const std::string&) override { return false; }

private:
    struct Dropping : vq::Canvas {
        void drawTexture(vq::Texture&, const vq::Rect&, vq::Size, const vq::Affine& world,
                         vq::Color4B) override {
            benchmark::DoNotOptimize(world.tx);
        }
        void drawTriangles(vq::Texture*, const vq::Vertex*, int) override {}
        void fillRect(const vq::Rect&, vq::Color4B) override {}
    } canvas_;
};

// The engine's frame of `count` sprites drawn by `renderer` (null: not drawn).
void runEngine(benchmark::State& state, int count, vq::Renderer* renderer,
               vq::detail::BatchCanvas* canvas = nullptr) {
    vq::Director& director = vq::Director::instance();
    director.reset();
    director.setView(std::make_unique<vq::HeadlessView>(vq::Size(kWidth, kHeight)));
    director.view()->setDesignResolution({kWidth, kHeight}, vq::ResolutionPolicy::ShowAll);
    vq::TextureCache::instance().add(kPicture, ballPicture());
    director.setRenderer(renderer);
    vq::Scene* scene = vq::Scene::create();
    for (const Ball& b : balls(count)) {
        vq::Sprite* s = vq::Sprite::create(kPicture);
        s->setPosition(b.ax, b.ay);
        s->setRotation(b.angle);
        s->runAction(vq::RepeatForever::create(vq::Sequence::create(
            {vq::MoveTo::create(kLeg, {b.bx, b.by}), vq::MoveTo::create(kLeg, {b.ax, b.ay})})));
        s->runAction(vq::RepeatForever::create(vq::RotateBy::create(kTurn, 360)));
        scene->addChild(s);
    }
    director.runWithScene(scene);
    for (int i = 0; i < 30; ++i) director.drawFrame(kFrame);
    if (canvas) canvas->resetDrawCalls();
    for (auto _ : state) director.drawFrame(kFrame);
    const int draws = canvas ? canvas->drawCalls() : 0;
    state.counters["draws/frame"] = double(draws) / double(state.iterations());
    director.setRenderer(nullptr);
    director.reset();
    vq::TextureCache::instance().clear();
}

// Arg 0: the sprite count; arg 1: 0 for the frame without drawing (the actions, the scheduler, the
// pool: what the engine does besides drawing), 1 for the whole frame.
void BM_Engine(benchmark::State& state) {
    if (!haveGl(state)) return;
    vq::detail::SdlRenderer renderer(gl().renderer);
    const bool drawn = state.range(1) != 0;
    runEngine(state, static_cast<int>(state.range(0)), drawn ? &renderer : nullptr, &renderer.canvas());
}

void BM_EngineWalk(benchmark::State& state) {
    WalkOnly renderer;
    runEngine(state, static_cast<int>(state.range(0)), &renderer);
}

void BM_EngineGles(benchmark::State& state) {
    if (!gl().gles) {
        state.SkipWithError("no GL ES 2 canvas");
        return;
    }
    gl().gles->makeCurrent();
    runEngine(state, static_cast<int>(state.range(0)), gl().gles.get(), &gl().gles->canvas());
}

// Plain SDL: the texture, the scene's state and its clock.
struct PlainScene {
    SDL_Texture* texture = nullptr;
    std::vector<Ball> balls;
    float time = 0;
    explicit PlainScene(int count, SDL_Renderer* renderer = gl().renderer) : balls(::balls(count)) {
        const vq::Image image = ballPicture();
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
        SDL_UpdateTexture(texture, nullptr, image.pixels.data(), kSide * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    }
    ~PlainScene() { SDL_DestroyTexture(texture); }
    // Where ball `b` is now (the bounce there and back) and its angle in degrees.
    void place(const Ball& b, float& x, float& y, float& degrees) const {
        float leg = std::fmod(time, 2 * kLeg) / kLeg;
        if (leg > 1) leg = 2 - leg;
        x = b.ax + (b.bx - b.ax) * leg;
        y = b.ay + (b.by - b.ay) * leg;
        degrees = b.angle + 360.0f * time / kTurn;
    }
    // The next frame: every ball's four corners, turned, into `vertices`.
    void step(std::vector<SDL_Vertex>& vertices) {
        time += kFrame;
        const float h = kSide / 2.0f;
        for (std::size_t i = 0; i < balls.size(); ++i) {
            float x, y, degrees;
            place(balls[i], x, y, degrees);
            const float rad = degrees * 3.14159265f / 180.0f;
            const float c = std::cos(rad), s = std::sin(rad);
            const float cx[4] = {-h, h, h, -h}, cy[4] = {-h, -h, h, h};
            const float u[4] = {0, 1, 1, 0}, w[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; ++k)
                vertices[i * 4 + k] = SDL_Vertex{{x + cx[k] * c - cy[k] * s, y + cx[k] * s + cy[k] * c},
                                                 {255, 255, 255, 255}, {u[k], w[k]}};
        }
    }
    // Two triangles a ball.
    template <class Index>
    std::vector<Index> quadIndices() const {
        std::vector<Index> indices(balls.size() * 6);
        for (std::size_t i = 0; i < balls.size(); ++i) {
            const Index v = static_cast<Index>(i * 4);
            const Index quad[6] = {v, static_cast<Index>(v + 1), static_cast<Index>(v + 2),
                                   v, static_cast<Index>(v + 2), static_cast<Index>(v + 3)};
            for (int k = 0; k < 6; ++k) indices[i * 6 + k] = quad[k];
        }
        return indices;
    }
};

void BM_SdlGeometry(benchmark::State& state) {
    if (!haveGl(state)) return;
    SDL_Renderer* r = gl().renderer;
    PlainScene scene(static_cast<int>(state.range(0)));
    const std::size_t n = scene.balls.size();
    std::vector<SDL_Vertex> vertices(n * 4);
    const std::vector<int> indices = scene.quadIndices<int>();
    for (auto _ : state) {
        scene.step(vertices);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_RenderGeometry(r, scene.texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
        SDL_RenderPresent(r);
    }
    state.counters["draws/frame"] = 1;
}

void sdlCopyEx(benchmark::State& state, SDL_Renderer* r) {
    PlainScene scene(static_cast<int>(state.range(0)), r);
    for (auto _ : state) {
        scene.time += kFrame;
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (const Ball& b : scene.balls) {
            float x, y, degrees;
            scene.place(b, x, y, degrees);
            const SDL_FRect dst{x - kSide / 2.0f, y - kSide / 2.0f, kSide, kSide};
            SDL_RenderCopyExF(r, scene.texture, nullptr, &dst, degrees, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(r);
    }
    state.counters["draws/frame"] = double(scene.balls.size());
}

void BM_SdlCopyEx(benchmark::State& state) {
    if (haveGl(state)) sdlCopyEx(state, gl().renderer);
}

void BM_SdlCopyExUnbatched(benchmark::State& state) {
    if (!haveGl(state)) return;
    if (!gl().unbatched) {
        state.SkipWithError("no renderer without batching");
        return;
    }
    sdlCopyEx(state, gl().unbatched);
}

// The plain GL ES 2 program: a texture, a shader of a textured, coloured vertex, the vertices of
// every sprite written once a frame into the array that is uploaded.
void BM_GlesPlain(benchmark::State& state) {
    if (!haveGl(state) || !gl().plainContext) {
        state.SkipWithError("no plain GL ES 2 context");
        return;
    }
    SDL_GL_MakeCurrent(gl().plainWindow, gl().plainContext);
    const vq::detail::GlesFunctions& g = gl().plainGl;
    PlainScene scene(static_cast<int>(state.range(0)));  // its SDL texture is not used here
    const std::size_t n = scene.balls.size();

    const char* vsText =
        "attribute vec2 p; attribute vec4 c; attribute vec2 t; varying vec4 vc; varying vec2 vt;\n"
        "void main() { vc = c; vt = t; gl_Position = vec4(p.x / 240.0 - 1.0, 1.0 - p.y / 400.0, 0.0, 1.0); }\n";
    const char* fsText =
        "precision mediump float; uniform sampler2D s; varying vec4 vc; varying vec2 vt;\n"
        "void main() { gl_FragColor = texture2D(s, vt) * vc; }\n";
    const GLuint vs = g.glCreateShader(GL_VERTEX_SHADER), fs = g.glCreateShader(GL_FRAGMENT_SHADER);
    g.glShaderSource(vs, 1, &vsText, nullptr);
    g.glCompileShader(vs);
    g.glShaderSource(fs, 1, &fsText, nullptr);
    g.glCompileShader(fs);
    const GLuint program = g.glCreateProgram();
    g.glAttachShader(program, vs);
    g.glAttachShader(program, fs);
    g.glBindAttribLocation(program, 0, "p");
    g.glBindAttribLocation(program, 1, "c");
    g.glBindAttribLocation(program, 2, "t");
    g.glLinkProgram(program);
    g.glUseProgram(program);

    const vq::Image image = ballPicture();
    GLuint texture = 0;
    g.glGenTextures(1, &texture);
    g.glBindTexture(GL_TEXTURE_2D, texture);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());

    std::vector<SDL_Vertex> vertices(n * 4);
    const std::vector<GLuint> indices = scene.quadIndices<GLuint>();
    GLuint buffers[2] = {0, 0};
    g.glGenBuffers(2, buffers);
    g.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    g.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(),
                   GL_STATIC_DRAW);
    const GLsizei stride = sizeof(SDL_Vertex);
    for (GLuint a = 0; a < 3; ++a) g.glEnableVertexAttribArray(a);
    g.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(SDL_Vertex, position)));
    g.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(SDL_Vertex, color)));
    g.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(SDL_Vertex, tex_coord)));
    g.glEnable(GL_BLEND);
    g.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    g.glViewport(0, 0, kWidth, kHeight);

    for (auto _ : state) {
        scene.step(vertices);
        g.glClearColor(0, 0, 0, 1);
        g.glClear(GL_COLOR_BUFFER_BIT);
        g.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(SDL_Vertex)), vertices.data(),
                       GL_STREAM_DRAW);
        g.glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
        SDL_GL_SwapWindow(gl().plainWindow);
    }
    state.counters["draws/frame"] = 1;
    g.glDeleteBuffers(2, buffers);
    g.glDeleteTextures(1, &texture);
    g.glDeleteProgram(program);
    g.glDeleteShader(vs);
    g.glDeleteShader(fs);
}

}  // namespace

// Run with --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true, so that a busy
// machine weighs on every variant alike.
BENCHMARK(BM_Engine)->ArgsProduct({{100, 1000, 20000}, {1, 0}})->ArgNames({"n", "drawn"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineGles)->Arg(100)->Arg(1000)->Arg(20000)->ArgName("n")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineWalk)->Arg(100)->Arg(1000)->Arg(20000)->ArgName("n")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlesPlain)->Arg(100)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlGeometry)->Arg(100)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlCopyEx)->Arg(100)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlCopyExUnbatched)->Arg(100)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
