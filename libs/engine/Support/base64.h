#pragma once
// Standard base64 ("A-Z a-z 0-9 + /", "=" padding). Characters outside the
// alphabet (line breaks, blanks) are skipped; decoding stops at the first "=".
#include <cstddef>

// Decodes into `out`, which must hold inLength * 3 / 4 bytes. *outLength is the
// number of bytes written, also on failure. Answers 0, or 1 when the input ends
// inside a group (the missing bits are logged).
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out, unsigned int* outLength);

// Decodes into a new malloc buffer that the caller frees. Answers the decoded
// length, or 0 with *out NULL on failure.
int base64DecodeAlloc(const unsigned char* in, unsigned int inLength, unsigned char** out);
