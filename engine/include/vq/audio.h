// Sound effects. The game talks to one installed SoundPlayer: by default the headless recorder,
// which plays nothing and writes down every request (tests and the sim read it); platforms
// install the SDL player at start-up. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vq {

class SoundPlayer {
public:
    virtual ~SoundPlayer();

    // The installed player. It stays valid until the next installSoundPlayer() call, so install
    // before anything keeps the pointer (at start-up).
    static SoundPlayer& instance();

    // Master volume of the effects, clamped to [0, 1]; 1 until set.
    virtual void setEffectsVolume(float volume) = 0;
    virtual float effectsVolume() const = 0;
    // Loads the effect now so that the first play does not wait for the file.
    virtual void preloadEffect(const std::string& file) = 0;
    // Plays `file` (loaded on first use if not preloaded). pitch: 1 is the recorded pitch; pan: -1
    // left, 0 centre, 1 right; gain: 0 to 1, on top of the effects volume. Returns the id of the
    // playing effect, or 0 if nothing could be played. Calls the play hook.
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                        float pan = 0.0f, float gain = 1.0f);
    virtual void stopAllEffects() = 0;

protected:
    virtual unsigned doPlayEffect(const std::string& file, bool loop, float pitch, float pan,
                                  float gain) = 0;
};

// Replaces the installed player (the old one is destroyed). Null puts a fresh recorder back.
void installSoundPlayer(std::unique_ptr<SoundPlayer> player);

// Called with the file name of every play request that reaches the installed player, whichever
// it is. An empty function removes it.
using PlayHook = std::function<void(const std::string& file)>;
void setPlayHook(PlayHook hook);

// The headless player: plays nothing, records every request in order, and hands out ids counting
// up from 1. Keeps the latest kMaxRequests requests (older ones are dropped in halves) so that a
// long headless run does not grow without end.
class RecordingSoundPlayer : public SoundPlayer {
public:
    enum class Kind { SetVolume, Preload, Play, StopAll };
    struct Request {
        Kind kind;
        std::string file;  // Preload, Play
        bool loop = false;
        float pitch = 1, pan = 0, gain = 1;
        float volume = 1;  // SetVolume
        unsigned id = 0;   // Play
    };
    static constexpr std::size_t kMaxRequests = 4096;

    void setEffectsVolume(float volume) override;
    float effectsVolume() const override { return volume_; }
    void preloadEffect(const std::string& file) override;
    void stopAllEffects() override;

    const std::vector<Request>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

protected:
    unsigned doPlayEffect(const std::string& file, bool loop, float pitch, float pan,
                          float gain) override;

private:
    void record(Request request);

    std::vector<Request> requests_;
    float volume_ = 1;
    unsigned nextId_ = 1;
};

// The SDL player, on SDL's own audio. Opens the audio device; if none can be opened it falls back
// to SDL's "dummy" driver, logs "audio: no audio device (<reason>), running silent" once and
// carries on (plays still return ids). Files are found through FileUtils; a missing or undecodable file is
// logged once and its plays return 0. Effects play at their recorded pitch: pitch is ignored.
std::unique_ptr<SoundPlayer> createSdlSoundPlayer();

}  // namespace vq
