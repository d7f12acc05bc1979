#pragma once
// Preconditions. A failed one is reported with the function, file, line and its
// exact text to the installed handler. The default handler logs and aborts;
// tests install one that throws PreconditionFailure so the texts can be checked.
#include <functional>
#include <stdexcept>
#include <string>

#include "foundation/Format.h"

namespace ns {
struct PreconditionFailure : std::logic_error {
    PreconditionFailure(std::string function, std::string file, int line, std::string text);
    std::string function;
    std::string file;
    int line;
    std::string text;
};

using AssertionHandler = std::function<void(const char* function, const char* file, int line, const std::string& text)>;

// Installs a handler and answers the previous one (an empty handler restores the default).
AssertionHandler setAssertionHandler(AssertionHandler handler);
// Handler that throws PreconditionFailure.
void throwingAssertionHandler(const char* function, const char* file, int line, const std::string& text);
void assertionFailed(const char* function, const char* file, int line, const std::string& text);
}  // namespace ns

// The text may be a plain string or a printf format with arguments.
#define NSAssert(cond, ...) \
    do { if (!(cond)) ::ns::assertionFailed(__PRETTY_FUNCTION__, __FILE__, __LINE__, ::ns::format(__VA_ARGS__)); } while (0)
#define CCAssert(cond, ...) NSAssert(cond, __VA_ARGS__)
#define NSCAssert(cond, ...) NSAssert(cond, __VA_ARGS__)
