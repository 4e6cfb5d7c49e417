#pragma once
// `--level ID`: the battle the scripts enter plays game level ID instead of the one they name.
// The scripts' own entry call stays as it is; only the level in its argument table changes, so a
// designer can try any level of the content without editing its scripts.
#include <cstdint>

namespace horde::app {

// Installs, for every script environment made after the call, a wrapper around
// Core.BattleModule.EnterBattle and ResetGame that sets the table's gameLevelId to `level`.
// Call after the Wiring is built (it clears the installers) and before the first frame.
void InstallLevelOverride(int32_t level);

}  // namespace horde::app
