#pragma once
// The text of the precondition a call fails (the test binaries' handler throws
// it), or "(none)" when the call fails none.
#include <functional>
#include <string>

#include "foundation/Assert.h"

inline std::string preconditionText(const std::function<void()>& f) {
    try {
        f();
    } catch (const ns::PreconditionFailure& e) {
        return e.text;
    }
    return "(none)";
}
