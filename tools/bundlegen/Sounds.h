#pragma once
// The game's sounds, synthesised: short effects and the looping tune
// "cookieBGM", written as 16-bit mono PCM WAV files with libsndfile.
#include <string>
#include <vector>

namespace bundlegen {

inline constexpr int kSampleRate = 22050;

// The samples of one sound file of soundEntries(), by file name.
std::vector<float> synthesize(const std::string& file);
// Writes every sound of the sound table, and the notification chime "bell.mp3"
// when libsndfile can encode MPEG here (answers whether it could).
void writeSound(const std::string& file);
bool writeNotificationBell();

}  // namespace bundlegen
