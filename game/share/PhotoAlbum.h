#pragma once
// The player's photo album on Linux: the pictures folder named by
// `xdg-user-dir PICTURES` when that program exists and the folder is set,
// else $HOME/Pictures. A run on a home of its own (ZC_APP_HOME, a replay's
// temporary home, the tests and benchmarks) keeps its album inside that home,
// as "Pictures", and never writes outside it. Pictures land there under names
// never used before.
#include <cstdint>
#include <string>
#include <vector>

class PhotoAlbum {
public:
    // The folder pictures go to; empty when neither source names one.
    static std::string picturesDirectory();
    // Writes the PNG bytes as a new file of the folder (made when missing).
    // Answers whether the whole picture was written; the path goes to savedPath.
    static bool savePNG(const std::vector<uint8_t>& png, std::string* savedPath = nullptr);
};
