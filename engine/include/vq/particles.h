// A particle system read from a description file in the plist format of the common particle
// designers (gravity emitters). It emits for its duration (-1: forever), then stops emitting and
// stays as a node (or leaves its parent, with setAutoRemoveOnFinish); its particles live out
// their life span. Particles live in the node's own space
// (they move, turn and scale with the node); the emitter sits at the node's origin. Random numbers
// come only from vq::randomFloat, so a seed replays a burst exactly. It steps itself while on stage.
#pragma once

#include <string>
#include <vector>

#include "vq/base.h"
#include "vq/node.h"
#include "vq/render.h"

namespace vq {

class Texture;

struct ParticleDesc {
    int maxParticles = 100;
    float duration = -1;
    float life = 1, lifeVar = 0;
    float speed = 100, speedVar = 0;
    float angle = 90, angleVar = 0;  // degrees, counter-clockwise from +x as in the file format
    Vec2 gravity;
    // Along the line from the emitter to the particle, and across it (counter-clockwise).
    float radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
    Vec2 positionVar;
    float startSize = 10, startSizeVar = 0, endSize = -1, endSizeVar = 0;  // endSize -1: = start
    Color4F startColor, startColorVar{0, 0, 0, 0}, endColor, endColorVar{0, 0, 0, 0};
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
    float emissionRate = 0;  // particles per second; file: maxParticles / life
    std::string textureFile;
};

class ParticleSystem : public Node {
public:
    // Reads `file` through the search paths; a broken or missing file logs one line naming the
    // file and the problem, and gives a system that emits nothing (still a valid node).
    static ParticleSystem* create(const std::string& file);
    static ParticleSystem* create(const ParticleDesc& desc);
    using Node::init;
    bool init(const std::string& file);
    bool init(const ParticleDesc& desc);
    const char* className() const override { return "ParticleSystem"; }

    void setTexture(Texture* texture);
    Texture* texture() const { return texture_.get(); }
    const ParticleDesc& desc() const { return desc_; }
    bool isActive() const { return active_; }  // still emitting
    int particleCount() const { return count_; }
    void stopSystem() { active_ = false; }
    void resetSystem();
    // Once emission has ended and the last particle has died, the system removes itself from its
    // parent (with clean-up), in the frame step that finds it spent. Off by default.
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }

    void update(float dt) override;
    void onEnter() override;
    void draw(Canvas& canvas, const Affine& world, float opacity) override;

    // Parses the plist text; false with `error` set when it is not a usable description.
    [[nodiscard]] static bool parse(const std::string& text, ParticleDesc& out, std::string& error);

private:
    struct Particle {
        Vec2 pos, dir;
        float life, size, sizeDelta, rotation, rotationDelta, radialAccel, tangentialAccel;
        Color4F color, colorDelta;
    };
    ParticleDesc desc_;
    RefPtr<Texture> texture_;
    void emit();
    std::vector<Particle> particles_;  // sized to maxParticles once
    std::vector<Vertex> vertices_;     // six per particle, sized once: one batch per draw
    int count_ = 0;
    float elapsed_ = 0, emitCounter_ = 0;
    bool active_ = true;
    bool autoRemove_ = false;
};

}  // namespace vq
