// The particle burst of a cut, tinted with the cut fruit's texture. One instance, made on first
// use and never destroyed. Main thread only.
//
// The entry scene calls loadParticles() once at start-up; the gameplay scene plays a burst for
// every cut and the knife selector one, with a call-back, to confirm a choice.
#pragma once

#include "core/Types.h"
#include "vq/math.h"

namespace vq {
class CallFunc;
class Node;
class ParticleSystem;
class Texture;
}  // namespace vq

class VfxContainer {
public:
    static VfxContainer* getInstance();

    // Puts the five particle pictures into the texture cache (guava, orange, pineapple,
    // pomegranate, watermelon); later calls do nothing.
    void loadParticles();
    // The cached texture of the kind's particle picture (the pineapple's for a kind outside
    // 0..4). Loads it if it is not cached yet; never null.
    vq::Texture* getTextureFromFruitType(core::FRUIT_TYPE kind);
    // One burst at `position` in `node`'s coordinates, added to `node` with the default z-order.
    // The emitter leaves `node` once its particles are spent (or goes with `node` before that).
    // Returns the emitter (not owned: `node` holds it).
    vq::ParticleSystem* playVfx(vq::Node* node, vq::Vec2 position, core::FRUIT_TYPE kind);
    // playVfx, then runs on `node` a 1.0 s delay followed by `callback`.
    vq::ParticleSystem* playVfxWithCallback(vq::Node* node, vq::Vec2 position,
                                            core::FRUIT_TYPE kind, vq::CallFunc* callback);

    bool isParticlesLoaded() const { return particlesLoaded; }

private:
    VfxContainer() = default;

    static VfxContainer* instance;

    bool particlesLoaded = false;
};
