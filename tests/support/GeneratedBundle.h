#pragma once
// The bundle the build generates (ZC_BUNDLE_DIR overrides it).
#include <cstdlib>
#include <string>

inline std::string generatedBundle() {
    if (const char* env = std::getenv("ZC_BUNDLE_DIR"); env && *env) return env;
#ifdef ZC_GENERATED_BUNDLE_DIR
    return ZC_GENERATED_BUNDLE_DIR;
#else
    return "bundle";
#endif
}
