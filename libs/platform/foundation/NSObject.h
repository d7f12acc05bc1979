#pragma once
// The object model: intrusive reference counting with an autorelease pool per thread.
//
// A new object starts with a count of 1 owned by its creator. retain() adds a
// reference, release() drops one and deletes the object at zero, autorelease()
// hands the reference to the innermost pool of this thread, which releases it
// when drained (the main loop drains one pool per pass). Factories (`create`,
// `node`, ...) hand out autoreleased objects; `new` + `init` hand out owned ones.
#include <atomic>
#include <cstdint>
#include <string>

class NSCoder;

class NSObject {
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    NSObject* retain();
    void release();
    NSObject* autorelease();
    uint32_t retainCount() const { return refCount_.load(std::memory_order_relaxed); }

    // A new object with a count of 1 owned by the caller. Classes that can be
    // copied override copyWithZone(); the default is a precondition failure.
    NSObject* copy() const { return copyWithZone(); }
    virtual NSObject* copyWithZone() const;

    // Archiving: classes that adopt the coding protocol override this.
    virtual void encodeWithCoder(NSCoder* coder) const;

    // "<ClassName = 0xADDRESS>" unless a class says more.
    virtual std::string description() const;
    // The dynamic class name, without namespaces or template noise.
    std::string className() const;

    // Per-frame call of objects registered with the scheduler.
    virtual void update(float dt) {}

protected:
    virtual ~NSObject();

private:
    std::atomic<uint32_t> refCount_{1};
};

// Typed helpers, safe on null like messages to nil.
template <class T> inline T* ns_retain(T* o) { if (o) o->retain(); return o; }
template <class T> inline T* ns_autorelease(T* o) { if (o) o->autorelease(); return o; }
inline void ns_release(NSObject* o) { if (o) o->release(); }
template <class T> inline T* ns_copy(const T* o) { return o ? static_cast<T*>(o->copy()) : nullptr; }

// Replaces a retained field: retains the new value before releasing the old one.
template <class T, class U> inline void ns_assign(T*& field, U* value) {
    if (field == value) return;
    if (value) value->retain();
    if (field) field->release();
    field = value;
}

#define CC_SAFE_RETAIN(p) do { if (p) (p)->retain(); } while (0)
#define CC_SAFE_RELEASE(p) do { if (p) (p)->release(); } while (0)
#define CC_SAFE_RELEASE_NULL(p) do { if (p) { (p)->release(); (p) = nullptr; } } while (0)

// A pool scope. Autoreleased objects go to the innermost pool of the calling
// thread; each thread also has an outer pool that is drained when it exits.
class NSAutoreleasePool {
public:
    NSAutoreleasePool();
    ~NSAutoreleasePool();
    NSAutoreleasePool(const NSAutoreleasePool&) = delete;
    NSAutoreleasePool& operator=(const NSAutoreleasePool&) = delete;

    // Releases what the pool holds now; the pool stays in place.
    void drain();
    static void addObject(NSObject* o);
    // Objects waiting in the innermost pool of this thread.
    static size_t pendingCount();

    struct Impl;

private:
    Impl* impl_;
};
