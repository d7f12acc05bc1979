/*
 * Keeps files read ahead in one process-wide map, keyed by full path and guarded by a single
 * mutex. read() fills the map on the calling thread: PVR archives are stored as inflated bytes,
 * and anything else as a decoded picture. readArchive() and decodePicture() each take an entry out
 * only if it is of their kind; otherwise they read the file themselves. An entry is therefore used
 * at most once, and forget() frees whatever was never taken.
 */
#include "CCTextureReadAhead.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "Support/CCFileUtils.h"
#include "Support/ZipUtils.h"

namespace CCTextureReadAhead {
namespace {

// One file's read: archive bytes or a decoded picture, chosen by archive; length stays -1 until an
// archive has been read.
struct Read {
    bool archive = false;
    unsigned char* bytes = nullptr;  // an archive's, malloc'ed
    long length = -1;
    CGImage image;  // a picture's
};

// Any thread: the texture cache's background loads read from its loading queue.
struct Store {
    std::mutex mutex;
    std::map<std::string, Read> reads;
};

Store& store() {
    // Never destroyed: a load may still ask while static objects go at exit.
    static auto* s = new Store();
    return *s;
}

// Whether the name ends in the suffix, in any case.
bool hasSuffixInAnyCase(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    // Compares the last n characters after tolower, so "Map.PVR.GZ" ends in ".gz" and also in
    // ".pvr.gz".
    return std::equal(s.end() - long(n), s.end(), suffix, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// The ending picks the reader: ".ccz" and ".gz" are inflated, anything else is loaded as it is;
// read() treats a negative length as failure, and *bytes is malloc'ed for the caller.
long readArchiveFile(const std::string& fullPath, unsigned char** bytes) {
    if (hasSuffixInAnyCase(fullPath, ".ccz")) return ccInflateCCZFile(fullPath.c_str(), bytes);
    if (hasSuffixInAnyCase(fullPath, ".gz")) return ccInflateGZipFile(fullPath.c_str(), bytes);
    return ccLoadFileIntoMemory(fullPath.c_str(), bytes);
}

// The read for this file, taken out of the store; false when there is none.
bool take(const std::string& fullPath, bool archive, Read* out) {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.reads.find(fullPath);
    // A read of the other kind under the same path stays stored, and the caller falls back to
    // reading the file itself.
    if (it == s.reads.end() || it->second.archive != archive) return false;
    *out = std::move(it->second);
    // A raw pointer is copied rather than moved, so the stored entry is cleared to leave the
    // caller as the only holder of the buffer.
    it->second.bytes = nullptr;
    s.reads.erase(it);
    return true;
}

void drop(Read& read) {
    std::free(read.bytes);
    read.bytes = nullptr;
}

}  // namespace

bool isArchivePath(const std::string& path) {
    return hasSuffixInAnyCase(path, ".pvr") || hasSuffixInAnyCase(path, ".pvr.gz") ||
           hasSuffixInAnyCase(path, ".pvr.ccz");
}

void read(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        // Stored under the full path of the name after removeSuffixFromFile, which is how the
        // texture cache later resolves the same name.
        const std::string key = CCFileUtils::removeSuffixFromFile(path);
        const std::string fullPath = CCFileUtils::fullPathFromRelativePath(key);
        if (fullPath.empty()) continue;
        Read r;
        r.archive = isArchivePath(key);
        bool ok;
        if (r.archive) {
            r.length = readArchiveFile(fullPath, &r.bytes);
            ok = r.length >= 0;
        } else {
            // Decoded with default ImageLimits; the device's limits are only applied when
            // decodePicture takes the picture.
            ok = ns::decodeImageFile(fullPath, r.image, nullptr, ns::ImageLimits{});
        }
        if (!ok) {
            // Read again when asked for, where the failure is told.
            drop(r);
            continue;
        }
        Store& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        // A path read twice keeps the newer read, and the older read's buffer is freed first so it
        // is not lost.
        auto [it, inserted] = s.reads.try_emplace(fullPath);
        if (!inserted) drop(it->second);
        it->second = std::move(r);
    }
}

long readArchive(const std::string& fullPath, unsigned char** bytes) {
    Read r;
    // The stored bytes pass to the caller, who frees them; without a stored read, the file is read
    // now.
    if (take(fullPath, true, &r)) {
        *bytes = r.bytes;
        return r.length;
    }
    return readArchiveFile(fullPath, bytes);
}

bool decodePicture(const std::string& fullPath, CGImage& image, std::string* error, const ns::ImageLimits& limits) {
    Read r;
    if (!take(fullPath, false, &r)) return ns::decodeImageFile(fullPath, image, error, limits);
    // A stored picture over the limits is refused without reading the file again; the refused
    // picture goes with r at the end of the call.
    if (!ns::withinImageLimits(r.image.width, r.image.height, limits, error)) {
        image = CGImage{};
        return false;
    }
    image = std::move(r.image);
    return true;
}

void forget() {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Read frees nothing itself, so each buffer is freed before the entries are cleared; pictures
    // go with their entries.
    for (auto& [path, r] : s.reads) drop(r);
    s.reads.clear();
}

size_t waiting() {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.reads.size();
}

}  // namespace CCTextureReadAhead
