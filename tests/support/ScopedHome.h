#pragma once
// Points HOME (and XDG_CONFIG_HOME below it) at a folder for the life of the
// object, so nothing a test saves for the player (the photo album) lands in
// the real home.
#include <filesystem>

#include "ScopedEnv.h"

class ScopedHome {
public:
    explicit ScopedHome(const std::filesystem::path& home)
        : home_("HOME", home.string()), config_("XDG_CONFIG_HOME", (home / ".config").string()) {}

private:
    ScopedEnv home_;
    ScopedEnv config_;
};
