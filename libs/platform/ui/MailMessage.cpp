/*
 * Builds the text of a MIME multipart/mixed draft from a MailMessage, and turns an HTML body into
 * preview text. serialize writes the headers, then one base64 body part, then one base64 part per
 * attachment, all between boundary lines. Every header value first passes through a helper that
 * either encodes it or filters it, so no line end from the fields can start a new header. The
 * boundary and date are made fresh only when the caller passes none, so passing both makes equal
 * messages serialize to equal text.
 */
#include "ui/MailMessage.h"

#include <cctype>
#include <chrono>
#include <ctime>
#include <random>

#include "foundation/Base64.h"

namespace ns {
namespace {

bool isPlainASCII(const std::string& s) {
    // Only bytes 0x20 to 0x7E count, so tab, CR, LF and every byte of a UTF-8 sequence make the
    // value non-plain; an empty string is plain.
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// A header value as RFC 2047 encoded words when it is not plain ASCII, so
// that no line end or non-ASCII byte can reach the header block.
std::string headerText(const std::string& value) {
    // Plain values pass as they are; any other value drops CR and LF and becomes one encoded word,
    // so for example "Café" leaves no raw non-ASCII byte in the header.
    if (isPlainASCII(value)) return value;
    std::string clean;
    for (char c : value)
        if (c != '\r' && c != '\n') clean += c;
    return "=?UTF-8?B?" + base64Encode(reinterpret_cast<const uint8_t*>(clean.data()), clean.size()) + "?=";
}

// A file name fit for a quoted parameter: no quotes, backslashes or controls.
std::string parameterText(const std::string& value) {
    std::string out;
    // Keeps printable ASCII without quote or backslash, so "résumé.pdf" becomes "rsum.pdf".
    for (unsigned char c : value)
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') out += char(c);
    // A name with nothing left, such as one made only of non-ASCII letters, falls back to
    // "attachment".
    return out.empty() ? "attachment" : out;
}

// A MIME type of the form type/subtype, else the generic one.
std::string mimeTypeText(const std::string& type) {
    auto slash = type.find('/');
    // Needs text on both sides of a slash: "image/png" passes, while "image/", "/png" and "png"
    // fail.
    bool ok = slash != std::string::npos && slash > 0 && slash + 1 < type.size();
    for (unsigned char c : type)
        if (!(std::isalnum(c) || c == '/' || c == '-' || c == '+' || c == '.' || c == '_')) ok = false;
    return ok ? type : "application/octet-stream";
}

std::string nowRFC5322() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return buf;
}

// The prefix holds "_", which is not in the base64 alphabet, so no base64 line of the parts can
// match the boundary.
std::string freshBoundary() {
    std::random_device rd;
    std::mt19937_64 gen(rd() ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    char buf[48];
    std::snprintf(buf, sizeof buf, "=_part_%016llx", static_cast<unsigned long long>(gen()));
    return buf;
}

}  // namespace

std::string MailMessage::serialize(const std::string& boundaryIn, const std::string& dateIn) const {
    const std::string boundary = boundaryIn.empty() ? freshBoundary() : boundaryIn;
    std::string m;
    m += "Date: " + (dateIn.empty() ? nowRFC5322() : dateIn) + "\r\n";
    // With no recipients the To header is left out; each recipient is encoded on its own and
    // joined with ", ".
    if (!toRecipients.empty()) {
        std::string to;
        for (const auto& r : toRecipients) {
            if (!to.empty()) to += ", ";
            to += headerText(r);
        }
        m += "To: " + to + "\r\n";
    }
    m += "Subject: " + headerText(subject) + "\r\n";
    m += "X-Unsent: 1\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    // A preamble before the first boundary, which MIME readers skip.
    m += "This is a message in MIME format.\r\n";

    m += "--" + boundary + "\r\n";
    m += std::string("Content-Type: ") + (bodyIsHTML ? "text/html" : "text/plain") + "; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    m += base64Encode(reinterpret_cast<const uint8_t*>(body.data()), body.size(), 76) + "\r\n";

    for (const auto& a : attachments) {
        // One cleaned name serves both the name and the filename parameter.
        const std::string name = parameterText(a.fileName);
        m += "--" + boundary + "\r\n";
        m += "Content-Type: " + mimeTypeText(a.mimeType) + "; name=\"" + name + "\"\r\n";
        m += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        m += base64Encode(a.data.data(), a.data.size(), 76) + "\r\n";
    }
    // The trailing "--" closes the multipart.
    m += "--" + boundary + "--\r\n";
    return m;
}

std::string plainTextOfHTML(const std::string& html) {
    std::string out;
    for (size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            size_t end = html.find('>', i);
            // A "<" with no closing ">" ends the conversion, so the rest of the input is dropped.
            if (end == std::string::npos) break;
            std::string tag = html.substr(i + 1, end - i - 1);
            for (auto& c : tag) c = char(std::tolower(static_cast<unsigned char>(c)));
            // Tags are matched in lower case: any tag beginning "br", and "p" with or without
            // attributes, or "/p", each add one line end, so "<p>a</p>" gives "\na\n".
            if (tag.rfind("br", 0) == 0 || tag == "/p" || tag.rfind("p ", 0) == 0 || tag == "p") out += '\n';
            i = end + 1;
        } else if (html[i] == '&') {
            static const std::pair<const char*, const char*> kEntities[] = {
                {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
            bool matched = false;
            for (auto [entity, text] : kEntities)
                if (html.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                    out += text;
                    i += std::char_traits<char>::length(entity);
                    matched = true;
                    break;
                }
            if (!matched) out += html[i++];
        } else {
            out += html[i++];
        }
    }
    return out;
}

}  // namespace ns
