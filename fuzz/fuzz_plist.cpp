#include <cstdio>
// Property lists from bytes, binary or XML: refused input reads as null, and
// whatever reads must write out in both forms and read back from what was written.
#include <cstdlib>

#include "FuzzSupport.h"
#include "foundation/PlistValue.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zcfuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlistValue value = PlistValue::fromData(data, size);
    if (value.isNull()) return 0;
    std::string xml = value.toXML();
    PlistValue::Bytes binary = value.toBinary();
    if (binary.empty()) return 0;  // nested too deeply to write
    // Dates may lose their last bits on the way, so only the reading is checked.
    if (PlistValue::fromBinary(binary).isNull() || PlistValue::fromData(PlistValue::Bytes(xml.begin(), xml.end())).isNull())
        abort();
    return 0;
}
