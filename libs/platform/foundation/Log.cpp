/*
 * Routes every log line through one heap-allocated state that is never destroyed, so threads still
 * logging during exit find it alive. A line goes either to an installed sink, which is called
 * outside the lock, or to the log file and to standard error. Debug lines skip standard error
 * unless verbose is on. The file rotates by size: when the next line would pass kLogFileLimit, the
 * file is renamed with a ".1" suffix and a fresh one is started.
 */
#include "foundation/Log.h"
#include "foundation/LogLevels.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace ns {
namespace {
struct LogState {
    std::mutex mutex;
    LogSink sink;
    // Read once from ZC_LOG when the state is first created; only the exact value "debug" turns it
    // on.
    bool verbose = [] {
        const char* level = std::getenv("ZC_LOG");
        return level && std::strcmp(level, "debug") == 0;
    }();
    std::string filePath;
    std::FILE* file = nullptr;
    long fileSize = 0;
};

LogState& state() {
    static LogState* s = new LogState();  // lines may come from threads still running at exit
    return *s;
}

// Under the state's lock.
void closeFile(LogState& s) {
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.fileSize = 0;
}

bool openFile(LogState& s, const char* mode) {
    s.file = std::fopen(s.filePath.c_str(), mode);
    if (!s.file) return false;
    std::fseek(s.file, 0, SEEK_END);
    // The size starts from the existing length, so lines from earlier runs count toward rotation.
    s.fileSize = std::ftell(s.file);
    return true;
}

void writeToFile(LogState& s, const std::string& line) {
    if (!s.file) return;
    // An empty file accepts even an oversize line instead of rotating again and again. With the 1
    // MiB limit, a file at 1048000 bytes rotates before a 600-character line.
    if (s.fileSize > 0 && s.fileSize + long(line.size()) + 1 > kLogFileLimit) {
        closeFile(s);
        std::rename(s.filePath.c_str(), (s.filePath + ".1").c_str());
        // Mode "w" starts the new file empty. If reopening fails, file output stops until
        // setLogFile is called again.
        if (!openFile(s, "we")) return;
    }
    std::fprintf(s.file, "%s\n", line.c_str());
    std::fflush(s.file);
    s.fileSize += long(line.size()) + 1;
}

void emit(const std::string& line, bool debug) {
    LogState& s = state();
    LogSink sink;
    {
        std::lock_guard lock(s.mutex);
        // The sink is copied out and called after unlocking, so a slow sink does not hold up other
        // threads and may call setLogSink itself.
        sink = s.sink;
        if (!sink) {
            writeToFile(s, line);
            if (!debug || s.verbose) std::fprintf(stderr, "%s\n", line.c_str());
            return;
        }
    }
    sink(line);
}
}  // namespace

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(state().mutex);
    return std::exchange(state().sink, std::move(sink));
}

void setVerboseLogging(bool verbose) {
    std::lock_guard lock(state().mutex);
    state().verbose = verbose;
}

bool verboseLogging() {
    std::lock_guard lock(state().mutex);
    return state().verbose;
}

void setLogFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // Asking for the file already open does nothing; the same path with no file open tries to open
    // it again.
    if (path == s.filePath && (s.file || path.empty())) return;
    closeFile(s);
    s.filePath = path;
    // Append mode keeps earlier lines. On failure the path is forgotten, so later lines go only to
    // standard error.
    if (!path.empty() && !openFile(s, "ae")) {
        std::fprintf(stderr, "cannot write the log file %s: %s\n", path.c_str(), std::strerror(errno));
        s.filePath.clear();
    }
}

void logLine(const std::string& line) { emit(line, false); }
void logDebugLine(const std::string& line) { emit(line, true); }
}  // namespace ns
