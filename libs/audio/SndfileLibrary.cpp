/*
 * Defines the libsndfile entry points as forwarders that resolve the real function from the lazily
 * opened library when called. When the library or symbol cannot be had, each answers a failure
 * value instead: a null file, 0, -1 for a seek, or a fixed message.
 */
#include "SndfileLibrary.h"

#include <sndfile.h>

#include "foundation/LazyLibrary.h"

namespace {
ns::LazyLibrary& sndfile() {
    // Allocated with new and never deleted, so the library object is never destroyed during static
    // destruction while sound files may still be read.
    static ns::LazyLibrary& library = *new ns::LazyLibrary("libsndfile.so.1");
    return library;
}
}  // namespace

// Hidden: the executable never offers the forwarders to other libraries.
#pragma GCC visibility push(hidden)
extern "C" {

SNDFILE* sf_open(const char* path, int mode, SF_INFO* info) {
    ZC_LAZY_FUNCTION(sndfile(), sf_open);
    return fn ? fn(path, mode, info) : nullptr;
}

int sf_close(SNDFILE* file) {
    ZC_LAZY_FUNCTION(sndfile(), sf_close);
    return fn ? fn(file) : 0;
}

int sf_command(SNDFILE* file, int command, void* data, int size) {
    ZC_LAZY_FUNCTION(sndfile(), sf_command);
    return fn ? fn(file, command, data, size) : 0;
}

sf_count_t sf_readf_short(SNDFILE* file, short* ptr, sf_count_t frames) {
    ZC_LAZY_FUNCTION(sndfile(), sf_readf_short);
    return fn ? fn(file, ptr, frames) : 0;
}

sf_count_t sf_seek(SNDFILE* file, sf_count_t frames, int whence) {
    ZC_LAZY_FUNCTION(sndfile(), sf_seek);
    return fn ? fn(file, frames, whence) : -1;
}

const char* sf_strerror(SNDFILE* file) {
    ZC_LAZY_FUNCTION(sndfile(), sf_strerror);
    if (fn) return fn(file);
    return "libsndfile cannot be opened";
}

}  // extern "C"
#pragma GCC visibility pop
