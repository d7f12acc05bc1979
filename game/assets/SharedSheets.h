#pragma once

// Sprite sheets that more than one scene draws from.
inline constexpr const char* kSheetShared = "sharedAssets";
inline constexpr const char* kSheetChooseDough = "chooseDoughScene";
