// The SDL_mixer sound player. Effects are decoded once into Mix_Chunks (kept until the player
// goes) and mixed on SDL_mixer's channels; the player owns the audio subsystem reference and the
// mixer it opens.
#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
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

// SDL_mixer and the thirty-odd codec libraries it brings (FluidSynth, libsndfile, GLib, ...) take
// milliseconds to map and relocate, so on the desktop the library is loaded by the thread that
// opens the device rather than with the program. The phone's build links it (its Java host loads
// it before the game's library): loading it here then finds it in place.
struct Mixer {
    decltype(&Mix_OpenAudio) openAudio;
    decltype(&Mix_CloseAudio) closeAudio;
    decltype(&Mix_AllocateChannels) allocateChannels;
    decltype(&Mix_LoadWAV_RW) loadWav;
    decltype(&Mix_FreeChunk) freeChunk;
    decltype(&Mix_GroupAvailable) groupAvailable;
    decltype(&Mix_PlayChannel) playChannel;
    decltype(&Mix_Volume) volume;
    decltype(&Mix_SetPanning) setPanning;
    decltype(&Mix_HaltChannel) haltChannel;
    decltype(&Mix_Playing) playing;
};

// Loaded once for the process and never unloaded; null with the reason in `why` if it cannot be.
const Mixer* loadMixer(std::string& why) {
    static Mixer mixer{};
    static std::string failure;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = nullptr;
        for (const char* name : {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"})
            if ((lib = SDL_LoadObject(name))) break;
        if (!lib) {
            failure = std::string("SDL_mixer: ") + SDL_GetError();
            return;
        }
        bool all = true;
        auto get = [lib, &all](auto& fn, const char* symbol) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_LoadFunction(lib, symbol));
            all = all && fn;
        };
        get(mixer.openAudio, "Mix_OpenAudio");
        get(mixer.closeAudio, "Mix_CloseAudio");
        get(mixer.allocateChannels, "Mix_AllocateChannels");
        get(mixer.loadWav, "Mix_LoadWAV_RW");
        get(mixer.freeChunk, "Mix_FreeChunk");
        get(mixer.groupAvailable, "Mix_GroupAvailable");
        get(mixer.playChannel, "Mix_PlayChannel");
        get(mixer.volume, "Mix_Volume");
        get(mixer.setPanning, "Mix_SetPanning");
        get(mixer.haltChannel, "Mix_HaltChannel");
        get(mixer.playing, "Mix_Playing");
        if (all) {
            loaded = true;
        } else {
            failure = std::string("SDL_mixer: ") + SDL_GetError();
        }
    });
    if (!loaded) why = failure;
    return loaded ? &mixer : nullptr;
}

// An SDL thread rather than a std::thread: SDL frees what it keeps for a thread (its error text)
// only when one of its own threads ends. Without a thread the work is done at once.
SDL_Thread* startThread(const char* name, std::function<void()> body) {
    auto* task = new std::function<void()>(std::move(body));
    SDL_Thread* thread = SDL_CreateThread(
        [](void* data) {
            std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(data));
            (*run)();
            return 0;
        },
        name, task);
    if (!thread) {
        (*task)();
        delete task;
    }
    return thread;
}

// Starting a real audio driver, loading SDL_mixer and opening the device take milliseconds to a
// tenth of a second (PulseAudio looking for a server, ALSA trying cards that are not there), so
// they happen on a thread of their own, started once the first frame has been shown: before that
// the main thread opens the window and loads the GL driver, and a library being loaded beside it
// holds the dynamic loader's lock it needs. SDL's subsystem start is not thread-safe (its counts
// and the event queue are shared with the video start), so the constructor starts the audio
// subsystem on the main thread with the dummy driver, which costs nothing, and the opener thread
// switches to SDL's own choice with SDL_AudioInit (which leaves the counts alone). A driver named
// by the caller (SDL_AUDIODRIVER) is started on the main thread as asked. The player settles on
// the main thread at the first frame after the opener is done, or at the first play (opening the
// device there if the opener has not started), whichever comes first. Effects preloaded meanwhile
// are decoded when it settles, before a frame could ask for them.
class SdlSoundPlayer final : public SoundPlayer {
public:
    SdlSoundPlayer() : opening_(std::make_shared<Opening>()) {
        gains_.fill(1.0f);
        const char* asked = SDL_GetHint(SDL_HINT_AUDIODRIVER);  // the environment included
        const bool chooseDriver = !(asked && *asked);
        // A driver list in SDL_AUDIODRIVER does not fall back by itself, and the environment beats
        // a normal hint, so the dummy driver goes in at override priority; the hint is put back.
        if (chooseDriver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        const int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
        if (chooseDriver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (started != 0) {
            const std::string reason = SDL_GetError();
            bool dummy = false;  // unless the dummy driver is what just failed
            if (!chooseDriver) {
                SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
                dummy = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
                SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            }
            log("audio: no audio device (%s), running silent", reason.c_str());
            silentLogged_ = true;
            if (!dummy) {
                settled_ = true;
                return;
            }
        }
        subsystem_ = true;
        opening_->switchDriver = chooseDriver && started == 0;
        opening_->player = this;
        // Tasks queued by a task run a frame later: this one runs at the start of the second
        // frame, once the first has been shown.
        std::shared_ptr<Opening> opening = opening_;
        Director::instance().runOnMainThread([opening] {
            Director::instance().runOnMainThread([opening] {
                if (opening->player) opening->player->startOpener();
            });
        });
    }

    ~SdlSoundPlayer() override {
        settle();
        opening_->player = nullptr;
        if (open_) {
            mix_->haltChannel(-1);
            for (auto& kv : chunks_)
                if (kv.second) mix_->freeChunk(kv.second);
            mix_->closeAudio();
        }
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void setEffectsVolume(float volume) override {
        volume_ = clamp(volume, 0, 1);
        // Before the player settles nothing plays: the volume is taken at each play.
        if (!settled_ || !open_) return;
        for (int ch = 0; ch < kChannels; ++ch)
            if (mix_->playing(ch)) mix_->volume(ch, mixVolume(gains_[ch]));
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
        if (settled_ && open_) mix_->haltChannel(-1);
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
        const int ch = mix_->groupAvailable(-1);
        if (ch < 0 || ch >= kChannels) return 0;  // every channel busy: this effect is dropped
        gains_[ch] = clamp(gain, 0, 1);
        mix_->volume(ch, mixVolume(gains_[ch]));
        // Channels are reused, so the panning is set on every play (255/255 clears it).
        const float p = clamp(pan, -1, 1);
        const auto left = static_cast<Uint8>(std::lround(255.0f * (p > 0 ? 1 - p : 1)));
        const auto right = static_cast<Uint8>(std::lround(255.0f * (p < 0 ? 1 + p : 1)));
        if (mix_->setPanning(ch, left, right) == 0 && !panLogged_) {
            panLogged_ = true;
            log("audio: cannot pan (%s)", Mix_GetError());
        }
        if (mix_->playChannel(ch, chunk, loop ? -1 : 0) != ch) return 0;
        return nextId_++;
    }

private:
    // What the opener thread found; shared, so that its message to the main thread outlives the
    // player if need be. Written by the opener before its message, read on the main thread after
    // the join.
    struct Opening {
        bool switchDriver = false;        // SDL's choice of driver replaces the dummy one
        bool open = false;
        const Mixer* mixer = nullptr;     // SDL_mixer's functions, once loaded
        std::string failure;              // why the device did not open, if it did not
        SdlSoundPlayer* player = nullptr;  // main thread only
    };

    // The driver SDL chooses (if it is ours to choose) and the mixer on it, falling back to the
    // dummy driver; on the opener thread, or on the main thread if the player settles first.
    static void openDevice(Opening& opening) {
        if (opening.switchDriver && SDL_AudioInit(nullptr) != 0) {
            opening.failure = SDL_GetError();
            SDL_AudioInit("dummy");
        }
        const Mixer* mixer = opening.mixer = loadMixer(opening.failure);
        opening.open = mixer && mixer->openAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
        if (mixer && !opening.open) {
            // No device after all: the dummy driver, without touching SDL's subsystem counts.
            opening.failure = Mix_GetError();
            opening.open = SDL_AudioInit("dummy") == 0 && mixer->openAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
        }
    }

    // Main thread.
    void startOpener() {
        if (settled_ || openerStarted_) return;
        openerStarted_ = true;
        std::shared_ptr<Opening> opening = opening_;
        opener_ = startThread("vq-audio-open", [opening] {
            openDevice(*opening);
            // The player may be gone by the time the main thread runs this; the flag says so.
            Director::instance().runOnMainThread([opening] {
                if (opening->player) opening->player->settle();
            });
        });
    }

    // Main thread: waits for the opener (opening the device here if it never started) and takes
    // what it found.
    void settle() {
        if (settled_) return;
        settled_ = true;
        if (!openerStarted_) {
            openerStarted_ = true;
            openDevice(*opening_);
        }
        if (opener_) SDL_WaitThread(opener_, nullptr);
        opener_ = nullptr;
        open_ = opening_->open;
        mix_ = opening_->mixer;
        if (!opening_->failure.empty() && !silentLogged_)
            log("audio: no audio device (%s), running silent", opening_->failure.c_str());
        if (open_) mix_->allocateChannels(kChannels);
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
            chunk = rw ? mix_->loadWav(rw, 1) : nullptr;
            if (!chunk) log("audio: %s: %s", files.fullPathFor(file).c_str(), Mix_GetError());
        }
        chunks_.emplace(file, chunk);
        return chunk;
    }

    std::shared_ptr<Opening> opening_;
    SDL_Thread* opener_ = nullptr;
    bool openerStarted_ = false;
    bool subsystem_ = false;  // the audio subsystem reference this player holds
    bool settled_ = false;
    bool silentLogged_ = false;
    std::vector<std::string> pending_;  // preloaded before the player settled
    bool open_ = false;
    const Mixer* mix_ = nullptr;  // set with open_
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
