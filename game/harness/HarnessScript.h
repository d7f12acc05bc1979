#pragma once
// Play-through scripts: plain text, one command per line, blank lines and
// lines starting with '#' ignored; outside `type`, a '#' after a blank starts
// a comment to the end of the line.
//
//   wait SECONDS               let the game run (60 frames a second)
//   frames N                   let the game run N frames
//   tap X Y                    a touch down and up at a point of the window (points)
//   drag X1 Y1 X2 Y2 SECONDS   a touch moved in a straight line, one move per frame
//   alert INDEX                answers the newest visible alert with that button
//   expect-alert TITLE         the newest visible alert must have the title (the rest of the line)
//   await-alert TITLE          lets the game run until the newest visible alert has the title
//   key NAME                   return, backspace or escape
//   type TEXT                  the rest of the line, typed as text
//   shot NAME.png [X Y W H]    writes the last frame (or the rectangle of it
//                              at X, Y of W x H points) into the output folder
//   expect-scene KEY           the scene manager's current scene must be KEY
//   await-scene KEY            lets the game run until the current scene is KEY
//   scene KEY                  changes to the scene registered under KEY
//   restart                    ends the game as the platform would and launches
//                              it again on the same home and device
//
// The await commands are for outcomes of work on other threads or servers (a
// download, a reply): frames pass as in a wait until the condition holds,
// and the command fails after kAwaitRealSeconds of real time without it.
//
// Parsing checks everything that can be checked without the game, so a long
// play-through does not fail late on a typing error.
#include <string>
#include <vector>

#include "foundation/CGGeometry.h"

namespace harness {

enum class ScriptOp {
    Wait, Frames, Tap, Drag, Alert, ExpectAlert, Key, Type, Shot, ExpectScene, Scene, Restart, AwaitAlert, AwaitScene
};

struct ScriptCommand {
    ScriptOp op = ScriptOp::Wait;
    int line = 0;          // 1-based line in the script
    double seconds = 0;    // wait, drag
    long count = 0;        // frames; the button index of alert
    CGPoint from{}, to{};  // tap (from), drag; a shot's rectangle: origin (from), size (to)
    bool region = false;   // a shot of a rectangle, not of the whole frame
    std::string text;      // key name, typed text, picture path, scene key, alert title
};

struct ScriptError {
    int line = 0;  // 0: not tied to a line
    std::string message;
    // "line 3: ..." (or the message alone).
    std::string describe() const;
};

// The longest wait one command may ask for, so a typing error cannot hang a run.
inline constexpr double kMaxScriptWaitSeconds = 3600;
inline constexpr long kFramesPerSecond = 60;
// How long an await lets real time pass before it fails: far beyond any
// outcome on loopback, even on a machine busy many times over.
inline constexpr double kAwaitRealSeconds = 60;

// Parses the whole script. On the first bad line answers false, `out` unspecified.
bool parseScript(const std::string& text, std::vector<ScriptCommand>* out, ScriptError* error);
// Parses one line; answers false with the reason when it is bad. A blank or
// comment line answers true and leaves `isCommand` false.
bool parseScriptLine(const std::string& line, ScriptCommand* out, bool* isCommand, std::string* error);

// Whether a picture path stays inside the output folder: relative, without
// ".." parts, naming a ".png" file. `why` gets the reason when not.
bool isSafeOutputPath(const std::string& path, std::string* why);

// Key names of `key` and the SDL key codes they send.
bool scriptKeyCode(const std::string& name, int* sdlKeyCode, int* sdlScanCode);

// Whether `text` is well-formed UTF-8.
bool isValidUtf8(const std::string& text);

}  // namespace harness
