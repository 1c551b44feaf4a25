// The SDL_mixer sound player. Effects are decoded once into Mix_Chunks (kept until the player
// goes) and mixed on SDL_mixer's channels; the player owns the audio subsystem reference and the
// mixer it opens.
#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "vq/audio.h"
#include "vq/director.h"
#include "vq/files.h"
#include "vq/log.h"

namespace vq {

namespace detail {
namespace {

constexpr int kChannels = 32;

float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Opening the device can take a tenth of a second (ALSA trying cards that are not there), so it
// happens on a thread of its own while the game starts: the audio subsystem is started here on
// the main thread (SDL's subsystem start is not thread-safe), the mixer is opened on the opener
// thread, and the player settles on the main thread at the first frame after that, or at the
// first call that needs the mixer, whichever comes first. Effects preloaded meanwhile are
// decoded when it settles, before a frame could ask for them.
class SdlSoundPlayer final : public SoundPlayer {
public:
    SdlSoundPlayer() : opening_(std::make_shared<Opening>()) {
        gains_.fill(1.0f);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            // A driver list in SDL_AUDIODRIVER does not fall back by itself, and the environment
            // beats a normal hint: override it with the dummy driver, then put the hint back.
            const std::string reason = SDL_GetError();
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            const bool dummy = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            log("audio: no audio device (%s), running silent", reason.c_str());
            silentLogged_ = true;
            if (!dummy) {
                settled_ = true;
                return;
            }
        }
        subsystem_ = true;
        std::shared_ptr<Opening> opening = opening_;
        opener_ = std::thread([opening] {
            opening->open = Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
            if (!opening->open) {
                // No device after all: the dummy driver, without touching SDL's subsystem counts.
                opening->failure = Mix_GetError();
                opening->open = SDL_AudioInit("dummy") == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
            }
            // The player may be gone by the time the main thread runs this; the flag says so.
            Director::instance().runOnMainThread([opening] {
                if (opening->player) opening->player->settle();
            });
        });
        opening_->player = this;
    }

    ~SdlSoundPlayer() override {
        settle();
        opening_->player = nullptr;
        if (open_) {
            Mix_HaltChannel(-1);
            for (auto& kv : chunks_)
                if (kv.second) Mix_FreeChunk(kv.second);
            Mix_CloseAudio();
        }
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void setEffectsVolume(float volume) override {
        volume_ = clamp(volume, 0, 1);
        settle();
        if (!open_) return;
        for (int ch = 0; ch < kChannels; ++ch)
            if (Mix_Playing(ch)) Mix_Volume(ch, mixVolume(gains_[ch]));
    }

    float effectsVolume() const override { return volume_; }

    void preloadEffect(const std::string& file) override {
        if (settled_) {
            chunkFor(file);
        } else {
            pending_.push_back(file);
        }
    }

    void stopAllEffects() override {
        settle();
        if (open_) Mix_HaltChannel(-1);
    }

protected:
    unsigned doPlayEffect(const std::string& file, bool loop, float /*pitch*/, float pan,
                          float gain) override {
        // SDL_mixer cannot change a chunk's pitch; the game plays everything at 1.0, so the
        // argument is accepted and ignored rather than resampling every effect.
        settle();
        if (!open_) return nextId_++;
        Mix_Chunk* chunk = chunkFor(file);
        if (!chunk) return 0;
        // Volume and panning go on a free channel before it starts: set after the start, the
        // mixing thread could play the first buffer at the last effect's volume and panning.
        const int ch = Mix_GroupAvailable(-1);
        if (ch < 0 || ch >= kChannels) return 0;  // every channel busy: this effect is dropped
        gains_[ch] = clamp(gain, 0, 1);
        Mix_Volume(ch, mixVolume(gains_[ch]));
        // Channels are reused, so the panning is set on every play (255/255 clears it).
        const float p = clamp(pan, -1, 1);
        const auto left = static_cast<Uint8>(std::lround(255.0f * (p > 0 ? 1 - p : 1)));
        const auto right = static_cast<Uint8>(std::lround(255.0f * (p < 0 ? 1 + p : 1)));
        if (Mix_SetPanning(ch, left, right) == 0 && !panLogged_) {
            panLogged_ = true;
            log("audio: cannot pan (%s)", Mix_GetError());
        }
        if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) != ch) return 0;
        return nextId_++;
    }

private:
    // What the opener thread found; shared, so that its message to the main thread outlives the
    // player if need be. Written by the opener before its message, read on the main thread after
    // the join.
    struct Opening {
        bool open = false;
        std::string failure;              // why the device did not open, if it did not
        SdlSoundPlayer* player = nullptr;  // main thread only
    };

    // Main thread: waits for the opener (if it has not finished) and takes what it found.
    void settle() {
        if (settled_) return;
        settled_ = true;
        if (opener_.joinable()) opener_.join();
        open_ = opening_->open;
        if (!opening_->failure.empty() && !silentLogged_)
            log("audio: no audio device (%s), running silent", opening_->failure.c_str());
        if (open_) Mix_AllocateChannels(kChannels);
        for (const std::string& file : pending_) chunkFor(file);
        pending_.clear();
        pending_.shrink_to_fit();
    }

    int mixVolume(float gain) const {
        return static_cast<int>(std::lround(gain * volume_ * MIX_MAX_VOLUME));
    }

    // The decoded effect, loading it on first use; null (remembered, logged once) if the file is
    // missing or cannot be decoded.
    Mix_Chunk* chunkFor(const std::string& file) {
        if (!open_) return nullptr;
        const auto it = chunks_.find(file);
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* chunk = nullptr;
        FileUtils& files = FileUtils::instance();
        std::vector<std::uint8_t> bytes;
        if (std::string problem; !files.readBytes(file, bytes, &problem)) {
            log("audio: %s: %s", file.c_str(), problem.c_str());
        } else {
            SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
            chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
            if (!chunk) log("audio: %s: %s", files.fullPathFor(file).c_str(), Mix_GetError());
        }
        chunks_.emplace(file, chunk);
        return chunk;
    }

    std::shared_ptr<Opening> opening_;
    std::thread opener_;
    bool subsystem_ = false;  // the audio subsystem reference this player holds
    bool settled_ = false;
    bool silentLogged_ = false;
    std::vector<std::string> pending_;  // preloaded before the player settled
    bool open_ = false;
    bool panLogged_ = false;
    float volume_ = 1;
    unsigned nextId_ = 1;
    std::array<float, kChannels> gains_{};
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
};

}  // namespace
}  // namespace detail

std::unique_ptr<SoundPlayer> createSdlSoundPlayer() {
    return std::make_unique<detail::SdlSoundPlayer>();
}

}  // namespace vq
