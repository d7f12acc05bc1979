/*
 * Keeps one process-wide, mutex-guarded map from class names to decoding factories; registering a
 * name again replaces its factory.
 */
#include "foundation/NSCoder.h"

#include <map>
#include <mutex>

namespace {
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, NSCoder::Factory>& registry() {
    static std::map<std::string, NSCoder::Factory> r;
    return r;
}
}  // namespace

void NSCoder::registerClass(const std::string& className, Factory factory) {
    std::lock_guard lock(registryMutex());
    registry()[className] = std::move(factory);
}

const NSCoder::Factory* NSCoder::factoryForClass(const std::string& className) {
    std::lock_guard lock(registryMutex());
    auto it = registry().find(className);
    // Map nodes never move, so the pointer outlives the lock, but re-registering the name
    // overwrites what it points to.
    return it == registry().end() ? nullptr : &it->second;
}
