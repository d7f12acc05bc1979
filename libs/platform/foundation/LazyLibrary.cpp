#include "foundation/LazyLibrary.h"

#include <dlfcn.h>

namespace ns {

LazyLibrary::LazyLibrary(const char* name, const char* fallbackName)
    : name_(name), fallbackName_(fallbackName) {}

void LazyLibrary::open() {
    // Lazy binding: only the functions the run calls are looked up. RTLD_LOCAL:
    // nothing loaded later binds to this library's symbols by accident.
    handle_ = dlopen(name_, RTLD_LAZY | RTLD_LOCAL);
    if (!handle_ && fallbackName_) handle_ = dlopen(fallbackName_, RTLD_LAZY | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : std::string("cannot open ") + name_;
    }
    open_.store(handle_ != nullptr, std::memory_order_release);
}

void* LazyLibrary::handle() {
    std::call_once(once_, [this] { open(); });
    return handle_;
}

bool LazyLibrary::isOpen() const { return open_.load(std::memory_order_acquire); }

void* LazyLibrary::symbol(const char* name) {
    void* h = handle();
    return h ? dlsym(h, name) : nullptr;
}

std::string LazyLibrary::error() {
    handle();
    return error_;
}

}  // namespace ns
