/*
 * Builds every burst from one shared splash layout and makes it look like the cut fruit by
 * swapping in that fruit's particle picture. Both play functions go through the texture cache,
 * which loadParticles fills at start-up so that a first cut has no picture to load. The container
 * keeps no list of running bursts: once added, an emitter is held by its node alone.
 */
#include "gameplay/VfxContainer.h"

#include <string>

#include "core/Config.h"
#include "vq/action.h"
#include "vq/node.h"
#include "vq/particles.h"
#include "vq/texture.h"

namespace {

// In seconds from the call, not from the end of the burst, so a longer or shorter effect does not
// move the call-back.
constexpr float kCallbackDelay = 1.0f;

const std::string& particlePictureFor(core::FRUIT_TYPE kind) {
    switch (kind) {
        case core::ORANGE: return Marvok::Config::PARTICLE_ORANGE;
        case core::POMEGRANATE: return Marvok::Config::PARTICLE_POMEGRANATE;
        case core::WATERMELON: return Marvok::Config::PARTICLE_WATERMELON;
        case core::GUAVA: return Marvok::Config::PARTICLE_GUAVA;
        case core::PINEAPPLE:
        default: return Marvok::Config::PARTICLE_PINEAPPLE;
    }
}

}  // namespace

VfxContainer* VfxContainer::instance = nullptr;

VfxContainer* VfxContainer::getInstance() {
    if (!instance) instance = new VfxContainer();
    return instance;
}

void VfxContainer::loadParticles() {
    // The flag is not reset when the cache is cleared, so a second call would not refill it;
    // getTextureFromFruitType reloads single pictures instead.
    if (particlesLoaded) return;
    vq::TextureCache& cache = vq::TextureCache::instance();
    cache.add(Marvok::Config::PARTICLE_GUAVA);
    cache.add(Marvok::Config::PARTICLE_ORANGE);
    cache.add(Marvok::Config::PARTICLE_PINEAPPLE);
    cache.add(Marvok::Config::PARTICLE_POMEGRANATE);
    cache.add(Marvok::Config::PARTICLE_WATERMELON);
    particlesLoaded = true;
}

vq::Texture* VfxContainer::getTextureFromFruitType(core::FRUIT_TYPE kind) {
    // add() answers from the cache when the picture is there, so a cache cleared behind our
    // back costs a reload rather than an untextured burst.
    return vq::TextureCache::instance().add(particlePictureFor(kind));
}

vq::ParticleSystem* VfxContainer::playVfx(vq::Node* node, vq::Vec2 position, core::FRUIT_TYPE kind) {
    if (!node) return nullptr;
    vq::ParticleSystem* emitter = vq::ParticleSystem::create(Marvok::Config::PARTICLE_FRUIT_SPLASH_PLIST);
    if (!emitter) return nullptr;
    emitter->setTexture(getTextureFromFruitType(kind));
    emitter->setPosition(position);
    emitter->setColor(vq::Color3B::white());
    // A spent burst shows nothing; left in the scene it would grow every later frame's walk.
    emitter->setAutoRemoveOnFinish(true);
    node->addChild(emitter);
    return emitter;
}

// The delay runs on `node` because the emitter removes itself and may be gone before the second is
// up. It does not depend on the burst: if the emitter cannot be created this returns null, yet
// `callback` still runs after 1.0 s, so the knife selector can finish its choice. With a null
// `node` neither happens.
vq::ParticleSystem* VfxContainer::playVfxWithCallback(vq::Node* node, vq::Vec2 position,
                                                      core::FRUIT_TYPE kind,
                                                      vq::CallFunc* callback) {
    vq::ParticleSystem* emitter = playVfx(node, position, kind);
    if (node && callback) {
        node->runAction(vq::Sequence::create({vq::DelayTime::create(kCallbackDelay), callback}));
    }
    return emitter;
}
