#pragma once
// Pictures read and decoded before they are asked for, when GL may not exist
// yet: a launch reads its first scene's pictures while the GL driver loads in
// the background, and the texture loads (the cache's, PVR archives') take what
// was read instead of reading the file again. Each file is taken once; a file
// that could not be read ahead is simply read again when asked for, and says
// why then. The device's limits are applied when a picture is taken.
#include <cstddef>
#include <string>
#include <vector>

#include "image/ImageDecoder.h"

namespace CCTextureReadAhead {

// Reads the files now, on the calling thread. Paths as the texture cache is
// given them: the screen's resolution suffix is looked for the same way.
void read(const std::vector<std::string>& paths);

// Whether the texture loads read the file as a PVR archive (by its name, in any case).
bool isArchivePath(const std::string& path);

// How texture loads read a file: a texture archive's bytes, inflated when the
// name ends in .ccz or .gz (malloc'ed, for the caller to free; the length, or
// -1 when it cannot be read), and a picture decoded within the limits.
long readArchive(const std::string& fullPath, unsigned char** bytes);
bool decodePicture(const std::string& fullPath, CGImage& image, std::string* error, const ns::ImageLimits& limits);

// Drops what was read and never taken.
void forget();
// Files read ahead and not taken yet.
size_t waiting();

}  // namespace CCTextureReadAhead
