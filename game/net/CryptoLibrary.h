#pragma once
// libcrypto is opened on its first use, not at process start: mapping and
// relocating it at start-up takes a few milliseconds before main, and the
// first frame needs none of it. The OpenSSL functions the game calls (digests,
// HMAC, Base64, random bytes) are defined in CryptoLibrary.cpp as forwarders
// into the library opened then; code keeps including OpenSSL's headers and
// calling them as usual. A function not forwarded there links the library at
// start-up again.
