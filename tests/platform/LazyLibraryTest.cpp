/*
 * Tests that LazyLibrary opens nothing until a symbol is first asked for, then tries the main name
 * and the fallback name in turn. When neither opens, every lookup returns null and error() names
 * the last name tried. The second test checks that eight threads calling handle() at the same
 * moment all get one non-null handle.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/LazyLibrary.h"

namespace {
using VersionFn = const char* (*)();
}

TEST(LazyLibrary, OpensOnFirstUseTriesTheFallbackAndSaysWhyNot) {
    struct Case {
        const char* name;
        const char* fallback;
        bool opens;
    };
    const Case cases[] = {
        {"libz.so.1", nullptr, true},
        {"libzc-no-such-library.so.9", "libz.so.1", true},
        {"libzc-no-such-library.so.9", nullptr, false},
        {"libzc-no-such-library.so.9", "libzc-no-such-library.so.8", false},
    };
    for (const Case& c : cases) {
        // The trace names both library names, so a failing case shows which pair it was.
        SCOPED_TRACE(std::string(c.name) + " / " + (c.fallback ? c.fallback : "-"));
        ns::LazyLibrary library(c.name, c.fallback);
        EXPECT_FALSE(library.isOpen());  // asking does not open it
        auto version = library.function<VersionFn>("zlibVersion");
        EXPECT_EQ(library.isOpen(), c.opens);
        EXPECT_EQ(version != nullptr, c.opens);
        if (version) {
            EXPECT_EQ(std::string(version()).substr(0, 2), "1.");
        }
        // An unknown symbol gives null whether or not the library opened, and it leaves error()
        // empty when the library did open.
        EXPECT_EQ(library.symbol("zc_no_such_symbol"), nullptr);
        if (c.opens) {
            EXPECT_EQ(library.error(), "");
        } else {
            // With a fallback, the error must mention the fallback rather than the first name,
            // since the fallback was the last one tried.
            EXPECT_NE(library.error().find(c.fallback ? c.fallback : c.name), std::string::npos) << library.error();
        }
    }
}

TEST(LazyLibrary, ThreadsThatAskAtOnceShareOneOpening) {
    ns::LazyLibrary library("libz.so.1");
    std::vector<void*> found(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&library, &found, i] { found[i] = library.handle(); });
    for (std::thread& t : threads) t.join();
    EXPECT_NE(found[0], nullptr);
    // If two openings had raced, the set would hold two different handles.
    EXPECT_EQ(std::set<void*>(found.begin(), found.end()).size(), 1u);
}
