// The draft message the mail composer writes: what reaches the header block
// is always one clean line, bodies and attachments are base64 in short lines,
// and the parts come in order between the boundaries.
#include <gtest/gtest.h>

#include <sstream>

#include "foundation/Base64.h"
#include "ui/MailMessage.h"

namespace {

// Splits on CRLF only. A final piece without CRLF is kept, and text that ends in CRLF gives no
// empty last entry.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

TEST(Base64Encode, PadsAndBreaksLinesAsAsked) {
    struct Case {
        std::string in;
        size_t lineLength;
        std::string out;
    };
    // A line length of 0 means no breaks; 4 puts CRLF after every 4 output characters but not
    // after the last group. One input byte takes two '=' and two bytes take one. The 4-byte case
    // uses an explicit length, so its zero byte is encoded.
    const Case cases[] = {
        {"", 0, ""},
        {"a", 0, "YQ=="},
        {"ab", 0, "YWI="},
        {"abc", 0, "YWJj"},
        {std::string("\xff\xfe\xfd\x00", 4), 0, "//79AA=="},
        {"abcdefghi", 4, "YWJj\r\nZGVm\r\nZ2hp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ns::base64Encode(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size(), c.lineLength), c.out);
    }
}

TEST(MailMessage, PartsComeInOrderWithShortBase64Lines) {
    ns::MailMessage m;
    m.toRecipients = {"a@example.org", "b@example.org"};
    m.subject = "Hello";
    m.body = "<p>" + std::string(200, 'x') + "</p>";
    m.bodyIsHTML = true;
    m.attachments.push_back({std::vector<uint8_t>(300, 7), "newImage/jpg", "newImage.jpg"});
    // Boundary and date are passed in, so the output is fixed and can be compared exactly.
    const std::string text = m.serialize("BOUNDARY", "Mon, 14 Dec 2026 10:00:00 +0000");

    const auto lines = linesOf(text);
    // 998 is the line-length limit of the mail message format; every line is checked, headers
    // included.
    for (const auto& line : lines) EXPECT_LE(line.size(), 998u);
    EXPECT_EQ(lines[0], "Date: Mon, 14 Dec 2026 10:00:00 +0000");
    EXPECT_NE(text.find("\r\nTo: a@example.org, b@example.org\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nSubject: Hello\r\n"), std::string::npos);
    EXPECT_NE(text.find("Content-Type: multipart/mixed; boundary=\"BOUNDARY\""), std::string::npos);
    const size_t html = text.find("Content-Type: text/html; charset=UTF-8");
    const size_t picture = text.find("Content-Type: newImage/jpg; name=\"newImage.jpg\"");
    ASSERT_NE(html, std::string::npos);
    ASSERT_NE(picture, std::string::npos);
    EXPECT_LT(html, picture);
    EXPECT_NE(text.find("Content-Disposition: attachment; filename=\"newImage.jpg\""), std::string::npos);
    EXPECT_TRUE(text.ends_with("--BOUNDARY--\r\n"));
    // Every base64 line is at most 76 characters.
    bool inBody = false;
    // A blank line ends a part's headers, so the lines after it count as base64 body until the
    // next line that starts with the boundary.
    for (const auto& line : lines) {
        if (line.rfind("--BOUNDARY", 0) == 0) inBody = false;
        if (inBody && !line.empty()) { EXPECT_LE(line.size(), 76u) << line; }
        if (line.empty()) inBody = true;
    }
}

// Line breaks inside the subject, recipients or content type must not start a new header line. The
// attachment's name must not be able to close its quoted parameter.
TEST(MailMessage, OutsideTextCannotAddHeadersOrBreakParameters) {
    ns::MailMessage m;
    m.subject = "Hi\r\nBcc: victim@example.org";
    m.toRecipients = {"x@example.org\r\nBcc: other@example.org"};
    m.attachments.push_back({{1, 2, 3}, "image/jpeg\r\nX-Evil: 1", "a\"b\\c.jpg"});
    const std::string text = m.serialize("B", "D");
    for (const auto& line : linesOf(text)) {
        EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
        EXPECT_NE(line.rfind("X-Evil:", 0), 0u) << line;
    }
    // The subject, CRLF included, ends up inside a base64 encoded word.
    EXPECT_NE(text.find("Subject: =?UTF-8?B?"), std::string::npos);
    // The content type that held CRLF is replaced by application/octet-stream. The quote and
    // backslash are dropped from the file name.
    EXPECT_NE(text.find("Content-Type: application/octet-stream; name=\"abc.jpg\""), std::string::npos);
}

TEST(MailMessage, NonAsciiSubjectsAreEncodedWords) {
    ns::MailMessage m;
    m.subject = "Zuli’s cookie";
    const std::string text = m.serialize("B", "D");
    const std::string utf8 = "Zuli’s cookie";
    // The expected word is built from the UTF-8 bytes of the same text, base64 with no line
    // breaks.
    const std::string word =
        "=?UTF-8?B?" + ns::base64Encode(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()) + "?=";
    EXPECT_NE(text.find("Subject: " + word + "\r\n"), std::string::npos);
}

TEST(MailMessage, PlainTextOfHtmlDropsTagsAndKeepsBreaks) {
    // A br tag becomes a newline, &amp; becomes &, and other tags vanish with their attributes. A
    // tag that is never closed is dropped to the end of the text.
    EXPECT_EQ(ns::plainTextOfHTML("<html>One<br/>Two &amp; <a href=\"x\">three</a></html>"), "One\nTwo & three");
    EXPECT_EQ(ns::plainTextOfHTML("a <unclosed"), "a ");
}

}  // namespace
