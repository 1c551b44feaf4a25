// The sound player on SDL's own audio: effects are decoded once with SDL's WAV loader, converted
// to the device's format and kept until the player goes, and the device's call-back mixes the
// playing ones (audio/effect_mixer.h). The player owns the audio subsystem reference and the
// device it opens.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/effect_mixer.h"
#include "backends/sdl/wav_decode.h"
#include "vq/audio.h"
#include "vq/director.h"
#include "vq/files.h"
#include "vq/log.h"

namespace vq {

namespace detail {
namespace {

// What the device is asked for; SDL converts to the hardware's format and channels itself, and
// only a different rate is taken as it comes (the effects are converted to it once, at load).
constexpr int kRate = 44100;
constexpr Uint16 kSamples = 1024;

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

// Starting a real audio driver (SDL loads its client library) and opening the device take
// milliseconds to a tenth of a second (PulseAudio looking for a server, ALSA trying cards that are
// not there), so they happen on a thread of their own, started once the first frame has been shown: before that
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
        // Not settled: nothing is opened, started or decoded only to be closed (an exit before
        // the second frame). An opener under way is waited for, and what it opened is closed.
        opening_->player = nullptr;
        if (opener_) SDL_WaitThread(opener_, nullptr);
        // Closing waits for the call-back to return; only then may the effects' frames go.
        if (opening_->device) SDL_CloseAudioDevice(opening_->device);
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void setEffectsVolume(float volume) override {
        volume_ = std::clamp(volume, 0.0f, 1.0f);
        // Before the player settles nothing plays: the mixer takes the volume when it settles.
        if (!device_) return;
        Locked locked(device_);
        mixer().setVolume(volume_);
    }

    float effectsVolume() const override { return volume_; }

    void preloadEffect(const std::string& file) override {
        if (settled_) {
            effectFor(file);
        } else {
            pending_.push_back(file);
        }
    }

    void stopAllEffects() override {
        if (!device_) return;
        Locked locked(device_);
        mixer().stopAll();
    }

protected:
    unsigned doPlayEffect(const std::string& file, bool loop, float /*pitch*/, float pan,
                          float gain) override {
        // Effects play at their recorded pitch: the game plays everything at 1.0, so the argument
        // is accepted and ignored rather than resampling every effect.
        settle();
        if (!device_) return nextId_++;
        const std::vector<std::int16_t>& frames = effectFor(file);
        if (frames.empty()) return 0;
        int channel;
        {
            Locked locked(device_);
            channel = mixer().play(frames.data(), frames.size() / 2, loop, gain, pan);
        }
        if (channel < 0) return 0;  // every channel busy: this effect is dropped
        return nextId_++;
    }

private:
    // The device's lock, held by SDL around every call-back: the main thread takes it around
    // each change to the channels, and for no longer.
    struct Locked {
        explicit Locked(SDL_AudioDeviceID id) : device(id) { SDL_LockAudioDevice(device); }
        ~Locked() { SDL_UnlockAudioDevice(device); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;
        SDL_AudioDeviceID device;
    };

    // What the opener thread found, and the mixer the device's call-back runs; shared, so that
    // the opener's message to the main thread outlives the player if need be. Written by the
    // opener before its message, read on the main thread after the join.
    struct Opening {
        bool switchDriver = false;        // SDL's choice of driver replaces the dummy one
        SDL_AudioDeviceID device = 0;     // 0 if none opened
        int rate = kRate;                 // the device's, which the effects are converted to
        std::string failure;              // why the device did not open, if it did not
        EffectMixer mixer;                // the call-back's; under the device's lock
        SdlSoundPlayer* player = nullptr;  // main thread only
    };

    static void mix(void* opening, Uint8* stream, int bytes) {
        static_cast<Opening*>(opening)->mixer.mix(reinterpret_cast<std::int16_t*>(stream),
                                                   static_cast<std::size_t>(bytes / kFrameBytes));
    }

    // Opens the output paused (the player starts it when it settles); false with SDL's reason.
    static bool openOutput(Opening& opening) {
        SDL_AudioSpec want{}, have{};
        want.freq = kRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kSamples;
        want.callback = &mix;
        want.userdata = &opening;
        opening.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (opening.device == 0) return false;
        opening.rate = have.freq;
        return true;
    }

    // The driver SDL chooses (if it is ours to choose) and the device on it, falling back to the
    // dummy driver; on the opener thread, or on the main thread if the player settles first.
    static void openDevice(Opening& opening) {
        if (opening.switchDriver && SDL_AudioInit(nullptr) != 0) {
            opening.failure = SDL_GetError();
            SDL_AudioInit("dummy");
        }
        if (!openOutput(opening)) {
            // No device after all: the dummy driver, without touching SDL's subsystem counts.
            opening.failure = SDL_GetError();
            if (SDL_AudioInit("dummy") == 0) openOutput(opening);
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

    // Main thread: waits for the opener (opening the device here if it never started), takes
    // what it found and starts the device.
    void settle() {
        if (settled_) return;
        settled_ = true;
        if (!openerStarted_) {
            openerStarted_ = true;
            openDevice(*opening_);
        }
        if (opener_) SDL_WaitThread(opener_, nullptr);
        opener_ = nullptr;
        device_ = opening_->device;
        if (!opening_->failure.empty() && !silentLogged_)
            log("audio: no audio device (%s), running silent", opening_->failure.c_str());
        if (device_) {
            {
                Locked locked(device_);
                mixer().setVolume(volume_);
            }
            SDL_PauseAudioDevice(device_, 0);
        }
        for (const std::string& file : pending_) effectFor(file);
        pending_.clear();
        pending_.shrink_to_fit();
    }

    EffectMixer& mixer() { return opening_->mixer; }

    // The decoded effect, loading it on first use; empty (remembered, logged once) if the file is
    // missing or cannot be decoded.
    const std::vector<std::int16_t>& effectFor(const std::string& file) {
        const auto it = effects_.find(file);
        if (it != effects_.end()) return it->second;
        std::vector<std::int16_t> frames;
        if (device_) {
            FileUtils& files = FileUtils::instance();
            std::vector<std::uint8_t> bytes;
            std::string problem;
            if (!files.readBytes(file, bytes, &problem)) {
                log("audio: %s: %s", file.c_str(), problem.c_str());
            } else if ((frames = decodeWav(bytes.data(), bytes.size(), opening_->rate, problem)).empty()) {
                log("audio: %s: %s", files.fullPathFor(file).c_str(), problem.c_str());
            }
        }
        // Map nodes stay in place, so the channels may point into the frames until the player goes.
        return effects_.emplace(file, std::move(frames)).first->second;
    }

    std::shared_ptr<Opening> opening_;
    SDL_Thread* opener_ = nullptr;
    bool openerStarted_ = false;
    bool subsystem_ = false;  // the audio subsystem reference this player holds
    bool settled_ = false;
    bool silentLogged_ = false;
    std::vector<std::string> pending_;  // preloaded before the player settled
    SDL_AudioDeviceID device_ = 0;  // the open device, once settled; 0 if none (or not yet)
    float volume_ = 1;
    unsigned nextId_ = 1;
    std::unordered_map<std::string, std::vector<std::int16_t>> effects_;
};

}  // namespace
}  // namespace detail

std::unique_ptr<SoundPlayer> createSdlSoundPlayer() {
    return std::make_unique<detail::SdlSoundPlayer>();
}

}  // namespace vq
