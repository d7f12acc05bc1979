#include "services/vnCrashLoggerHandlers.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>

namespace vncrash {
namespace {

// Texts fixed at installation. Plain arrays: the heap may be what broke.
constexpr size_t kPartSize = 2048;
char gBeforeTime[kPartSize];  // "buildVersion = ...;\n...systemVersion = ...;\ntimeSpent = "
char gBeforeReason[kPartSize];  // ";\nuid = ...;\nreason = "
size_t gBeforeTimeLength = 0;
size_t gBeforeReasonLength = 0;
timespec gStart{};
int gReportFd = -1;
std::atomic<bool> gInstalled{false};

// 0 until a handler starts writing; then the id of the thread that writes.
std::atomic<long> gWriter{0};

constexpr size_t kAltStackSize = 128 * 1024;
alignas(16) char gAltStack[kAltStackSize];

constexpr int kMaxFrames = 128;

void writeAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Decimal digits of `value`, at least `width` of them; answers the length.
size_t formatUnsigned(uint64_t value, int width, char* out) {
    char digits[24];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n < static_cast<size_t>(width) && n < sizeof digits) digits[n++] = '0';
    for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = '\0';
    return n;
}

size_t formatHex(uintptr_t value, char* out) {
    static const char kHex[] = "0123456789abcdef";
    char digits[2 * sizeof value];
    size_t n = 0;
    do {
        digits[n++] = kHex[value & 0xF];
        value >>= 4;
    } while (value > 0);
    out[0] = '0';
    out[1] = 'x';
    for (size_t i = 0; i < n; ++i) out[2 + i] = digits[n - 1 - i];
    out[2 + n] = '\0';
    return 2 + n;
}

// Appends `text` to `buffer` (zero-terminated) without passing `capacity`.
void append(char* buffer, size_t& length, size_t capacity, const char* text, size_t textLength) {
    if (length + 1 >= capacity) return;
    size_t room = capacity - 1 - length;
    size_t n = textLength < room ? textLength : room;
    std::memcpy(buffer + length, text, n);
    length += n;
    buffer[length] = '\0';
}

void append(char* buffer, size_t& length, size_t capacity, const std::string& text) {
    append(buffer, length, capacity, text.data(), text.size());
}

// Seconds since installation with two decimals, from single precision like the report asks.
size_t formatTimeSpent(char* out) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    double elapsed = static_cast<double>(now.tv_sec - gStart.tv_sec) +
                     static_cast<double>(now.tv_nsec - gStart.tv_nsec) / 1e9;
    float seconds = static_cast<float>(elapsed);
    if (!(seconds > 0.0f)) seconds = 0.0f;
    uint64_t hundredths = static_cast<uint64_t>(seconds * 100.0f + 0.5f);
    size_t n = formatUnsigned(hundredths / 100, 1, out);
    out[n++] = '.';
    n += formatUnsigned(hundredths % 100, 2, out + n);
    return n;
}

void writeReport(int fd, const char* date, const char* timeSpent, const char* reason, void* const* frames,
                 int frameCount) {
    writeText(fd, "date = ");
    writeText(fd, date);
    writeText(fd, ";\n");
    writeAll(fd, gBeforeTime, gBeforeTimeLength);
    writeText(fd, timeSpent);
    writeAll(fd, gBeforeReason, gBeforeReasonLength);
    writeText(fd, reason);
    writeText(fd, ";\nstackTrace = \n(\n");
    if (frameCount > 0) backtrace_symbols_fd(frames, frameCount, fd);
    writeText(fd, ");");
}

// Writes the report into the report file and to standard error. False when
// another crash is already being written (by this thread or another).
bool writeCrashReport(const char* reason) {
    long self = static_cast<long>(::syscall(SYS_gettid));
    long expected = 0;
    if (!gWriter.compare_exchange_strong(expected, self)) {
        // A crash inside the handler: let it die. Another thread crashing at
        // the same time waits for the first report to end the process.
        if (expected == self) return false;
        for (;;) ::pause();
    }
    void* frames[kMaxFrames];
    int frameCount = backtrace(frames, kMaxFrames);
    char date[32];
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    formatDate(wall.tv_sec, date);
    char timeSpent[32];
    formatTimeSpent(timeSpent);

    if (gReportFd >= 0) writeReport(gReportFd, date, timeSpent, reason, frames, frameCount);
    writeText(STDERR_FILENO, "vnCrashLogger: \n");
    writeReport(STDERR_FILENO, date, timeSpent, reason, frames, frameCount);
    writeText(STDERR_FILENO, "\n");
    return true;
}

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

void restoreDefault(int sig) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

void onSignal(int sig, siginfo_t* info, void*) {
    int savedErrno = errno;
    char reason[96];
    size_t length = 0;
    const char* name = signalName(sig);
    append(reason, length, sizeof reason, name, std::strlen(name));
    if (sig == SIGABRT || !info) {
        // abort() says all there is to say in the stack.
    } else if (info->si_code <= 0) {
        // Sent by kill() or raise(): there is no faulting address, only a sender.
        char pid[24];
        size_t n = formatUnsigned(static_cast<uint64_t>(info->si_pid), 1, pid);
        append(reason, length, sizeof reason, " sent by process ", 17);
        append(reason, length, sizeof reason, pid, n);
    } else {
        char address[2 + 2 * sizeof(uintptr_t) + 1];
        size_t n = formatHex(reinterpret_cast<uintptr_t>(info->si_addr), address);
        append(reason, length, sizeof reason, " at ", 4);
        append(reason, length, sizeof reason, address, n);
    }
    writeCrashReport(reason);
    // The default action ends the process: at once for a raised signal when
    // the handler returns, else when the faulting instruction runs again.
    restoreDefault(sig);
    errno = savedErrno;
    raise(sig);
}

[[noreturn]] void onTerminate() {
    const char* reason = "terminate called without an active exception";
    // The exception is still the one being handled here: rethrowing it needs
    // no allocation, unlike copying it out.
    if (abi::__cxa_current_exception_type()) {
        try {
            throw;
        } catch (const std::exception& e) {
            reason = e.what();
        } catch (...) {
            reason = "uncaught exception of an unknown type";
        }
    }
    writeCrashReport(reason);
    restoreDefault(SIGABRT);  // the report is written: abort without a second one
    std::abort();
}

void buildParts(const ReportParts& parts) {
    size_t n = 0;
    gBeforeTime[0] = '\0';
    for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"buildVersion = ", &parts.buildVersion},
                                     {"model = ", &parts.model},
                                     {"systemName = ", &parts.systemName},
                                     {"systemVersion = ", &parts.systemVersion}}) {
        append(gBeforeTime, n, kPartSize, key, std::strlen(key));
        append(gBeforeTime, n, kPartSize, *value);
        append(gBeforeTime, n, kPartSize, ";\n", 2);
    }
    append(gBeforeTime, n, kPartSize, "timeSpent = ", 12);
    gBeforeTimeLength = n;

    n = 0;
    gBeforeReason[0] = '\0';
    append(gBeforeReason, n, kPartSize, ";\nuid = ", 8);
    append(gBeforeReason, n, kPartSize, parts.uid);
    append(gBeforeReason, n, kPartSize, ";\nreason = ", 11);
    gBeforeReasonLength = n;
}

}  // namespace

bool installHandlers(const std::string& reportPath, const ReportParts& parts, const timespec& start) {
    int fd = ::open(reportPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (gReportFd >= 0) ::close(gReportFd);
    gReportFd = fd;
    buildParts(parts);
    gStart = start;

    // The first backtrace loads the unwinder; that must not happen inside a handler.
    void* frames[4];
    backtrace(frames, 4);

    stack_t altStack{};
    altStack.ss_sp = gAltStack;
    altStack.ss_size = kAltStackSize;
    sigaltstack(&altStack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kCrashSignals) sigaction(sig, &action, nullptr);
    // A closed socket must stay an error code, not the end of the game.
    signal(SIGPIPE, SIG_IGN);

    std::set_terminate(onTerminate);
    gInstalled = true;
    return true;
}

bool handlersInstalled() { return gInstalled; }

void formatDate(int64_t secondsSinceEpoch, char out[32]) {
    int64_t days = secondsSinceEpoch / 86400;
    int64_t rest = secondsSinceEpoch % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t year = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t day = doy - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) year += 1;
    if (year < 0) year = 0;  // dates before year 0 do not happen here
    if (year > 9999) year = 9999;

    size_t n = formatUnsigned(static_cast<uint64_t>(year), 4, out);
    out[n++] = '-';
    n += formatUnsigned(static_cast<uint64_t>(month), 2, out + n);
    out[n++] = '-';
    n += formatUnsigned(static_cast<uint64_t>(day), 2, out + n);
    out[n++] = ' ';
    n += formatUnsigned(static_cast<uint64_t>(rest / 3600), 2, out + n);
    out[n++] = ':';
    n += formatUnsigned(static_cast<uint64_t>(rest % 3600 / 60), 2, out + n);
    out[n++] = ':';
    n += formatUnsigned(static_cast<uint64_t>(rest % 60), 2, out + n);
    std::memcpy(out + n, " +0000", 7);
}

}  // namespace vncrash
