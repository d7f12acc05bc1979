#pragma once
// A shared library opened on its first use instead of at process start.
//
// A library linked the usual way is mapped and relocated, with everything it
// depends on, before main runs, whether the run ever calls it or not. The few
// functions the project calls of such a library (SDL's window, libcurl) are
// defined as forwarders that open it through a LazyLibrary on the first call.
// Opening is tried once per process, from whichever thread calls first; a
// library that cannot be opened stays unopened and every symbol of it answers
// null. Keep a LazyLibrary for the whole run (a never-freed static): the
// library is never closed, since its threads may run until the process ends.
#include <atomic>
#include <mutex>
#include <string>

namespace ns {

class LazyLibrary {
public:
    // The names are tried in order (the versioned soname first).
    LazyLibrary(const char* name, const char* fallbackName = nullptr);
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Opens the library if it is not yet open; null when it cannot be.
    void* handle();
    // Whether the library has been opened (without opening it).
    bool isOpen() const;
    // Null when the library cannot be opened or has no such symbol.
    void* symbol(const char* name);
    template <class F>
    F function(const char* name) {
        return reinterpret_cast<F>(symbol(name));
    }
    // Why the library cannot be opened (trying it if nobody has); empty when it is open.
    std::string error();

private:
    void open();

    const char* name_;
    const char* fallbackName_;
    void* handle_ = nullptr;
    std::string error_;
    std::once_flag once_;
    std::atomic<bool> open_{false};
};

}  // namespace ns

// In a forwarder of a library's function: `fn`, that function of `library` (a
// LazyLibrary) looked up once, typed as its declaration; null when the library
// cannot be opened or lacks it.
#define ZC_LAZY_FUNCTION(library, name) static const auto fn = (library).function<decltype(&name)>(#name)
