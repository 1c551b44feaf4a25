// The installed sound player, the play hook and the headless recorder.
#include "vq/audio.h"

namespace vq {

namespace {
struct AudioState {
    std::unique_ptr<SoundPlayer> player;
    PlayHook hook;
};

AudioState& state() {
    // Destroyed at exit, so that a real player closes its device.
    static AudioState s;
    return s;
}

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
}  // namespace

SoundPlayer::~SoundPlayer() = default;

SoundPlayer& SoundPlayer::instance() {
    AudioState& s = state();
    if (!s.player) s.player = std::make_unique<RecordingSoundPlayer>();
    return *s.player;
}

unsigned SoundPlayer::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                 float gain) {
    const unsigned id = doPlayEffect(file, loop, pitch, pan, gain);
    const PlayHook& hook = state().hook;
    if (hook) hook(file);
    return id;
}

void installSoundPlayer(std::unique_ptr<SoundPlayer> player) {
    AudioState& s = state();
    s.player.reset();  // the old player goes first: its destructor may halt shared channels
    s.player = player ? std::move(player) : std::make_unique<RecordingSoundPlayer>();
}

void setPlayHook(PlayHook hook) { state().hook = std::move(hook); }

void RecordingSoundPlayer::record(Request request) {
    if (requests_.size() >= kMaxRequests)
        requests_.erase(requests_.begin(), requests_.begin() + kMaxRequests / 2);
    requests_.push_back(std::move(request));
}

void RecordingSoundPlayer::setEffectsVolume(float volume) {
    volume_ = clamp01(volume);
    Request r;
    r.kind = Kind::SetVolume;
    r.volume = volume;
    record(std::move(r));
}

void RecordingSoundPlayer::preloadEffect(const std::string& file) {
    Request r;
    r.kind = Kind::Preload;
    r.file = file;
    record(std::move(r));
}

void RecordingSoundPlayer::stopAllEffects() {
    Request r;
    r.kind = Kind::StopAll;
    record(std::move(r));
}

unsigned RecordingSoundPlayer::doPlayEffect(const std::string& file, bool loop, float pitch,
                                            float pan, float gain) {
    Request r;
    r.kind = Kind::Play;
    r.file = file;
    r.loop = loop;
    r.pitch = pitch;
    r.pan = pan;
    r.gain = gain;
    const unsigned id = nextId_++;
    r.id = id;
    record(std::move(r));
    return id;
}

}  // namespace vq
