#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding) of bytes.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ns {
// lineLength 0 gives one line; otherwise lines of that many characters joined
// by CRLF, as mail bodies want them.
std::string base64Encode(const uint8_t* bytes, size_t length, size_t lineLength = 0);
}  // namespace ns
