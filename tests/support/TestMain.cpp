// Every test binary: preconditions throw so their texts can be checked, and the
// application home is a fresh temporary folder so nothing leaks between runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "foundation/Assert.h"
#include "foundation/NSRunLoop.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ns::setMainThread();
    ns::setAssertionHandler(ns::throwingAssertionHandler);
    std::string tmpl = (std::filesystem::temp_directory_path() / "zc-home-XXXXXX").string();
    if (char* home = mkdtemp(tmpl.data())) setenv("ZC_APP_HOME", home, 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    int rc = RUN_ALL_TESTS();
    if (const char* home = getenv("ZC_APP_HOME")) {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    return rc;
}
