#pragma once
// A fresh application home in a temporary folder for the life of the object,
// with the user defaults read anew from it; on the way out the defaults are
// dropped (before the folder goes) and the home is unset again.
#include <string>

#include "TempDir.h"
#include "foundation/AppPaths.h"
#include "foundation/NSUserDefaults.h"

class ScopedAppHome : public TempDir {
public:
    explicit ScopedAppHome(const std::string& prefix = "zc-test") : TempDir(prefix) {
        ns::setAppHomePath(str());
        NSUserDefaults::resetStandardUserDefaults();
    }
    ~ScopedAppHome() {
        NSUserDefaults::resetStandardUserDefaults();
        ns::setAppHomePath("");
    }
};
