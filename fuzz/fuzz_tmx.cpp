// TMX documents from memory: every refusal must return cleanly (preconditions
// report and return here), and every decoded layer holds exactly its cells.
#include "CCTMXXMLParser.h"
#include "FuzzSupport.h"
#include "foundation/Assert.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zcfuzz::quietLogs();
    ns::setAssertionHandler([](const char*, const char*, int, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NSAutoreleasePool pool;
    // External tilesets are looked for in a folder that does not exist.
    std::string xml(reinterpret_cast<const char*>(data), size);
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(xml, "/nonexistent-zc-fuzz");
    if (info) {
        for (CCTMXLayerInfo* layer : info->layers()->as<CCTMXLayerInfo>())
            if (layer->tiles()) zcfuzz::touch(layer->tiles(), size_t(layer->cellCount()) * 4);
        for (CCTMXTilesetInfo* tileset : info->tilesets()->as<CCTMXTilesetInfo>()) {
            tileset->imageSize = CGSizeMake(64, 64);
            (void)tileset->rectForGID(tileset->firstGid + 3);
        }
    }
    return 0;
}
