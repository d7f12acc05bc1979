#pragma once
// The desktop's mail program, as far as the game can reach it: whether one is
// set up to open message files, and handing it a message file to open as a
// draft. The desktop's is asked through xdg-mime and started with xdg-open
// (never through a shell); tests install their own.
#include <memory>
#include <string>

namespace ns {

class MailHandler {
public:
    virtual ~MailHandler() = default;
    // Whether a program is registered for message files ("message/rfc822").
    virtual bool canOpenMessages() = 0;
    // Starts that program on the file; false when it cannot be started.
    virtual bool openMessage(const std::string& path) = 0;

    // What a test installed, else the desktop's (none without a window);
    // installing null returns to it.
    static MailHandler& shared();
    static void setShared(std::shared_ptr<MailHandler> handler);
};

}  // namespace ns
