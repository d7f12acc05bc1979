#pragma once
// A mail message in the Internet message format (RFC 5322 with MIME): the
// headers, one body part and the attachments, each part base64-encoded.
// The game cannot send mail itself: it writes the message as a draft
// ("X-Unsent: 1") for the desktop's mail program to open.
#include <cstdint>
#include <string>
#include <vector>

namespace ns {

struct MailAttachment {
    std::vector<uint8_t> data;
    std::string mimeType;
    std::string fileName;
};

struct MailMessage {
    std::vector<std::string> toRecipients;
    std::string subject;
    std::string body;
    bool bodyIsHTML = false;
    std::vector<MailAttachment> attachments;

    // The whole message with CRLF line ends; `boundary` separates the parts
    // (made from the clock when empty) and `date` is an RFC 5322 date (now when empty).
    std::string serialize(const std::string& boundary = "", const std::string& date = "") const;
};

// The text shown for an HTML body in a preview: tags dropped, breaks and
// paragraphs as line ends, the common entities decoded.
std::string plainTextOfHTML(const std::string& html);

}  // namespace ns
