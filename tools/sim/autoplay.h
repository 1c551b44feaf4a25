// The autoplay bot: plays whole games from the main menu through the real input path, as a good
// player would, and prints one line per game and a summary. Its scores show that both modes are
// fair and playable.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

class Sim;

// Plays `games` games of `mode` ("tapping" or "wave") on a started sim; `seed` drives the bot's
// own human errors. Returns the exit code.
int runAutoplay(Sim& sim, const std::string& mode, int games, std::uint32_t seed);

}  // namespace sim
