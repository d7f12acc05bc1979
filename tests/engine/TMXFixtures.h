#pragma once
// TMX documents written at run time: cells in every encoding the format knows,
// tilesets inline or in external files, and tileset pictures whose tiles are
// told apart by colour (one of them by its left and right halves, so that a
// flip shows). Everything goes into a temporary folder.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CCScene.h"
#include "CCTMXTiledMap.h"
#include "SpriteTestSupport.h"
#include "TempDir.h"
#include "TextureTestSupport.h"

namespace tmxfx {

enum class Encoding { Base64, Gzip, Zlib, CSV, XML };

inline std::string encodingName(Encoding e) {
    switch (e) {
        case Encoding::Base64: return "base64";
        case Encoding::Gzip: return "gzip";
        case Encoding::Zlib: return "zlib";
        case Encoding::CSV: return "csv";
        case Encoding::XML: return "xml";
    }
    return "?";
}

inline std::string base64(const texfx::Bytes& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += abc[(v >> s) & 63];
    }
    if (size_t rest = bytes.size() - i) {
        uint32_t v = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += rest == 2 ? abc[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Little-endian 32-bit cells.
inline texfx::Bytes cellBytes(const std::vector<uint32_t>& gids) {
    texfx::Bytes b;
    for (uint32_t g : gids) texfx::putLE32(b, g);
    return b;
}

// The <data> element of the cells.
inline std::string dataXML(const std::vector<uint32_t>& gids, Encoding e) {
    switch (e) {
        case Encoding::Base64:
            return "<data encoding=\"base64\">\n   " + base64(cellBytes(gids)) + "\n  </data>";
        case Encoding::Gzip:
            return "<data encoding=\"base64\" compression=\"gzip\">\n   " +
                   base64(texfx::gzipCompress(cellBytes(gids))) + "\n  </data>";
        case Encoding::Zlib:
            return "<data encoding=\"base64\" compression=\"zlib\">" + base64(texfx::zlibCompress(cellBytes(gids))) +
                   "</data>";
        case Encoding::CSV: {
            std::string s = "<data encoding=\"csv\">";
            for (size_t i = 0; i < gids.size(); ++i) s += (i ? "," : "") + std::to_string(gids[i]);
            return s + "</data>";
        }
        case Encoding::XML: {
            std::string s = "<data>";
            for (uint32_t g : gids) s += "<tile gid=\"" + std::to_string(g) + "\"/>";
            return s + "</data>";
        }
    }
    return {};
}

inline std::string layerXML(const std::string& name, int w, int h, const std::string& data,
                            const std::string& attributes = "", const std::string& inner = "") {
    return "<layer name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"" +
           (attributes.empty() ? "" : " " + attributes) + ">\n  " + inner + data + "\n </layer>\n";
}

inline std::string tilesetXML(const std::string& name, uint32_t firstGid, const std::string& image, int tileSize,
                              int imageWidth, int imageHeight, const std::string& inner = "",
                              const std::string& attributes = "") {
    return "<tileset firstgid=\"" + std::to_string(firstGid) + "\" name=\"" + name + "\" tilewidth=\"" +
           std::to_string(tileSize) + "\" tileheight=\"" + std::to_string(tileSize) + "\"" +
           (attributes.empty() ? "" : " " + attributes) + ">\n  <image source=\"" + image + "\" width=\"" +
           std::to_string(imageWidth) + "\" height=\"" + std::to_string(imageHeight) + "\"/>\n  " + inner +
           "\n </tileset>\n";
}

inline std::string mapXML(const std::string& orientation, int w, int h, int tileW, int tileH, const std::string& body,
                          const std::string& attributes = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\"" +
           (orientation.empty() ? std::string() : " orientation=\"" + orientation + "\"") + " width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" tilewidth=\"" + std::to_string(tileW) +
           "\" tileheight=\"" + std::to_string(tileH) + "\"" + (attributes.empty() ? "" : " " + attributes) +
           ">\n" + body + "</map>\n";
}

// ---------------------------------------------------------------- the two-tileset map

// Tiles of 8 x 8 pixels, four to a row of a 32 x 32 picture.
inline constexpr int kTile = 8;
inline constexpr int kSheet = 32;
inline constexpr uint32_t kH = 0x80000000u;
inline constexpr uint32_t kV = 0x40000000u;

// A 4 x 3 layer of the first tileset (GIDs 1-16) with flipped cells and empty ones.
inline const std::vector<uint32_t> kGround = {1, 0, 3 | kH, 2, 0, 5, 0, 3 | kV, 4, 4, 0, 1};
// A 4 x 3 layer of the second tileset (GIDs 65-80).
inline const std::vector<uint32_t> kTop = {65, 66 | kH, 0, 0, 0, 0, 0, 0, 80, 67, 0, 0};

// Tile colours: tile n of a sheet is (n * 15, 255 - n * 15, base) with base 0
// for the first sheet and 255 for the second; tile 2 of the first sheet has
// quadrants instead: red top left, blue top right, green bottom left, white
// bottom right.
inline spritefx::RGBA tileColour(int sheet, int n) {
    return {uint8_t(n * 15), uint8_t(255 - n * 15), uint8_t(sheet == 0 ? 0 : 255), 255};
}
inline spritefx::Picture tileSheet(int sheet) {
    spritefx::Picture p{uint32_t(kSheet), uint32_t(kSheet), spritefx::kBlack};
    for (int n = 0; n < 16; ++n) {
        uint32_t x = uint32_t((n % 4) * kTile);
        uint32_t y = uint32_t((n / 4) * kTile);
        p.fillRect(x, y, kTile, kTile, tileColour(sheet, n));
        if (sheet == 0 && n == 2) {
            p.fillRect(x, y, kTile / 2, kTile / 2, spritefx::kRed);
            p.fillRect(x + kTile / 2, y, kTile / 2, kTile / 2, spritefx::kBlue);
            p.fillRect(x, y + kTile / 2, kTile / 2, kTile / 2, spritefx::kGreen);
            p.fillRect(x + kTile / 2, y + kTile / 2, kTile / 2, kTile / 2, spritefx::kWhite);
        }
    }
    return p;
}

// The two layers in the given encodings, with map, layer, group, object and tile properties.
inline std::string twoTilesetMap(Encoding ground, Encoding top,
                                 const std::string& groundAttributes = "opacity=\"0.5\"") {
    std::string body;
    body += " <properties><property name=\"author\" value=\"zc\"/></properties>\n";
    body += tilesetXML("first", 1, "first.png", kTile, kSheet, kSheet,
                       "<tile id=\"2\"><properties><property name=\"kind\" value=\"arrow\"/></properties></tile>");
    body += tilesetXML("second", 65, "second.png", kTile, kSheet, kSheet);
    body += layerXML("ground", 4, 3, dataXML(kGround, ground), groundAttributes,
                     "<properties><property name=\"depth\" value=\"1\"/></properties>\n  ");
    body += layerXML("top", 4, 3, dataXML(kTop, top));
    body += " <objectgroup name=\"things\" x=\"1\" y=\"0\">\n"
            "  <properties><property name=\"team\" value=\"red\"/></properties>\n"
            "  <object name=\"door\" type=\"exit\" x=\"8\" y=\"0\" width=\"8\" height=\"8\">"
            "<properties><property name=\"locked\" value=\"yes\"/></properties></object>\n"
            "  <object name=\"door\" x=\"16\" y=\"16\" height=\"4\"/>\n"
            "  <object x=\"1\" y=\"2\"/>\n"
            " </objectgroup>\n";
    return mapXML("orthogonal", 4, 3, kTile, kTile, body);
}

// ---------------------------------------------------------------- GL

// A headless view, the two tile sheets written as "first.png" and "second.png",
// and maps written into the same folder.
class TMXGLTest : public spritefx::SpriteGLTest {
protected:
    void SetUp() override {
        spritefx::SpriteGLTest::SetUp();
        picture("first.png", tileSheet(0));
        picture("second.png", tileSheet(1));
    }
    void picture(const std::string& name, const spritefx::Picture& p) {
        std::string path = files.write(name, "");
        ASSERT_TRUE(ns::writePNG(path, int(p.width), int(p.height), p.rgba.data()));
    }
    CCTMXTiledMap* load(const std::string& name, const std::string& xml) {
        return CCTMXTiledMap::tiledMapWithTMXFile(files.write(name, xml));
    }
    // The map alone in a scene (made on the first call), drawn once and read back.
    void draw(CCNode* map) {
        if (!map->parent()) CCScene::node()->addChild(map);
        drawFrame(static_cast<CCScene*>(map->parent()));
    }
    TempDir files{"zc-tmx"};
};

}  // namespace tmxfx
