/*
 * Drives expat over a borrowed byte buffer and forwards element starts, element ends and runs of
 * text to the delegate through the static C callbacks in Callbacks. parse() creates a fresh expat
 * parser on each call and keeps it in expat_ so that abortParsing() can stop it. It feeds the
 * bytes in pieces and, on failure, fills error_ from expat's code and position. The callbacks
 * share a Context on parse()'s stack that holds the parser and any exception a delegate threw.
 * Once an exception is pending or the parse is aborted, no further delegate calls are made, and
 * parse() rethrows only after freeing expat.
 */
#include "Support/NSXMLParser.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <exception>

struct NSXMLParser::Callbacks {
    // Exceptions must not unwind through expat's C frames: they are caught
    // here, the parse is stopped, and parse() rethrows.
    struct Context {
        NSXMLParser* parser;
        std::exception_ptr pending;
    };

    template <class F> static void guarded(void* user, F&& f) {
        auto* c = static_cast<Context*>(user);
        // With no delegate set, every callback returns here, so expat still checks the syntax but
        // nothing is reported.
        if (c->pending || c->parser->aborted_ || !c->parser->delegate_) return;
        try {
            f(c->parser);
        } catch (...) {
            c->pending = std::current_exception();
            c->parser->abortParsing();
        }
    }

    static void start(void* user, const XML_Char* name, const XML_Char** atts) {
        guarded(user, [&](NSXMLParser* p) {
            NSXMLAttributes attributes;
            // expat passes attributes as a null-terminated array of name, value pairs, so the loop
            // steps by two and stops at the first null. emplace keeps the first value if a name
            // repeats.
            for (const XML_Char** a = atts; a && a[0] && a[1]; a += 2) attributes.emplace(a[0], a[1]);
            p->delegate_->parserDidStartElement(p, name, attributes);
        });
    }
    static void end(void* user, const XML_Char* name) {
        guarded(user, [&](NSXMLParser* p) { p->delegate_->parserDidEndElement(p, name); });
    }
    static void text(void* user, const XML_Char* s, int len) {
        // Text runs are not null-terminated, so only the length marks their end; a negative length
        // is passed on as 0.
        guarded(user, [&](NSXMLParser* p) { p->delegate_->parserFoundCharacters(p, s, size_t(len > 0 ? len : 0)); });
    }
};

NSXMLParser::NSXMLParser(const void* data, size_t length)
    : data_(static_cast<const char*>(data)), length_(data ? length : 0) {}

bool NSXMLParser::parse() {
    error_ = {};
    aborted_ = false;
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p) {
        error_.code = XML_ERROR_NO_MEMORY;
        error_.description = XML_ErrorString(XML_ERROR_NO_MEMORY);
        return false;
    }
    expat_ = p;
    // Parameter entities and external subsets stay unread.
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);

    Callbacks::Context context{this, nullptr};
    XML_SetUserData(p, &context);
    XML_SetElementHandler(p, &Callbacks::start, &Callbacks::end);
    XML_SetCharacterDataHandler(p, &Callbacks::text);

    // expat takes int lengths: feed large documents in pieces.
    constexpr size_t kPiece = size_t(INT_MAX) / 2;
    size_t offset = 0;
    XML_Status status = XML_STATUS_OK;
    do {
        // With length_ 0 the loop still runs once, feeding 0 bytes with last set, so expat is
        // always told the input is final.
        size_t n = std::min(kPiece, length_ - offset);
        bool last = offset + n == length_;
        status = XML_Parse(p, data_ + offset, int(n), last);
        offset += n;
    } while (status == XML_STATUS_OK && offset < length_);

    bool ok = status == XML_STATUS_OK && !aborted_;
    if (!ok) {
        // aborted_ is checked first, so a stop by a delegate or by a caught exception is reported
        // as XML_ERROR_ABORTED rather than as expat's own code.
        XML_Error code = aborted_ ? XML_ERROR_ABORTED : XML_GetErrorCode(p);
        error_.code = int(code);
        const XML_LChar* s = XML_ErrorString(code);
        error_.description = s ? s : "unknown error";
        error_.line = long(XML_GetCurrentLineNumber(p));
        error_.column = long(XML_GetCurrentColumnNumber(p));
    }
    XML_ParserFree(p);
    expat_ = nullptr;

    // The pending exception is rethrown before the error callback, so a delegate that threw never
    // receives parserParseErrorOccurred.
    if (context.pending) std::rethrow_exception(context.pending);
    if (!ok && delegate_) delegate_->parserParseErrorOccurred(this, error_);
    return ok;
}

void NSXMLParser::abortParsing() {
    aborted_ = true;
    // Called outside parse(), expat_ is null and only the flag is set; the next parse() clears
    // that flag.
    if (expat_) XML_StopParser(static_cast<XML_Parser>(expat_), XML_FALSE);
}
