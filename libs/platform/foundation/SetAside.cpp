/*
 * Moves an unusable file to the first free name among path.unreadable, path.unreadable-2 and so on
 * up to -1000, and returns that name.
 */
#include "foundation/SetAside.h"

#include "foundation/NSFileManager.h"

namespace ns {

std::string setAsideUnreadable(const std::string& path, std::string* error) {
    NSFileManager& fm = NSFileManager::defaultManager();
    for (int n = 1; n <= 1000; ++n) {
        std::string target = path + ".unreadable" + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (fm.fileExistsAtPath(target)) continue;
        // A failed move gives up rather than trying the next name.
        return fm.moveItemAtPath(path, target, error) ? target : std::string();
    }
    if (error) *error = "every name beside it is taken";
    return {};
}

}  // namespace ns
