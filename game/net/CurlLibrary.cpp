/*
 * Defines the libcurl easy, multi and string-list functions the game calls as forwarders into
 * libcurl, opened through a LazyLibrary. Each forwarder fetches its symbol with ZC_LAZY_FUNCTION
 * into fn and, when fn is null, returns a failure code (CURLE_FAILED_INIT, CURLM_BAD_HANDLE), a
 * null pointer or a fixed message instead of calling. curl_global_cleanup alone checks isOpen
 * first, and the two variadic functions re-read their one extra argument with the type libcurl
 * expects before passing it on.
 */
#include "net/CurlLibrary.h"

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#include "foundation/LazyLibrary.h"

namespace {
ns::LazyLibrary& curl() {
    // Given two file names of libcurl; created with new and never destroyed, so it stays usable
    // for calls made while statics are being destroyed.
    static ns::LazyLibrary& library = *new ns::LazyLibrary("libcurl.so.4", "libcurl-gnutls.so.4");
    return library;
}
}  // namespace

// Hidden: the executable never offers the forwarders to the library it opens.
#pragma GCC visibility push(hidden)
extern "C" {

CURLcode curl_global_init(long flags) {
    ZC_LAZY_FUNCTION(curl(), curl_global_init);
    return fn ? fn(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup(void) {
    // Without this check, a cleanup at exit would open libcurl only to clean it up when no
    // transfer ever ran.
    if (!curl().isOpen()) return;
    ZC_LAZY_FUNCTION(curl(), curl_global_cleanup);
    if (fn) fn();
}

CURL* curl_easy_init(void) {
    ZC_LAZY_FUNCTION(curl(), curl_easy_init);
    return fn ? fn() : nullptr;
}

// The two variadic forwarders take the option as int under libcurl's symbol:
// va_start on a parameter of enum type (promoted to int when passed) is
// undefined, and an enum of int's size is passed exactly as an int.
static_assert(sizeof(CURLoption) == sizeof(int) && sizeof(CURLINFO) == sizeof(int));
// The asm labels give these definitions libcurl's exported names, so callers of curl_easy_setopt
// and curl_easy_getinfo from curl.h link here, while the C++ names differ from the header's
// declarations with enum parameters.
CURLcode zc_curl_easy_setopt(CURL* handle, int option, ...) __asm__("curl_easy_setopt");
CURLcode zc_curl_easy_getinfo(CURL* handle, int info, ...) __asm__("curl_easy_getinfo");

// The option's number says the type of its value.
CURLcode zc_curl_easy_setopt(CURL* handle, int option, ...) {
    ZC_LAZY_FUNCTION(curl(), curl_easy_setopt);
    if (!fn) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    const auto opt = static_cast<CURLoption>(option);
    CURLcode result;
    // The option number's range picks the argument type: below CURLOPTTYPE_OBJECTPOINT (10000) a
    // long, below 20000 a data pointer, below 30000 a function pointer, below 40000 a curl_off_t;
    // e.g. option 10002 is read as void*. Reading with another type would hand libcurl a wrong
    // value.
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = fn(handle, opt, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = fn(handle, opt, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        result = fn(handle, opt, va_arg(args, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = fn(handle, opt, va_arg(args, curl_off_t));
    } else {
        // Options from CURLOPTTYPE_BLOB on are read as a data pointer, as blob options pass a
        // struct curl_blob*.
        result = fn(handle, opt, va_arg(args, void*));
    }
    va_end(args);
    return result;
}

// Every piece of information is answered through a pointer.
CURLcode zc_curl_easy_getinfo(CURL* handle, int info, ...) {
    ZC_LAZY_FUNCTION(curl(), curl_easy_getinfo);
    if (!fn) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    CURLcode result = fn(handle, static_cast<CURLINFO>(info), va_arg(args, void*));
    va_end(args);
    return result;
}

void curl_easy_cleanup(CURL* handle) {
    ZC_LAZY_FUNCTION(curl(), curl_easy_cleanup);
    if (fn) fn(handle);
}

const char* curl_easy_strerror(CURLcode code) {
    ZC_LAZY_FUNCTION(curl(), curl_easy_strerror);
    // Returns fixed text rather than null, so the result may be printed directly.
    return fn ? fn(code) : "libcurl cannot be opened";
}

CURLM* curl_multi_init(void) {
    ZC_LAZY_FUNCTION(curl(), curl_multi_init);
    return fn ? fn() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    ZC_LAZY_FUNCTION(curl(), curl_multi_add_handle);
    // The multi forwarders report a library that cannot be had as CURLM_BAD_HANDLE.
    return fn ? fn(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    ZC_LAZY_FUNCTION(curl(), curl_multi_remove_handle);
    return fn ? fn(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    ZC_LAZY_FUNCTION(curl(), curl_multi_perform);
    return fn ? fn(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extraFds[], unsigned int extraCount, int timeoutMs,
                          int* ready) {
    ZC_LAZY_FUNCTION(curl(), curl_multi_poll);
    return fn ? fn(multi, extraFds, extraCount, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    ZC_LAZY_FUNCTION(curl(), curl_multi_wakeup);
    return fn ? fn(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    ZC_LAZY_FUNCTION(curl(), curl_multi_cleanup);
    return fn ? fn(multi) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    ZC_LAZY_FUNCTION(curl(), curl_multi_info_read);
    return fn ? fn(multi, left) : nullptr;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
    ZC_LAZY_FUNCTION(curl(), curl_slist_append);
    return fn ? fn(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
    ZC_LAZY_FUNCTION(curl(), curl_slist_free_all);
    if (fn) fn(list);
}

}  // extern "C"
#pragma GCC visibility pop
