/*
 * Implements MailHandler for the desktop through xdg-mime and xdg-open, which posix_spawnp starts
 * without a shell; a second handler refuses everything. On each call, shared() answers a handler
 * installed with setShared if there is one. Otherwise it answers the refusing handler when there
 * is no application, or it is headless or not yet started, and the desktop handler in all other
 * cases. An installed handler stays until setShared replaces it or clears it with null.
 */
#include "ui/MailHandler.h"

#include "ui/UIApplication.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace ns {
namespace {

// The output of a program run without a shell; empty when it cannot run.
std::string outputOf(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its stdout into the pipe, closes its copy of the read end and sends stderr
    // to /dev/null.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so read sees end of file once the child exits.
    close(fds[1]);
    std::string out;
    if (started == 0) {
        char buf[256];
        ssize_t n;
        while (out.size() < 4096 && (n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    }
    close(fds[0]);
    if (started == 0) waitpid(pid, nullptr, 0);
    return out;
}

class DesktopMailHandler : public MailHandler {
public:
    bool canOpenMessages() override {
        std::string app = outputOf({"xdg-mime", "query", "default", "message/rfc822"});
        // xdg-mime prints the default program's .desktop file name, or nothing when none is set or
        // it cannot run.
        return app.find(".desktop") != std::string::npos;
    }

    bool openMessage(const std::string& path) override {
        // Only absolute paths are handed over.
        if (path.empty() || path[0] != '/') return false;
        std::string program = "xdg-open";
        std::string file = path;
        char* argv[] = {program.data(), file.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
        // A detached thread reaps the child. True says only that xdg-open started, not that a mail
        // program opened the file.
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
        return true;
    }
};

class NoMailHandler : public MailHandler {
public:
    bool canOpenMessages() override { return false; }
    bool openMessage(const std::string&) override { return false; }
};

std::shared_ptr<MailHandler>& installedMailHandler() {
    static std::shared_ptr<MailHandler> handler;
    return handler;
}

}  // namespace

MailHandler& MailHandler::shared() {
    static DesktopMailHandler desktop;
    static NoMailHandler none;
    if (installedMailHandler()) return *installedMailHandler();
    // Without a window there is no desktop to hand a draft to.
    UIApplication* app = UIApplication::sharedApplication();
    if (!app || app->isHeadless() || !app->isStarted()) return none;
    return desktop;
}

void MailHandler::setShared(std::shared_ptr<MailHandler> handler) { installedMailHandler() = std::move(handler); }

}  // namespace ns
