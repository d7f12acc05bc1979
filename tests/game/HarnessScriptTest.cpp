// The play-through script language: what each line means, the lines refused
// with their reasons, line numbers of errors, and picture paths that would
// leave the output folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/HarnessScript.h"

using harness::ScriptCommand;
using harness::ScriptError;
using harness::ScriptOp;

// Fields an op does not use are expected at zero or empty, so each case also checks the parser
// leaves them at their defaults.
TEST(HarnessScript, ValidLines) {
    struct Case {
        std::string line;
        ScriptOp op;
        double seconds;
        long count;
        CGPoint from, to;
        std::string text;
    };
    // Text commands keep the rest of the line after one separating space: type keeps extra leading
    // and trailing spaces and a #, await-alert keeps what looks like a comment, expect-alert trims
    // spaces but keeps #; other commands drop a # comment, and a trailing \r is ignored.
    const Case cases[] = {
        {"wait 4.0", ScriptOp::Wait, 4.0, 0, {}, {}, ""},
        {"  wait\t0   # loading", ScriptOp::Wait, 0, 0, {}, {}, ""},
        {"wait 3600", ScriptOp::Wait, 3600, 0, {}, {}, ""},
        {"frames 12", ScriptOp::Frames, 0, 12, {}, {}, ""},
        {"frames 0", ScriptOp::Frames, 0, 0, {}, {}, ""},
        {"tap 160 240", ScriptOp::Tap, 0, 0, {160, 240}, {}, ""},
        {"tap 10.5 0\r", ScriptOp::Tap, 0, 0, {10.5f, 0}, {}, ""},
        {"drag 100 100 200 250 0.5", ScriptOp::Drag, 0.5, 0, {100, 100}, {200, 250}, ""},
        {"alert 0", ScriptOp::Alert, 0, 0, {}, {}, ""},
        {"alert 2 # the second button", ScriptOp::Alert, 0, 2, {}, {}, ""},
        {"expect-alert  Congratulations! ", ScriptOp::ExpectAlert, 0, 0, {}, {}, "Congratulations!"},
        {"expect-alert Zuli's #1 cookie", ScriptOp::ExpectAlert, 0, 0, {}, {}, "Zuli's #1 cookie"},
        {"key return", ScriptOp::Key, 0, 0, {}, {}, "return"},
        {"key backspace", ScriptOp::Key, 0, 0, {}, {}, "backspace"},
        {"key escape", ScriptOp::Key, 0, 0, {}, {}, "escape"},
        {"type Hello world", ScriptOp::Type, 0, 0, {}, {}, "Hello world"},
        {"type cookie #1  ", ScriptOp::Type, 0, 0, {}, {}, "cookie #1  "},
        {"type  Grüße, 饼干", ScriptOp::Type, 0, 0, {}, {}, " Grüße, 饼干"},
        {"shot start.png", ScriptOp::Shot, 0, 0, {}, {}, "start.png"},
        {"shot menu/Options.PNG", ScriptOp::Shot, 0, 0, {}, {}, "menu/Options.PNG"},
        {"shot ./a.png", ScriptOp::Shot, 0, 0, {}, {}, "./a.png"},
        {"shot eat/cookie.png 60 110.5 200 190", ScriptOp::Shot, 0, 0, {60, 110.5f}, {200, 190}, "eat/cookie.png"},
        {"expect-scene LoadingScene", ScriptOp::ExpectScene, 0, 0, {}, {}, "LoadingScene"},
        {"await-alert Download Failed  # not a comment", ScriptOp::AwaitAlert, 0, 0, {}, {},
         "Download Failed  # not a comment"},
        {"await-scene MainMenuScene # the menu", ScriptOp::AwaitScene, 0, 0, {}, {}, "MainMenuScene"},
        {"scene ChooseDoughScene # the first making scene", ScriptOp::Scene, 0, 0, {}, {}, "ChooseDoughScene"},
        {"restart   # on the same home", ScriptOp::Restart, 0, 0, {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptCommand cmd;
        bool isCommand = false;
        std::string error;
        // Success and whether the line held a command are reported separately; every case here is
        // a command.
        ASSERT_TRUE(harness::parseScriptLine(c.line, &cmd, &isCommand, &error)) << error;
        ASSERT_TRUE(isCommand);
        EXPECT_EQ(cmd.op, c.op);
        EXPECT_DOUBLE_EQ(cmd.seconds, c.seconds);
        EXPECT_EQ(cmd.count, c.count);
        EXPECT_EQ(cmd.from, c.from);
        EXPECT_EQ(cmd.to, c.to);
        EXPECT_EQ(cmd.text, c.text);
        // region is set only for a shot given a rectangle, with from holding its X and Y and to
        // its width and height.
        EXPECT_EQ(cmd.region, c.op == ScriptOp::Shot && c.to.x > 0);
    }
}

TEST(HarnessScript, BlankAndCommentLinesAreNotCommands) {
    // Blank, whitespace-only, comment and lone \r lines parse without error but are not commands;
    // isCommand starts true so the test sees it cleared.
    for (const std::string line : {"", "   ", "\t", "# a comment", "   # indented comment", "\r"}) {
        SCOPED_TRACE("[" + line + "]");
        ScriptCommand cmd;
        bool isCommand = true;
        std::string error;
        EXPECT_TRUE(harness::parseScriptLine(line, &cmd, &isCommand, &error));
        EXPECT_FALSE(isCommand);
    }
}

TEST(HarnessScript, RefusedLines) {
    struct Case {
        std::string line, error;
    };
    // Command names are case-sensitive; a number must be the whole word, so 1s is refused, and nan
    // and inf too though strtod accepts them; a frame count too big to hold is reported as not a
    // whole number rather than out of range; each malformed byte sequence after type gets the same
    // message.
    const Case cases[] = {
        {"jump 1", "unknown command \"jump\""},
        {"Wait 1", "unknown command \"Wait\""},
        {"wait", "usage: wait SECONDS"},
        {"wait 1 2", "usage: wait SECONDS"},
        {"wait soon", "\"soon\" is not a number"},
        {"wait 1s", "\"1s\" is not a number"},
        {"wait -1", "seconds must be between 0 and 3600"},
        {"wait 3601", "seconds must be between 0 and 3600"},
        {"wait nan", "\"nan\" is not a number"},
        {"wait inf", "\"inf\" is not a number"},
        {"frames 1.5", "\"1.5\" is not a whole number"},
        {"frames -2", "frames must be between 0 and 216000"},
        {"frames 99999999999999999999", "\"99999999999999999999\" is not a whole number"},
        {"tap 160", "usage: tap X Y"},
        {"tap 160 240 1", "usage: tap X Y"},
        {"tap x 240", "\"x\" is not a number"},
        {"tap -1 240", "points must not be negative"},
        {"drag 1 2 3 4", "usage: drag X1 Y1 X2 Y2 SECONDS"},
        {"drag 1 2 3 4 -0.5", "seconds must be between 0 and 3600"},
        {"alert", "usage: alert INDEX"},
        {"alert -1", "the button index must be 0 or more"},
        {"alert first", "\"first\" is not a whole number"},
        {"key", "usage: key return|backspace|escape"},
        {"key enter", "unknown key \"enter\" (return, backspace or escape)"},
        {"type", "usage: type TEXT"},
        {"type ", "usage: type TEXT"},
        {"type \xC3\x28", "the text to type is not UTF-8"},
        {"type \xED\xA0\x80", "the text to type is not UTF-8"},
        {"type \xC0\xAF", "the text to type is not UTF-8"},
        {"type abc\xE2\x82", "the text to type is not UTF-8"},
        {"shot", "usage: shot NAME.png [X Y W H]"},
        {"shot a.png b.png", "usage: shot NAME.png [X Y W H]"},
        {"shot a.png 1 2 3", "usage: shot NAME.png [X Y W H]"},
        {"shot a.png 1 2 0 5", "the rectangle must not be empty"},
        {"shot a.png 1 2 5 -5", "points must not be negative"},
        {"shot a.png 1 2 wide 5", "\"wide\" is not a number"},
        {"shot picture.jpg", "\"picture.jpg\" is not a .png file name"},
        {"shot .png", "\".png\" is not a .png file name"},
        {"shot shots/", "\"shots/\" is not a .png file name"},
        {"expect-scene", "usage: expect-scene KEY"},
        {"expect-alert   ", "usage: expect-alert TITLE"},
        {"await-alert", "usage: await-alert TITLE"},
        {"await-scene", "usage: await-scene KEY"},
        {"await-scene A B", "usage: await-scene KEY"},
        {"scene", "usage: scene KEY"},
        {"scene A B", "usage: scene KEY"},
        {"restart now", "usage: restart"},
    };
    // The message is compared whole, so any change in wording fails here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptCommand cmd;
        bool isCommand = false;
        std::string error;
        EXPECT_FALSE(harness::parseScriptLine(c.line, &cmd, &isCommand, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(HarnessScript, PicturePathsMustStayInTheOutputFolder) {
    struct Case {
        std::string path;
        bool safe;
        std::string why;
    };
    // Only a whole .. component leaves the folder: names merely holding dots pass, while
    // shots/../a.png is refused though it would end inside; the NUL case is built with an explicit
    // length, since a literal would stop at the NUL.
    const Case cases[] = {
        {"a.png", true, ""},
        {"deep/er/a.png", true, ""},
        {"a..b.png", true, ""},
        {"..a.png", true, ""},
        {"/tmp/a.png", false, "\"/tmp/a.png\" is absolute; pictures go into the output folder"},
        {"../a.png", false, "\"../a.png\" leaves the output folder"},
        {"shots/../../a.png", false, "\"shots/../../a.png\" leaves the output folder"},
        {"shots/../a.png", false, "\"shots/../a.png\" leaves the output folder"},
        {"..", false, "\"..\" leaves the output folder"},
        {"", false, "the picture needs a name"},
        {std::string("a\0.png", 6), false, "the picture's name holds a NUL character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        // why stays empty for accepted paths.
        EXPECT_EQ(harness::isSafeOutputPath(c.path, &why), c.safe);
        EXPECT_EQ(why, c.why);
    }
    ScriptCommand cmd;
    bool isCommand = false;
    std::string error;
    // shot lines are checked with the same rule while parsing, before anything runs.
    EXPECT_FALSE(harness::parseScriptLine("shot ../../etc/x.png", &cmd, &isCommand, &error));
    EXPECT_EQ(error, "\"../../etc/x.png\" leaves the output folder");
}

TEST(HarnessScript, WholeScriptKeepsLineNumbersAndStopsAtTheFirstBadLine) {
    const std::string script =
        "# launch and look\n"
        "wait 4.0\n"
        "\n"
        "tap 160 240\r\n"
        "shot first.png";
    std::vector<ScriptCommand> commands;
    ScriptError error;
    ASSERT_TRUE(harness::parseScript(script, &commands, &error)) << error.describe();
    ASSERT_EQ(commands.size(), 3u);
    // Line numbers count blank and comment lines too.
    EXPECT_EQ(commands[0].line, 2);
    EXPECT_EQ(commands[1].line, 4);
    EXPECT_EQ(commands[1].from, CGPointMake(160, 240));
    EXPECT_EQ(commands[2].line, 5);
    EXPECT_EQ(commands[2].text, "first.png");

    EXPECT_FALSE(harness::parseScript("wait 1\nframes 2\ntap 1\nbogus\n", &commands, &error));
    EXPECT_EQ(error.line, 3);
    EXPECT_EQ(error.message, "usage: tap X Y");
    EXPECT_EQ(error.describe(), "line 3: usage: tap X Y");

    // commands still held results from the earlier parses; the empty result shows parseScript
    // replaces what it held.
    ASSERT_TRUE(harness::parseScript("", &commands, &error));
    EXPECT_TRUE(commands.empty());
}
