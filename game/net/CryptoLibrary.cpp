/*
 * Defines the OpenSSL digest, HMAC, Base64 and random-byte functions the game calls as forwarders
 * into libcrypto, opened through a LazyLibrary. Each forwarder fetches its symbol with
 * ZC_LAZY_FUNCTION into fn and, when fn is null, returns a failure value (a null digest, 0,
 * nullptr or -1) instead of calling.
 */
#include "net/CryptoLibrary.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "foundation/LazyLibrary.h"

namespace {
ns::LazyLibrary& crypto() {
    // Created with new and never destroyed, so the handle stays usable for calls made while
    // statics are being destroyed.
    static ns::LazyLibrary& library = *new ns::LazyLibrary("libcrypto.so.3");
    return library;
}
}  // namespace

// Hidden: the executable never offers the forwarders to the libraries that
// load libcrypto themselves (libcurl's TLS).
#pragma GCC visibility push(hidden)
extern "C" {

const EVP_MD* EVP_md5(void) {
    ZC_LAZY_FUNCTION(crypto(), EVP_md5);
    return fn ? fn() : nullptr;
}

const EVP_MD* EVP_sha1(void) {
    ZC_LAZY_FUNCTION(crypto(), EVP_sha1);
    return fn ? fn() : nullptr;
}

const EVP_MD* EVP_sha256(void) {
    ZC_LAZY_FUNCTION(crypto(), EVP_sha256);
    return fn ? fn() : nullptr;
}

int EVP_Digest(const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type,
               ENGINE* impl) {
    ZC_LAZY_FUNCTION(crypto(), EVP_Digest);
    // A null digest type, as the EVP_md5/sha1/sha256 forwarders return when they cannot forward,
    // fails here with 0 instead of reaching libcrypto.
    return fn && type ? fn(data, count, md, size, type, impl) : 0;
}

unsigned char* HMAC(const EVP_MD* evp_md, const void* key, int key_len, const unsigned char* data, size_t data_len,
                    unsigned char* md, unsigned int* md_len) {
    ZC_LAZY_FUNCTION(crypto(), HMAC);
    return fn && evp_md ? fn(evp_md, key, key_len, data, data_len, md, md_len) : nullptr;
}

int EVP_EncodeBlock(unsigned char* t, const unsigned char* f, int n) {
    ZC_LAZY_FUNCTION(crypto(), EVP_EncodeBlock);
    if (fn) return fn(t, f, n);
    *t = 0;
    return 0;
}

int RAND_bytes(unsigned char* buf, int num) {
    ZC_LAZY_FUNCTION(crypto(), RAND_bytes);
    return fn ? fn(buf, num) : -1;
}

}  // extern "C"
#pragma GCC visibility pop
