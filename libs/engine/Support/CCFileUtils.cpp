/*
 * Resolves resource names to files: a relative name is looked up in the main bundle, then, at
 * content scale 2 or on a tablet, a sibling whose name carries the active suffix is preferred when
 * it exists on disk. The ccpath helpers do the string work the suffix logic relies on, treating
 * only the final component's last non-leading dot as an extension. The two suffix strings are
 * shared, mutex-guarded state that the setters change and every lookup copies.
 * ccLoadFileIntoMemory separately reads a whole file through a replaceable allocator.
 */
#include "Support/CCFileUtils.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <utility>

#include "ccMacros.h"
#include "device/UIDevice.h"
#include "foundation/NSBundle.h"

namespace fs = std::filesystem;

namespace ccpath {
namespace {
// Keeps a lone "/" so the root survives: "a/b//" becomes "a/b", "///" becomes "/".
std::string trimmedTrailingSlashes(const std::string& p) {
    std::string s = p;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

size_t extensionDot(const std::string& s) {
    size_t slash = s.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = s.rfind('.');
    // A dot at the start of the name, or only in a folder, is no extension: ".profile" and
    // "a.d/file" both answer npos.
    if (dot == std::string::npos || dot <= nameStart) return std::string::npos;
    return dot;
}
}  // namespace

std::string lastPathComponent(const std::string& p) {
    std::string s = trimmedTrailingSlashes(p);
    size_t slash = s.rfind('/');
    // "a/b/" gives "b"; the root "/" is returned as itself rather than as an empty name.
    return slash == std::string::npos || s.size() == 1 ? s : s.substr(slash + 1);
}

std::string deletingLastPathComponent(const std::string& p) {
    std::string s = trimmedTrailingSlashes(p);
    size_t slash = s.rfind('/');
    if (slash == std::string::npos) return {};
    // "/a" keeps the root "/", while "/" and a bare "a" have no parent and answer "".
    if (slash == 0) return s.size() == 1 ? std::string{} : "/";
    return s.substr(0, slash);
}

std::string appendingPathComponent(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string pathExtension(const std::string& p) {
    std::string s = trimmedTrailingSlashes(p);
    size_t dot = extensionDot(s);
    return dot == std::string::npos ? std::string{} : s.substr(dot + 1);
}

std::string deletingPathExtension(const std::string& p) {
    std::string s = trimmedTrailingSlashes(p);
    size_t dot = extensionDot(s);
    return dot == std::string::npos ? s : s.substr(0, dot);
}
}  // namespace ccpath

using namespace ccpath;

namespace {
constexpr const char* kLoadFileSignature = "NSInteger ccLoadFileIntoMemory(const char *, unsigned char **)";

ccLoadFileMallocFunc mallocFunction = nullptr;

std::mutex suffixMutex;
std::string retinaSuffix = "-hd";
std::string tabletSuffix = "-ipad";

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool isTablet() { return UI_USER_INTERFACE_IDIOM_IS_PAD(); }

// A relative path known to the bundle becomes its full path; anything else is kept.
std::string resolvedInBundle(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    // The bundle is asked for the file name within the path's folder part, so "fonts/a.fnt"
    // searches for "a.fnt" with type "" in directory "fonts".
    std::string found = NSBundle::mainBundle().pathForResource(lastPathComponent(path), "", deletingLastPathComponent(path));
    return found.empty() ? path : found;
}
}  // namespace

ccLoadFileMallocFunc ccLoadFileSetMallocFunction(ccLoadFileMallocFunc function) {
    return std::exchange(mallocFunction, function);
}

long ccLoadFileIntoMemory(const char* path, unsigned char** out) {
    if (!out) {
        // The signature string is reported as the failing function's name.
        ns::assertionFailed(kLoadFileSignature, __FILE__, __LINE__, "ccLoadFileIntoMemory: invalid 'out' parameter");
        return -1;
    }
    *out = nullptr;
    if (!path) return -1;
    FILE* f = std::fopen(path, "rb");
    if (!f) return -1;

    // A directory opens fine here but has no contents to read.
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return -1;
    }
    // Unseekable files (pipes) cannot be measured.
    if (std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return -1;
    }
    long length = std::ftell(f);
    if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return -1;
    }
    // At least one byte, so an empty file still hands out a buffer to free.
    size_t bytes = length > 0 ? static_cast<size_t>(length) : 1;
    auto* buffer = static_cast<unsigned char*>(mallocFunction ? mallocFunction(bytes) : std::malloc(bytes));
    if (!buffer) {
        std::fclose(f);
        return -1;
    }
    size_t read = length > 0 ? std::fread(buffer, 1, static_cast<size_t>(length), f) : 0;
    std::fclose(f);
    // A short read discards the buffer with free(), which is why a replacement allocator must hand
    // out memory free() accepts.
    if (read != static_cast<size_t>(length)) {
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    return length;
}

std::string CCFileUtils::fullPathFromRelativePath(const char* relPath, ccResolutionType* resolutionType) {
    if (!relPath) {
        NSAssert(false, "CCFileUtils: Invalid path");
        if (resolutionType) *resolutionType = kCCResolutionUnknown;
        return {};
    }
    return fullPathFromRelativePath(std::string(relPath), resolutionType);
}

std::string CCFileUtils::fullPathFromRelativePath(const std::string& relPath, ccResolutionType* resolutionType) {
    NSAssert(!relPath.empty(), "CCFileUtils: Invalid path");
    if (relPath.empty()) {
        if (resolutionType) *resolutionType = kCCResolutionUnknown;
        return {};
    }
    std::string fullpath = resolvedInBundle(relPath);

    ccResolutionType type = kCCResolutioniPhone;
    std::string variant;
    // Retina is tried first, and the tablet suffix only when the scale is not 2; without a variant
    // the type stays kCCResolutioniPhone, even on a tablet.
    if (ccContentScaleFactor == 2.0f) {
        variant = getPathForSuffix(fullpath, retinaDisplaySuffix());
        if (!variant.empty()) type = kCCResolutioniPhoneRetinaDisplay;
    } else if (isTablet()) {
        variant = getPathForSuffix(fullpath, iPadSuffix());
        if (!variant.empty()) type = kCCResolutioniPad;
    }
    if (resolutionType) *resolutionType = type;
    return variant.empty() ? fullpath : variant;
}

std::string CCFileUtils::fullPathFromRelativePath(const char* relPath) { return fullPathFromRelativePath(relPath, nullptr); }

std::string CCFileUtils::fullPathFromRelativePath(const std::string& relPath) {
    return fullPathFromRelativePath(relPath, nullptr);
}

std::string CCFileUtils::getPathForSuffix(const std::string& path, const std::string& suffix) {
    if (suffix.empty()) return path;
    std::string base = deletingPathExtension(path);
    // A base name already containing the suffix anywhere, such as "hero-hd", is returned as is, so
    // the suffix is never doubled.
    if (lastPathComponent(base).find(suffix) != std::string::npos) return path;

    std::string ext = pathExtension(path);
    if (ext == "ccz" || ext == "gz") {
        // The variant of ball.pvr.ccz is ball-hd.pvr.ccz.
        ext = pathExtension(base) + "." + ext;
        base = deletingPathExtension(base);
    }
    // Example: "img/hero.png" with "-hd" checks "img/hero-hd.png"; a name without extension just
    // gets the suffix appended.
    std::string candidate = base + suffix;
    if (!ext.empty()) candidate += "." + ext;
    return fileExists(candidate) ? candidate : std::string{};
}

std::string CCFileUtils::removeSuffixFromPath(const std::string& suffix, const std::string& path) {
    if (suffix.empty()) return path;
    std::string name = lastPathComponent(path);
    if (name.find(suffix) == std::string::npos) return path;
    // Searching on from the erase position catches repeats: "x-hd-hd.png" finds "-hd" at 1,
    // becomes "x-hd.png", finds it at 1 again and ends as "x.png".
    for (size_t at = name.find(suffix); at != std::string::npos; at = name.find(suffix, at)) name.erase(at, suffix.size());
    return appendingPathComponent(deletingLastPathComponent(path), name);
}

std::string CCFileUtils::removeSuffixFromFile(const std::string& path) {
    // Mirrors the choice in fullPathFromRelativePath: the tablet suffix is removed only when the
    // scale is not 2.
    if (ccContentScaleFactor == 2.0f) return removeSuffixFromPath(retinaDisplaySuffix(), path);
    if (isTablet()) return removeSuffixFromPath(iPadSuffix(), path);
    return path;
}

void CCFileUtils::setRetinaDisplaySuffix(const std::string& suffix) {
    std::lock_guard lock(suffixMutex);
    retinaSuffix = suffix;
}

void CCFileUtils::setiPadSuffix(const std::string& suffix) {
    std::lock_guard lock(suffixMutex);
    tabletSuffix = suffix;
}

std::string CCFileUtils::retinaDisplaySuffix() {
    std::lock_guard lock(suffixMutex);
    // Returns a copy taken under the lock, so a concurrent setter cannot change the string while a
    // caller uses it.
    return retinaSuffix;
}

std::string CCFileUtils::iPadSuffix() {
    std::lock_guard lock(suffixMutex);
    return tabletSuffix;
}

bool CCFileUtils::fileExistsAtPathWithSuffix(const std::string& path, const std::string& suffix) {
    // The path is resolved in the bundle first, as fullPathFromRelativePath does, but the result
    // only says whether the suffixed file exists.
    return !getPathForSuffix(resolvedInBundle(path), suffix).empty();
}

bool CCFileUtils::iPadFileExistsAtPath(const std::string& path) { return fileExistsAtPathWithSuffix(path, iPadSuffix()); }

bool CCFileUtils::retinaDisplayFileExistsAtPath(const std::string& path) {
    return fileExistsAtPathWithSuffix(path, retinaDisplaySuffix());
}
