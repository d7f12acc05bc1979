// The build's own word on the address sanitizer must match the runtime linked
// in: code that skips or poisons for it (record pools, fatal-signal tests)
// otherwise misbehaves under one compiler only.
#include <gtest/gtest.h>

#include "foundation/Sanitizers.h"

// Part of the sanitizer runtime's interface; null when no runtime is linked.
extern "C" void __asan_handle_no_return() __attribute__((weak));

TEST(Sanitizers, AddressSanitizerFlagMatchesTheLinkedRuntime) {
    const bool runtimeLinked = &__asan_handle_no_return != nullptr;
    EXPECT_EQ(ZC_ADDRESS_SANITIZER != 0, runtimeLinked);
}
