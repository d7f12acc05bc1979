#pragma once
// Writes RGBA8 pixels as a PNG file.
#include <cstdint>
#include <string>

namespace ns {
// `rows` top to bottom unless bottomUp (GL read-back order). Answers false on
// any failure, with the reason (the system's error text) in `error`.
bool writePNG(const std::string& path, int width, int height, const uint8_t* rgba, bool bottomUp = false,
              std::string* error = nullptr);
}
