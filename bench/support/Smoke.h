#pragma once
// The smoke run: ./test runs every benchmark once with ZC_BENCH_SMOKE set, to
// see that it still runs to the end, never how fast. Sizes shrink to the
// smallest of each list and repetitions to one.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace bench {

inline bool smoke() {
    static const bool on = [] {
        const char* v = std::getenv("ZC_BENCH_SMOKE");
        return v && *v && *v != '0';
    }();
    return on;
}

// The sizes to run: all of them, or only the first in a smoke run.
inline std::vector<int64_t> sizes(std::initializer_list<int64_t> all) {
    if (smoke() && all.size() > 0) return {*all.begin()};
    return all;
}

// The largest size of a range: `small` in a smoke run.
inline int64_t upTo(int64_t largest, int64_t small) { return smoke() ? small : largest; }

inline int repetitions(int n) { return smoke() ? 1 : n; }

}  // namespace bench
