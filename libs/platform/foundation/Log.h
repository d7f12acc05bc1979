#pragma once
// Logging to standard error. The engine's own lines carry the prefixes the
// rest of the system expects ("engine: ..."); tests can capture the lines.
#include <functional>
#include <string>

#include "foundation/Format.h"

namespace ns {
void logLine(const std::string& line);
// Installs a sink that receives every line instead of standard error; answers the previous one.
using LogSink = std::function<void(const std::string&)>;
LogSink setLogSink(LogSink sink);
}  // namespace ns

#define NSLog(...) ::ns::logLine(::ns::format(__VA_ARGS__))
#define CCLOG(...) ::ns::logLine(::ns::format(__VA_ARGS__))
#define CCLOGINFO(...) ::ns::logLine(::ns::format(__VA_ARGS__))
#define CCLOGERROR(...) ::ns::logLine(::ns::format(__VA_ARGS__))
#define CCLOGWARN(...) ::ns::logLine(::ns::format(__VA_ARGS__))
