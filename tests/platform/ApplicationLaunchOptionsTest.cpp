// The command line of the game: the run modes and the script replay's options,
// with the combinations that make no sense refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UIApplication.h"

namespace {
// Holds both what LaunchOptions::parse returned and the error text it wrote. An empty error marks
// an accepted command line.
struct Parsed {
    LaunchOptions options;
    std::string error;
};

// Prepends a program name as argv[0], as a real command line has one, then builds a char* array
// that points into args. args is a by-value local, so those pointers stay valid until parse
// returns.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "cookie");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Parsed p;
    p.options = LaunchOptions::parse(int(argv.size()), argv.data(), &p.error);
    return p;
}
}  // namespace

TEST(ApplicationLaunchOptions, AcceptedCommandLines) {
    struct Case {
        std::vector<std::string> args;
        bool headless;
        long frames;
        std::string screenshot, script, out;
        int stats;
        bool verbose = false;
    };
    // Each row gives args, then headless, frames, screenshot, script, out, stats and an optional
    // verbose. frames is -1 in every row without --frames. The order of options does not matter,
    // as the "--out o --script s.txt --headless" row shows. --script is accepted without
    // --headless, and --screenshot and --stats can be combined with it.
    const Case cases[] = {
        {{}, false, -1, "", "", "", 0},
        {{"--headless", "--frames", "3", "--screenshot", "a.png"}, true, 3, "a.png", "", "", 0},
        {{"--stats"}, false, -1, "", "", "", 1},
        {{"--headless", "--script", "play.txt", "--out", "shots"}, true, -1, "", "play.txt", "shots", 0},
        {{"--script", "play.txt"}, false, -1, "", "play.txt", "", 0},
        {{"--out", "o", "--script", "s.txt", "--headless"}, true, -1, "", "s.txt", "o", 0},
        {{"--headless", "--script", "s.txt", "--screenshot", "end.png", "--stats"},
         true, -1, "end.png", "s.txt", "", 1},
        {{"--headless", "--script", "s.txt", "--verbose"}, true, -1, "", "s.txt", "", 0, true},
    };
    for (const Case& c : cases) {
        std::string line;
        // Joins the arguments with spaces, so a failing row shows its own command line in the
        // trace.
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        Parsed p = parse(c.args);
        EXPECT_EQ(p.error, "");
        EXPECT_EQ(p.options.headless, c.headless);
        EXPECT_EQ(p.options.frames, c.frames);
        EXPECT_EQ(p.options.screenshot, c.screenshot);
        EXPECT_EQ(p.options.script, c.script);
        EXPECT_EQ(p.options.out, c.out);
        EXPECT_EQ(p.options.stats, c.stats);
        EXPECT_EQ(p.options.verbose, c.verbose);
    }
}

TEST(ApplicationLaunchOptions, HelpAnywhereAsksOnlyForTheUsage) {
    // --help or -h wins even after a bad value ("--frames x") or an unknown option ("--replay"),
    // which RefusedCommandLines otherwise reports as errors.
    const std::vector<std::vector<std::string>> cases{
        {"--help"}, {"-h"}, {"--headless", "--help"}, {"--frames", "x", "--help"}, {"--replay", "-h"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        Parsed p = parse(args);
        EXPECT_EQ(p.error, "");
        EXPECT_TRUE(p.options.help);
    }
    // help is set only when it is asked for.
    EXPECT_FALSE(parse({"--headless"}).options.help);
}

TEST(ApplicationLaunchOptions, RefusedCommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // A missing value and an empty value give different messages: "--script" alone needs a value,
    // and an empty "--script" argument needs a file. --out is refused without --script, --frames
    // is refused with --script, and --frames must be a number above zero.
    const Case cases[] = {
        {{"--script"}, "--script needs a value"},
        {{"--out"}, "--out needs a value"},
        {{"--script", ""}, "--script needs a file"},
        {{"--script", "s.txt", "--out", ""}, "--out needs a folder"},
        {{"--out", "shots"}, "--out needs --script"},
        {{"--headless", "--script", "s.txt", "--frames", "10"},
         "--frames cannot be used with --script (the script ends the run)"},
        {{"--frames", "0"}, "--frames needs a positive number"},
        {{"--frames", "x"}, "--frames needs a positive number"},
        {{"--replay", "s.txt"}, "unknown option --replay"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        // Only the error text is compared. The options returned with a refused line are not
        // checked.
        EXPECT_EQ(parse(c.args).error, c.error);
    }
}
