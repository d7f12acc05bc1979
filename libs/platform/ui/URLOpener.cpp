/*
 * Starts the desktop opener on a link after checking that it begins with an allowed scheme and
 * holds no blank or control byte. posix_spawnp passes the link as a single argument, so no shell
 * parses it.
 */
#include "ui/URLOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>

extern char** environ;

namespace ns {

bool isOpenableURL(const std::string& url) {
    bool allowed = false;
    for (const char* scheme : {"http://", "https://", "mailto:"})
        if (url.rfind(scheme, 0) == 0) allowed = true;
    if (!allowed) return false;
    // A space, any lower byte or DEL refuses the whole link.
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

bool openURLOnDesktop(const std::string& url) {
    if (!isOpenableURL(url)) return false;
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // Reaped in the background, so no finished opener lingers.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace ns
