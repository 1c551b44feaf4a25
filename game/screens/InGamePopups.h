// The screens that a game opens over itself, handed to the gameplay scene's popup table.
#pragma once

namespace screens {

// Fills the gameplay scene's table (gameplay/GamePopups.h) with the pause popup, the game over
// popup, the highscore popup and the tutorial overlay. Before any game: at launch, and in tests
// that run games without the application.
void installInGamePopups();

}  // namespace screens
