#pragma once
#include "foundation/NSObject.h"

namespace ns {

// One reference to an object, held by a block queued for later: it is given
// back when the block is destroyed, whether the block ran or was dropped
// unrun (a run loop cancelled, a queue torn down), so a dropped block never
// loses the object.
template <class T> class Retained {
public:
    explicit Retained(T* o) : o_(ns_retain(o)) {}
    Retained(const Retained& other) : o_(ns_retain(other.o_)) {}
    Retained(Retained&& other) noexcept : o_(other.o_) { other.o_ = nullptr; }
    Retained& operator=(const Retained&) = delete;
    ~Retained() { ns_release(o_); }
    T* get() const { return o_; }
    T* operator->() const { return o_; }

private:
    T* o_;
};

}  // namespace ns
