#pragma once
// Resource paths: relative names are looked up in the bundle, and on double
// resolution screens (or tablets at scale 1) a "-hd" ("-ipad") variant of the
// file is taken instead when it exists. An empty string in a returned path
// stands for "no path".
#include <cstddef>
#include <cstdint>
#include <string>

// Which variant of a file was found. Textures made from raw pixels use Unknown.
using ccResolutionType = int32_t;
inline constexpr ccResolutionType kCCResolutionUnknown = 0;
inline constexpr ccResolutionType kCCResolutioniPhone = 1;
inline constexpr ccResolutionType kCCResolutioniPhoneRetinaDisplay = 2;
inline constexpr ccResolutionType kCCResolutioniPad = 3;

// Reads a whole file into a new malloc buffer that the caller frees. Answers the
// length, or -1 with *out set to NULL (missing, unreadable or not a regular file).
long ccLoadFileIntoMemory(const char* path, unsigned char** out);

// Allocator used by ccLoadFileIntoMemory; it must hand out memory that free()
// releases. Answers the previous one; nullptr restores malloc. For tests.
using ccLoadFileMallocFunc = void* (*)(size_t);
ccLoadFileMallocFunc ccLoadFileSetMallocFunction(ccLoadFileMallocFunc function);

// Path strings with the bundle's semantics: '/' separators, trailing slashes
// ignored, and an extension is what follows the last dot of the last
// component (not a leading one).
namespace ccpath {
std::string lastPathComponent(const std::string& path);
std::string deletingLastPathComponent(const std::string& path);
std::string appendingPathComponent(const std::string& folder, const std::string& name);
std::string pathExtension(const std::string& path);
std::string deletingPathExtension(const std::string& path);
}  // namespace ccpath

class CCFileUtils {
public:
    CCFileUtils() = delete;

    // A null (or empty) path is a precondition failure. `resolutionType` may be null.
    static std::string fullPathFromRelativePath(const char* relPath, ccResolutionType* resolutionType);
    static std::string fullPathFromRelativePath(const std::string& relPath, ccResolutionType* resolutionType);
    static std::string fullPathFromRelativePath(const char* relPath);
    static std::string fullPathFromRelativePath(const std::string& relPath);

    // The suffixed path when that file exists, the path itself when there is
    // nothing to add (empty suffix, name already suffixed), else "".
    static std::string getPathForSuffix(const std::string& path, const std::string& suffix);
    // Removes every occurrence of the suffix from the file name (not the folders).
    static std::string removeSuffixFromPath(const std::string& suffix, const std::string& path);
    // Removes the suffix that is active for this screen, if any.
    static std::string removeSuffixFromFile(const std::string& path);

    static void setRetinaDisplaySuffix(const std::string& suffix);
    static void setiPadSuffix(const std::string& suffix);
    static std::string retinaDisplaySuffix();
    static std::string iPadSuffix();

    static bool fileExistsAtPathWithSuffix(const std::string& path, const std::string& suffix);
    static bool iPadFileExistsAtPath(const std::string& path);
    static bool retinaDisplayFileExistsAtPath(const std::string& path);
};
