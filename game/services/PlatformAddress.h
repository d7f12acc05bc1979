#pragma once
// Addresses of the platform server's scripts: the base address of the server
// settings, then "varnelPlatform", then the script name.
#include <string>

std::string platformScriptAddress(const std::string& script);
