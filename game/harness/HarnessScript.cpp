/*
 * Turns replay script text into ScriptCommand values, checking each argument's form and range
 * before anything runs. parseScript splits the text on newlines and passes each line to
 * parseScriptLine, which skips blank and '#' lines, reads the command word and fills one command.
 * The first bad line stops parsing and is reported with its line number. The UTF-8, picture-name
 * and key-name checks sit outside the anonymous namespace, so code elsewhere can apply the same
 * rules.
 */
#include "harness/HarnessScript.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace harness {
namespace {

// Only space and tab separate words; a '\r' counts as part of a word, which is why parseScriptLine
// strips a trailing one first.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Runs of blanks count as one separator and blanks at either end give no empty word, so "  tap 1
// 2 " yields "tap", "1", "2".
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isBlank(s[i])) ++i;
        size_t start = i;
        while (i < s.size() && !isBlank(s[i])) ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// from_chars must consume the whole word, so "1.5x" fails at 'x' and "+1" fails because from_chars
// takes no leading plus; "inf" and "nan" parse but are refused by the isfinite check.
bool parseNumber(const std::string& word, double* out, std::string* error) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, *out);
    if (ec != std::errc() || ptr != end || !std::isfinite(*out)) {
        *error = "\"" + word + "\" is not a number";
        return false;
    }
    return true;
}

// "3.0" stops at '.' and is refused; a value beyond long's range makes from_chars report an error.
bool parseWhole(const std::string& word, long* out, std::string* error) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, *out);
    if (ec != std::errc() || ptr != end) {
        *error = "\"" + word + "\" is not a whole number";
        return false;
    }
    return true;
}

// Both ends are allowed: 0 and kMaxScriptWaitSeconds pass, while -0.5 fails.
bool parseSeconds(const std::string& word, double* out, std::string* error) {
    if (!parseNumber(word, out, error)) return false;
    if (*out < 0 || *out > kMaxScriptWaitSeconds) {
        *error = "seconds must be between 0 and " + std::to_string(long(kMaxScriptWaitSeconds));
        return false;
    }
    return true;
}

// Both coordinates are parsed before the sign check, so a malformed y is reported even when x is
// negative.
bool parsePoint(const std::string& x, const std::string& y, CGPoint* out, std::string* error) {
    double px = 0, py = 0;
    if (!parseNumber(x, &px, error) || !parseNumber(y, &py, error)) return false;
    if (px < 0 || py < 0) {
        *error = "points must not be negative";
        return false;
    }
    *out = CGPointMake(float(px), float(py));
    return true;
}

// Always answers false, so a caller can return the result directly.
bool usage(const char* text, std::string* error) {
    *error = std::string("usage: ") + text;
    return false;
}

}  // namespace

// A line of 0 or less means no line is known, and only the bare message is shown.
std::string ScriptError::describe() const {
    return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

// The lead byte gives the number of continuation bytes; kSmallest, indexed by that count, is the
// smallest code point that length may encode. For example, C0 80 decodes to 0, which is below
// 0x80, so it is refused as overlong.
bool isValidUtf8(const std::string& text) {
    static const unsigned kSmallest[] = {0, 0x80, 0x800, 0x10000};
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07;
        } else {
            // Stray continuation bytes (80 to BF) and lead bytes F8 and above land here.
            return false;
        }
        // A sequence needs bytes i through i+extra. A lone "\xC3" has size 1, i 0 and extra 1, so
        // 1 >= 1 refuses it.
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and code points past the last plane.
        if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// `why` may be null when only the answer is wanted.
bool isSafeOutputPath(const std::string& path, std::string* why) {
    auto refuse = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (path.empty()) return refuse("the picture needs a name");
    if (path.find('\0') != std::string::npos) return refuse("the picture's name holds a NUL character");
    if (path.front() == '/') return refuse("\"" + path + "\" is absolute; pictures go into the output folder");
    size_t start = 0;
    std::string last;
    // Every slash-separated segment is checked, so "a/../b.png" is refused while "a..b.png" passes
    // because no segment equals exactly "..". When the loop ends, `last` holds the final segment.
    while (true) {
        size_t slash = path.find('/', start);
        last = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (last == "..") return refuse("\"" + path + "\" leaves the output folder");
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string lower = last;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The comparison ignores case, so "A.PNG" passes. A name of four characters or fewer is
    // refused, so ".png" alone fails and at least one character must come before the extension.
    if (lower.size() <= 4 || lower.compare(lower.size() - 4, 4, ".png") != 0)
        return refuse("\"" + path + "\" is not a .png file name");
    return true;
}

// Either out pointer may be null; the parser passes both as null to check only the name.
bool scriptKeyCode(const std::string& name, int* key, int* scan) {
    struct Row { const char* name; SDL_Keycode key; SDL_Scancode scan; };
    static const Row rows[] = {
        {"return", SDLK_RETURN, SDL_SCANCODE_RETURN},
        {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE},
        {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE},
    };
    for (const Row& r : rows) {
        if (name == r.name) {
            if (key) *key = r.key;
            if (scan) *scan = r.scan;
            return true;
        }
    }
    return false;
}

// Answers true with isCommand false for blank and comment lines, and false with error set for a
// bad line. `out` is written only when a command is found.
bool parseScriptLine(const std::string& rawLine, ScriptCommand* out, bool* isCommand, std::string* error) {
    *isCommand = false;
    std::string line = rawLine;
    // Lets scripts with CRLF line endings parse the same way as LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = 0;
    while (first < line.size() && isBlank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') return true;
    size_t nameEnd = first;
    while (nameEnd < line.size() && !isBlank(line[nameEnd])) ++nameEnd;
    std::string name = line.substr(first, nameEnd - first);

    ScriptCommand c;
    if (name == "expect-alert" || name == "await-alert") {
        // Titles hold blanks and '#': the rest of the line, blanks around it dropped.
        size_t start = nameEnd;
        while (start < line.size() && isBlank(line[start])) ++start;
        size_t end = line.size();
        while (end > start && isBlank(line[end - 1])) --end;
        if (start == end) return usage(name == "expect-alert" ? "expect-alert TITLE" : "await-alert TITLE", error);
        c.op = name == "expect-alert" ? ScriptOp::ExpectAlert : ScriptOp::AwaitAlert;
        c.text = line.substr(start, end - start);
        *out = c;
        *isCommand = true;
        return true;
    }
    if (name == "type") {
        // The text is the rest of the line after one blank, as it stands ('#' included).
        if (nameEnd + 1 >= line.size()) return usage("type TEXT", error);
        c.op = ScriptOp::Type;
        c.text = line.substr(nameEnd + 1);
        if (!isValidUtf8(c.text)) {
            *error = "the text to type is not UTF-8";
            return false;
        }
        *out = c;
        *isCommand = true;
        return true;
    }

    std::vector<std::string> args = words(line.substr(nameEnd));
    // The first word beginning with '#' and everything after it are dropped, so "tap 1 2 # note"
    // keeps two arguments. A '#' inside a word, as in "a#b", stays. w[0] exists because words
    // never returns an empty word.
    auto comment = std::find_if(args.begin(), args.end(), [](const std::string& w) { return w[0] == '#'; });
    args.erase(comment, args.end());
    // True when the count matches; otherwise usage sets the error and answers false.
    auto arity = [&](size_t n, const char* text) { return args.size() == n || usage(text, error); };

    if (name == "wait") {
        if (!arity(1, "wait SECONDS")) return false;
        c.op = ScriptOp::Wait;
        if (!parseSeconds(args[0], &c.seconds, error)) return false;
    } else if (name == "frames") {
        if (!arity(1, "frames N")) return false;
        c.op = ScriptOp::Frames;
        if (!parseWhole(args[0], &c.count, error)) return false;
        // The frame limit matches the seconds limit of wait, converted at kFramesPerSecond.
        long most = long(kMaxScriptWaitSeconds) * kFramesPerSecond;
        if (c.count < 0 || c.count > most) {
            *error = "frames must be between 0 and " + std::to_string(most);
            return false;
        }
    } else if (name == "tap") {
        if (!arity(2, "tap X Y")) return false;
        c.op = ScriptOp::Tap;
        if (!parsePoint(args[0], args[1], &c.from, error)) return false;
    } else if (name == "drag") {
        if (!arity(5, "drag X1 Y1 X2 Y2 SECONDS")) return false;
        c.op = ScriptOp::Drag;
        if (!parsePoint(args[0], args[1], &c.from, error) || !parsePoint(args[2], args[3], &c.to, error) ||
            !parseSeconds(args[4], &c.seconds, error))
            return false;
    } else if (name == "alert") {
        if (!arity(1, "alert INDEX")) return false;
        c.op = ScriptOp::Alert;
        if (!parseWhole(args[0], &c.count, error)) return false;
        // The index is read as a long and bounded by INT_MAX, so it fits an int.
        if (c.count < 0 || c.count > INT_MAX) {
            *error = "the button index must be 0 or more";
            return false;
        }
    } else if (name == "key") {
        if (!arity(1, "key return|backspace|escape")) return false;
        c.op = ScriptOp::Key;
        c.text = args[0];
        if (!scriptKeyCode(c.text, nullptr, nullptr)) {
            *error = "unknown key \"" + c.text + "\" (return, backspace or escape)";
            return false;
        }
    } else if (name == "shot") {
        // The four numbers after the name are X Y W H, so c.to carries a width and height rather
        // than a point. parsePoint already refuses negatives; the check below also refuses zero.
        if (args.size() != 1 && args.size() != 5) return usage("shot NAME.png [X Y W H]", error);
        c.op = ScriptOp::Shot;
        c.text = args[0];
        if (!isSafeOutputPath(c.text, error)) return false;
        if (args.size() == 5) {
            c.region = true;
            if (!parsePoint(args[1], args[2], &c.from, error) || !parsePoint(args[3], args[4], &c.to, error))
                return false;
            if (c.to.x <= 0 || c.to.y <= 0) {
                *error = "the rectangle must not be empty";
                return false;
            }
        }
    } else if (name == "expect-scene") {
        if (!arity(1, "expect-scene KEY")) return false;
        c.op = ScriptOp::ExpectScene;
        c.text = args[0];
    } else if (name == "await-scene") {
        if (!arity(1, "await-scene KEY")) return false;
        c.op = ScriptOp::AwaitScene;
        c.text = args[0];
    } else if (name == "scene") {
        if (!arity(1, "scene KEY")) return false;
        c.op = ScriptOp::Scene;
        c.text = args[0];
    } else if (name == "restart") {
        if (!arity(0, "restart")) return false;
        c.op = ScriptOp::Restart;
    } else {
        *error = "unknown command \"" + name + "\"";
        return false;
    }
    *out = c;
    *isCommand = true;
    return true;
}

// Line numbers start at 1. On failure, `out` keeps the commands parsed before the bad line. Text
// ending in '\n' ends with an empty line, which is skipped as blank, and empty text gives zero
// commands.
bool parseScript(const std::string& text, std::vector<ScriptCommand>* out, ScriptError* error) {
    out->clear();
    int lineNo = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        ++lineNo;
        ScriptCommand c;
        bool isCommand = false;
        std::string why;
        if (!parseScriptLine(line, &c, &isCommand, &why)) {
            if (error) *error = {lineNo, why};
            return false;
        }
        if (isCommand) {
            c.line = lineNo;
            out->push_back(std::move(c));
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return true;
}

}  // namespace harness
