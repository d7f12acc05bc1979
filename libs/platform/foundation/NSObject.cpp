/*
 * Implements reference counting, the default copy, archive and description behaviour, and
 * autorelease pools per thread. Each thread keeps, in a thread_local, a stack of open pool scopes
 * and a base pool. autorelease appends to the innermost scope, or to the base pool when none is
 * open. Draining moves the list out before releasing, so objects autoreleased during the releases
 * land in a fresh list.
 */
#include "foundation/NSObject.h"

#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/Format.h"

NSObject::~NSObject() = default;

NSObject* NSObject::retain() {
    // Relaxed suffices: the caller already holds a reference, so the count cannot reach zero
    // meanwhile.
    refCount_.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void NSObject::release() {
    // Acquire-release makes other threads' writes to the object visible before the deleting thread
    // destroys it.
    uint32_t before = refCount_.fetch_sub(1, std::memory_order_acq_rel);
    NSAssert(before > 0, "release of an object that is already freed");
    if (before == 1) delete this;
}

NSObject* NSObject::autorelease() {
    NSAutoreleasePool::addObject(this);
    return this;
}

NSObject* NSObject::copyWithZone() const {
    NSAssert(false, ns::format("%s does not support copying", className().c_str()));
    return nullptr;
}

void NSObject::encodeWithCoder(NSCoder*) const {
    NSAssert(false, ns::format("%s does not support archiving", className().c_str()));
}

std::string NSObject::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangled buffer comes from malloc and is freed with std::free; on failure the mangled
    // name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    if (auto lt = name.find('<'); lt != std::string::npos) name.resize(lt);
    // The template part is cut first so that a "::" inside its arguments is ignored:
    // "ns::Foo<a::B>" becomes "ns::Foo", then "Foo".
    if (auto colons = name.rfind("::"); colons != std::string::npos) name = name.substr(colons + 2);
    return name;
}

std::string NSObject::description() const {
    return ns::format("<%s = %s>", className().c_str(), ns::hexAddress(this).c_str());
}

// ---------------------------------------------------------------------------

struct NSAutoreleasePool::Impl {
    std::vector<NSObject*> objects;
};

namespace {
struct PoolStack {
    std::vector<NSAutoreleasePool::Impl*> pools;
    NSAutoreleasePool::Impl base;
    ~PoolStack() {
        // At thread end, and for the main thread at exit (before static
        // objects are destroyed). Objects released here may autorelease
        // others: drain until quiet.
        while (!base.objects.empty()) {
            auto objs = std::move(base.objects);
            base.objects.clear();
            // Released once per entry, in the order they were added; an object autoreleased twice
            // is released twice.
            for (NSObject* o : objs) o->release();
        }
    }
};
PoolStack& stack() {
    thread_local PoolStack s;
    return s;
}
void drainImpl(NSAutoreleasePool::Impl* impl) {
    // Releasing can autorelease more objects into this same pool; those wait for the next drain.
    auto objs = std::move(impl->objects);
    impl->objects.clear();
    for (NSObject* o : objs) o->release();
}
}  // namespace

NSAutoreleasePool::NSAutoreleasePool() : impl_(new Impl) { stack().pools.push_back(impl_); }

NSAutoreleasePool::~NSAutoreleasePool() {
    auto& pools = stack().pools;
    // Objects released while draining may autorelease into this pool again.
    while (!impl_->objects.empty()) drainImpl(impl_);
    // Popped only when it is this thread's innermost pool.
    if (!pools.empty() && pools.back() == impl_) pools.pop_back();
    delete impl_;
}

void NSAutoreleasePool::drain() { drainImpl(impl_); }

void NSAutoreleasePool::addObject(NSObject* o) {
    auto& s = stack();
    // With no scope open, the object waits in the base pool, which drains only when the thread
    // ends.
    Impl* top = s.pools.empty() ? &s.base : s.pools.back();
    top->objects.push_back(o);
}

size_t NSAutoreleasePool::pendingCount() {
    auto& s = stack();
    return (s.pools.empty() ? s.base : *s.pools.back()).objects.size();
}
