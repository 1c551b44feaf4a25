#include "vq/particles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "math/sin_cos.h"
#include "nodes/plist.h"
#include "vq/files.h"
#include "vq/log.h"
#include "vq/random.h"
#include "vq/texture.h"

namespace vq {

namespace {

// What a description may ask for. Generous beside the game's own files (40 particles of about
// 20 units living a third of a second), but every number that sizes memory, work or the drawn
// quads has a bound; a file beyond one is refused, naming the key.
constexpr int kMaxParticles = 10000;
constexpr float kMaxSize = 4096;       // particle sizes and their variances, design units
constexpr float kMaxLife = 60;         // seconds, life span and its variance
constexpr float kMaxDuration = 3600;   // seconds; -1 (any negative) emits for ever
constexpr float kMaxDistance = 10000;  // the emitter's spread, design units
constexpr float kMaxMotion = 1e6f;     // speeds, accelerations, angles, spins, rates, colours
constexpr std::size_t kMaxFileBytes = 1 << 20;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

std::string show(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Reads the keys of a gravity emitter; numbers may be <real>, <integer> or a numeric <string>.
class DescReader {
public:
    explicit DescReader(const detail::PlistDict& dict) : dict_(dict) {}

    // The key's number if it lies in lo..hi (checked before any narrowing); absent keeps `out`.
    bool number(const char* key, float& out, float lo = -kMaxMotion, float hi = kMaxMotion) {
        auto it = dict_.find(key);
        if (it == dict_.end()) return true;
        const detail::PlistValue& v = it->second;
        double d = v.number;
        if (v.type == detail::PlistValue::Type::String) {
            std::string t = v.text;
            t.erase(0, t.find_first_not_of(" \t\r\n"));
            t.erase(t.find_last_not_of(" \t\r\n") + 1);
            if (!detail::parseDecimal(t, false, d)) return fail(key, "not a number");
        } else if (v.type != detail::PlistValue::Type::Number) {
            return fail(key, "not a number");
        }
        if (!(d >= lo && d <= hi)) return fail(key, show(d) + " is out of range (" + show(lo) + ".." + show(hi) + ")");
        out = static_cast<float>(d);
        return true;
    }

    bool color(const char* prefix, Color4F& out) {
        static const char* kParts[4] = {"Red", "Green", "Blue", "Alpha"};
        float* parts[4] = {&out.r, &out.g, &out.b, &out.a};
        for (int i = 0; i < 4; ++i)
            if (!number((std::string(prefix) + kParts[i]).c_str(), *parts[i])) return false;
        return true;
    }

    bool has(const char* key) const { return dict_.count(key) != 0; }

    std::string text(const char* key) const {
        auto it = dict_.find(key);
        return it != dict_.end() && it->second.type == detail::PlistValue::Type::String ? it->second.text
                                                                                       : std::string();
    }

    std::string error;

private:
    bool fail(const char* key, const std::string& problem) {
        error = std::string("key '") + key + "': " + problem;
        return false;
    }

    const detail::PlistDict& dict_;
};

}  // namespace

bool ParticleSystem::parse(const std::string& text, ParticleDesc& out, std::string& error) {
    detail::PlistDict dict;
    if (!detail::parsePlist(text, dict, error)) return false;
    ParticleDesc d;
    DescReader r(dict);
    if (!r.has("maxParticles")) {
        error = "no maxParticles";
        return false;
    }
    float maxParticles = 0, emitterType = 0, emissionRate = 0;
    const bool ok =
        r.number("maxParticles", maxParticles, 1, kMaxParticles) && r.number("emitterType", emitterType) &&
        r.number("duration", d.duration, -kMaxDuration, kMaxDuration) &&
        r.number("particleLifespan", d.life, 0, kMaxLife) &&
        r.number("particleLifespanVariance", d.lifeVar, -kMaxLife, kMaxLife) && r.number("speed", d.speed) &&
        r.number("speedVariance", d.speedVar) && r.number("angle", d.angle) &&
        r.number("angleVariance", d.angleVar) && r.number("gravityx", d.gravity.x) &&
        r.number("gravityy", d.gravity.y) &&
        r.number("sourcePositionVariancex", d.positionVar.x, -kMaxDistance, kMaxDistance) &&
        r.number("sourcePositionVariancey", d.positionVar.y, -kMaxDistance, kMaxDistance) &&
        r.number("startParticleSize", d.startSize, 0, kMaxSize) &&
        r.number("startParticleSizeVariance", d.startSizeVar, -kMaxSize, kMaxSize) &&
        r.number("finishParticleSize", d.endSize, -1, kMaxSize) &&
        r.number("finishParticleSizeVariance", d.endSizeVar, -kMaxSize, kMaxSize) &&
        r.color("startColor", d.startColor) && r.color("startColorVariance", d.startColorVar) &&
        r.color("finishColor", d.endColor) && r.color("finishColorVariance", d.endColorVar) &&
        r.number("rotationStart", d.startSpin) && r.number("rotationStartVariance", d.startSpinVar) &&
        r.number("rotationEnd", d.endSpin) && r.number("rotationEndVariance", d.endSpinVar) &&
        r.number("radialAcceleration", d.radialAccel) && r.number("radialAccelVariance", d.radialAccelVar) &&
        r.number("tangentialAcceleration", d.tangentialAccel) &&
        r.number("tangentialAccelVariance", d.tangentialAccelVar) && r.number("emissionRate", emissionRate, 0, kMaxMotion);
    if (!ok) {
        error = r.error;
        return false;
    }
    if (emitterType != 0) {
        error = "emitterType " + show(emitterType) + " is not supported (gravity only)";
        return false;
    }
    if (!(d.life > 0)) {
        error = "particleLifespan must be positive";
        return false;
    }
    d.maxParticles = static_cast<int>(maxParticles);
    // The designers' files carry no rate: a full set of particles over one life span.
    d.emissionRate = emissionRate > 0 ? emissionRate : d.maxParticles / d.life;
    d.textureFile = r.text("textureFileName");
    out = d;
    return true;
}

ParticleSystem* ParticleSystem::create(const std::string& file) { return makeAutoreleased<ParticleSystem>(file); }

ParticleSystem* ParticleSystem::create(const ParticleDesc& desc) { return makeAutoreleased<ParticleSystem>(desc); }

namespace {

// What a description file gave, by its full path: a game makes a burst of the same file at every
// cut, and reading and parsing it each time would cost more than the burst. A broken file is kept
// too (logged once, not at every burst).
struct ParsedFile {
    bool ok = false;
    ParticleDesc desc;
};

std::unordered_map<std::string, ParsedFile>& parsedFiles() {
    static auto* files = new std::unordered_map<std::string, ParsedFile>;  // lives to the end
    return *files;
}

}  // namespace

bool ParticleSystem::init(const std::string& file) {
    auto initEmpty = [this] {
        ParticleDesc none;
        none.maxParticles = 0;
        none.duration = 0;
        return init(none);
    };
    const std::string path = FileUtils::instance().fullPathFor(file);
    auto cached = path.empty() ? parsedFiles().end() : parsedFiles().find(path);
    if (cached == parsedFiles().end()) {
        ParsedFile parsed;
        std::string text, error;
        if (path.empty()) {
            error = FileUtils::instance().missingReason(file);
        } else if (FileUtils::instance().readText(path, text, &error, kMaxFileBytes) &&
                   parse(text, parsed.desc, error)) {
            parsed.ok = true;
            // The texture is named relative to the description's folder, or along the search paths.
            ParticleDesc& desc = parsed.desc;
            const std::size_t slash = file.rfind('/');
            if (!desc.textureFile.empty() && slash != std::string::npos &&
                FileUtils::instance().exists(file.substr(0, slash + 1) + desc.textureFile))
                desc.textureFile = file.substr(0, slash + 1) + desc.textureFile;
        }
        if (!parsed.ok) log("particles: %s: %s", file.c_str(), error.c_str());
        if (path.empty()) return initEmpty();  // may appear later: not kept
        cached = parsedFiles().emplace(path, std::move(parsed)).first;
    }
    return cached->second.ok ? init(cached->second.desc) : initEmpty();
}

bool ParticleSystem::init(const ParticleDesc& desc) {
    if (!Node::init()) return false;
    desc_ = desc;
    desc_.maxParticles = std::clamp(desc_.maxParticles, 0, kMaxParticles);
    if (desc_.life <= 0) desc_.life = 1e-3f;
    if (desc_.emissionRate <= 0) desc_.emissionRate = desc_.maxParticles / desc_.life;
    if (!desc_.textureFile.empty()) texture_ = TextureCache::instance().add(desc_.textureFile);
    resetSystem();
    return true;
}

void ParticleSystem::setTexture(Texture* texture) { texture_ = texture; }

void ParticleSystem::resetSystem() {
    active_ = desc_.maxParticles > 0;
    elapsed_ = 0;
    emitCounter_ = 0;
    count_ = 0;
    // The buffers are made once here, so emitting never allocates.
    particles_.assign(static_cast<std::size_t>(desc_.maxParticles), Particle{});
    vertices_.assign(static_cast<std::size_t>(desc_.maxParticles) * 6, Vertex{});
    if (isRunning()) scheduleUpdate();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    if (active_ || count_ > 0) scheduleUpdate();
}

void ParticleSystem::emit() {
    auto var = [] { return randomFloat(-1.0f, 1.0f); };
    Particle& p = particles_[static_cast<std::size_t>(count_++)];
    const ParticleDesc& d = desc_;
    p.life = std::max(1e-4f, d.life + d.lifeVar * var());
    p.pos.x = d.positionVar.x * var();
    p.pos.y = d.positionVar.y * var();
    float sn, cs;
    detail::sinCosDegrees(d.angle + d.angleVar * var(), sn, cs);
    const float speed = d.speed + d.speedVar * var();
    p.dir = Vec2(cs, sn) * speed;
    const float startSize = std::max(0.0f, d.startSize + d.startSizeVar * var());
    const float endSize = d.endSize < 0 ? startSize : std::max(0.0f, d.endSize + d.endSizeVar * var());
    p.size = startSize;
    p.sizeDelta = (endSize - startSize) / p.life;
    const Color4F start{clamp01(d.startColor.r + d.startColorVar.r * var()),
                        clamp01(d.startColor.g + d.startColorVar.g * var()),
                        clamp01(d.startColor.b + d.startColorVar.b * var()),
                        clamp01(d.startColor.a + d.startColorVar.a * var())};
    const Color4F end{clamp01(d.endColor.r + d.endColorVar.r * var()), clamp01(d.endColor.g + d.endColorVar.g * var()),
                      clamp01(d.endColor.b + d.endColorVar.b * var()), clamp01(d.endColor.a + d.endColorVar.a * var())};
    p.color = start;
    p.colorDelta = Color4F{(end.r - start.r) / p.life, (end.g - start.g) / p.life, (end.b - start.b) / p.life,
                           (end.a - start.a) / p.life};
    const float startSpin = d.startSpin + d.startSpinVar * var();
    const float endSpin = d.endSpin + d.endSpinVar * var();
    p.rotation = startSpin;
    p.rotationDelta = (endSpin - startSpin) / p.life;
    p.radialAccel = d.radialAccel + d.radialAccelVar * var();
    p.tangentialAccel = d.tangentialAccel + d.tangentialAccelVar * var();
}

void ParticleSystem::update(float dt) {
    if (active_) {
        const float interval = 1.0f / desc_.emissionRate;
        if (count_ < desc_.maxParticles) emitCounter_ += dt;
        while (count_ < desc_.maxParticles && emitCounter_ > interval) {
            emit();
            emitCounter_ -= interval;
        }
        // A full system does not save up particles for a burst later on.
        if (count_ == desc_.maxParticles) emitCounter_ = std::min(emitCounter_, interval);
        elapsed_ += dt;
        if (desc_.duration >= 0 && elapsed_ >= desc_.duration) stopSystem();
    }
    for (int i = 0; i < count_;) {
        Particle& p = particles_[static_cast<std::size_t>(i)];
        p.life -= dt;
        if (p.life <= 0) {
            p = particles_[static_cast<std::size_t>(--count_)];  // order does not matter
            continue;
        }
        const Vec2 radial = p.pos.normalized();  // the emitter is the origin
        const Vec2 tangential{-radial.y, radial.x};
        p.dir += (desc_.gravity + radial * p.radialAccel + tangential * p.tangentialAccel) * dt;
        p.pos += p.dir * dt;
        p.size = std::max(0.0f, p.size + p.sizeDelta * dt);
        p.rotation += p.rotationDelta * dt;
        p.color.r += p.colorDelta.r * dt;
        p.color.g += p.colorDelta.g * dt;
        p.color.b += p.colorDelta.b * dt;
        p.color.a += p.colorDelta.a * dt;
        ++i;
    }
    // Spent: the system stays as a node, but costs no step and keeps no buffers (a game may leave
    // hundreds of spent bursts in a scene).
    if (!active_ && count_ == 0) {
        unscheduleUpdate();
        std::vector<Particle>().swap(particles_);
        std::vector<Vertex>().swap(vertices_);
        if (autoRemove_) removeFromParent(true);  // the scheduler holds this node through the call
    }
}

void ParticleSystem::draw(Canvas& canvas, const Affine& world, float opacity) {
    if (!texture_ || count_ == 0) return;
    const Color3B tint = color();
    auto channel = [](float v, float k) {
        return static_cast<std::uint8_t>(std::lround(clamp01(v) * k * 255.0f));
    };
    int n = 0;
    for (int i = 0; i < count_; ++i) {
        const Particle& p = particles_[static_cast<std::size_t>(i)];
        const float h = p.size / 2;
        // Clockwise turn by `rotation` degrees, y up.
        float sn, cs;
        detail::sinCosDegrees(p.rotation, sn, cs);
        auto corner = [&](float x, float y) { return world.apply(p.pos + Vec2(x * cs + y * sn, -x * sn + y * cs)); };
        const Color4B col{channel(p.color.r, tint.r / 255.0f), channel(p.color.g, tint.g / 255.0f),
                          channel(p.color.b, tint.b / 255.0f), channel(p.color.a, opacity)};
        const Vertex tl{corner(-h, h), {0, 0}, col}, tr{corner(h, h), {1, 0}, col};
        const Vertex br{corner(h, -h), {1, 1}, col}, bl{corner(-h, -h), {0, 1}, col};
        Vertex* out = &vertices_[static_cast<std::size_t>(n)];
        out[0] = tl;
        out[1] = tr;
        out[2] = br;
        out[3] = tl;
        out[4] = br;
        out[5] = bl;
        n += 6;
    }
    canvas.drawTriangles(texture_.get(), vertices_.data(), n);
}

}  // namespace vq
