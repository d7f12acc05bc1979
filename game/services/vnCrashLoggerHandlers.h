#pragma once
// The crash-time half of the crash logger: an uncaught-exception (terminate)
// handler and handlers for the fatal signals, which write one report into a
// file opened beforehand and let the process die.
//
// Everything they write is fixed at installation (device lines, user id, the
// file descriptor), so at crash time they only copy bytes, read the clock and
// walk the stack: no allocation, no locks, nothing that is not safe inside a
// signal handler. The file is read back by the logger at the next launch.
//
// SIGPIPE stays ignored and every other signal (SDL's SIGINT/SIGTERM among
// them) is left as it was.
#include <csignal>
#include <cstdint>
#include <ctime>
#include <string>

namespace vncrash {

// What a report says besides the crash itself.
struct ReportParts {
    std::string buildVersion;
    std::string model;
    std::string systemName;
    std::string systemVersion;
    std::string uid;
};

// Opens `reportPath` for writing (made empty), keeps `parts` and the start
// time (CLOCK_MONOTONIC), and installs the handlers for the process, with an
// alternate signal stack for the calling thread. Installing again only
// replaces the file and the texts. False when the file cannot be opened.
bool installHandlers(const std::string& reportPath, const ReportParts& parts, const timespec& start);
bool handlersInstalled();

// "2026-12-15 00:19:49 +0000": the date as the platform describes one, in UTC.
// Writes at most 26 bytes with the terminating zero; async-signal-safe.
void formatDate(int64_t secondsSinceEpoch, char out[32]);

// The fatal signals the handlers catch.
inline constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

}  // namespace vncrash
