/*
 * Resolves a relative path through the main bundle: "sfx/hit.wav" is split at its last slash into
 * folder "sfx" and file "hit.wav", and looked up with an empty type.
 */
#include "CDUtilities.h"

#include "foundation/NSBundle.h"

std::string CDUtilities::fullPathFromRelativePath(const std::string& relPath) {
    if (!relPath.empty() && relPath[0] == '/') return relPath;
    std::string file = relPath;
    std::string folder;
    size_t slash = relPath.rfind('/');
    if (slash != std::string::npos) {
        file = relPath.substr(slash + 1);
        folder = relPath.substr(0, slash);
    }
    std::string found = NSBundle::mainBundle().pathForResource(file, "", folder);
    return found.empty() ? relPath : found;
}
