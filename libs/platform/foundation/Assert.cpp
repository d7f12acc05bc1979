/*
 * Keeps one process-wide assertion handler in a function-local static guarded by its own mutex,
 * and routes every failed precondition through it. assertionFailed copies the handler out under
 * the lock and calls it unlocked, so a handler may replace the handler without deadlocking. With
 * no handler installed it prints the failure to standard error and aborts.
 */
#include "foundation/Assert.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace ns {
// The message serves as what() through logic_error and is also kept in text, next to the location.
PreconditionFailure::PreconditionFailure(std::string fn, std::string f, int l, std::string t)
    : std::logic_error(t), function(std::move(fn)), file(std::move(f)), line(l), text(std::move(t)) {}

namespace {
std::mutex& handlerMutex() {
    static std::mutex m;
    return m;
}
AssertionHandler& handlerSlot() {
    static AssertionHandler h;
    return h;
}
}  // namespace

AssertionHandler setAssertionHandler(AssertionHandler handler) {
    std::lock_guard lock(handlerMutex());
    // The previous handler is answered so a test can put it back afterwards.
    return std::exchange(handlerSlot(), std::move(handler));
}

void throwingAssertionHandler(const char* function, const char* file, int line, const std::string& text) {
    throw PreconditionFailure(function, file, line, text);
}

void assertionFailed(const char* function, const char* file, int line, const std::string& text) {
    AssertionHandler h;
    {
        std::lock_guard lock(handlerMutex());
        h = handlerSlot();
    }
    if (h) {
        h(function, file, line, text);
        // If the handler returns instead of throwing, the failed check's caller carries on past
        // it.
        return;
    }
    std::fprintf(stderr, "*** Assertion failure in %s, %s:%d\n*** %s\n", function, file, line, text.c_str());
    std::fflush(stderr);
    std::abort();
}
}  // namespace ns
