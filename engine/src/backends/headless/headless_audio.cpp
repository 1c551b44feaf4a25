// The headless sound player: plays nothing and writes down every request, for tests and the sim.
#include "vq/audio.h"

namespace vq {

namespace {
float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
}  // namespace

// A full list drops its older half in one go, so it never grows past kMaxRequests and the erase is
// not repeated for each request. What remains keeps its order, but its indices shift.
void RecordingSoundPlayer::record(Request request) {
    if (requests_.size() >= kMaxRequests)
        requests_.erase(requests_.begin(), requests_.begin() + kMaxRequests / 2);
    requests_.push_back(std::move(request));
}

void RecordingSoundPlayer::setEffectsVolume(float volume) {
    volume_ = clamp01(volume);
    Request r;
    r.kind = Kind::SetVolume;
    // The request keeps the volume as asked while volume_ holds the clamped one: 1.5 is recorded
    // as 1.5 and applied as 1.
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
    // The same id goes into the record and back to the caller, so the two can be matched.
    const unsigned id = nextId_++;
    r.id = id;
    record(std::move(r));
    return id;
}

}  // namespace vq
