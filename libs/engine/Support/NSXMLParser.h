#pragma once
// An event-driven XML reader over expat: element starts and ends and runs of
// text go to a delegate as they are read. External entities are never loaded
// and namespace prefixes are not split off, so names arrive as written.
//
// A delegate may stop the parse (abortParsing); a C++ exception thrown by a
// delegate stops it too and is rethrown from parse() once expat has unwound.
#include <cstddef>
#include <map>
#include <string>

class NSXMLParser;

using NSXMLAttributes = std::map<std::string, std::string>;

struct NSXMLParserError {
    int code = 0;             // expat's error code; 0 none
    std::string description;  // expat's text for it
    long line = 0;
    long column = 0;
};

class NSXMLParserDelegate {
public:
    virtual ~NSXMLParserDelegate() = default;
    virtual void parserDidStartElement(NSXMLParser* parser, const std::string& elementName,
                                       const NSXMLAttributes& attributes) {}
    virtual void parserDidEndElement(NSXMLParser* parser, const std::string& elementName) {}
    virtual void parserFoundCharacters(NSXMLParser* parser, const char* text, size_t length) {}
    virtual void parserParseErrorOccurred(NSXMLParser* parser, const NSXMLParserError& error) {}
};

class NSXMLParser {
public:
    // The bytes are read, not copied: they must outlive parse().
    NSXMLParser(const void* data, size_t length);
    NSXMLParser(const NSXMLParser&) = delete;
    NSXMLParser& operator=(const NSXMLParser&) = delete;

    void setDelegate(NSXMLParserDelegate* delegate) { delegate_ = delegate; }
    // Kept for the callers that state them; names are never split and entities never fetched.
    void setShouldProcessNamespaces(bool) {}
    void setShouldReportNamespacePrefixes(bool) {}
    void setShouldResolveExternalEntities(bool) {}

    // Reads the whole document; false on a syntax error or when stopped (see parserError()).
    bool parse();
    // From a delegate callback: no further callbacks, parse() answers false.
    void abortParsing();
    const NSXMLParserError& parserError() const { return error_; }

private:
    struct Callbacks;
    const char* data_;
    size_t length_;
    NSXMLParserDelegate* delegate_ = nullptr;
    void* expat_ = nullptr;
    bool aborted_ = false;
    NSXMLParserError error_;
};
