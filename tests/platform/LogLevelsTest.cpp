// Where log lines go when no test sink takes them: warnings and errors to the
// terminal, debug lines there only when verbose, every line to the log file,
// which is kept to a few MiB.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "foundation/LogLevels.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// No sink and standard error into a file, for the life of the object.
class Unsunk {
public:
    explicit Unsunk(const fs::path& errFile) {
        previous_ = ns::setLogSink(nullptr);
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~Unsunk() {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        ns::setLogFile("");
        ns::setVerboseLogging(false);
        ns::setLogSink(previous_);
    }

private:
    ns::LogSink previous_;
    int saved_ = -1;
};

}  // namespace

TEST(LogLevels, DebugLinesReachTheTerminalOnlyWhenVerboseAndTheFileAlways) {
    TempDir dir{"zc-log"};
    const fs::path err = dir.path() / "stderr", file = dir.path() / "cookie.log";
    {
        Unsunk quiet(err);
        ns::setVerboseLogging(false);
        ns::setLogFile(file.string());
        NSLog("UserData: could not write %s", "x");
        NSLogDebug("engine: \"%s\" rc=%d", "mainBG.png", 1);
        ns::setVerboseLogging(true);
        CCLOGDEBUG("said aloud");
    }
    EXPECT_EQ(slurp(err), "UserData: could not write x\nsaid aloud\n");
    EXPECT_EQ(slurp(file), "UserData: could not write x\nengine: \"mainBG.png\" rc=1\nsaid aloud\n");

    // A sink takes every line, debug ones included, and nothing reaches the file.
    std::vector<std::string> lines;
    ns::LogSink previous = ns::setLogSink([&](const std::string& l) { lines.push_back(l); });
    ns::setLogFile(file.string());
    NSLogDebug("heard");
    ns::setLogFile("");
    ns::setLogSink(previous);
    EXPECT_EQ(lines, std::vector<std::string>{"heard"});
    EXPECT_EQ(slurp(file), "UserData: could not write x\nengine: \"mainBG.png\" rc=1\nsaid aloud\n");
}

TEST(LogLevels, TheLogFileIsKeptToAFewMebibytes) {
    TempDir dir{"zc-log"};
    const fs::path file = dir.path() / "cookie.log";
    const std::string line(999, 'x');
    {
        Unsunk quiet(dir.path() / "stderr");
        ns::setLogFile(file.string());
        for (int i = 0; i < 3000; ++i) NSLogDebug("%s", line.c_str());  // about 3 MB
        NSLogDebug("the last line");
    }
    EXPECT_LE(fs::file_size(file), uintmax_t(ns::kLogFileLimit));
    EXPECT_LE(fs::file_size(dir.path() / "cookie.log.1"), uintmax_t(ns::kLogFileLimit));
    EXPECT_FALSE(fs::exists(dir.path() / "cookie.log.2"));
    const std::string text = slurp(file);
    EXPECT_EQ(text.substr(text.size() - 14), "the last line\n");
    EXPECT_EQ(fs::file_size(dir.path() / "stderr"), 0u);
}
