#pragma once
// Debug lines and where lines go. A line of NSLog or CCLOG is a warning or an
// error: what went wrong, always on standard error. A debug line (NSLogDebug,
// CCLOGDEBUG) says what the program is doing: on standard error only when
// verbose. Both go to the log file when one is set; an installed sink
// (foundation/Log.h) receives every line instead.
#include <string>

#include "foundation/Log.h"

namespace ns {
void logDebugLine(const std::string& line);
// Debug lines on standard error too; off unless the environment holds ZC_LOG=debug.
void setVerboseLogging(bool verbose);
bool verboseLogging();
// The file every line is appended to ("" for none). It is kept to a few MiB:
// past kLogFileLimit bytes it becomes "<path>.1" (replacing the one before)
// and a new file starts.
inline constexpr long kLogFileLimit = 1024 * 1024;
void setLogFile(const std::string& path);
}  // namespace ns

#define NSLogDebug(...) ::ns::logDebugLine(::ns::format(__VA_ARGS__))
#define CCLOGDEBUG(...) ::ns::logDebugLine(::ns::format(__VA_ARGS__))
