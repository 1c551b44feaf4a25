// Names of the layout nodes the code finds by name (button tables, lookups). The layouts carry
// exactly these names, odd spellings included; the comment says which code looks the node up.
#pragma once

#include <string>

namespace Marvok {
namespace GUIIDs {

inline const std::string BTN_PLAY_TAP = "btnPlayTap";  // main menu
inline const std::string BTN_PLAY_WAVE = "btnPlayWave";  // main menu
inline const std::string SPR_KNIFE = "sprKnife";  // not looked up
inline const std::string SPR_TARGET = "sprTarget";  // not looked up
inline const std::string TXT_SCORE = "txtScore";  // gameplay scene
inline const std::string NODE_SPAWN_POINT = "spawnPoinStart";  // tapping game
inline const std::string NODE_SPAWN_END = "spawnEnd";  // tapping game
inline const std::string NODE_DANCING_SPAWN_POINT = "dancingSpawnPoint";  // not looked up
inline const std::string NODE_KNIFE_SELCT = "nodeKnifePos";  // tapping game, knife selector
inline const std::string BTN_KNIFE_SEL_NEXT = "btnNext";  // knife selector
inline const std::string BTN_KNIFE_SEL_PREV = "btnPrev";  // knife selector
inline const std::string BTN_SELECT = "btnSelect";  // knife selector
inline const std::string TXT_KS_WATCH_AD = "watchAdTxt";  // knife selector
inline const std::string TXT_KS_CONFIRM = "confirmText";  // knife selector
inline const std::string NODE_TAPPING_GAME = "nodeTappingGame";  // gameplay scene
inline const std::string NODE_FRUIT_WAVE = "nodeFruitWave";  // gameplay scene
inline const std::string NODE_SPAWN = "spawnPoint";  // fruit wave (stem: an index is appended)
inline const std::string NODE_TOUCH_BORDER = "nodeTouchBorder";  // fruit wave
inline const std::string BTN_YES = "btnYes";  // quit confirmation
inline const std::string BTN_NO = "btnNo";  // quit confirmation
inline const std::string MAIN_NODE = "mainNode";  // the four in-game popups
inline const std::string BTN_RESUME = "btnResume";  // pause popup
inline const std::string BTN_SOUND = "btnSound";  // main menu, pause popup
inline const std::string SPR_SOUND = "sprSound";  // main menu, pause popup
inline const std::string BTN_QUIT = "btnQuit";  // pause popup, game over popup
inline const std::string BTN_REMATCH = "btnRematch";  // game over popup
inline const std::string NODE_LOADING = "nodeLoading";  // game over popup
inline const std::string BTN_PAUSE = "btnPause";  // gameplay scene
inline const std::string BTN_AD_CONTINUE = "btnVideoAd";  // game over popup
inline const std::string BTN_LEADERBOARD = "btnLeaderoard";  // main menu
inline const std::string BTN_CLOSE = "btnClose";  // knife selector
inline const std::string BTN_CONTINUE = "btnContinue";  // highscore popup
inline const std::string BTN_SHARE = "btnShare";  // highscore popup
inline const std::string NODE_UE_TAPPING_GAME = "NodeTappingGame";  // tutorial overlay
inline const std::string NODE_UE_FRUIT_WAVE = "NodeFruitWave";  // tutorial overlay
inline const std::string NODE_UE_HAND = "handIcon";  // tutorial overlay
inline const std::string NODE_UE_TAPPING_HAND_POS = "handTapPos";  // tutorial overlay
inline const std::string NODE_UE_FRUIT_WAVE_HAND_POS_END = "handTapPosEnd";  // tutorial overlay
inline const std::string NODE_HIGHSCORE_TITLE = "txtHighscore";  // not looked up
inline const std::string NODE_PREV_HIGHSCORE = "txtPrevHighscore";  // not looked up
inline const std::string TXT_PREV_HIGHSCORE_VALUE = "txtPrevHighscoreValue";  // highscore popup
inline const std::string NODE_CURR_HIGHSCORE = "txtCurrHighscore";  // not looked up
inline const std::string TXT_CURR_HIGHSCORE_VAL = "txtCurrHighscoreValue";  // highscore popup
inline const std::string SPR_MISS_FRUITS = "missFruit";  // fruit wave (stem: an index is appended)

}  // namespace GUIIDs
}  // namespace Marvok
