// The installed sound player and the play hook; a headless recorder until a platform installs
// its own player.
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

}  // namespace vq
