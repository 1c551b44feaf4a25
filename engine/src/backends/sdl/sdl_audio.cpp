// The SDL_mixer sound player. Effects are decoded once into Mix_Chunks (kept until the player
// goes) and mixed on SDL_mixer's channels; the player owns the audio subsystem reference and the
// mixer it opens.
#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <cmath>
#include <unordered_map>

#include "vq/audio.h"
#include "vq/files.h"
#include "vq/log.h"

namespace vq {

namespace detail {
namespace {

constexpr int kChannels = 32;

float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

class SdlSoundPlayer final : public SoundPlayer {
public:
    SdlSoundPlayer() {
        std::string reason;
        open_ = tryOpen(reason);
        if (!open_) {
            // A driver list in SDL_AUDIODRIVER does not fall back by itself, and the environment
            // beats a normal hint: override it with the dummy driver, then put the hint back.
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            std::string ignored;
            open_ = tryOpen(ignored);
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            log("audio: no audio device (%s), running silent", reason.c_str());
        }
        if (open_) Mix_AllocateChannels(kChannels);
        gains_.fill(1.0f);
    }

    ~SdlSoundPlayer() override {
        if (!open_) return;
        Mix_HaltChannel(-1);
        for (auto& kv : chunks_)
            if (kv.second) Mix_FreeChunk(kv.second);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void setEffectsVolume(float volume) override {
        volume_ = clamp(volume, 0, 1);
        if (!open_) return;
        for (int ch = 0; ch < kChannels; ++ch)
            if (Mix_Playing(ch)) Mix_Volume(ch, mixVolume(gains_[ch]));
    }

    float effectsVolume() const override { return volume_; }

    void preloadEffect(const std::string& file) override { chunkFor(file); }

    void stopAllEffects() override {
        if (open_) Mix_HaltChannel(-1);
    }

protected:
    unsigned doPlayEffect(const std::string& file, bool loop, float /*pitch*/, float pan,
                          float gain) override {
        // SDL_mixer cannot change a chunk's pitch; the game plays everything at 1.0, so the
        // argument is accepted and ignored rather than resampling every effect.
        if (!open_) return nextId_++;
        Mix_Chunk* chunk = chunkFor(file);
        if (!chunk) return 0;
        const int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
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
        return nextId_++;
    }

private:
    static bool tryOpen(std::string& reason) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            reason = SDL_GetError();
            return false;
        }
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            reason = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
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
        if (!files.readBytes(file, bytes)) {
            log("audio: %s: not found", file.c_str());
        } else {
            SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
            chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
            if (!chunk) log("audio: %s: %s", files.fullPathFor(file).c_str(), Mix_GetError());
        }
        chunks_.emplace(file, chunk);
        return chunk;
    }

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
